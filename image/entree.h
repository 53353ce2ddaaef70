#pragma once
// What to show for one entry of a narration: its picture and neighbours, its
// name as the list editor shows it, its format and comment as stored. The
// viewer, the full-screen show and the exported pages all read an entry
// through here, so that they cannot tell it differently.

#include <cstdint>
#include <string>

#include <QFont>
#include <QString>

#include "storage/commentaire.h"

class IndexNarration;

// The bounds font sizes are drawn within: Qt refuses sizes below 1 (with a
// warning at every call), and a huge size only rasterises glyphs larger than
// the screen. A size box and its last valid size keep the value given.
constexpr int PlusPetiteTaille = 1;
constexpr int PlusGrandeTaille = 1000;

// The pictures around an entry, which the background decode works from.
// Paths are exact bytes; "" where there is no such entry.
struct Voisinage
{
    // The narration the entries come from: a number that changes when its
    // bytes do, and the folder its names are read in.
    std::uint64_t version = 0;
    std::string dossier;
    int position = 0;
    std::string chemin;                        // the entry's own picture
    std::string suivant, precedent;            // one entry away
    std::string apresSuivant, avantPrecedent;  // two entries away
};

struct EntreeAffichee
{
    std::string entree;  // the entry's bytes, as in the narration
    QString nom;         // the entry as the list editor shows it
    std::string chemin;  // its picture's path, the bytes that open it
    bool existe = false; // whether that picture file exists
    // The path the entry names, which its side files are named after; the
    // picture's path differs where only a name in another case is on disk.
    std::string cotes;
    Voisinage voisinage;
};

// Entry `position` (1-based) of the narration, in `dossier`; outside the
// entries, the empty entry, as the narration's own rule gives it. Pictures
// whose exact name is missing are found as TrouveCheminCasse finds them.
EntreeAffichee DecritEntree(const IndexNarration &narration, const std::string &dossier, int position,
                            std::uint64_t version = 0);

// Bytes of a name or message for display, line by line as the list editor
// reads a narration: valid UTF-8 as UTF-8, any other line as Windows-1252;
// line breaks stay as they are.
QString NomAffiche(const std::string &octets);

// An error message's bytes for display. A message may join a UTF-8 folder
// and a name in another encoding: valid UTF-8 sequences are read as UTF-8
// and any other byte as Windows-1252, so that the name reads as the list
// editor shows it whatever the folder's encoding.
QString TexteMessage(const std::string &octets);

// The entry's format file, or the defaults where it has none. Throws as
// LisFormat when it exists but cannot be read.
FormatCommentaire LisFormatEntree(const std::string &chemin);
// The entry's comment bytes; empty where it has none. Throws as
// LisCommentaire.
std::string LisCommentaireEntree(const std::string &chemin);
// The comment shown in place of a missing picture, in the default format.
std::string LignesImageManquante(const std::string &chemin);

// The point size a format's size text is drawn at: an invalid text is 12,
// and a valid one is drawn within the bounds.
std::int32_t TailleFormat(const std::string &taille);
int TailleDessinee(std::int32_t taille);
// Gives the font the style at this position of the style list: 0 none,
// 1 bold, 2 italic, 3 both; any other position (no entry) means none.
void AppliqueStylePolice(QFont &police, int indexStyle);
