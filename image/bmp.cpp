#include "image/bmp.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include "image/erreurs_image.h"
#include "storage/erreurs.h"

namespace {

[[noreturn]] void Illisible()
{
    throw ErreurFichier("Unable to read image data");
}

[[noreturn]] void TropGrande(std::int64_t largeur, std::int64_t hauteur)
{
    throw ErreurImageTropGrande(largeur, hauteur);
}

// A picture of 32-bit pixels within Qt's allocation limit, as Qt's readers
// would allocate it.
QImage NouvelleImage(std::int64_t largeur, std::int64_t hauteur, QImage::Format format)
{
    if (largeur > 0x7FFFFFFF / 4 || hauteur > 0x7FFFFFFF || DepasseLimiteQt(largeur * hauteur * 4))
        TropGrande(largeur, hauteur);
    QImage image(int(largeur), int(hauteur), format);
    if (image.isNull())
        TropGrande(largeur, hauteur);
    return image;
}

// Reads the file through a buffer; data that runs out ends the decode with
// the file kind's message.
class Lecteur
{
public:
    Lecteur(QIODevice &source, const char *messageFin) : source(source), messageFin(messageFin) {}

    std::uint8_t Octet()
    {
        if (position == tampon.size()) {
            Remplis();
            if (position == tampon.size())
                throw ErreurFichier(messageFin);
        }
        return std::uint8_t(tampon[position++]);
    }
    // The next byte, or -1 at the end of the file.
    int OctetOuFin()
    {
        if (position == tampon.size()) {
            Remplis();
            if (position == tampon.size())
                return -1;
        }
        return std::uint8_t(tampon[position++]);
    }
    void Lis(std::uint8_t *donnees, std::int64_t nombre)
    {
        while (nombre > 0) {
            if (position == tampon.size()) {
                Remplis();
                if (position == tampon.size())
                    throw ErreurFichier(messageFin);
            }
            const std::int64_t n = std::min<std::int64_t>(nombre, tampon.size() - position);
            std::copy_n(tampon.constData() + position, n, donnees);
            position += int(n);
            donnees += n;
            nombre -= n;
        }
    }
    void Saute(std::int64_t nombre)
    {
        const std::int64_t dansTampon = std::min<std::int64_t>(nombre, tampon.size() - position);
        position += int(dansTampon);
        nombre -= dansTampon;
        if (nombre > 0) {
            lusAvant += nombre;
            if (source.isSequential() || !source.seek(source.pos() + nombre) || source.pos() > source.size())
                throw ErreurFichier(messageFin);
        }
    }
    std::uint16_t Mot16()
    {
        std::uint8_t o[2];
        Lis(o, 2);
        return std::uint16_t(o[0] | o[1] << 8);
    }
    std::uint32_t Mot32()
    {
        std::uint8_t o[4];
        Lis(o, 4);
        return std::uint32_t(o[0]) | std::uint32_t(o[1]) << 8 | std::uint32_t(o[2]) << 16 | std::uint32_t(o[3]) << 24;
    }
    // Bytes read from the start of the decode.
    std::int64_t Lus() const { return lusAvant + position; }

private:
    void Remplis()
    {
        lusAvant += tampon.size();
        tampon = source.read(1 << 16);
        position = 0;
    }

    QIODevice &source;
    const char *messageFin;
    QByteArray tampon;
    int position = 0;
    std::int64_t lusAvant = 0;
};

const char *const FinBmp = "Premature end of BMP file";

// One channel of a bit-field pixel: its mask's place and width, widened or
// narrowed to 0..255 over its own full range, as 5 bits give 31 -> 255.
struct Canal
{
    int decalage = 0;
    int bits = 0;
    std::uint32_t maximum = 0;

    explicit Canal(std::uint32_t masque = 0)
    {
        if (masque == 0)
            return;
        while (!(masque & 1)) {
            masque >>= 1;
            ++decalage;
        }
        while (masque & 1) {
            masque >>= 1;
            ++bits;
        }
        if (masque != 0)
            Illisible();  // bits not side by side: no layout means that
        maximum = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    }
    bool Present() const { return bits > 0; }
    std::uint8_t Valeur(std::uint32_t pixel) const
    {
        if (!bits)
            return 0;
        const std::uint64_t v = (pixel >> decalage) & maximum;
        return std::uint8_t((v * 255 + maximum / 2) / maximum);
    }
};

struct EnteteBmp
{
    std::int64_t largeur = 0;
    std::int64_t hauteur = 0;  // positive: rows from the bottom up
    int bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t couleursUtilisees = 0;
    std::uint32_t masques[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    bool masquesLus = false;
    int tailleEntree = 4;  // bytes of a palette entry
    bool os2 = false;
};

constexpr std::uint32_t Rgb = 0, Rle8 = 1, Rle4 = 2, ChampsDeBits = 3, ChampsAlpha = 6;

// Pixels of run-length data: rows end, and the file ends, where its codes
// say; pixels a jump passes over keep the palette's first colour, as
// ImageMagick draws them.
void DecodeRle(Lecteur &lecteur, const EnteteBmp &entete, const std::vector<QRgb> &palette, QImage &image)
{
    const bool quatre = entete.compression == Rle4;
    const int largeur = image.width();
    const int hauteur = image.height();
    const bool basEnHaut = entete.hauteur > 0;
    image.fill(palette.empty() ? qRgb(0, 0, 0) : palette[0]);
    auto couleur = [&](int indice) { return indice < int(palette.size()) ? palette[indice] : palette[0]; };
    int x = 0, y = 0;
    auto pose = [&](int indice) {
        if (x < largeur && y < hauteur)
            reinterpret_cast<QRgb *>(image.scanLine(basEnHaut ? hauteur - 1 - y : y))[x] = couleur(indice);
        ++x;
    };
    while (y < hauteur) {
        // A file whose codes fill every row may stop there without its
        // end code; running out before that is the cut.
        const std::uint8_t n = lecteur.Octet();
        const std::uint8_t v = lecteur.Octet();
        if (n > 0) {
            for (int i = 0; i < n; ++i)
                pose(quatre ? (i % 2 ? v & 0x0F : v >> 4) : v);
        } else if (v == 0) {
            x = 0;
            ++y;
        } else if (v == 1) {
            return;
        } else if (v == 2) {
            x += lecteur.Octet();
            y += lecteur.Octet();
        } else {
            // v pixels as they stand, padded to a whole 16-bit word.
            const int octets = quatre ? (v + 1) / 2 : v;
            std::uint8_t donnees[256];
            lecteur.Lis(donnees, octets);
            for (int i = 0; i < v; ++i)
                pose(quatre ? (i % 2 ? donnees[i / 2] & 0x0F : donnees[i / 2] >> 4) : donnees[i]);
            if (octets % 2)
                lecteur.Octet();
        }
    }
}

void DecodeLignes(Lecteur &lecteur, const EnteteBmp &entete, const std::vector<QRgb> &palette, QImage &image)
{
    const int largeur = image.width();
    const int hauteur = image.height();
    const std::int64_t octetsLigne = (std::int64_t(largeur) * entete.bits + 31) / 32 * 4;
    std::vector<std::uint8_t> ligne(static_cast<std::size_t>(octetsLigne));
    const Canal rouge(entete.masques[0]), vert(entete.masques[1]), bleu(entete.masques[2]),
            alpha(entete.masques[3]);
    const bool avecAlpha = image.format() == QImage::Format_ARGB32;
    bool alphaUtilise = false;
    auto couleur = [&](unsigned indice) { return indice < palette.size() ? palette[indice] : palette[0]; };
    for (int r = 0; r < hauteur; ++r) {
        lecteur.Lis(ligne.data(), octetsLigne);
        auto *sortie = reinterpret_cast<QRgb *>(image.scanLine(entete.hauteur > 0 ? hauteur - 1 - r : r));
        const std::uint8_t *o = ligne.data();
        if (entete.bits <= 8) {
            const int parOctet = 8 / entete.bits;
            const unsigned masque = (1u << entete.bits) - 1;
            for (int x = 0; x < largeur; ++x) {
                const int decalage = 8 - entete.bits * (x % parOctet + 1);
                sortie[x] = couleur((o[x / parOctet] >> decalage) & masque);
            }
        } else if (entete.bits == 24) {
            for (int x = 0; x < largeur; ++x, o += 3)
                sortie[x] = qRgb(o[2], o[1], o[0]);
        } else {
            const int octets = entete.bits / 8;
            for (int x = 0; x < largeur; ++x, o += octets) {
                const std::uint32_t p = octets == 2 ? std::uint32_t(o[0] | o[1] << 8)
                                                    : std::uint32_t(o[0]) | std::uint32_t(o[1]) << 8
                                                              | std::uint32_t(o[2]) << 16 | std::uint32_t(o[3]) << 24;
                const int a = avecAlpha ? alpha.Valeur(p) : 255;
                alphaUtilise = alphaUtilise || a != 0;
                sortie[x] = qRgba(rouge.Valeur(p), vert.Valeur(p), bleu.Valeur(p), a);
            }
        }
    }
    // Writers that fill the fourth byte with zeros mean no transparency: a
    // picture with every pixel transparent is drawn opaque.
    if (avecAlpha && !alphaUtilise)
        image.reinterpretAsFormat(QImage::Format_RGB32);
}

} // namespace

bool EstBmp(QIODevice &source)
{
    return source.peek(2) == "BM";
}

QImage DecodeBmp(QIODevice &source)
{
    Lecteur lecteur(source, FinBmp);
    std::uint8_t fichier[14];
    lecteur.Lis(fichier, 14);
    if (fichier[0] != 'B' || fichier[1] != 'M')
        Illisible();
    const std::uint32_t debutPixels = std::uint32_t(fichier[10]) | std::uint32_t(fichier[11]) << 8
                                      | std::uint32_t(fichier[12]) << 16 | std::uint32_t(fichier[13]) << 24;

    EnteteBmp entete;
    const std::uint32_t tailleEntete = lecteur.Mot32();
    if (tailleEntete == 12) {
        // The first OS/2 header: 16-bit sizes, 3-byte palette entries.
        entete.largeur = lecteur.Mot16();
        entete.hauteur = std::int16_t(lecteur.Mot16());
        lecteur.Mot16();
        entete.bits = lecteur.Mot16();
        entete.tailleEntree = 3;
        entete.os2 = true;
    } else if (tailleEntete >= 16 && tailleEntete <= 124) {
        // Windows headers of 40, 52, 56, 108 and 124 bytes, and OS/2's second
        // of 16 to 64, share their first fields; a shorter OS/2 header
        // leaves the rest at zero.
        std::uint8_t e[120] = {};
        lecteur.Lis(e, tailleEntete - 4);
        auto mot32 = [&](int i) {
            return std::uint32_t(e[i]) | std::uint32_t(e[i + 1]) << 8 | std::uint32_t(e[i + 2]) << 16
                   | std::uint32_t(e[i + 3]) << 24;
        };
        entete.largeur = std::int32_t(mot32(0));
        entete.hauteur = std::int32_t(mot32(4));
        entete.bits = e[10] | e[11] << 8;
        entete.compression = mot32(12);
        entete.couleursUtilisees = mot32(28);
        entete.os2 = tailleEntete != 40 && tailleEntete != 52 && tailleEntete != 56 && tailleEntete != 108
                     && tailleEntete != 124;
        if (entete.os2 && tailleEntete > 64)
            Illisible();
        if (!entete.os2 && tailleEntete >= 52) {
            for (int i = 0; i < (tailleEntete >= 56 ? 4 : 3); ++i)
                entete.masques[i] = mot32(36 + 4 * i);
            entete.masquesLus = true;
        }
    } else {
        Illisible();
    }

    if (entete.largeur <= 0 || entete.hauteur == 0 || entete.hauteur == INT32_MIN)
        Illisible();
    const std::int64_t hauteur = entete.hauteur < 0 ? -entete.hauteur : entete.hauteur;
    // OS/2's 3 and 4 are Huffman and 24-bit run-length data; 4 and 5 on
    // Windows are a JPEG or PNG inside.
    const std::uint32_t c = entete.compression;
    if (entete.os2 && c != Rgb && c != Rle8 && c != Rle4)
        Illisible();
    const int b = entete.bits;
    const bool valide = (c == Rgb && (b == 1 || b == 2 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32))
                        || (c == Rle8 && b == 8) || (c == Rle4 && b == 4)
                        || ((c == ChampsDeBits || c == ChampsAlpha) && (b == 16 || b == 32));
    if (!valide)
        Illisible();
    // Run-length rows go up the picture; a top-down picture has none.
    if ((c == Rle8 || c == Rle4) && entete.hauteur < 0)
        Illisible();

    if ((c == ChampsDeBits || c == ChampsAlpha) && !entete.masquesLus) {
        for (int i = 0; i < (c == ChampsAlpha ? 4 : 3); ++i)
            entete.masques[i] = lecteur.Mot32();
    } else if (c == Rgb && b == 16) {
        entete.masques[0] = 0x7C00;
        entete.masques[1] = 0x03E0;
        entete.masques[2] = 0x001F;
        entete.masques[3] = 0;
    } else if (c == Rgb && b == 32) {
        // The fourth byte of plain 32-bit pixels is not alpha.
        entete.masques[0] = 0x00FF0000;
        entete.masques[1] = 0x0000FF00;
        entete.masques[2] = 0x000000FF;
        entete.masques[3] = 0;
    }

    std::vector<QRgb> palette;
    if (b <= 8) {
        const std::uint32_t complete = 1u << b;
        std::uint32_t nombre = entete.couleursUtilisees == 0 ? complete : std::min(entete.couleursUtilisees, complete);
        // A palette of no stated count that the pixel offset leaves no room
        // for is shorter: writers count 2^bits and store fewer. A stated
        // count the offset contradicts leaves the file unreadable.
        if (std::int64_t(debutPixels) > lecteur.Lus()) {
            const auto place = std::uint32_t((debutPixels - lecteur.Lus()) / entete.tailleEntree);
            if (place < nombre && entete.couleursUtilisees != 0)
                Illisible();
            nombre = std::min(nombre, place);
        }
        if (nombre == 0)
            Illisible();
        palette.resize(nombre);
        for (auto &couleur : palette) {
            std::uint8_t e[4];
            lecteur.Lis(e, entete.tailleEntree);
            couleur = qRgb(e[2], e[1], e[0]);
        }
    }
    // The pixels start where the file says; an offset inside the headers or
    // the palette is none that a writer makes, and 0 means right after them.
    if (debutPixels != 0) {
        if (std::int64_t(debutPixels) < lecteur.Lus())
            Illisible();
        lecteur.Saute(debutPixels - lecteur.Lus());
    }

    const bool avecAlpha = (b == 16 || b == 32) && Canal(entete.masques[3]).Present();
    QImage image = NouvelleImage(entete.largeur, hauteur, avecAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (c == Rle8 || c == Rle4)
        DecodeRle(lecteur, entete, palette, image);
    else
        DecodeLignes(lecteur, entete, palette, image);
    return image;
}

bool EstPbmTexte(QIODevice &source)
{
    const QByteArray debut = source.peek(3);
    return debut.size() == 3 && debut.startsWith("P1")
           && (debut[2] == ' ' || debut[2] == '\t' || debut[2] == '\n' || debut[2] == '\r' || debut[2] == '#'
               || debut[2] == '\v' || debut[2] == '\f');
}

QImage DecodePbmTexte(QIODevice &source)
{
    Lecteur lecteur(source, "Premature end of PBM file");
    lecteur.Octet();
    lecteur.Octet();
    // The next character that is not whitespace nor in a comment, or -1.
    auto suivant = [&]() {
        for (;;) {
            const int c = lecteur.OctetOuFin();
            if (c == '#') {
                int d;
                do
                    d = lecteur.OctetOuFin();
                while (d != -1 && d != '\n' && d != '\r');
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
                continue;
            return c;
        }
    };
    auto entier = [&]() {
        int c = suivant();
        if (c < '0' || c > '9')
            Illisible();
        std::int64_t valeur = 0;
        while (c >= '0' && c <= '9') {
            valeur = valeur * 10 + (c - '0');
            if (valeur > 0x7FFFFFFF)
                Illisible();
            c = lecteur.OctetOuFin();
        }
        // One whitespace character or a comment ends the number.
        if (c == '#') {
            int d;
            do
                d = lecteur.OctetOuFin();
            while (d != -1 && d != '\n' && d != '\r');
        } else if (c != -1 && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') {
            Illisible();
        }
        return valeur;
    };
    const std::int64_t largeur = entier();
    const std::int64_t hauteur = entier();
    if (largeur <= 0 || hauteur <= 0)
        Illisible();
    QImage image = NouvelleImage(largeur, hauteur, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int c = suivant();
            if (c == -1)
                throw ErreurFichier("Premature end of PBM file");
            if (c != '0' && c != '1')
                Illisible();
            ligne[x] = c == '1' ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
    }
    return image;
}
