#pragma once
// Sharing a narration: a static web page (a folder with index.html and the
// pictures, opened from the file manager with no network) and a PDF, each
// entry with its picture and its comment in its saved format.

#include <functional>
#include <string>

#include <QString>

#include "image/couleurformat.h"
#include "partage/cible.h"

// The narration exported: its text (the list editor's bytes or the file's),
// its working folder, and the name it is known by (the page's and the PDF's
// title).
struct SourceExport
{
    std::string texte;
    std::string dossier;
    QString titre;
    // The palette's colours for the comments' system colours, taken on the
    // GUI thread by whoever makes the source (LisSourceExport does).
    CouleursSysteme couleurs;
};

// How an export reports and is stopped. Both may be empty.
struct SuiviExport
{
    // After each entry is written, on the exporting thread: how many are
    // done, out of how many, and the name of the one just written.
    std::function<void(int fait, int total, const QString &entree)> progression;
    // Asked from every thread of the export; true stops it (ExportAnnule).
    std::function<bool()> annule;
};

// The longest side of the pictures written, in pixels; the page also gets
// copies at half that size for small windows.
constexpr int CoteExport = 2048;

// The source read from a narration file, as the window opens one: its bytes,
// the file's folder as the working folder, its name without ".narration" as
// the title. Throws ErreurFichier "Unable to open file ...".
SourceExport LisSourceExport(const std::string &fichierNarration);

// Writes the web page into the folder `cible`, built beside it and renamed at
// the end. Throws CibleRefusee when the target may not be replaced,
// ExportAnnule when stopped, ErreurFichier ("Unable to create file ...",
// "Stream write error") when writing fails; in every case the target is as
// it was. A picture that is missing or cannot be decoded does not stop it:
// its view shows the viewer's message.
void ExporteWeb(const SourceExport &source, const std::string &cible, Remplacement remplacement,
                const SuiviExport &suivi = {});

// Writes the PDF `cible` (A4 landscape, a page per entry), the same way and
// with the same errors.
void ExportePdf(const SourceExport &source, const std::string &cible, Remplacement remplacement,
                const SuiviExport &suivi = {});

// The message for an empty narration, which neither export accepts.
extern const char *const MessageNarrationVide;
