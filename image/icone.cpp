#include "image/icone.h"

#include <cstdint>

#include <QBuffer>

#include "image/png.h"

namespace {

std::uint32_t Lis16(const QByteArray &octets, qsizetype position)
{
    const auto *o = reinterpret_cast<const unsigned char *>(octets.constData()) + position;
    return std::uint32_t(o[0]) | std::uint32_t(o[1]) << 8;
}

std::uint32_t Lis32(const QByteArray &octets, qsizetype position)
{
    return Lis16(octets, position) | Lis16(octets, position + 2) << 16;
}

// One 32-bit entry: a BITMAPINFOHEADER whose height counts the colour rows
// and the mask's, then the colour rows from the bottom up in B G R A. Null
// for any other layout or when its rows run past the file.
QImage LisEntreeDib(const QByteArray &octets, qsizetype debut, qsizetype fin)
{
    constexpr qsizetype TailleEntete = 40;
    if (fin - debut < TailleEntete || Lis32(octets, debut) != TailleEntete)
        return {};
    const auto largeur = std::int32_t(Lis32(octets, debut + 4));
    const auto hauteurs = std::int32_t(Lis32(octets, debut + 8));
    const std::uint32_t plans = Lis16(octets, debut + 12), bits = Lis16(octets, debut + 14);
    const std::uint32_t compression = Lis32(octets, debut + 16);
    // Colour and mask rows, each as many as the picture's.
    const std::int32_t hauteur = hauteurs / 2;
    if (plans != 1 || bits != 32 || compression != 0 || largeur <= 0 || largeur > 256 || hauteur <= 0
        || hauteur > 256)
        return {};
    const qsizetype ligne = qsizetype(largeur) * 4;
    if (fin - debut - TailleEntete < ligne * hauteur)
        return {};
    QImage image(largeur, hauteur, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const auto *source = reinterpret_cast<const unsigned char *>(octets.constData()) + debut + TailleEntete;
    for (int y = hauteur - 1; y >= 0; --y, source += ligne) {
        auto *pixel = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < largeur; ++x)
            pixel[x] = qRgba(source[4 * x + 2], source[4 * x + 1], source[4 * x], source[4 * x + 3]);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

std::optional<QList<QImage>> LisIconeIco(const QByteArray &octets, int tailleMaximale)
{
    constexpr qsizetype TailleRepertoire = 6, TailleFiche = 16;
    if (octets.size() < TailleRepertoire || Lis16(octets, 0) != 0 || Lis16(octets, 2) != 1)
        return std::nullopt;
    const std::uint32_t nombre = Lis16(octets, 4);
    if (nombre == 0 || octets.size() < TailleRepertoire + TailleFiche * qsizetype(nombre))
        return std::nullopt;
    QList<QImage> images;
    for (std::uint32_t i = 0; i < nombre; ++i) {
        const qsizetype fiche = TailleRepertoire + TailleFiche * qsizetype(i);
        const auto *o = reinterpret_cast<const unsigned char *>(octets.constData()) + fiche;
        // A side of 0 in the directory stands for 256.
        const int largeur = o[0] ? o[0] : 256, hauteur = o[1] ? o[1] : 256;
        if (largeur > tailleMaximale || hauteur > tailleMaximale)
            continue;
        const qsizetype taille = Lis32(octets, fiche + 8), debut = Lis32(octets, fiche + 12);
        if (debut > octets.size() || taille > octets.size() - debut)
            return std::nullopt;
        QImage image;
        if (octets.mid(debut, 8) == QByteArrayLiteral("\x89PNG\r\n\x1a\n")) {
            QByteArray png = octets.mid(debut, taille);
            QBuffer tampon(&png);
            if (tampon.open(QIODevice::ReadOnly))
                image = DecodePng(tampon);
        } else {
            image = LisEntreeDib(octets, debut, debut + taille);
        }
        // The directory's sides are a hint; the entry's own are the truth,
        // and they must still fit.
        if (image.isNull() || image.width() > tailleMaximale || image.height() > tailleMaximale)
            return std::nullopt;
        images.append(image);
    }
    return images;
}
