#pragma once
// Helpers of the picture tests: files written and read byte for byte and
// pictures made here. The helpers that check as they go fail the running
// test.

#include <string>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMetaType>
#include <QSemaphore>
#include <QSize>
#include <QString>
#include <QStringList>

class Prechargement;

// The frame these tests decode for unless they give another: the size of
// the window's picture pane, so that drawn sizes read as on the screen. The
// picture layer itself takes every frame from its caller.
inline const QSize ZoneImage(640, 772);

// A 2 x 1 binary PPM written byte by byte, as another program would.
extern const QByteArray ImagePpm;

// Writes exactly these bytes, replacing the file.
void EcrisOctets(const QString &chemin, const QByteArray &octets);
// The same for a path given as bytes, which need not be UTF-8.
void EcrisNomOctets(const std::string &chemin, const QByteArray &octets);

// The file's bytes, or "<absent>" when it cannot be read, so a missing file
// never compares equal to an empty one.
QByteArray LisOctets(const QString &chemin);

// The message of the error that loading a picture for display raises, or ""
// when it loads; decoded to fit `cadre` (the show's, when it is given).
QString MessageDeChargement(const QString &chemin, QSize cadre = ZoneImage);

// A picture of one colour, in the format its extension names.
void EcrisImage(const QString &chemin, QColor couleur, QSize taille = QSize(40, 30));

// A picture whose top-left quarter is `coin` and the rest `reste`, so that a
// scaled copy still tells its corner and its orientation.
QImage Mire(QSize taille, QColor coin = Qt::red, QColor reste = Qt::blue);

// A photo-like picture (smooth gradients and fine detail, so that JPEG keeps
// detail and any difference in decoding shows), tinted by `teinte`.
QImage Photo(QSize taille, QColor teinte = Qt::black);

// Writes Photo(taille, teinte) in the format the extension names.
void EcrisPhoto(const QString &chemin, QColor teinte, QSize taille = QSize(1280, 960));

// How a test makes a file named like a picture that cannot be shown.
enum class Illisible {
    Octets,       // the given bytes
    PngNommeJpeg, // a real PNG under a name that says JPEG
    JpegCoupe,    // the first half of a real JPEG: cut inside its picture data
};
Q_DECLARE_METATYPE(Illisible)

// Writes such a file; `octets` is for Illisible::Octets only.
void EcrisIllisible(const QString &chemin, Illisible sorte, const QByteArray &octets = QByteArray());

// Close enough to survive JPEG and scaling.
bool ProcheDe(QColor pixel, QColor attendue);

// The largest difference over the four channels of two pictures of one
// size, in premultiplied colour: what is drawn over a background.
int PlusGrandEcart(const QImage &a, const QImage &b);

// Keeps the decoder's worker busy on a picture that is not in the narration,
// as a decode the user does not wait for, so that the next steps come before
// the background is done and what they queue stays queued to be seen.
class Leurre
{
public:
    Leurre(Prechargement &pre, const std::string &chemin);
    ~Leurre() { Lache(); }
    Leurre(const Leurre &) = delete;
    Leurre &operator=(const Leurre &) = delete;

    // Whether the worker is now held on it.
    bool Tient() { return commence.tryAcquire(1, 30000); }
    // Lets the worker go and waits until it has done what is queued.
    void Lache();

private:
    Prechargement *pre;
    const std::string chemin;
    QSemaphore commence, libere;
};

// A user outrunning the background decoder over eight pictures "1.jpg" to
// "8.jpg": from entry 1, shown with its neighbour decoded, each step comes
// while a Leurre holds the worker. A row is where a step goes and what it
// leaves: the decodes queued, in the order the worker will take them (the
// newest request first, two ahead before one ahead, so that the worker
// decodes the next but one while the step decodes its own entry, unless it
// has the next one waiting), and the pictures held decoded. The decoder's
// test checks these; the window's checks what they mean to the user: which
// steps show their picture without decoding it, and what the background
// reads once let go.
struct PasPresse
{
    int position;
    QStringList file;
    QStringList prets;
};
const std::vector<PasPresse> &PasPlusVitesQueLeDecodage();
