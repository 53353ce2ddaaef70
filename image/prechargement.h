#pragma once
// Pictures of the entries next to the one shown (and of the one after next
// when the user steps faster than they decode), decoded in the background
// by ChargeImageAffichee, so that a step shows a picture already made.
//
// The window owns one (as a child object). Everything here is called from
// the GUI thread; one worker thread decodes, one picture at a time, and
// never reports an error: a picture whose decode failed is simply not held,
// and the viewer decodes it again when the user steps to it, so the error
// arises then, as it would without this.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include "image/chargement.h"

class Prechargement : public QObject
{
    Q_OBJECT
public:
    // Pictures are decoded to fit `cadre`: the image area unless told.
    explicit Prechargement(QObject *parent = nullptr, QSize cadre = QSize(LargeurImage, HauteurImage));
    // Decodes not yet begun are dropped; the one under way is waited for.
    ~Prechargement() override;

    // The narration text, known by a number that changes with every edit of
    // it (so that a long narration is not compared at every step), and the
    // working folder the pictures belong to: when either differs from the
    // previous call, every picture is dropped.
    void DefinisContexte(std::uint64_t version, const std::string &dossier);

    // Keeps only the pictures of these paths; a decode of any other path is
    // cancelled if it has not begun, and its result dropped if it has.
    void Retiens(const std::vector<std::string> &chemins);

    // The picture held for this path when the file still has the identity
    // it had when its decode began. Waits for a decode of that path that is
    // under way; one not begun yet is cancelled. Empty when no picture is
    // held, its decode failed, or the file changed: the caller decodes it.
    std::optional<QImage> Prends(const std::string &chemin, const IdentiteFichier &identite);

    // Holds a picture decoded by the caller, with its file's identity.
    void Garde(const std::string &chemin, const IdentiteFichier &identite, const QImage &image);

    // Queues background decodes of these paths, in this order; empty paths
    // and paths already held or being decoded are skipped, and a path still
    // queued takes its place in this order. The newest call's paths are
    // decoded before those of earlier calls still queued. Only plain files
    // are read: anything else counts as a failed decode.
    void Precharge(const std::vector<std::string> &chemins);

    // Waits until no decode is queued or under way, at most `delaiMs`
    // milliseconds if it is not negative; false when that time ran out
    // (tests and tools).
    bool AttendsInactif(int delaiMs = -1);
    // How many paths are held: decoded, failed, queued or being decoded.
    int NombreTenus() const;
    // Whether a decoded picture is held for this path.
    bool Tient(const std::string &chemin) const;
    // Whether the picture of this path is being decoded.
    bool EnCours(const std::string &chemin) const;
    // Whether a decode of this path is queued or under way.
    bool Attend(const std::string &chemin) const;
    // Whether any decode is queued or under way.
    bool Occupe() const;
    // The paths queued and not begun, in the order they will be decoded.
    std::vector<std::string> FileDAttente() const;
    // Called on the worker thread as each decode begins, before the file is
    // read, so that a test can wait for that moment or hold the worker
    // there (tests only; empty by default). It must not call back here.
    void DefinisDebutDeDecodage(std::function<void(const std::string &chemin)> rappel);

private:
    struct Etat;  // shared with the worker, which may outlive a call
    std::shared_ptr<Etat> etat;
    std::optional<std::uint64_t> version;
    std::string dossier;
    QThreadPool pool;
};
