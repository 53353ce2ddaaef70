#include "image/chargement.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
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

// The Qt decoder for each picture kind; the key is the lower-cased extension.
QByteArray FormatDeLExtension(const std::string &extension)
{
    static const struct
    {
        const char *extension;
        const char *format;
    } formats[] = {
        {"bmp", "bmp"}, {"xpm", "xpm"}, {"png", "png"},   {"pbm", "pbm"},   {"pgm", "pgm"},
        {"ppm", "ppm"}, {"ico", "ico"}, {"icns", "icns"}, {"cur", "cur"},   {"jpg", "jpeg"},
        {"jpeg", "jpeg"}, {"jpe", "jpeg"}, {"jfif", "jpeg"},
    };
    for (const auto &f : formats) {
        if (extension == f.extension)
            return QByteArray(f.format);
    }
    return {};
}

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

// Bytes a decoder needs to hold the picture while it decodes it: JPEG decodes
// down to an eighth of each side, the others at full size (up to 8 bytes a
// pixel for 16-bit PNG).
std::int64_t OctetsDecodage(const QByteArray &format, QSize taille)
{
    const std::int64_t l = taille.width();
    const std::int64_t h = taille.height();
    if (format == "jpeg")
        return ((l + 7) / 8) * ((h + 7) / 8) * 4;
    return l * h * (format == "png" ? 8 : 4);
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

// Opens the file and checks its extension, in the order their messages are
// due; the decoder's name for the extension.
QByteArray OuvreEtVerifie(QFile &fichier, const std::string &chemin)
{
    if (!OuvreFichierOrdinaire(fichier, chemin))
        throw ErreurOuverture(chemin);
    const QByteArray format = FormatDeLExtension(ExtensionMinuscule(chemin));
    if (format.isEmpty())
        throw ErreurFichier("Unknown picture extension");
    return format;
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

} // namespace

QSize TailleAffichee(QSize taille)
{
    return TailleAffichee(taille, QSize(LargeurImage, HauteurImage));
}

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
    OuvreEtVerifie(fichier, chemin);
    return IdentiteOuverte(fichier, chemin);
}

QImage ChargeImageAffichee(const std::string &chemin)
{
    IdentiteFichier identite;
    return ChargeImageAffichee(chemin, identite);
}

QImage ChargeImageAffichee(const std::string &chemin, IdentiteFichier &identite)
{
    return ChargeImageAffichee(chemin, identite, QSize(LargeurImage, HauteurImage));
}

QImage ChargeImageAffichee(const std::string &chemin, IdentiteFichier &identite, QSize cadre)
{
    QFile fichier(QString::fromStdString(chemin));
    const QByteArray format = OuvreEtVerifie(fichier, chemin);
    identite = IdentiteOuverte(fichier, chemin);

    std::optional<ControleJpeg> controle;
    if (format == "jpeg") {
        controle.emplace(fichier);
        controle->VerifieEntete();
        QImage reduite = DecodeHuitiemeProgressif(fichier, cadre);
        if (!reduite.isNull()) {
            // libjpeg alone decoded it: the profile Qt's decoder would have read.
            if (fichier.seek(0))
                reduite.setColorSpace(EspaceCouleursJpeg(fichier));
            return EnCouleursAffichees(std::move(reduite), cadre);
        }
        fichier.seek(0);
    }
    // Qt's decoders draw some valid BMP and plain PBM files wrong or refuse
    // them, and take a BMP whose data runs out as whole: ours read them.
    if (format == "bmp" && EstBmp(fichier))
        return EnCouleursAffichees(DecodeBmp(fichier), cadre);
    if (format == "pbm" && EstPbmTexte(fichier))
        return EnCouleursAffichees(DecodePbmTexte(fichier), cadre);
    if (format == "png") {
        QImage reduite = DecodePngReduitAffichee(fichier, cadre);
        if (!reduite.isNull())
            return EnCouleursAffichees(std::move(reduite), cadre);
        fichier.seek(0);
    }
    QIODevice *source = controle ? &controle->Source() : &fichier;

    // The extension alone chooses the decoder, as the listing's mask does.
    QImageReader lecteur(source, format);
    lecteur.setAutoDetectImageFormat(false);
    // Photos carry their orientation; show them upright as a viewer would.
    lecteur.setAutoTransform(true);
    if (format == "ico" || format == "cur" || format == "icns")
        ChoisisPlusGrandeIcone(lecteur);

    const QSize taille = lecteur.size();
    // JPEG decodes straight at the drawn size with its reduced DCT and never
    // holds the full picture; PNG in opaque 8-bit colour averages its rows as
    // it reads them, as fast and as lean. The readers' other scaled reads
    // scale in the pixel layout of the file: a palette or 1-bit picture
    // comes back dithered to its palette, black and white, or without its
    // transparency, and PNG with alpha mixes colours without weighting them
    // by it. Those pictures decode in full and are scaled below, in 32-bit
    // colour.
    const bool lectureReduite =
            format == "jpeg" || (format == "png" && lecteur.imageFormat() == QImage::Format_RGB32);
    if (taille.isValid() && lectureReduite) {
        const QSize demandee = TailleDemandee(lecteur, taille, cadre);
        if (demandee != taille)
            lecteur.setScaledSize(demandee);
    }

    QImage image = lecteur.read();
    if (!image.isNull() && controle)
        controle->VerifieFin();
    if (image.isNull()) {
        if (taille.isValid() && DepasseLimiteQt(OctetsDecodage(format, taille)))
            throw ErreurImageTropGrande(taille.width(), taille.height());
        QString message = lecteur.errorString();
        if (message.isEmpty())
            message = QStringLiteral("Unable to read image data");
        throw ErreurFichier(message.toStdString());
    }

    return EnCouleursAffichees(std::move(image), cadre);
}

namespace {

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

// A PNG's signature and its first chunk, a sound image header.
bool EntetePngSaine(LectureBloc &fichier)
{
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

// Whether the picture is a JPEG or PNG whose header its decoder reads,
// found with an open and a read or two (on POSIX straight on the
// descriptor, which Qt's file class would stat and seek again).
bool EnteteCouranteSaine(const std::string &chemin, const QByteArray &format)
{
    if (format != "jpeg" && format != "png")
        return false;
#ifdef _WIN32
    QFile fichier(QString::fromStdString(chemin));
    if (!OuvreFichierOrdinaire(fichier, chemin))
        return false;
    LectureBloc lecture(fichier);
    return format == "jpeg" ? EnteteJpegSaine(lecture) : EntetePngSaine(lecture);
#else
    const int fd = OuvreFichierRegulier(chemin);
    if (fd < 0)
        return false;
    LectureBloc lecture(fd);
    const bool saine = format == "jpeg" ? EnteteJpegSaine(lecture) : EntetePngSaine(lecture);
    close(fd);
    return saine;
#endif
}

} // namespace

void VerifieEnteteImage(const std::string &chemin)
{
    // The common kinds with a sound header stop here; anything else goes to
    // the decoder for its verdict and its own message, in the order a load
    // gives them.
    if (EnteteCouranteSaine(chemin, FormatDeLExtension(ExtensionMinuscule(chemin))))
        return;
    QFile fichier(QString::fromStdString(chemin));
    const QByteArray format = OuvreEtVerifie(fichier, chemin);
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
