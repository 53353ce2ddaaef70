// Narration text: entries, appending and the file, against the plain
// statement of the rule (cut at every CR LF, lone CR and lone LF, a final
// empty piece dropped).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commun.h"
#include "storage/narration.h"

namespace {

// The pieces between line ends, the last one kept even when empty.
std::vector<std::string> Pieces(const std::string &texte)
{
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (texte.compare(i, 2, "\r\n") == 0) {
            pieces.emplace_back();
            ++i;
        } else if (texte[i] == '\r' || texte[i] == '\n') {
            pieces.emplace_back();
        } else {
            pieces.back() += texte[i];
        }
    }
    return pieces;
}

std::vector<std::string> Entrees(const std::string &texte)
{
    std::vector<std::string> pieces = Pieces(texte);
    if (pieces.back().empty())
        pieces.pop_back();
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille)
{
    const std::string octets(reinterpret_cast<const char *>(donnees), taille);
    // The input is a narration text and the names to append, split at the
    // first byte 0 (names absent when there is none).
    const auto coupure = octets.find('\0');
    const std::string texte = octets.substr(0, coupure);
    const std::string noms = coupure == std::string::npos ? std::string() : octets.substr(coupure + 1);

    const std::vector<std::string> entrees = Entrees(texte);
    const int nombre = NombreEntrees(texte);
    EXIGE(nombre == int(entrees.size()));
    for (int p = 1; p <= nombre; ++p)
        EXIGE(EntreeNarration(texte, p) == entrees[std::size_t(p - 1)]);
    for (const int p : {-1, 0, nombre + 1, nombre + 2})
        EXIGE(EntreeNarration(texte, p).empty());

    // Appending keeps every entry, adds the names as entries, ends with CR LF.
    const std::string ajoute = AjouteEntrees(texte, noms);
    EXIGE(ajoute.compare(0, texte.size(), texte) == 0);
    EXIGE(ajoute.size() >= 2 && ajoute.compare(ajoute.size() - 2, 2, "\r\n") == 0);
    std::vector<std::string> attendues = entrees;
    const std::vector<std::string> nouvelles = Pieces(noms);
    attendues.insert(attendues.end(), nouvelles.begin(), nouvelles.end());
    EXIGE(Entrees(ajoute) == attendues);
    EXIGE(NombreEntrees(ajoute) == int(attendues.size()));

    // The file holds the text byte for byte.
    const std::string chemin = CheminNarration(DossierFuzz(), "N");
    EcrisNarration(texte, chemin);
    EXIGE(LisNarration(chemin) == texte);
    return 0;
}
