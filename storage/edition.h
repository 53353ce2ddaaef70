#pragma once
// A narration changed entry by entry, as a view that shows its pictures
// changes it: the lines nobody touched keep their bytes and their own line
// ends, and a new line is the name as given, ended by CR LF.

#include <string>
#include <vector>

class IndexNarration;

// One line of a narration: its entry and the line end that follows it ("" for
// a last line without one).
struct LigneNarration
{
    std::string entree;
    std::string fin;
};

// The narration's lines, as IndexNarration cuts its entries; joined again
// they give its bytes.
std::vector<LigneNarration> LignesNarration(const IndexNarration &narration);
std::string TexteDesLignes(const std::vector<LigneNarration> &lignes);

// The names put in as new entries before entry `avant` (1-based; past the
// last, at the end).
std::string InsereEntrees(const IndexNarration &narration, int avant, const std::vector<std::string> &noms);

// The entries at these positions (1-based, any order) taken out.
std::string RetireEntrees(const IndexNarration &narration, const std::vector<int> &positions);

// The entries at these positions moved, in their order, to stand before
// entry `avant` of the narration as it was (past the last: at the end).
std::string DeplaceEntrees(const IndexNarration &narration, const std::vector<int> &positions, int avant);
