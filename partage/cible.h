#pragma once
// Where an export goes: what is there already, and the rule that says
// whether it may be replaced. An export is built beside its target and put
// in its place at the end, so that a failed or cancelled export leaves what
// was there; only what an export wrote itself and nobody changed since, or
// an empty folder, is replaced without the user's word.
//
// A target is the path as the user typed it, relative to the current folder
// or not, with or without a trailing slash. A symbolic link at the target is
// followed: the rules apply to what it points to, which is what an export
// replaces, the link staying as it is; a link to nothing is refused.

#include <stdexcept>
#include <string>

#include <QByteArray>
#include <QString>

// What the target path holds now.
enum class EtatCible {
    Absente,          // nothing
    Vide,             // an empty folder (or, for a PDF, an empty file)
    ExportPrecedent,  // an earlier export of the same kind, as it was written
    Autre,            // anything else: a user's folder or file, or an export
                      // the user changed or added files to
};

// Who decided that an existing target may go: the command line replaces
// only an earlier export or an empty folder; from the window the user has
// agreed to replace any file, but a folder of their own is never emptied.
enum class Remplacement { ExportSeulement, AccordUtilisateur };

// The file an export to a web page leaves in its folder, by which it is
// recognised: its name and its exact bytes. Beside it the folder holds only
// index.html and images/ with the generated pictures (NNNN.jpg or .png, and
// NNNN-moitie.jpg or .png); any other file makes it the user's.
extern const char *const NomMarqueurWeb;
extern const char *const ContenuMarqueurWeb;
// The creator an exported PDF names in its metadata.
extern const char *const CreateurPdf;

// The XMP metadata of a PDF export: its title, its creator, and the place of
// its fingerprint, LongueurEmpreintePdf zeros after BaliseEmpreintePdf. Once
// the file is written the place gets the SHA-256 of the file's bytes in hex,
// the place itself counted as those zeros: a later export knows by it that
// the file is unchanged since it was written.
QByteArray MetadonneesPdf(const QString &titre);
extern const char *const BaliseEmpreintePdf;
constexpr int LongueurEmpreintePdf = 64;

EtatCible ExamineCibleWeb(const std::string &cible);
EtatCible ExamineCiblePdf(const std::string &cible);

// Raised when the user cancels an export; nothing was left behind.
class ExportAnnule : public std::runtime_error
{
public:
    ExportAnnule() : std::runtime_error("Export annulé") {}
};

// Raised, with its message (in French, the target as the user gave it, and
// what makes it the user's: the first file an export did not write, a change
// since the export), when the target may not be replaced.
class CibleRefusee : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws CibleRefusee when the rule keeps the target as it is.
void VerifieCibleWeb(const std::string &cible, Remplacement remplacement);
void VerifieCiblePdf(const std::string &cible, Remplacement remplacement);

// The absolute path of the folder a web export writes: the target's, its
// trailing slashes dropped, a link at it followed. Built beside it, in the
// same folder, so that the final rename stays on one file system.
QString LieuCibleWeb(const std::string &cible);

// Puts the finished folder `construit` in the place of `cible` (as
// LieuCibleWeb resolves it), removing the earlier export or empty folder
// that was there: only the files an export writes are removed, so that a
// file added meanwhile is kept. On failure the target is left as it was and
// ErreurFichier is raised.
void PlaceDossier(const std::string &construit, const std::string &cible);
