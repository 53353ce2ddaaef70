// The program's own BMP and plain PBM readers, on the bytes after the first
// (whose lowest bit chooses the reader). Either a message comes back, or a
// picture of the size the header gives; a plain 24-bit BMP whose rows are
// all there, and a plain PBM whose digits are apart, decode to the pixels of
// Qt's own decoder, which reads those two right.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "application.h"
#include "commun.h"
#include "image/bmp.h"
#include "storage/erreurs.h"

namespace {

std::uint32_t Mot32(const QByteArray &o, int i)
{
    return std::uint32_t(std::uint8_t(o[i])) | std::uint32_t(std::uint8_t(o[i + 1])) << 8
           | std::uint32_t(std::uint8_t(o[i + 2])) << 16 | std::uint32_t(std::uint8_t(o[i + 3])) << 24;
}

// A BMP Qt's decoder reads as the format says: a 40-byte header, 24 bits,
// no compression, bottom-up, the pixels right after the header, every row there.
bool BmpSimple(const QByteArray &o)
{
    if (o.size() < 54 || Mot32(o, 14) != 40 || Mot32(o, 10) != 54 || (std::uint8_t(o[28]) | std::uint8_t(o[29]) << 8) != 24
        || Mot32(o, 30) != 0)
        return false;
    const std::int64_t largeur = std::int32_t(Mot32(o, 18));
    const std::int64_t hauteur = std::int32_t(Mot32(o, 22));
    return largeur > 0 && hauteur > 0 && 54 + (largeur * 24 + 31) / 32 * 4 * hauteur <= o.size();
}

// A plain PBM whose digits are all apart, and nothing but digits,
// whitespace and the header.
bool PbmEspace(const QByteArray &o)
{
    bool chiffre = false;
    for (int i = 2; i < o.size(); ++i) {
        const char c = o[i];
        if (c == '0' || c == '1' || (c >= '2' && c <= '9')) {
            if (chiffre && (c == '0' || c == '1') && i > 2 && (o[i - 1] == '0' || o[i - 1] == '1'))
                return false;
            chiffre = true;
        } else if (c != ' ' && c != '\n') {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille)
{
    if (taille < 1)
        return 0;
    const bool pbm = donnees[0] & 1;
    QByteArray octets(reinterpret_cast<const char *>(donnees + 1), int(taille - 1));
    QBuffer source(&octets);
    source.open(QIODevice::ReadOnly);
    QImage image;
    try {
        if (pbm ? !EstPbmTexte(source) : !EstBmp(source))
            return 0;
        image = pbm ? DecodePbmTexte(source) : DecodeBmp(source);
    } catch (const ErreurFichier &e) {
        EXIGE(e.what()[0] != '\0');
        return 0;
    }
    EXIGE(!image.isNull());
    EXIGE(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32);
    if (!pbm && Mot32(octets, 14) >= 40) {
        EXIGE(image.width() == std::int32_t(Mot32(octets, 18)));
        EXIGE(image.height() == std::abs(std::int64_t(std::int32_t(Mot32(octets, 22)))));
    }
    if (pbm ? PbmEspace(octets) : BmpSimple(octets)) {
        const QImage qt = QImage::fromData(octets, pbm ? "pbm" : "bmp");
        if (!qt.isNull())
            EXIGE(qt.convertToFormat(QImage::Format_RGB32) == image);
    }
    return 0;
}
