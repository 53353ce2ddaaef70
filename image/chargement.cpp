#include "image/chargement.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QString>
#include <QTransform>

#include "storage/erreurs.h"
#include "storage/fichiers.h"
#include "image/bmp.h"
#include "image/couleurs.h"
#include "image/erreurs_image.h"
#include "image/jpeg_entetes.h"
#include "image/jpeg_filtre.h"
#include "image/jpeg_huitieme.h"
#include "image/jpeg_libjpeg.h"
#include "image/png.h"

namespace {

// The text after the last dot of the file name (not of a folder), in lower case.
std::string ExtensionMinuscule(const std::string &chemin)
{
    const auto debutNom = chemin.find_last_of("/\\");
    const auto point = chemin.rfind('.');
    if (point == std::string::npos || (debutNom != std::string::npos && point < debutNom))
        return {};
    std::string extension = chemin.substr(point + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return extension;
}

// The size to ask a reader for: the drawn size, in the file's own
// orientation (a rotated photo is drawn with its sides swapped), at least
// one pixel (a sliver that rounds down to none still shows as one).
QSize TailleDemandee(const QImageReader &lecteur, QSize taille, QSize cadre)
{
    const bool tourne = lecteur.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize affichee = TailleAffichee(tourne ? taille.transposed() : taille, cadre).expandedTo(QSize(1, 1));
    return tourne ? affichee.transposed() : affichee;
}

// A photo turned as its orientation says, the way Qt's readers do: the
// mirrors first, then a quarter turn clockwise.
QImage Oriente(QImage image, QImageIOHandler::Transformations transformation)
{
    const bool miroir = transformation & QImageIOHandler::TransformationMirror;
    const bool retourne = transformation & QImageIOHandler::TransformationFlip;
    if (miroir || retourne)
        image = std::move(image).mirrored(miroir, retourne);
    if (transformation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// A progressive JPEG drawn at an eighth of each side or less, decoded from
// the scans that picture needs alone (OuvreHuitiemeJpeg): the picture Qt's
// decoder makes of the whole file, without entropy-decoding the rest of it.
// Null when this does not apply or the reduced file does not decode; the
// whole file then goes to Qt's decoder.
QImage DecodeHuitiemeProgressif(QFile &fichier, QSize cadre)
{
    QSize demandee;
    QImageIOHandler::Transformations transformation;
    {
        QImageReader entete(&fichier, "jpeg");
        entete.setAutoDetectImageFormat(false);
        entete.setAutoTransform(true);
        const QSize taille = entete.size();
        if (!taille.isValid())
            return {};
        transformation = entete.transformation();
        demandee = TailleDemandee(entete, taille, cadre);
        // Qt's decoder takes the eighth-size DCT when both sides are at
        // least eight times the size asked; below that it needs the finer
        // coefficients too.
        if (taille.width() / demandee.width() < 8 || taille.height() / demandee.height() < 8)
            return {};
    }
    const std::unique_ptr<QIODevice> reduit = OuvreHuitiemeJpeg(fichier);
    if (!reduit)
        return {};
    QImage image = DecodeHuitiemeJpeg(*reduit);
    if (image.isNull())
        return {};
    // What Qt's decoder does after its own reduced decode.
    if (image.size() != demandee)
        image = image.scaled(demandee, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return Oriente(std::move(image), transformation);
}

// What Qt's reader allocates to decode a picture in full, which it refuses
// beyond its limit.
std::int64_t OctetsQt(QImage::Format format, QSize taille)
{
    return std::int64_t(taille.width()) * taille.height() * QImage::toPixelFormat(format).bitsPerPixel() / 8;
}

// A PNG in a layout Qt's reader cannot scale as it reads (palette, grey,
// 16-bit, transparency), drawn smaller than it is: decoded a row at a time
// straight into the drawn size, never held whole. Null when this does not
// apply (opaque 8-bit colour, which Qt's reader scales as it reads; a
// picture drawn at its size; one Qt would refuse as too large) or the file does
// not decode this way; the whole file then goes to Qt's decoder.
QImage DecodePngReduitAffichee(QFile &fichier, QSize cadre)
{
    QSize demandee;
    {
        QImageReader entete(&fichier, "png");
        entete.setAutoDetectImageFormat(false);
        entete.setAutoTransform(true);
        const QSize taille = entete.size();
        if (!taille.isValid() || entete.imageFormat() == QImage::Format_RGB32
            || entete.transformation() != QImageIOHandler::TransformationNone
            || DepasseLimiteQt(OctetsQt(entete.imageFormat(), taille)))
            return {};
        demandee = TailleDemandee(entete, taille, cadre);
        if (demandee == taille)
            return {};
    }
    if (!fichier.seek(0))
        return {};
    return DecodePngReduit(fichier, demandee);
}

// Icon files hold several sizes of one picture; the pane shows the largest.
void ChoisisPlusGrandeIcone(QImageReader &lecteur)
{
    const int nombre = lecteur.imageCount();
    if (nombre <= 1)
        return;
    int meilleure = 0;
    std::int64_t meilleureSurface = -1;
    for (int i = 0; i < nombre; ++i) {
        if (!lecteur.jumpToImage(i))
            return;
        const QSize t = lecteur.size();
        const std::int64_t surface = std::int64_t(t.width()) * t.height();
        if (surface > meilleureSurface) {
            meilleureSurface = surface;
            meilleure = i;
        }
    }
    lecteur.jumpToImage(meilleure);
}

// Opens the file as storage opens every file it reads (a regular file only,
// never waiting on a pipe or a device) and hands it to `fichier`, which
// closes it.
bool OuvreFichierOrdinaire(QFile &fichier, const std::string &chemin)
{
    const PoigneeFichier poignee = OuvreFichierRegulier(chemin);
#ifdef _WIN32
    if (poignee == INVALID_HANDLE_VALUE)
        return false;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(poignee), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(poignee);
        return false;
    }
#else
    const int fd = poignee;
    if (fd < 0)
        return false;
#endif
    if (!fichier.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
#ifdef _WIN32
        _close(fd);
#else
        close(fd);
#endif
        return false;
    }
    return true;
}

#ifdef _WIN32
std::int64_t Nanosecondes(const FILETIME &temps)
{
    // 100-nanosecond ticks.
    return std::int64_t((std::uint64_t(temps.dwHighDateTime) << 32 | temps.dwLowDateTime) * 100);
}
#endif

// The identity of the file just opened. On POSIX it comes from the open
// descriptor, so it belongs to the bytes about to be read even if the name
// is given to another file meanwhile.
IdentiteFichier IdentiteOuverte(const QFile &fichier, const std::string &chemin)
{
    IdentiteFichier identite;
#ifdef _WIN32
    (void)fichier;
    WIN32_FILE_ATTRIBUTE_DATA donnees;
    if (GetFileAttributesExW(VersLarge(chemin).c_str(), GetFileExInfoStandard, &donnees)) {
        identite.taille = std::int64_t(std::uint64_t(donnees.nFileSizeHigh) << 32 | donnees.nFileSizeLow);
        identite.modification = Nanosecondes(donnees.ftLastWriteTime);
        identite.changement = Nanosecondes(donnees.ftCreationTime);
    }
#else
    (void)chemin;
    struct stat etat;
    if (fstat(fichier.handle(), &etat) == 0) {
        identite.appareil = std::uint64_t(etat.st_dev);
        identite.numero = std::uint64_t(etat.st_ino);
        identite.taille = std::int64_t(etat.st_size);
        identite.modification = std::int64_t(etat.st_mtim.tv_sec) * 1000000000 + etat.st_mtim.tv_nsec;
        identite.changement = std::int64_t(etat.st_ctim.tv_sec) * 1000000000 + etat.st_ctim.tv_nsec;
    }
#endif
    return identite;
}

// The picture in 32-bit colour, premultiplied when it has transparency, at
// its drawn size in `cadre`, in sRGB. Qt scales an indexed or 1-bit picture in 32-bit
// colour but converts the result back to the source's layout, so the
// conversion comes first; the premultiplied colour weighs each pixel by its alpha, so a fully
// transparent pixel lends no colour to its neighbours.
QImage EnCouleursAffichees(QImage image, QSize cadre)
{
    const QSize taille = image.size();
    const QImage::Format format =
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // In place where the layouts have the same size (ARGB32 to premultiplied).
    if (image.format() != format)
        image.convertTo(format);
    const QSize affichee = TailleAffichee(taille, cadre).expandedTo(QSize(1, 1));
    if (!image.isNull() && affichee != taille)
        image = image.scaled(affichee, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Both steps allocate a new picture, which may fail on a huge one.
    if (image.isNull())
        throw ErreurImageTropGrande(taille.width(), taille.height());
    // After scaling, so the cost is the drawn pixels', not the file's.
    ConvertisEnSrgb(image);
    return image;
}

// Reads a picture file at any offset, a block at a time: the segments of a
// header are found where they lie, mostly in the first block.
class LectureBloc
{
public:
#ifdef _WIN32
    explicit LectureBloc(QFile &fichier) : fichier(fichier) {}
#else
    explicit LectureBloc(int fd) : fd(fd) {}
#endif

    // The file's size in bytes; -1 when it cannot be known.
    qint64 Taille() const
    {
#ifdef _WIN32
        return fichier.size();
#else
        struct stat etat;
        return fstat(fd, &etat) == 0 ? qint64(etat.st_size) : -1;
#endif
    }

    // The `taille` bytes at `position`, at most a block's; null when the
    // file ends first or cannot be read.
    const unsigned char *Octets(qint64 position, std::size_t taille)
    {
        if (position < debut || position + qint64(taille) > debut + qint64(lus)) {
#ifdef _WIN32
            const qint64 n = fichier.seek(position) ? fichier.read(reinterpret_cast<char *>(bloc), sizeof bloc) : -1;
#else
            const qint64 n = pread(fd, bloc, sizeof bloc, off_t(position));
#endif
            debut = position;
            lus = n < 0 ? 0 : std::size_t(n);
        }
        return position + qint64(taille) <= debut + qint64(lus) ? bloc + (position - debut) : nullptr;
    }

private:
#ifdef _WIN32
    QFile &fichier;
#else
    const int fd;
#endif
    unsigned char bloc[4096];
    qint64 debut = 0;
    std::size_t lus = 0;
};

// A JPEG's segments up to its frame, whose header is read as the decoder
// reads it.
bool EnteteJpegSaine(LectureBloc &fichier)
{
    const unsigned char *debut = fichier.Octets(0, 2);
    if (!debut || debut[0] != 0xFF || debut[1] != Marqueur::DebutImage)
        return false;
    qint64 position = 2;
    for (int segments = 0; segments < 1000; ++segments) {
        const unsigned char *tete = fichier.Octets(position, 4);
        if (!tete || tete[0] != 0xFF)
            return false;
        const int code = tete[1];
        // A fill byte before the marker's code.
        if (code == 0xFF) {
            ++position;
            continue;
        }
        const int longueur = tete[2] << 8 | tete[3];
        // Before the frame, anything but a segment (a scan, a second start,
        // a restart, a marker without a length) is the decoder's to judge.
        if (code == Marqueur::Temporaire || code == Marqueur::DebutImage || code == Marqueur::FinImage
            || code == Marqueur::Balayage || Marqueur::EstReprise(code) || longueur < 2)
            return false;
        if (Marqueur::EstTrame(code)) {
            const unsigned char *contenu = fichier.Octets(position + 4, std::size_t(longueur - 2));
            return contenu && LisTrame(std::vector<std::uint8_t>(contenu, contenu + longueur - 2)).has_value();
        }
        position += 2 + longueur;
    }
    return false;
}

// Whether a PNG's chunks before its picture data each fit in the file, and
// those a reader may keep (all but the critical ones) in PlusGrandSegmentPng.
// A PNG reader allocates what a chunk claims before it reads it: a 200-byte
// file claiming 2 GB of text would cost 2 GB and seconds before being found
// short. Only the chunks' headers are read, the reading stops at the picture
// data, and whatever else is wrong is the decoder's to judge.
bool SegmentsPngPlausibles(LectureBloc &fichier)
{
    const qint64 taille = fichier.Taille();
    if (taille < 0)
        return true;
    for (qint64 position = 8; position + 8 <= taille;) {
        const unsigned char *tete = fichier.Octets(position, 8);
        if (!tete)
            return true;
        const std::uint32_t longueur = std::uint32_t(tete[0]) << 24 | std::uint32_t(tete[1]) << 16
                                       | std::uint32_t(tete[2]) << 8 | tete[3];
        if (std::memcmp(tete + 4, "IDAT", 4) == 0 || std::memcmp(tete + 4, "IEND", 4) == 0)
            return true;
        // The length, the type, the data and its check sum.
        const qint64 fin = position + 12 + qint64(longueur);
        const bool auxiliaire = tete[4] & 0x20;
        if (longueur > 0x7FFFFFFFu || fin > taille || (auxiliaire && longueur > PlusGrandSegmentPng))
            return false;
        position = fin;
    }
    return true;
}

// A PNG's signature and its first chunk, a sound image header, and chunks
// up to its picture data that a reader can hold.
bool EntetePngSaine(LectureBloc &fichier)
{
    if (!SegmentsPngPlausibles(fichier))
        return false;

    const unsigned char *tete = fichier.Octets(0, 29);
    if (!tete || std::memcmp(tete, "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) != 0)
        return false;
    const auto entier = [tete](int i) {
        return std::uint32_t(tete[i]) << 24 | std::uint32_t(tete[i + 1]) << 16 | std::uint32_t(tete[i + 2]) << 8
               | tete[i + 3];
    };
    const std::uint32_t largeur = entier(16), hauteur = entier(20);
    const int profondeur = tete[24], couleurs = tete[25];
    const bool combinaison = (couleurs == 0 && (profondeur == 1 || profondeur == 2 || profondeur == 4
                                                || profondeur == 8 || profondeur == 16))
                             || ((couleurs == 2 || couleurs == 4 || couleurs == 6) && (profondeur == 8 || profondeur == 16))
                             || (couleurs == 3 && (profondeur == 1 || profondeur == 2 || profondeur == 4 || profondeur == 8));
    return largeur > 0 && hauteur > 0 && largeur <= 0x7FFFFFFF && hauteur <= 0x7FFFFFFF && combinaison
           && tete[26] == 0 && tete[27] == 0 && tete[28] <= 1;
}

// Refuses at once, with the message Qt's reader gives a damaged PNG, a PNG
// whose chunks claim more than the file holds or a reader should allocate,
// before any decoder (ours, Qt's, its header's reader) is handed it.
void ControleSegmentsPng(QFile &fichier)
{
#ifdef _WIN32
    LectureBloc lecture(fichier);
#else
    LectureBloc lecture(fichier.handle());
#endif
    const bool plausibles = SegmentsPngPlausibles(lecture);
    fichier.seek(0);
    if (!plausibles)
        throw ErreurDonneesIllisibles();
}

// Whether the file at this path is regular and `saine` finds its header
// sound, with an open and a read or two (on POSIX straight on the
// descriptor, which Qt's file class would stat and seek again).
bool EnteteSaine(const std::string &chemin, bool (*saine)(LectureBloc &))
{
#ifdef _WIN32
    QFile fichier(QString::fromStdString(chemin));
    if (!OuvreFichierOrdinaire(fichier, chemin))
        return false;
    LectureBloc lecture(fichier);
    return saine(lecture);
#else
    const int fd = OuvreFichierRegulier(chemin);
    if (fd < 0)
        return false;
    LectureBloc lecture(fd);
    const bool resultat = saine(lecture);
    close(fd);
    return resultat;
#endif
}

// How Qt's reader is asked for a kind's picture.
enum class LectureQt {
    // Whole, then scaled in 32-bit colour: its scaled read would scale in
    // the file's own layout (dithered to a palette, black and white, alpha
    // lost).
    Entiere,
    // At the drawn size (JPEG's reduced DCT): the full picture is never held.
    Reduite,
    // At the drawn size in opaque 8-bit colour, whose rows the reader
    // averages as it reads, as fast and as lean; whole otherwise, since the
    // reader mixes colours without weighting them by alpha (PNG).
    ReduiteSiOpaque,
};

struct SorteImage;
using Decodeur = QImage (*)(QFile &fichier, const SorteImage &sorte, QSize cadre);

// One picture kind: which names are of that kind and how its files are read.
struct SorteImage
{
    // Lower case, in the order of the listing's mask; the places left null.
    const char *extensions[4];
    // Qt's reader for it: the extension alone chooses the decoder, as the
    // listing's mask does, whatever the bytes say.
    const char *format;
    // The header judged from a block or two as the decoder reads it, so that
    // a narration's check need not start the decoder on a sound file; null
    // where only the decoder can tell.
    bool (*enteteSaine)(LectureBloc &fichier);
    // What the opened file must pass before any of the kind's decoders reads
    // it; throws the decoder's message; null where nothing is needed.
    void (*controle)(QFile &fichier);
    // The picture from the opened file at its drawn size in `cadre`, in the
    // colours it is drawn in; throws the decoder's own message.
    Decodeur decode;
    LectureQt lecture;
    // What a decode holds, for the message on a picture over Qt's limit:
    // bytes a pixel (8 for 16-bit PNG), each side divided by `reduction`
    // (JPEG decodes down to an eighth of each side).
    int octetsParPixel;
    int reduction;
    // The file holds several sizes of one picture (icons): the largest is
    // shown.
    bool plusieursTailles;
};

// Bytes the kind's decoder needs to hold the picture while it decodes it.
std::int64_t OctetsDecodage(const SorteImage &sorte, QSize taille)
{
    const std::int64_t l = taille.width();
    const std::int64_t h = taille.height();
    const std::int64_t r = sorte.reduction;
    return ((l + r - 1) / r) * ((h + r - 1) / r) * sorte.octetsParPixel;
}

// The picture as the kind's Qt reader decodes it from `source`, at the drawn
// size where the kind reads scaled, upright; throws the reader's message, or
// the "too large" one where Qt's limit refused it.
QImage LisParQt(QIODevice &source, const SorteImage &sorte, QSize cadre)
{
    QImageReader lecteur(&source, sorte.format);
    lecteur.setAutoDetectImageFormat(false);
    // Photos carry their orientation; show them upright as a viewer would.
    lecteur.setAutoTransform(true);
    if (sorte.plusieursTailles)
        ChoisisPlusGrandeIcone(lecteur);

    const QSize taille = lecteur.size();
    // The pixel layout is asked only of the kind that depends on it.
    const bool lectureReduite = sorte.lecture == LectureQt::Reduite
                                || (sorte.lecture == LectureQt::ReduiteSiOpaque
                                    && lecteur.imageFormat() == QImage::Format_RGB32);
    if (taille.isValid() && lectureReduite) {
        const QSize demandee = TailleDemandee(lecteur, taille, cadre);
        if (demandee != taille)
            lecteur.setScaledSize(demandee);
    }

    QImage image = lecteur.read();
    if (image.isNull()) {
        if (taille.isValid() && DepasseLimiteQt(OctetsDecodage(sorte, taille)))
            throw ErreurImageTropGrande(taille.width(), taille.height());
        QString message = lecteur.errorString();
        if (message.isEmpty())
            message = QStringLiteral("Unable to read image data");
        throw ErreurFichier(message.toStdString());
    }
    return image;
}

QImage DecodeParQt(QFile &fichier, const SorteImage &sorte, QSize cadre)
{
    return EnCouleursAffichees(LisParQt(fichier, sorte, cadre), cadre);
}

QImage DecodeJpegAffichee(QFile &fichier, const SorteImage &sorte, QSize cadre)
{
    ControleJpeg controle(fichier);
    controle.VerifieEntete();
    QImage reduite = DecodeHuitiemeProgressif(fichier, cadre);
    if (!reduite.isNull()) {
        // libjpeg alone decoded it: the profile Qt's decoder would have read.
        if (fichier.seek(0))
            reduite.setColorSpace(EspaceCouleursJpeg(fichier));
        return EnCouleursAffichees(std::move(reduite), cadre);
    }
    fichier.seek(0);
    QImage image = LisParQt(controle.Source(), sorte, cadre);
    controle.VerifieFin();
    return EnCouleursAffichees(std::move(image), cadre);
}

QImage DecodePngAffichee(QFile &fichier, const SorteImage &sorte, QSize cadre)
{
    QImage reduite = DecodePngReduitAffichee(fichier, cadre);
    if (!reduite.isNull())
        return EnCouleursAffichees(std::move(reduite), cadre);
    fichier.seek(0);
    return DecodeParQt(fichier, sorte, cadre);
}

// Qt's decoders draw some valid BMP and plain PBM files wrong or refuse
// them, and take a BMP whose data runs out as whole: ours read them, and
// leave any other file of that name to Qt's.
QImage DecodeBmpAffichee(QFile &fichier, const SorteImage &sorte, QSize cadre)
{
    if (EstBmp(fichier))
        return EnCouleursAffichees(DecodeBmp(fichier), cadre);
    return DecodeParQt(fichier, sorte, cadre);
}

QImage DecodePbmAffichee(QFile &fichier, const SorteImage &sorte, QSize cadre)
{
    if (EstPbmTexte(fichier))
        return EnCouleursAffichees(DecodePbmTexte(fichier), cadre);
    return DecodeParQt(fichier, sorte, cadre);
}

// The kinds the listing shows, in its mask's order; a name of any other
// kind is refused with "Unknown picture extension".
const SorteImage Sortes[] = {
    {{"bmp"}, "bmp", nullptr, nullptr, DecodeBmpAffichee, LectureQt::Entiere, 4, 1, false},
    {{"xpm"}, "xpm", nullptr, nullptr, DecodeParQt, LectureQt::Entiere, 4, 1, false},
    {{"png"}, "png", EntetePngSaine, ControleSegmentsPng, DecodePngAffichee, LectureQt::ReduiteSiOpaque, 8, 1, false},
    {{"pbm"}, "pbm", nullptr, nullptr, DecodePbmAffichee, LectureQt::Entiere, 4, 1, false},
    {{"pgm"}, "pgm", nullptr, nullptr, DecodeParQt, LectureQt::Entiere, 4, 1, false},
    {{"ppm"}, "ppm", nullptr, nullptr, DecodeParQt, LectureQt::Entiere, 4, 1, false},
    {{"ico"}, "ico", nullptr, nullptr, DecodeParQt, LectureQt::Entiere, 4, 1, true},
    {{"icns"}, "icns", nullptr, nullptr, DecodeParQt, LectureQt::Entiere, 4, 1, true},
    {{"cur"}, "cur", nullptr, nullptr, DecodeParQt, LectureQt::Entiere, 4, 1, true},
    {{"jpg", "jpeg", "jpe", "jfif"}, "jpeg", EnteteJpegSaine, nullptr, DecodeJpegAffichee, LectureQt::Reduite, 4, 8, false},
};

// The kind of a file from its name's extension; null when it is none.
const SorteImage *SorteDuFichier(const std::string &chemin)
{
    const std::string extension = ExtensionMinuscule(chemin);
    for (const SorteImage &sorte : Sortes) {
        for (const char *e : sorte.extensions) {
            if (e && extension == e)
                return &sorte;
        }
    }
    return nullptr;
}

// Opens the file and checks its kind, in the order their messages are due.
const SorteImage &OuvreEtVerifie(QFile &fichier, const std::string &chemin, const SorteImage *sorte)
{
    if (!OuvreFichierOrdinaire(fichier, chemin))
        throw ErreurOuverture(chemin);
    if (!sorte)
        throw ErreurFichier("Unknown picture extension");
    return *sorte;
}

} // namespace

QSize TailleAffichee(QSize taille, QSize cadre)
{
    const std::int64_t l = taille.width();
    const std::int64_t h = taille.height();
    const std::int64_t lc = cadre.width();
    const std::int64_t hc = cadre.height();
    if (l <= 0 || h <= 0 || (l <= lc && h <= hc))
        return taille;
    std::int64_t largeur = lc;
    std::int64_t hauteur = h * lc / l;
    if (hauteur > hc) {
        hauteur = hc;
        largeur = l * hc / h;
    }
    return QSize(int(largeur), int(hauteur));
}

QSize TailleAppareil(QSize logique, qreal ratio)
{
    if (!(ratio > 1))
        return logique;
    return QSize(int(logique.width() * ratio), int(logique.height() * ratio));
}

qreal RatioDessin(QSize decodee, QSize logique, qreal ratio)
{
    const QSize dessinee = TailleAffichee(decodee, logique);
    if (!(ratio > 1) || dessinee.isEmpty())
        return 1;
    const qreal propre = std::max(qreal(decodee.width()) / dessinee.width(), qreal(decodee.height()) / dessinee.height());
    return std::clamp(propre, qreal(1), ratio);
}

bool IdentiteFichier::operator==(const IdentiteFichier &autre) const
{
    return appareil == autre.appareil && numero == autre.numero && taille == autre.taille
           && modification == autre.modification && changement == autre.changement;
}

IdentiteFichier VerifieImage(const std::string &chemin)
{
    QFile fichier(QString::fromStdString(chemin));
    OuvreEtVerifie(fichier, chemin, SorteDuFichier(chemin));
    return IdentiteOuverte(fichier, chemin);
}

QImage ChargeImageAffichee(const std::string &chemin, QSize cadre)
{
    IdentiteFichier identite;
    return ChargeImageAffichee(chemin, identite, cadre);
}

QImage ChargeImageAffichee(const std::string &chemin, IdentiteFichier &identite, QSize cadre)
{
    QFile fichier(QString::fromStdString(chemin));
    const SorteImage &sorte = OuvreEtVerifie(fichier, chemin, SorteDuFichier(chemin));
    identite = IdentiteOuverte(fichier, chemin);
    if (sorte.controle)
        sorte.controle(fichier);
    return sorte.decode(fichier, sorte, cadre);
}

void VerifieEnteteImage(const std::string &chemin)
{
    // The kinds with a quick look at a sound header stop here; anything else
    // goes to the decoder for its verdict and its own message, in the order
    // a load gives them.
    const SorteImage *sorte = SorteDuFichier(chemin);
    if (sorte && sorte->enteteSaine && EnteteSaine(chemin, sorte->enteteSaine))
        return;
    QFile fichier(QString::fromStdString(chemin));
    const SorteImage &ouverte = OuvreEtVerifie(fichier, chemin, sorte);
    if (ouverte.controle)
        ouverte.controle(fichier);
    const QByteArray format(ouverte.format);
    QImageReader lecteur(&fichier, format);
    if (lecteur.canRead()) {
        if (!lecteur.supportsOption(QImageIOHandler::Size) || lecteur.size().isValid())
            return;
    } else {
        // Refused from its first bytes: the decode stops there too, with the
        // message a load would show.
        fichier.seek(0);
        QImageReader decodeur(&fichier, format);
        if (!decodeur.read().isNull())
            return;
        throw ErreurFichier(decodeur.errorString().toStdString());
    }
    throw ErreurFichier(lecteur.errorString().toStdString());
}
