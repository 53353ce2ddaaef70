// The listing mask against a plain recursive matcher: a name matches when
// one ';'-separated pattern matches it whole, '*' any run, A-Z folded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commun.h"
#include "storage/listing.h"

namespace {

char Plie(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Memoised on (name position, pattern position): no exponential inputs.
bool Motif(const std::string &nom, const std::string &motif, std::size_t n, std::size_t m,
           std::vector<signed char> &memo)
{
    signed char &case_ = memo[n * (motif.size() + 1) + m];
    if (case_ >= 0)
        return case_;
    bool r;
    if (m == motif.size())
        r = n == nom.size();
    else if (motif[m] == '*')
        r = Motif(nom, motif, n, m + 1, memo) || (n < nom.size() && Motif(nom, motif, n + 1, m, memo));
    else
        r = n < nom.size() && Plie(nom[n]) == Plie(motif[m]) && Motif(nom, motif, n + 1, m + 1, memo);
    case_ = r;
    return r;
}

bool Reference(const std::string &nom, const std::string &masque)
{
    std::size_t debut = 0;
    for (;;) {
        const auto fin = masque.find(';', debut);
        const std::string motif = masque.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
        std::vector<signed char> memo((nom.size() + 1) * (motif.size() + 1), -1);
        if (Motif(nom, motif, 0, 0, memo))
            return true;
        if (fin == std::string::npos)
            return false;
        debut = fin + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille)
{
    const std::string octets(reinterpret_cast<const char *>(donnees), taille);
    // A name, and after the first byte 0 a mask of its own.
    const auto coupure = octets.find('\0');
    const std::string nom = octets.substr(0, coupure);
    EXIGE(CorrespondAuMasque(nom) == Reference(nom, MasqueImages));
    if (coupure != std::string::npos && nom.size() * (taille - coupure) < 200000) {
        const std::string masque = octets.substr(coupure + 1);
        EXIGE(CorrespondAuMasque(nom, masque) == Reference(nom, masque));
    }
    return 0;
}
