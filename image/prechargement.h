#pragma once
// Pictures of the entries next to the one shown (and of the one after next
// when the user steps faster than they decode), decoded in the background
// by ChargeImageAffichee, so that a step shows a picture already made. The
// viewer and the full-screen show each own one and step it the same way:
// Suis, then Charge for the picture shown, then PrechargeVoisins once the
// entry is on the screen.
//
// The window owns one (as a child object). Everything here is called from
// the GUI thread; one worker thread decodes, one picture at a time, and
// never reports an error: a picture whose decode failed is simply not held,
// and the viewer decodes it again when the user steps to it, so the error
// arises then, as it would without this.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include "image/chargement.h"
#include "image/entree.h"

// A picture decoded before the viewer could ask for it (at start-up, while
// the window was being built), with the path and identity of the file it
// came from; a null image when that decode failed.
struct ImageAvance
{
    std::string chemin;
    IdentiteFichier identite;
    QImage image;
};

class Prechargement : public QObject
{
    Q_OBJECT
public:
    // Pictures are decoded to fit `cadre`, the frame of whoever shows them.
    Prechargement(QObject *parent, QSize cadre);
    // Decodes not yet begun are dropped; the one under way is waited for.
    ~Prechargement() override;

    // A step to this entry. Decides what to hold and what to decode ahead:
    // at a person's pace, the entry and its neighbours are held and the
    // neighbours decoded once the entry is shown, the way the user goes
    // first. A user who outruns the background (a step comes before it has
    // done what it was given, or right after one whose picture was not
    // ready) has one more held, two ahead that way, and the background
    // starts on the entries ahead at once, so that both cores work. Drops
    // what another narration or folder decoded, and takes over the picture
    // given by DonneImageAvance when it is this entry's.
    void Suis(const Voisinage &voisinage);
    // The picture of this path, from the background when it holds the same
    // file, otherwise decoded here. The file is opened and its kind checked
    // first, whatever is held, so these errors come first; throws as
    // ChargeImageAffichee.
    QImage Charge(const std::string &chemin);
    // Once the entry is shown: starts the decodes the last Suis left for then.
    void PrechargeVoisins();
    // A picture decoded elsewhere while the window was being built. The next
    // Suis waits for it and keeps it when it is for that entry; it is
    // dropped in any case, and never raises anything.
    void DonneImageAvance(std::future<ImageAvance> image);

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

    // Whether a decoded picture is held for this path.
    bool Tient(const std::string &chemin) const;
    // Whether the picture of this path is being decoded.
    bool EnCours(const std::string &chemin) const;
    // Whether a decode of this path is queued or under way.
    bool Attend(const std::string &chemin) const;
    // Whether any decode is queued or under way.
    bool Occupe() const;

private:
    // For tests and tools only, through SondeTests.
    friend struct SondeTests;
    // Waits until no decode is queued or under way, at most `delaiMs`
    // milliseconds if it is not negative; false when that time ran out
    // (tests and tools).
    bool AttendsInactif(int delaiMs = -1);
    // How many paths are held: decoded, failed, queued or being decoded.
    int NombreTenus() const;
    // The paths queued and not begun, in the order they will be decoded.
    std::vector<std::string> FileDAttente() const;
    // Called on the worker thread as each decode begins, before the file is
    // read, so that a test can wait for that moment or hold the worker
    // there (tests only; empty by default). It must not call back here.
    void DefinisDebutDeDecodage(std::function<void(const std::string &chemin)> rappel);

    void RepriendImageAvance(const std::string &chemin);

    struct Etat;  // shared with the worker, which may outlive a call
    std::shared_ptr<Etat> etat;
    std::optional<std::uint64_t> version;
    std::string dossier;
    // The last step: where it went and which way; whether it came before
    // the background had done what the steps before gave it, and whether its
    // picture was not ready yet; what is left to decode once it is shown.
    int dernierePosition = 0;
    int dernierSens = 1;
    bool pressee = false;
    bool enRetard = false;
    std::vector<std::string> apres;
    std::future<ImageAvance> imageAvance;
    QThreadPool pool;
};
