#pragma once
// Comment and format side files of an image: <image path>.txt and .format.
// Where that exact name is missing, the one file of the folder equal to it
// but for letter case, unless its own picture is there under its very name,
// is the side file, read and saved; the two are kept a pair
// (TrouveCheminsCotes).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

constexpr std::int32_t clBlack = 0;
constexpr std::int32_t clSilver = 12632256;
constexpr std::int32_t clMedGray = 10789024;

struct FormatCommentaire
{
    std::string taille = "12";
    std::string style = "Normal";
    std::int32_t police = clBlack;
    std::int32_t fond = clSilver;
};

// The comment file's bytes, or nothing when there is no such file (nor can
// be: a name too long for the file system, a link that loops).
// Throws ErreurFichier "Unable to open file ..." when it exists but cannot be read.
std::optional<std::string> LisCommentaire(const std::string &cheminImage);

// Replaces the comment file atomically with the text's bytes.
// Throws "Unable to create file ..." or "Stream write error".
void EcrisCommentaire(const std::string &cheminImage, const std::string &texte);

// The four values when the format file exists and has exactly four lines
// (line ends CR LF, LF or CR); colours fall back to black and silver. Reading
// stops at a fifth line; of a size line only the first 256 bytes are kept
// (more is invalid anyway), and a style line over 64 KiB makes the file
// unusable, so the memory used never follows the file's size. A name that
// cannot name a file gives nothing, as a missing file does.
// Throws ErreurFichier "Unable to open file ..." when it exists but cannot be read.
std::optional<FormatCommentaire> LisFormat(const std::string &cheminImage);

// LisFormat of the format file at that very path.
std::optional<FormatCommentaire> LisFichierFormat(const std::string &cheminFormat);

// Replaces the format file atomically with the four lines, each ending CR LF.
void EcrisFormat(const std::string &cheminImage, const FormatCommentaire &format);

// The four style names, by position: Normal, Gras, Italique, Gras et italique.
extern const std::array<const char *, 4> NomsStyles;
// Position of the style named by the text, letter case ignored; -1 for none.
int IndexStyle(const std::string &texte);

struct CouleurNommee
{
    const char *nom;
    std::int32_t valeur;
};
// The 51 colours offered by the colour boxes, in order.
extern const std::array<CouleurNommee, 51> ListeCouleurs;
// A system colour: the top bit set, value = -2147483648 + index.
constexpr bool EstCouleurSysteme(std::int32_t c) { return c < 0; }
