#include "ui/image.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QImageReader>
#include <QString>

#include "storage/erreurs.h"
#ifdef _WIN32
#include "storage/fichiers.h"
#endif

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

// libjpeg fills whatever a truncated file lacks with grey and calls it a
// success. Every scan of a complete file is followed by an end-of-image
// marker; entropy-coded data never holds FF D9 or FF DA, so no start-of-scan
// marker may follow the last end-of-image marker (and with no end-of-image
// marker at all, there must be no scan). A complete file ends with that
// marker, so the search from the end stops at once: a search through the
// whole file would cost a good part of the reduced decode.
bool JpegComplet(QByteArrayView octets)
{
    const qsizetype fin = octets.lastIndexOf(QByteArrayView("\xFF\xD9", 2));
    return octets.indexOf(QByteArrayView("\xFF\xDA", 2), fin < 0 ? 0 : fin + 2) < 0;
}

std::uint32_t Mot32(const QByteArray &o, int i)
{
    return std::uint32_t(std::uint8_t(o[i])) | std::uint32_t(std::uint8_t(o[i + 1])) << 8
           | std::uint32_t(std::uint8_t(o[i + 2])) << 16 | std::uint32_t(std::uint8_t(o[i + 3])) << 24;
}

std::uint16_t Mot16(const QByteArray &o, int i)
{
    return std::uint16_t(std::uint8_t(o[i]) | std::uint8_t(o[i + 1]) << 8);
}

// Qt's BMP decoder accepts an uncompressed file cut short and leaves the
// missing rows undefined. The header tells how many bytes the rows take.
bool BmpComplet(const QByteArray &entete, qint64 tailleFichier)
{
    if (entete.size() < 26 || !entete.startsWith("BM"))
        return true;  // the decoder judges it
    const std::uint32_t debutPixels = Mot32(entete, 10);
    const std::uint32_t tailleEntete = Mot32(entete, 14);
    std::int64_t largeur = 0, hauteur = 0, bits = 0, compression = 0;
    if (tailleEntete == 12) {
        largeur = Mot16(entete, 18);
        hauteur = Mot16(entete, 20);
        bits = Mot16(entete, 24);
    } else if (tailleEntete >= 40 && entete.size() >= 34) {
        largeur = std::int32_t(Mot32(entete, 18));
        hauteur = std::int32_t(Mot32(entete, 22));
        bits = Mot16(entete, 28);
        compression = Mot32(entete, 30);
    } else {
        return true;
    }
    // Run-length and embedded JPEG/PNG data have no fixed size.
    if (compression != 0 && compression != 3 && compression != 6)
        return true;
    const std::int64_t ligne = (std::abs(largeur) * bits + 31) / 32 * 4;
    return tailleFichier >= std::int64_t(debutPixels) + ligne * std::abs(hauteur);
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

// Opens the file and checks its extension, in the order their messages are
// due; the decoder's name for the extension.
QByteArray OuvreEtVerifie(QFile &fichier, const std::string &chemin)
{
    if (!fichier.open(QIODevice::ReadOnly))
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

} // namespace

QSize TailleAffichee(QSize taille)
{
    const std::int64_t l = taille.width();
    const std::int64_t h = taille.height();
    if (l <= 0 || h <= 0 || (l <= LargeurImage && h <= HauteurImage))
        return taille;
    std::int64_t largeur = LargeurImage;
    std::int64_t hauteur = h * LargeurImage / l;
    if (hauteur > HauteurImage) {
        hauteur = HauteurImage;
        largeur = l * HauteurImage / h;
    }
    return QSize(int(largeur), int(hauteur));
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
    QFile fichier(QString::fromStdString(chemin));
    const QByteArray format = OuvreEtVerifie(fichier, chemin);
    identite = IdentiteOuverte(fichier, chemin);

    const QByteArray entete = format == "bmp" ? fichier.peek(34) : QByteArray();
    // A JPEG is read whole for the completeness check (it is compressed, so
    // this is small next to the decoded picture); other kinds stream.
    QByteArray octets;
    QBuffer tampon(&octets);
    QIODevice *source = &fichier;
    if (format == "jpeg") {
        octets = fichier.readAll();
        if (!JpegComplet(QByteArrayView(octets)))
            throw ErreurFichier("Premature end of JPEG file");
        tampon.open(QIODevice::ReadOnly);
        source = &tampon;
    }

    // The extension alone chooses the decoder, as the listing's mask does.
    QImageReader lecteur(source, format);
    lecteur.setAutoDetectImageFormat(false);
    // Photos carry their orientation; show them upright as a viewer would.
    lecteur.setAutoTransform(true);
    if (format == "ico" || format == "cur" || format == "icns")
        ChoisisPlusGrandeIcone(lecteur);

    const QSize taille = lecteur.size();
    if (taille.isValid()) {
        // Decode straight at the drawn size: JPEG then uses its reduced DCT
        // and never holds the full picture. A rotated photo is drawn with
        // its sides swapped.
        const bool tourne = lecteur.transformation() & QImageIOHandler::TransformationRotate90;
        // A sliver that rounds down to no pixel at all still shows as one.
        QSize affichee = TailleAffichee(tourne ? taille.transposed() : taille);
        affichee = affichee.expandedTo(QSize(1, 1));
        if (affichee != (tourne ? taille.transposed() : taille))
            lecteur.setScaledSize(tourne ? affichee.transposed() : affichee);
    }

    QImage image = lecteur.read();
    if (!image.isNull() && format == "bmp" && !BmpComplet(entete, fichier.size()))
        throw ErreurFichier("Premature end of BMP file");
    if (image.isNull()) {
        const std::int64_t limite = std::int64_t(QImageReader::allocationLimit()) * 1024 * 1024;
        if (taille.isValid() && limite > 0 && OctetsDecodage(format, taille) > limite) {
            throw ErreurFichier(QStringLiteral("Picture too large to be shown: %1 x %2 pixels")
                                    .arg(taille.width())
                                    .arg(taille.height())
                                    .toStdString());
        }
        QString message = lecteur.errorString();
        if (message.isEmpty())
            message = QStringLiteral("Unable to read image data");
        throw ErreurFichier(message.toStdString());
    }

    // Decoders that know no size in advance (ICNS) decode in full first.
    const QSize affichee = TailleAffichee(image.size()).expandedTo(QSize(1, 1));
    if (affichee != image.size())
        image = image.scaled(affichee, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
