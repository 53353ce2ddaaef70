#pragma once
// Names as a system that ignores letter case compares them. Narrations and
// side files come from such systems, where IMG_0042.JPG names the file on
// disk called IMG_0042.jpg; here the exact name is looked for first, and
// only where it is missing does a single name equal but for case serve.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The name with Unicode simple case folding applied (É -> é, Σ and ς -> σ,
// ẞ -> ß), each code point to one. A name that is not valid UTF-8 has only
// its ASCII letters folded; its other bytes stay as they are.
std::string PlieCasse(std::string_view nom);

// The names of one folder, with their folded forms.
class IndexCasse
{
public:
    void Ajoute(const std::string &nom);
    // `nom` itself when the folder has it; otherwise the one name that folds
    // as it does; nothing when there is none, or several (no way to choose).
    std::optional<std::string> Trouve(const std::string &nom) const;
    bool Contient(const std::string &nom) const { return exacts.count(nom) != 0; }
    std::size_t Taille() const { return exacts.size(); }

private:
    struct Candidat
    {
        std::string nom;
        int nombre = 0;
    };
    std::unordered_set<std::string> exacts;
    std::unordered_map<std::string, Candidat> plies;
};

// The names of the folder's entries other than folders (hidden ones too),
// in the order the system gives them; empty when it cannot be read.
std::vector<std::string> NomsDossier(const std::string &dossier);

// The path of the file that `chemin` names: `chemin` itself when something
// has that name (or when the system says other than "no such file");
// otherwise the path with its last component replaced by the one name of its
// folder that folds as it does. `chemin` unchanged when there is none or
// several. The folder's names are kept between calls while its modification
// time stays the same, so a narration stepped through lists it once.
// On Windows, whose file system ignores case itself, always `chemin`.
std::string TrouveCheminCasse(const std::string &chemin);
