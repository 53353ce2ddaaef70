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
    // The side file of the picture named `image`: `image` + `suffixe`
    // (".txt", ".format") when the folder has it; otherwise the one name
    // that folds as it does and is no other picture's: a name whose own
    // picture (the name less its suffix) is in the folder under that very
    // name belongs to that picture, unless that is `image` as Trouve finds
    // it. Nothing when there is none, or several.
    std::optional<std::string> TrouveCote(const std::string &image, const std::string &suffixe) const;
    bool Contient(const std::string &nom) const { return exacts.count(nom) != 0; }
    // Whether some name folds as `nom` does: one a lookup ignoring case can reach.
    bool ContientPlie(const std::string &nom) const { return plies.count(PlieCasse(nom)) != 0; }
    std::size_t Taille() const { return exacts.size(); }

private:
    std::unordered_set<std::string> exacts;
    std::unordered_map<std::string, std::vector<std::string>> plies;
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

// The path of a side file of the picture at `cheminImage`: `cheminImage` +
// `suffixe` when something has that name (or when the system says other
// than "no such file"); otherwise the name of the picture's folder that
// IndexCasse::TrouveCote gives, so that a side file whose own picture is
// there (PHOTO.JPG.txt beside PHOTO.JPG) is never taken by another one
// (photo.jpg). That path unchanged when there is none. On Windows, always
// that path.
std::string TrouveCheminCote(const std::string &cheminImage, const std::string &suffixe);

// The comment and format files of the picture at `cheminImage`, read and
// saved alike: each where TrouveCheminCote finds it; a missing one beside
// the other when that one was found under another name, so that a save
// keeps the two a pair (IMG.JPG.txt found for img.jpg: its format is
// IMG.JPG.format).
struct CheminsCotes
{
    std::string commentaire;
    std::string format;
};
CheminsCotes TrouveCheminsCotes(const std::string &cheminImage);
