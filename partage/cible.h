#pragma once
// Where an export goes: what is there already, and the rule that says
// whether it may be replaced. An export is built beside its target and put
// in its place at the end, so that a failed or cancelled export leaves what
// was there; only an earlier export, or an empty folder, is replaced without
// the user's word.

#include <stdexcept>
#include <string>

#include <QString>

// What the target path holds now.
enum class EtatCible {
    Absente,          // nothing
    Vide,             // an empty folder
    ExportPrecedent,  // the result of an earlier export of the same kind
    Autre,            // anything else: a user's folder or file
};

// Who decided that an existing target may go: the command line replaces
// only an earlier export or an empty folder; from the window the user has
// agreed to replace any file, but a folder of their own is never emptied.
enum class Remplacement { ExportSeulement, AccordUtilisateur };

// The file an export to a web page leaves in its folder, by which it is
// recognised: its name and its exact bytes.
extern const char *const NomMarqueurWeb;
extern const char *const ContenuMarqueurWeb;
// The creator an exported PDF names in its metadata, by which it is
// recognised.
extern const char *const CreateurPdf;

EtatCible ExamineCibleWeb(const std::string &cible);
EtatCible ExamineCiblePdf(const std::string &cible);

// Raised when the user cancels an export; nothing was left behind.
class ExportAnnule : public std::runtime_error
{
public:
    ExportAnnule() : std::runtime_error("Export annulé") {}
};

// Raised, with its message, when the target may not be replaced.
class CibleRefusee : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws CibleRefusee when the rule keeps the target as it is.
void VerifieCibleWeb(const std::string &cible, Remplacement remplacement);
void VerifieCiblePdf(const std::string &cible, Remplacement remplacement);

// Puts the finished folder `construit` in the place of `cible`, removing the
// earlier export or empty folder that was there. On failure the target is
// left as it was and ErreurFichier is raised.
void PlaceDossier(const std::string &construit, const std::string &cible);

// The folder a target lies in ("." for a bare name), where it is built.
QString DossierParent(const std::string &cible);
