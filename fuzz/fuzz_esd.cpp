// The line reader against the plain statement of its rule: the bytes cut at
// every CR, LF and byte 26 dropped, one more line after the last CR; then
// only empty lines and false. Built with tiny blocks, so that lines, CR LF
// pairs and the end of the data fall on block boundaries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commun.h"
#include "storage/esd.h"

static_assert(TailleMax <= 64, "this target is built with tiny read blocks");

namespace {

std::vector<std::string> LignesAttendues(const std::string &octets)
{
    std::vector<std::string> lignes(1);
    for (const char c : octets) {
        if (c == '\r')
            lignes.emplace_back();
        else if (c != '\n' && c != 26)
            lignes.back() += c;
    }
    return lignes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille)
{
    const std::string octets(reinterpret_cast<const char *>(donnees), taille);
    const std::string chemin = DossierFuzz() + "/lignes.txt";
    EXIGE(EcritFichier(chemin, octets));

    const std::vector<std::string> attendues = LignesAttendues(octets);
    EXIGE(OuvreLect(chemin));
    std::string ligne;
    for (const std::string &attendue : attendues) {
        EXIGE(LisStr(ligne));
        EXIGE(ligne == attendue);
    }
    for (int i = 0; i < 3; ++i) {
        EXIGE(!LisStr(ligne));
        EXIGE(ligne.empty());
    }
    EXIGE(FermeLect());

    // Written back line by line, the lines read come back the same (when
    // none of them could hold a separator, which the reader never gives).
    for (const std::string &l : attendues)
        Ecris1(l);
    EXIGE(FermeEcrit1(chemin));
    EXIGE(OuvreLect(chemin));
    for (const std::string &attendue : attendues) {
        EXIGE(LisStr(ligne));
        EXIGE(ligne == attendue);
    }
    EXIGE(!LisStr(ligne));
    EXIGE(FermeLect());
    return 0;
}
