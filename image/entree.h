#pragma once
// What to show for one entry of a narration: its picture and neighbours, its
// name as the list editor shows it, its format and comment as stored. The
// viewer, the full-screen show and the exported pages all read an entry
// through here, so that they cannot tell it differently.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include "storage/commentaire.h"
#include "image/couleurformat.h"
#include "image/texte.h"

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
    // The path the entry names, which its side files are named after (found
    // by LisCommentaire and LisFormat, exact name first); the picture's path
    // differs where only a name in another case is on disk. Every view reads
    // and the viewer saves the side files here, so what is shared is what
    // was shown and saved.
    std::string cotes;
    Voisinage voisinage;
};

// Entry `position` (1-based) of the narration, in `dossier`; outside the
// entries, the empty entry, as the narration's own rule gives it. Pictures
// whose exact name is missing are found as TrouveCheminCasse finds them.
EntreeAffichee DecritEntree(const IndexNarration &narration, const std::string &dossier, int position,
                            std::uint64_t version = 0);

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

// The comment's saved format, made what the views draw: an invalid size is
// 12, sizes bounded to 1..1000 points, the style named letter case ignored,
// colours as the colour boxes give them.
struct FormatAffiche
{
    int taille = 12;  // points
    bool gras = false;
    bool italique = false;
    QColor texte;
    QColor fond;
};
FormatAffiche FormatDessine(const FormatCommentaire &format, const CouleursSysteme &couleurs);

// Decodes an entry's picture: the viewer's and the show's background decode,
// or a plain decode for an export. Throws as ChargeImageAffichee.
using ChargeurImage = std::function<QImage(const std::string &chemin)>;

// What one entry shows, read once for every view: the viewer, the show, the
// exports. Errors are kept, not raised, each at its step, so that the viewer
// can raise them where its path stops and the others draw them as text.
struct EntreeLue
{
    EntreeAffichee entree;  // its position is entree.voisinage.position
    // The picture; null when missing or when its decode failed.
    QImage image;
    std::exception_ptr erreurImage;
    // The format file's values, or the defaults where it has none or it
    // cannot be read (then erreurFormat, and the comment is not read).
    FormatCommentaire format;
    std::exception_ptr erreurFormat;
    // The comment's bytes, "" where it has none; for a missing picture, the
    // viewer's three lines (LignesImageManquante) in the default format.
    std::string commentaire;
    std::exception_ptr erreurCommentaire;

    bool Manquante() const { return !entree.existe; }
    // The picture's error as drawn in its place: its message with a full
    // stop, then the path in quotes; "" when none.
    QString MessageImage() const;
    // The error of a side file, first met; nullptr when none.
    std::exception_ptr ErreurCotes() const { return erreurFormat ? erreurFormat : erreurCommentaire; }
    // The comment as drawn: its lines, or the side file's error as a phrase.
    QString TexteCommentaire() const;
    // The format as drawn: the defaults where a side file could not be read.
    FormatAffiche Format(const CouleursSysteme &couleurs) const;
};

// Reads the entry: its picture through `charge` when the file exists, then
// its format and comment. Never raises for the files it reads.
EntreeLue LisEntree(const EntreeAffichee &entree, const ChargeurImage &charge);
