// The File tab's handlers: open and save a narration, append the selected
// pictures to the list editor, and follow the working folder in the listing.

#include "ui/tform1.h"

#include <string>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>

#include "storage/erreurs.h"
#include "storage/fichiers.h"
#include "storage/narration.h"
#include "ui/controles.h"
#include "ui/memo.h"

namespace {

// Qt reads "[*]" in a window title as the modified-document marker and hides
// it; doubling it makes the folder appear in the title as it stands.
QString TitreAvecDossier(const char *debut, const QString &dossier)
{
    QString titre = QString::fromUtf8(debut) + dossier;
    titre.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return titre;
}

} // namespace

void TForm1::ButtonChargeFichierClick()
{
    const std::string fichier = FileNameEditFichierOuvrir->FileNameOctets();

    // Read before anything changes, so that a narration with an entry to
    // show asks first about a changed comment, and a cancel leaves all as
    // it was.
    std::string texte;
    const bool lu = LisFichierEntier(fichier, texte) == Lecture::Ok;
    if (lu && NombreEntrees(texte) > 0 && !AccepteAbandon())
        return;
    if (lu && !AccepteAbandonNarration())
        return;

    // The working folder changes first, and its change event reloads the
    // listing, even when the file turns out to be unreadable.
    DirectoryEditTravail->SetDirectoryOctets(ExtraisDossier(fichier));
    // A missing file, a folder and a failed read all mean the same to the
    // user: the narration could not be opened.
    if (!lu)
        throw ErreurOuverture(fichier);
    MemoDefinirNarration->SetOctets(texte);
    visionneuse->NoteNarrationEnregistree(fichier);

    // An empty narration leaves the viewer showing what it showed.
    if (NombreEntrees(texte) > 0) {
        NarrationPos = 1;
        MontreEntree();
        AppliqueRegleBoutons();
    }

    PageControl1->setCurrentWidget(TSNarration);
    // The program's name, as in the window's first title; a save puts the
    // program file's name here instead (see ButtonEnregistrerNarrationClick).
    setWindowTitle(TitreAvecDossier("Palimbo - ", TexteOctets(DossierTravail())));
}

void TForm1::ButtonEnregistrerNarrationClick()
{
    const std::string dossier = DossierTravail();
    const std::string chemin = CheminNarration(dossier, EditNomNarration->text().toStdString());

    // The bytes the editor holds, so that an unedited narration is written
    // back exactly as it was read.
    const std::string texte = MemoDefinirNarration->Octets();
    // Asked before the file is written: a cancel leaves all as it was.
    if (NombreEntrees(texte) > 0 && !AccepteAbandon())
        return;
    EcrisNarration(texte, chemin);
    visionneuse->NoteNarrationEnregistree(chemin);

    if (NombreEntrees(texte) > 0) {
        NarrationPos = 1;
        MontreEntree();
        AppliqueRegleBoutons();
    }

    PageControl1->setCurrentWidget(TSNarration);
    // Not a slip: the program is "Palimbo" and its file "Quorvel" (as the
    // About page puts it, "Palimbo (Quorvel.exe)"). An open titles the window
    // with the first, a save with the second, the name that also titles the
    // error dialog. That is how the program behaves for its users, so the
    // two titles stay as they are rather than being made alike.
    setWindowTitle(TitreAvecDossier("Quorvel - ", TexteOctets(dossier)));
}

void TForm1::ButtonAjouterClick()
{
    // The names as they are on disk, so that the narration finds the files
    // whatever their names' encoding.
    const std::string noms = FileListBox1->OctetsSelection();

    // The old text is taken and given back as bytes, so that what the user
    // loaded and did not edit (a byte-order mark, bytes that are not UTF-8)
    // survives the append.
    MemoDefinirNarration->SetOctets(AjouteEntrees(MemoDefinirNarration->Octets(), noms));

    // Show the entries just added.
    MemoDefinirNarration->moveCursor(QTextCursor::End);
    MemoDefinirNarration->ensureCursorVisible();
    QScrollBar *defilement = MemoDefinirNarration->verticalScrollBar();
    defilement->setValue(defilement->maximum());
}

void TForm1::DirectoryEditTravailChange()
{
    const std::string dossier = DirectoryEditTravail->DirectoryOctets();
    visionneuse->DefinisDossier(dossier);
    FileListBox1->SetDirectoryOctets(dossier);
}
