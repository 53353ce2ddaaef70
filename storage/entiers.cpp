#include "storage/entiers.h"

#include <algorithm>
#include <cstddef>

namespace {

// The value of one digit in the base, or -1.
int ValeurChiffre(char c, unsigned base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return (v >= 0 && static_cast<unsigned>(v) < base) ? v : -1;
}

} // namespace

std::optional<std::int32_t> EntierTexte(const std::string &texte)
{
    if (texte.size() > 255)
        return std::nullopt;
    // A NUL ends the text early: what follows it is not looked at.
    const std::size_t n = std::min(texte.find('\0'), texte.size());
    std::size_t i = 0;
    while (i < n && (texte[i] == ' ' || texte[i] == '\t'))
        ++i;

    bool negatif = false;
    if (i < n && (texte[i] == '-' || texte[i] == '+')) {
        negatif = texte[i] == '-';
        ++i;
    }

    unsigned base = 10;
    if (i < n && (texte[i] == '$' || texte[i] == 'x' || texte[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && texte[i] == '0' && (texte[i + 1] == 'x' || texte[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < n && texte[i] == '%') {
        base = 2;
        ++i;
    } else if (i < n && texte[i] == '&') {
        base = 8;
        ++i;
    }

    if (i >= n)
        return std::nullopt;  // no digit: empty text, lone sign or lone prefix

    // In base 10 the magnitude may reach 2^31 (for the negative end); in the
    // other bases the digits may fill all 32 bits. Leading zeros are allowed,
    // so the limit is checked digit by digit rather than by length.
    const std::uint64_t limite = base == 10 ? (negatif ? 2147483648u : 2147483647u) : 4294967295u;
    std::uint64_t valeur = 0;
    for (; i < n; ++i) {
        const int chiffre = ValeurChiffre(texte[i], base);
        if (chiffre < 0)
            return std::nullopt;
        valeur = valeur * base + static_cast<unsigned>(chiffre);
        if (valeur > limite)
            return std::nullopt;
    }

    // The 32 bits read as a signed value; a "-" negates that 32-bit value.
    std::uint32_t bits = static_cast<std::uint32_t>(valeur);
    if (negatif)
        bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

std::int32_t StrToLongInt(const std::string &texte, std::int32_t defaut)
{
    return EntierTexte(texte).value_or(defaut);
}

std::string LongIntToStr(std::int32_t valeur)
{
    return std::to_string(valeur);
}
