#pragma once
// Narration text: UTF-8 bytes, one entry a line, as the list editor shows
// them. A line ends at CR LF, at a lone LF (a list written on Linux or macOS)
// or at a lone CR; a final line end starts no entry. The bytes are kept as
// they are, line ends included. Nothing is trimmed, validated or
// de-duplicated.

#include <cstddef>
#include <string>
#include <vector>

int NombreEntrees(const std::string &texte);

// Entry p (1-based) without its line break; the empty entry for a position
// outside 1..NombreEntrees.
std::string EntreeNarration(const std::string &texte, int p);

// The entries at p - 1, p and p + 1, each as EntreeNarration gives it (the
// empty entry where there is none), found in one pass that stops at p + 1.
struct EntreesAutour
{
    std::string precedente, courante, suivante;
};
EntreesAutour TrouveEntreesAutour(const std::string &texte, int p);

// One narration text with where each entry starts, found once: the viewer
// asks for the count and the entries around its position at every step, and
// a narration may hold a hundred thousand entries. Same rules as above.
class IndexNarration
{
public:
    IndexNarration() = default;
    explicit IndexNarration(std::string texte);

    const std::string &Texte() const { return texte; }
    int Nombre() const { return static_cast<int>(debuts.size()); }
    std::string Entree(int p) const;
    EntreesAutour Autour(int p) const;

private:
    std::string texte;
    std::vector<std::size_t> debuts;
};

// Appends the names (one, several separated by line ends, or empty for one
// empty entry) on new lines after every existing entry, each ended by CR LF;
// the text's own bytes are kept, a last line without an end given CR LF.
std::string AjouteEntrees(const std::string &texte, const std::string &noms);

// Writes the text byte for byte, replacing the file atomically.
// Throws ErreurFichier: "Unable to create file ..." or "Stream write error".
void EcrisNarration(const std::string &texte, const std::string &chemin);

// The file's bytes, unchanged. Throws ErreurFichier "Unable to open file ...".
std::string LisNarration(const std::string &chemin);

// AppendPathDelim(folder) + entry.
std::string CheminImage(const std::string &dossier, const std::string &entree);
// AppendPathDelim(folder) + name + ".narration".
std::string CheminNarration(const std::string &dossier, const std::string &nom);
// The folder part of a path without its final delimiter; empty when the path
// has no delimiter (Windows: or only a leading one). On POSIX a file in the
// root folder gives "/".
std::string ExtraisDossier(const std::string &chemin);
