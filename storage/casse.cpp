/*
 * Folds names code point by code point through a sorted table of ranges, and answers lookups among
 * one folder's names. PlieCasse decodes each UTF-8 sequence, shifts it and encodes it again; one
 * invalid sequence sends the whole name to the ASCII fold. Ajoute files a name both as given and
 * in a bucket under its folded form, and Trouve and TrouveCote try the exact set before the
 * bucket. When several candidates remain, they give nothing.
 */
#include "storage/casse.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// A run of nombre code points, pas apart, each folding to itself plus ecart. With debut 0x100,
// nombre 3 and pas 2 it would cover 0x100, 0x102 and 0x104 but not 0x101. PliePoint divides by
// pas, so it must not be zero.
struct Plage
{
    char32_t debut;
    std::uint16_t nombre;
    std::uint8_t pas;
    std::int32_t ecart;
};

// Sorted by first code point; the ranges do not overlap.
constexpr Plage TablePliage[] = {
#include "storage/table_casse.inc"
};

char32_t PliePoint(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    const auto suivante = std::upper_bound(std::begin(TablePliage), std::end(TablePliage), c,
                                           [](char32_t v, const Plage &p) { return v < p.debut; });
    if (suivante == std::begin(TablePliage))
        return c;
    // As the ranges do not overlap, the last one starting at or before c is the only one that can
    // hold it.
    const Plage &p = *std::prev(suivante);
    const char32_t rang = c - p.debut;
    if (rang % p.pas != 0 || rang / p.pas >= p.nombre)
        return c;
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + p.ecart);
}

// The code point starting at `i`, which moves past it; nothing for a
// sequence that is not valid UTF-8 (overlong, a surrogate, beyond U+10FFFF,
// cut short).
std::optional<char32_t> LisPoint(std::string_view s, std::size_t &i)
{
    const auto octet = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = octet(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    std::size_t n;
    char32_t point;
    char32_t minimum;
    if ((c & 0xE0) == 0xC0) {
        n = 1, point = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2, point = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3, point = c & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // i + n is the index of the last byte needed, so a two-byte sequence begun on the final byte
    // is refused before octet reads past the view.
    if (i + n >= s.size())
        return std::nullopt;
    for (std::size_t k = 1; k <= n; ++k) {
        if ((octet(i + k) & 0xC0) != 0x80)
            return std::nullopt;
        point = (point << 6) | (octet(i + k) & 0x3F);
    }
    // The bytes C0 AF give 0x2F, below the two-byte minimum 0x80, and are refused as overlong; i
    // has not moved.
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return std::nullopt;
    i += n + 1;
    return point;
}

void EcrisPoint(char32_t c, std::string &s)
{
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string PlieAscii(std::string_view nom)
{
    std::string plie(nom);
    for (char &c : plie)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return plie;
}

} // namespace

std::string PlieCasse(std::string_view nom)
{
    if (std::all_of(nom.begin(), nom.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return PlieAscii(nom);
    std::string plie;
    plie.reserve(nom.size());
    for (std::size_t i = 0; i < nom.size();) {
        const std::optional<char32_t> point = LisPoint(nom, i);
        if (!point)
            return PlieAscii(nom);
        EcrisPoint(PliePoint(*point), plie);
    }
    return plie;
}

void IndexCasse::Ajoute(const std::string &nom)
{
    // A name added twice must not enter its bucket twice, or Trouve would count two and find no
    // match.
    if (exacts.insert(nom).second)
        plies[PlieCasse(nom)].push_back(nom);
}

std::optional<std::string> IndexCasse::Trouve(const std::string &nom) const
{
    if (exacts.count(nom))
        return nom;
    const auto it = plies.find(PlieCasse(nom));
    if (it == plies.end() || it->second.size() != 1)
        return std::nullopt;
    return it->second.front();
}

std::optional<std::string> IndexCasse::TrouveCote(const std::string &image, const std::string &suffixe) const
{
    const std::string cote = image + suffixe;
    if (exacts.count(cote))
        return cote;
    const auto it = plies.find(PlieCasse(cote));
    if (it == plies.end())
        return std::nullopt;
    // For photo.jpg in a folder holding only PHOTO.JPG, propre is PHOTO.JPG, so PHOTO.JPG.txt is
    // accepted below. If both pictures are there, propre is photo.jpg and that side file is passed
    // over. An empty propre differs from every name.
    const std::optional<std::string> propre = Trouve(image);
    const std::string suffixePlie = PlieCasse(suffixe);
    std::optional<std::string> trouve;
    for (const std::string &nom : it->second) {
        if (nom.size() < suffixe.size() || PlieCasse(nom.substr(nom.size() - suffixe.size())) != suffixePlie)
            continue;
        const std::string sonImage = nom.substr(0, nom.size() - suffixe.size());
        if (exacts.count(sonImage) && sonImage != propre)
            continue;
        if (trouve)
            return std::nullopt;
        trouve = nom;
    }
    return trouve;
}
