#pragma once
// Thumbnails of pictures, kept where the desktop keeps them: the shared
// cache of the freedesktop thumbnail standard ($XDG_CACHE_HOME/thumbnails,
// else ~/.cache/thumbnails), so that the file manager's thumbnails serve here
// and ours serve it. Made by the program's own reduced decoders, upright and
// in sRGB, in the background.

#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

// The standard's sizes, by the longest side in pixels.
enum class TailleMiniature { Normale = 128, Grande = 256, TresGrande = 512, Immense = 1024 };

// The smallest size whose pictures are at least `pixels` on their longest
// side (the device pixels a thumbnail is drawn at); the largest beyond.
TailleMiniature TaillePour(int pixels);

// The cache's folder, with no trailing delimiter.
std::string DossierMiniatures();
// The file URI of an absolute path, its bytes escaped as GLib escapes them,
// so that the key (the MD5 of the URI) is the file manager's.
std::string UriFichier(const std::string &chemin);
// Where the thumbnail of that URI at that size is kept.
std::string CheminMiniature(const std::string &uri, TailleMiniature taille);
// Where this program records that it could not make a thumbnail of that URI
// (fail/quorvel-1/ in the cache's folder).
std::string CheminEchec(const std::string &uri);

// A thumbnail, or the reason there is none.
struct Miniature
{
    QImage image;     // null when none
    QString erreur;   // the decoder's message when the picture cannot be shown
};

// The cached thumbnail of the file when one is there whose Thumb::URI is the
// file's and whose Thumb::MTime is the file's modification time; else, a
// failure recorded by this program for that same file and time gives its
// error; else nothing (null image, empty error).
Miniature LisMiniature(const std::string &chemin, TailleMiniature taille);

// Decodes the picture at that size and keeps the result in the cache (the
// thumbnail, or a failure entry under fail/); the cache is written as the
// standard says (folders 0700, files 0600, written beside and renamed). A
// cache that cannot be written only costs the next decode.
Miniature FaisMiniature(const std::string &chemin, TailleMiniature taille);

// Makes the thumbnails asked for, on threads of their own, the first asked
// first: a view asks for what it shows, then for the rest.
class FabriqueMiniatures : public QObject
{
    Q_OBJECT
public:
    FabriqueMiniatures(QObject *parent, TailleMiniature taille, int fils = 2);
    // Waits for the thumbnails under way; drops those not begun.
    ~FabriqueMiniatures() override;

    TailleMiniature Taille() const { return taille; }
    // These paths, in this order, before any asked earlier and not begun;
    // paths already made or under way are skipped. A cached thumbnail is
    // read on the worker too, never on the calling thread.
    void Demande(const std::vector<std::string> &chemins);
    // Drops everything not begun (the folder changed); what is under way
    // is still told, and may be ignored. Paths asked after this are told
    // again, even those told before.
    void Abandonne();
    // Waits until nothing is queued or under way, at most `delaiMs` when not
    // negative; false when that time ran out (tests and tools).
    bool AttendsInactif(int delaiMs = -1);

signals:
    // On the thread that made this object, once per path asked.
    void Prete(const QByteArray &chemin, const Miniature &miniature);

private:
    // A worker's loop: takes the head of the queue until it is empty.
    void Travaille();

    struct Etat;
    TailleMiniature taille;
    Etat *etat;
};

Q_DECLARE_METATYPE(Miniature)
