/*
 * Edits a narration by cutting its text into lines, rearranging them and joining them into a new
 * text; the narration passed in is not changed. Each line carries its own end, so untouched lines
 * keep their bytes wherever they land. Positions are 1-based and refer to the narration before the
 * edit. Insertion and moving finish with Termine before joining, since they can put another line
 * after one that has no end.
 */
#include "storage/edition.h"

#include <algorithm>

#include "storage/narration.h"

namespace {

// A line placed before another needs an end of its own: the last line of a
// text that does not end with one is given CR LF when it moves up.
void Termine(std::vector<LigneNarration> &lignes)
{
    // Comparing i + 1 keeps an empty list out of the loop, where size() - 1 would wrap; the last
    // line may stay without an end.
    for (std::size_t i = 0; i + 1 < lignes.size(); ++i) {
        if (lignes[i].fin.empty())
            lignes[i].fin = "\r\n";
    }
}

std::vector<int> PositionsValides(const IndexNarration &narration, std::vector<int> positions)
{
    // unique drops only neighbouring duplicates and the callers use binary_search, so the sort
    // comes first. Among four entries, {5, 2, 2, 0} becomes {2}.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    positions.erase(std::remove_if(positions.begin(), positions.end(),
                                   [&](int p) { return p < 1 || p > narration.Nombre(); }),
                    positions.end());
    return positions;
}

} // namespace

std::vector<LigneNarration> LignesNarration(const IndexNarration &narration)
{
    const std::string &texte = narration.Texte();
    std::vector<LigneNarration> lignes;
    lignes.reserve(std::size_t(narration.Nombre()));
    std::size_t debut = 0;
    for (int p = 1; p <= narration.Nombre(); ++p) {
        LigneNarration ligne;
        ligne.entree = narration.Entree(p);
        // The entry's own bytes, then whichever line end follows them.
        const std::size_t fin = debut + ligne.entree.size();
        // CR LF is tested before a single CR, or the LF would be left at the start of the next
        // entry and shift every later cut. With fin at the end of the text, compare sees no bytes
        // and the line keeps an empty end.
        if (texte.compare(fin, 2, "\r\n") == 0)
            ligne.fin = "\r\n";
        else if (fin < texte.size() && (texte[fin] == '\r' || texte[fin] == '\n'))
            ligne.fin = texte.substr(fin, 1);
        debut = fin + ligne.fin.size();
        lignes.push_back(std::move(ligne));
    }
    // Whatever follows the last entry's end (nothing, by the cutting rule)
    // stays with it.
    if (!lignes.empty() && debut < texte.size())
        lignes.back().fin += texte.substr(debut);
    return lignes;
}

std::string TexteDesLignes(const std::vector<LigneNarration> &lignes)
{
    std::string texte;
    for (const LigneNarration &ligne : lignes)
        texte += ligne.entree + ligne.fin;
    return texte;
}

std::string InsereEntrees(const IndexNarration &narration, int avant, const std::vector<std::string> &noms)
{
    std::vector<LigneNarration> lignes = LignesNarration(narration);
    // With three entries, an avant of 9 is clamped to 4 and gives index 3, the end of the list; 0
    // gives index 0.
    const std::size_t place = std::size_t(std::clamp(avant, 1, narration.Nombre() + 1) - 1);
    std::vector<LigneNarration> nouvelles;
    for (const std::string &nom : noms)
        nouvelles.push_back({nom, "\r\n"});
    lignes.insert(lignes.begin() + std::ptrdiff_t(place), nouvelles.begin(), nouvelles.end());
    Termine(lignes);
    return TexteDesLignes(lignes);
}

std::string RetireEntrees(const IndexNarration &narration, const std::vector<int> &positions)
{
    const std::vector<int> retirees = PositionsValides(narration, positions);
    const std::vector<LigneNarration> lignes = LignesNarration(narration);
    std::vector<LigneNarration> restent;
    for (int p = 1; p <= int(lignes.size()); ++p) {
        if (!std::binary_search(retirees.begin(), retirees.end(), p))
            restent.push_back(lignes[std::size_t(p - 1)]);
    }
    // Termine is not needed here: taking lines out never puts another line after an unended last
    // one.
    return TexteDesLignes(restent);
}

std::string DeplaceEntrees(const IndexNarration &narration, const std::vector<int> &positions, int avant)
{
    const std::vector<int> deplacees = PositionsValides(narration, positions);
    const std::vector<LigneNarration> lignes = LignesNarration(narration);
    avant = std::clamp(avant, 1, int(lignes.size()) + 1);
    std::vector<LigneNarration> avantPlace, apresPlace, bloc;
    for (int p = 1; p <= int(lignes.size()); ++p) {
        const LigneNarration &ligne = lignes[std::size_t(p - 1)];
        // Membership of the block is tested before the side, so avant may itself be a moved entry.
        // Moving {4, 2} before 4 in A B C D E gives A C B D E.
        if (std::binary_search(deplacees.begin(), deplacees.end(), p))
            bloc.push_back(ligne);
        else if (p < avant)
            avantPlace.push_back(ligne);
        else
            apresPlace.push_back(ligne);
    }
    std::vector<LigneNarration> resultat = std::move(avantPlace);
    resultat.insert(resultat.end(), bloc.begin(), bloc.end());
    resultat.insert(resultat.end(), apresPlace.begin(), apresPlace.end());
    // Moving the second line of "A\r\nB" before the first gives "B\r\nA\r\n": B gains an end and A
    // keeps its own.
    Termine(resultat);
    return TexteDesLignes(resultat);
}
