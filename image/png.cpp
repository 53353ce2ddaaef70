#include "image/png.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QIODevice>
#include <QImageReader>

#include <png.h>
#include <zlib.h>

#include "image/erreurs_image.h"

namespace {

constexpr char SignaturePng[] = "\x89PNG\r\n\x1a\n";
constexpr int TailleSignature = 8;

std::uint32_t Grand32(const char *o)
{
    return std::uint32_t(std::uint8_t(o[0])) << 24 | std::uint32_t(std::uint8_t(o[1])) << 16
           | std::uint32_t(std::uint8_t(o[2])) << 8 | std::uint32_t(std::uint8_t(o[3]));
}

void AjouteGrand32(QByteArray &o, std::uint32_t v)
{
    o.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void AjouteSegment(QByteArray &png, const char *type, const QByteArray &donnees)
{
    AjouteGrand32(png, std::uint32_t(donnees.size()));
    const QByteArray corps = QByteArray(type, 4) + donnees;
    png += corps;
    AjouteGrand32(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(corps.constData()), uInt(corps.size()))));
}

// The colour space Qt's reader gives the file: its colour chunks (profile,
// sRGB, gamma, primaries), read before its first picture data, put into a
// one-pixel PNG that Qt's reader decodes. So both ways of decoding a PNG
// give the same colours, whatever rules that reader follows.
QColorSpace EspaceDeCouleurs(QIODevice &fichier, qint64 debut)
{
    QByteArray segments;
    qint64 position = debut + TailleSignature;
    for (;;) {
        if (!fichier.seek(position))
            return {};
        const QByteArray entete = fichier.read(8);
        if (entete.size() < 8)
            return {};
        const std::uint32_t longueur = Grand32(entete.constData());
        const QByteArray type = entete.mid(4, 4);
        if (type == "IDAT" || type == "IEND" || longueur > 0x7fffffffu)
            break;
        if (type == "iCCP" || type == "sRGB" || type == "gAMA" || type == "cHRM") {
            // A profile is a few kB to a few MB; more is no profile.
            if (longueur > PlusGrandSegmentPng)
                return {};
            const QByteArray reste = fichier.read(qint64(longueur) + 4);
            if (reste.size() != qint64(longueur) + 4)
                return {};
            segments += entete + reste;
        }
        position += 12 + qint64(longueur);
    }
    if (segments.isEmpty())
        return {};
    QByteArray png(SignaturePng, TailleSignature);
    // 1 x 1, 8-bit RGB, no interlace.
    AjouteSegment(png, "IHDR", QByteArray("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13));
    png += segments;
    const unsigned char pixel[4] = {0, 0, 0, 0};  // filter byte, then R G B
    unsigned char compresse[64];
    uLongf taille = sizeof compresse;
    if (compress(compresse, &taille, pixel, sizeof pixel) != Z_OK)
        return {};
    AjouteSegment(png, "IDAT", QByteArray(reinterpret_cast<const char *>(compresse), int(taille)));
    AjouteSegment(png, "IEND", QByteArray());
    QBuffer tampon(&png);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon, "png");
    lecteur.setAutoDetectImageFormat(false);
    return lecteur.read().colorSpace();
}

// The file's rows for libpng, which jumps out of the decode on any fault.
void LisPourPng(png_structp png, png_bytep donnees, png_size_t longueur)
{
    auto *source = static_cast<QIODevice *>(png_get_io_ptr(png));
    if (source->read(reinterpret_cast<char *>(donnees), qint64(longueur)) != qint64(longueur))
        png_error(png, "Read Error");
}

void ErreurPng(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void AvertissementPng(png_structp, png_const_charp) {}

// How the columns (or the rows) of the file fall into those drawn: each
// drawn one takes `source / drawn` of the file's, a file's column lying
// across the boundary of two drawn ones lends each its share. Weights are in
// units of 1 / drawn.
struct Repartition
{
    std::vector<std::uint32_t> cible;     // the drawn column a file's column starts in
    std::vector<std::uint32_t> poids;     // its weight there; the rest goes to the next
    // For a column wholly in its drawn one: where the run of such columns in
    // the same drawn one ends, so that a run is summed first and weighed once.
    std::vector<std::uint32_t> finEntiere;
};

Repartition Reparti(std::uint32_t source, std::uint32_t dessinee)
{
    Repartition r;
    r.cible.resize(source);
    r.poids.resize(source);
    // Column x covers [x * dessinee, (x + 1) * dessinee) in units where a
    // drawn column is `source` wide.
    for (std::uint32_t x = 0; x < source; ++x) {
        const std::uint64_t debut = std::uint64_t(x) * dessinee;
        const std::uint64_t fin = debut + dessinee;
        const std::uint32_t c = std::uint32_t(debut / source);
        const std::uint64_t limite = std::uint64_t(c + 1) * source;
        r.cible[x] = c;
        r.poids[x] = std::uint32_t(fin <= limite ? dessinee : limite - debut);
    }
    r.finEntiere.resize(source);
    for (std::uint32_t x = source; x-- > 0;) {
        const bool suite = x + 1 < source && r.poids[x + 1] == dessinee && r.cible[x + 1] == r.cible[x];
        r.finEntiere[x] = suite ? r.finEntiere[x + 1] : x + 1;
    }
    return r;
}

// The decode proper. Kept apart so that nothing with a destructor lives in
// the frame libpng jumps out of.
struct Decodage
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<unsigned char> ligne;
    // In whole numbers, exactly: one file row summed into the drawn columns
    // (at most 255 x the file's width), then the drawn rows being made, this
    // one and the next (at most 255 x the file's pixel count).
    std::vector<std::uint32_t> horizontale;
    std::vector<std::uint64_t> somme;
    Repartition colonnes, rangees;

    ~Decodage() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Adds a file row's premultiplied colours (`valeur(x)`: four samples) to the
// drawn columns they fall in, `lc` of them.
template <typename Valeur>
void AjouteRangee(Decodage &d, std::uint32_t lc, Valeur valeur)
{
    const Repartition &colonnes = d.colonnes;
    const auto largeur = std::uint32_t(colonnes.cible.size());
    for (std::uint32_t x = 0; x < largeur;) {
        std::uint32_t *h = &d.horizontale[std::size_t(colonnes.cible[x]) * 4];
        const std::uint32_t w = colonnes.poids[x];
        if (w == lc) {
            // Each weighs lc: summed, then weighed once, the same whole numbers.
            std::uint32_t somme[4] = {0, 0, 0, 0};
            for (const std::uint32_t fin = colonnes.finEntiere[x]; x < fin; ++x) {
                const std::uint32_t *v = valeur(x);
                for (int i = 0; i < 4; ++i)
                    somme[i] += v[i];
            }
            for (int i = 0; i < 4; ++i)
                h[i] += lc * somme[i];
            continue;
        }
        const std::uint32_t *v = valeur(x);
        for (int i = 0; i < 4; ++i) {
            h[i] += w * v[i];
            h[4 + i] += (lc - w) * v[i];
        }
        ++x;
    }
}

bool Decode(Decodage &d, QIODevice &fichier, QImage &sortie, bool &alpha)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    png_set_read_fn(d.png, &fichier, LisPourPng);
    png_set_option(d.png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
    // A chunk's length is the file's word: never allocate more for one than
    // a sound file needs, nor keep more than a few hundred of them.
    png_set_chunk_malloc_max(d.png, PlusGrandSegmentPng);
    png_set_chunk_cache_max(d.png, 256);
#ifdef PNG_HANDLE_AS_UNKNOWN_SUPPORTED
    // Text and other metadata are not drawn: skipped unread.
    static const png_byte ignores[] = "tEXt\0zTXt\0iTXt\0sPLT\0eXIf\0tIME\0pHYs\0hIST\0";
    png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_NEVER, ignores, int(sizeof ignores / 5));
#endif
    png_read_info(d.png, d.info);
    png_uint_32 largeur = 0, hauteur = 0;
    int profondeur = 0, genre = 0, entrelacement = 0;
    png_get_IHDR(d.png, d.info, &largeur, &hauteur, &profondeur, &genre, &entrelacement, nullptr, nullptr);
    const std::uint32_t lc = std::uint32_t(sortie.width()), hc = std::uint32_t(sortie.height());
    if (entrelacement != PNG_INTERLACE_NONE || largeur < lc || hauteur < hc || largeur == 0 || hauteur == 0)
        return false;
    alpha = (genre & PNG_COLOR_MASK_ALPHA) || png_get_valid(d.png, d.info, PNG_INFO_tRNS);
    // A palette has at most 256 colours: each is premultiplied once, and the
    // rows come as indices. Every other layout as 8-bit RGBA: grey expanded,
    // 16 bits rounded to 8 as Qt's conversions round them.
    const bool palette = genre == PNG_COLOR_TYPE_PALETTE;
    std::uint32_t couleurs[256][4];
    if (palette) {
        // An index past the palette's colours is read as the first, as Qt's
        // reader reads it; one past its transparencies is opaque.
        png_colorp plte = nullptr;
        int nombre = 0;
        png_get_PLTE(d.png, d.info, &plte, &nombre);
        png_bytep transparences = nullptr;
        int nombreTransparences = 0;
        if (png_get_valid(d.png, d.info, PNG_INFO_tRNS))
            png_get_tRNS(d.png, d.info, &transparences, &nombreTransparences, nullptr);
        for (int i = 0; i < 256; ++i) {
            const int j = i < nombre ? i : 0;
            const png_color c = j < nombre ? plte[j] : png_color{0, 0, 0};
            const int a = j < nombreTransparences ? transparences[j] : 255;
            const QRgb premultiplie = qPremultiply(qRgba(c.red, c.green, c.blue, a));
            couleurs[i][0] = std::uint32_t(qRed(premultiplie));
            couleurs[i][1] = std::uint32_t(qGreen(premultiplie));
            couleurs[i][2] = std::uint32_t(qBlue(premultiplie));
            couleurs[i][3] = std::uint32_t(a);
        }
        png_set_packing(d.png);
    } else {
        png_set_expand(d.png);
        png_set_scale_16(d.png);
        png_set_gray_to_rgb(d.png);
        png_set_add_alpha(d.png, 0xff, PNG_FILLER_AFTER);
    }
    png_read_update_info(d.png, d.info);
    const std::size_t parPixel = palette ? 1 : 4;
    if (png_get_rowbytes(d.png, d.info) != std::size_t(largeur) * parPixel)
        return false;

    d.ligne.resize(std::size_t(largeur) * parPixel);
    d.horizontale.assign(std::size_t(lc) * 4, 0);
    d.somme.assign(std::size_t(lc) * 8, 0);
    d.colonnes = Reparti(largeur, lc);
    d.rangees = Reparti(hauteur, hc);
    // A drawn pixel gathers source / drawn of the file each way, each file
    // pixel weighing drawn units each way.
    const std::uint64_t norme = std::uint64_t(largeur) * hauteur;
    std::uint32_t rangeeFaite = 0;

    for (std::uint32_t y = 0; y < hauteur; ++y) {
        png_read_row(d.png, d.ligne.data(), nullptr);
        std::fill(d.horizontale.begin(), d.horizontale.end(), 0);
        const unsigned char *p = d.ligne.data();
        if (palette) {
            AjouteRangee(d, lc, [&](std::uint32_t x) { return couleurs[p[x]]; });
        } else {
            std::uint32_t v[4];
            AjouteRangee(d, lc, [&](std::uint32_t x) {
                // Premultiplied, so a transparent pixel lends no colour.
                const unsigned char *q = p + std::size_t(x) * 4;
                const QRgb premultiplie = qPremultiply(qRgba(q[0], q[1], q[2], q[3]));
                v[0] = std::uint32_t(qRed(premultiplie));
                v[1] = std::uint32_t(qGreen(premultiplie));
                v[2] = std::uint32_t(qBlue(premultiplie));
                v[3] = q[3];
                return static_cast<const std::uint32_t *>(v);
            });
        }
        const std::uint32_t r = d.rangees.cible[y];
        const std::uint64_t w = d.rangees.poids[y];
        const std::uint64_t reste = hc - w;
        std::uint64_t *ici = d.somme.data();
        std::uint64_t *suivante = d.somme.data() + std::size_t(lc) * 4;
        for (std::size_t i = 0; i < d.horizontale.size(); ++i) {
            ici[i] += w * d.horizontale[i];
            if (reste > 0)
                suivante[i] += reste * d.horizontale[i];
        }
        // The drawn row is whole once no later file row reaches it.
        const bool finie = y + 1 == hauteur || d.rangees.cible[y + 1] != r;
        if (!finie)
            continue;
        auto *sortieLigne = reinterpret_cast<QRgb *>(sortie.scanLine(int(r)));
        for (std::uint32_t x = 0; x < lc; ++x) {
            const std::uint64_t *s = &ici[std::size_t(x) * 4];
            // Rounded down, as Qt's own smooth scaling rounds.
            const auto arrondi = [norme](std::uint64_t valeur) { return int(std::min<std::uint64_t>(valeur / norme, 255)); };
            const int a = alpha ? arrondi(s[3]) : 255;
            const int rouge = std::min(arrondi(s[0]), a);
            const int vert = std::min(arrondi(s[1]), a);
            const int bleu = std::min(arrondi(s[2]), a);
            sortieLigne[x] = qRgba(rouge, vert, bleu, a);
        }
        std::swap_ranges(ici, suivante, suivante);
        std::fill(suivante, suivante + std::size_t(lc) * 4, 0);
        rangeeFaite = r + 1;
    }
    png_read_end(d.png, nullptr);
    return rangeeFaite == hc;
}

} // namespace

QImage DecodePngReduit(QIODevice &fichier, QSize taille)
{
    if (taille.isEmpty())
        return {};
    const qint64 debut = fichier.pos();
    const QColorSpace espace = EspaceDeCouleurs(fichier, debut);
    if (!fichier.seek(debut))
        return {};

    QImage sortie(taille, QImage::Format_ARGB32_Premultiplied);
    if (sortie.isNull())
        return {};
    Decodage d;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErreurPng, AvertissementPng);
    if (!d.png)
        return {};
    d.info = png_create_info_struct(d.png);
    if (!d.info)
        return {};
    bool alpha = false;
    if (!Decode(d, fichier, sortie, alpha))
        return {};
    if (!alpha)
        sortie.reinterpretAsFormat(QImage::Format_RGB32);
    if (espace.isValid())
        sortie.setColorSpace(espace);
    return sortie;
}

QImage DecodePng(QIODevice &fichier)
{
    // The signature, then the header's length, type, width and height.
    const QByteArray debut = fichier.peek(TailleSignature + 16);
    if (debut.size() != TailleSignature + 16 || !debut.startsWith(QByteArray(SignaturePng, TailleSignature)))
        return {};
    const std::uint32_t largeur = Grand32(debut.constData() + TailleSignature + 8);
    const std::uint32_t hauteur = Grand32(debut.constData() + TailleSignature + 12);
    if (largeur > 0x7fffffffu || hauteur > 0x7fffffffu)
        return {};
    // Over Qt's allocation limit its reader gives nothing; so does this one,
    // rather than ask for memory the header alone claims.
    if (DepasseLimiteQt(std::int64_t(largeur) * hauteur * 4))
        return {};
    return DecodePngReduit(fichier, QSize(int(largeur), int(hauteur)));
}
