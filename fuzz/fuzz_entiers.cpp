// The integer-text rule against a plain reference written from its
// statement, with arbitrary precision, and LongIntToStr read back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "commun.h"
#include "storage/entiers.h"

namespace {

// Gives -1 both for a character that is no digit and for a digit too large for the base: '9' in
// base 8 has v = 9, which is not below 8.
int Chiffre(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

std::optional<std::int32_t> Reference(std::string texte)
{
    // The length is tested before the cut at the first NUL, so 256 bytes are refused even if a NUL
    // comes early.
    if (texte.size() > 255)
        return std::nullopt;
    const auto nul = texte.find('\0');
    if (nul != std::string::npos)
        texte.resize(nul);
    std::size_t i = 0;
    while (i < texte.size() && (texte[i] == ' ' || texte[i] == '\t'))
        ++i;
    bool negatif = false;
    if (i < texte.size() && (texte[i] == '-' || texte[i] == '+'))
        negatif = texte[i++] == '-';
    int base = 10;
    // The sign has already been consumed, so "-0x10" gives -16. A lone "0" matches no prefix and
    // stays decimal.
    if (texte.compare(i, 2, "0x") == 0 || texte.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    } else if (i < texte.size() && (texte[i] == '$' || texte[i] == 'x' || texte[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i < texte.size() && texte[i] == '%') {
        base = 2;
        ++i;
    } else if (i < texte.size() && texte[i] == '&') {
        base = 8;
        ++i;
    }
    // Nothing left after the blanks, sign or prefix means no number, so "", "-" and "$" are all
    // refused.
    if (i >= texte.size())
        return std::nullopt;
    // Once above 2^32 the text is out of range in every base; leading
    // zeros never get there.
    std::uint64_t valeur = 0;
    for (; i < texte.size(); ++i) {
        const int c = Chiffre(texte[i], base);
        if (c < 0)
            return std::nullopt;
        // valeur is at most 0xFFFFFFFF here, so even times 16 plus 15 it fits 64 bits.
        valeur = valeur * std::uint64_t(base) + std::uint64_t(c);
        if (valeur > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 10) {
        if (negatif ? valeur > 2147483648ull : valeur > 2147483647ull)
            return std::nullopt;
        // Negated in 64 bits, since 2147483648 has no positive 32-bit form.
        return negatif ? std::int32_t(-std::int64_t(valeur)) : std::int32_t(valeur);
    }
    // Other bases give a 32-bit pattern, negated modulo 2^32: "$FFFFFFFF" is -1 and "-$FFFFFFFF"
    // is 1.
    const std::uint32_t bits = negatif ? std::uint32_t(0u - std::uint32_t(valeur)) : std::uint32_t(valeur);
    return std::int32_t(bits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille)
{
    const std::string texte(reinterpret_cast<const char *>(donnees), taille);
    const std::optional<std::int32_t> valeur = EntierTexte(texte);
    EXIGE(valeur == Reference(texte));
    EXIGE(StrToLongInt(texte, 12345) == valeur.value_or(12345));
    if (valeur)
        EXIGE(EntierTexte(LongIntToStr(*valeur)) == valeur);
    if (taille >= 4) {
        // Raw bytes reach every 32-bit value, whether or not the input reads as a number.
        std::int32_t brut;
        __builtin_memcpy(&brut, donnees, 4);
        EXIGE(EntierTexte(LongIntToStr(brut)) == brut);
    }
    return 0;
}
