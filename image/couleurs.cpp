#include "image/couleurs.h"

#include <cmath>
#include <cstdint>
#include <map>

#include <QByteArray>
#include <QColorSpace>
#include <QIODevice>
#include <QImage>

namespace {

// What PNG writers mean by a gamma of 1/2.2 with sRGB's primaries (the
// value the PNG format asks them to write beside an sRGB chunk, for readers
// that know no other): sRGB, whose curve it stands for.
bool SigneSrgb(const QColorSpace &espace)
{
    if (espace == QColorSpace(QColorSpace::SRgb))
        return true;
    return espace.primaries() == QColorSpace::Primaries::SRgb
           && espace.transferFunction() == QColorSpace::TransferFunction::Gamma
           && std::fabs(espace.gamma() - 2.2f) < 0.01f;
}

bool LisOctets(QIODevice &source, char *donnees, qint64 nombre)
{
    return source.read(donnees, nombre) == nombre;
}

} // namespace

void ConvertisEnSrgb(QImage &image)
{
    const QColorSpace espace = image.colorSpace();
    if (!espace.isValid() || SigneSrgb(espace))
        return;
    image.convertToColorSpace(QColorSpace::SRgb);
}

QColorSpace EspaceCouleursJpeg(QIODevice &source)
{
    // A profile too large for one segment is cut into numbered pieces.
    static const QByteArray signature("ICC_PROFILE\0", 12);
    std::map<int, QByteArray> morceaux;
    int nombre = 0;
    unsigned char debut[2];
    if (!LisOctets(source, reinterpret_cast<char *>(debut), 2) || debut[0] != 0xFF || debut[1] != 0xD8)
        return {};
    // Each segment is read or stepped over once; a file whose segments run
    // on without a scan ends at its end.
    for (;;) {
        unsigned char marqueur = 0;
        char c = 0;
        if (!source.getChar(&c) || static_cast<unsigned char>(c) != 0xFF)
            return {};
        do {
            if (!source.getChar(&c))
                return {};
            marqueur = static_cast<unsigned char>(c);
        } while (marqueur == 0xFF);
        if (marqueur == 0xDA || marqueur == 0xD9)
            break;  // the picture data: no segment of the header follows
        if (marqueur == 0x01 || (marqueur >= 0xD0 && marqueur <= 0xD7))
            continue;  // markers without a length
        unsigned char longueur[2];
        if (!LisOctets(source, reinterpret_cast<char *>(longueur), 2))
            return {};
        const int reste = (longueur[0] << 8 | longueur[1]) - 2;
        if (reste < 0)
            return {};
        if (marqueur == 0xE2 && reste > signature.size() + 2) {
            const QByteArray segment = source.read(reste);
            if (segment.size() != reste)
                return {};
            if (!segment.startsWith(signature))
                continue;
            const int rang = static_cast<unsigned char>(segment[signature.size()]);
            const int total = static_cast<unsigned char>(segment[signature.size() + 1]);
            if (rang == 0 || rang > total || (nombre != 0 && total != nombre) || morceaux.count(rang))
                return {};  // numbered as no writer numbers them: not to be guessed at
            nombre = total;
            morceaux[rang] = segment.mid(signature.size() + 2);
        } else if (!source.seek(source.pos() + reste)) {
            return {};
        }
    }
    if (nombre == 0 || int(morceaux.size()) != nombre)
        return {};
    QByteArray profil;
    for (const auto &morceau : morceaux)
        profil += morceau.second;
    return QColorSpace::fromIccProfile(profil);
}
