// What a screen reader says for each control of the window.

#include "ui/tform1.h"

#include <utility>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTabWidget>
#include <QToolButton>

#include "ui/aide.h"
#include "ui/controles.h"
#include "ui/memo.h"

namespace {

// A folder or file-name field takes the keyboard in its text part: the
// field, its text and its button each get a name.
template<typename Champ>
void NommeChamp(Champ *champ, const QString &nom, const QString &bouton)
{
    champ->setAccessibleName(nom);
    champ->Edit()->setAccessibleName(nom);
    champ->Bouton()->setAccessibleName(bouton);
}

// A label's text as one line: a screen reader reads a line break as nothing.
QString UneLigne(const QLabel *etiquette)
{
    return etiquette->text().simplified();
}

} // namespace

void TForm1::NommeControles()
{
    TForm1 &f = *this;
    // The labels beside the fields also say whom they label: on Linux a
    // screen reader names a drop-down list by its label, not by its name.
    // No label text holds "&", so none becomes a shortcut.
    const std::pair<QLabel *, QWidget *> etiquettes[] = {
        {f.Label3, f.DirectoryEditFavori}, {f.Label1, f.FileNameEditFichierOuvrir},
        {f.Label2, f.DirectoryEditTravail}, {f.Label4, f.EditFontSize},
        {f.Label5, f.ComboBoxFontStyle},   {f.Label6, f.ColorBoxPolice},
        {f.Label7, f.ColorBoxFond},        {f.StaticText2, f.EditNomNarration},
    };
    for (const auto &[etiquette, champ] : etiquettes)
        etiquette->setBuddy(champ);

    const QString choisirDossier = QStringLiteral("Choisir un dossier");
    NommeChamp(f.DirectoryEditFavori, UneLigne(f.Label3), choisirDossier);
    NommeChamp(f.DirectoryEditTravail, UneLigne(f.Label2), choisirDossier);
    NommeChamp(f.FileNameEditFichierOuvrir, UneLigne(f.Label1), QStringLiteral("Choisir un fichier"));

    f.FileListBox1->setAccessibleName(QStringLiteral("Images du dossier de travail"));
    f.FileListBox1->setAccessibleDescription(UneLigne(f.StaticText1));
    f.MemoDefinirNarration->setAccessibleName(QStringLiteral("Liste des images de la narration"));
    f.EditNomNarration->setAccessibleName(UneLigne(f.StaticText2));

    f.EditFontSize->setAccessibleName(UneLigne(f.Label4));
    f.ComboBoxFontStyle->setAccessibleName(UneLigne(f.Label5));
    f.ComboBoxFontStyle->lineEdit()->setAccessibleName(UneLigne(f.Label5));
    f.ColorBoxPolice->setAccessibleName(UneLigne(f.Label6));
    f.ColorBoxFond->setAccessibleName(UneLigne(f.Label7));
    f.MemoNarraComment->setAccessibleName(QStringLiteral("Commentaire"));
    f.Image1->setAccessibleDescription(QStringLiteral("Image de la narration"));

    f.PageControl1->setAccessibleName(QStringLiteral("Palimbo"));
    f.PageControlAide->setAccessibleName(QStringLiteral("Aide"));
    TMemo *const pagesAide[] = {f.MemoAideP1, f.MemoAideP2, f.MemoAideP3, f.MemoAideP4, f.MemoAideP5,
                                f.MemoAideAPropos};
    for (int page = 1; page <= 6; ++page)
        pagesAide[page - 1]->setAccessibleName(TitrePageAide(page));
}
