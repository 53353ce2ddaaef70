// The question asked before a changed comment or format is thrown away: by a
// step, by an open or save of a narration that shows an entry again, by the
// show's return to another entry, by closing the window.

#include "ui/tform1.h"

#include <memory>

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "storage/narration.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"

namespace {

ReponseAbandon Reponse(QMessageBox &dialogue)
{
    // A file name is shown as it is, never read as rich text.
    dialogue.setTextFormat(Qt::PlainText);
    dialogue.setInformativeText(
            QStringLiteral("Voulez-vous enregistrer les modifications ? Sinon, elles seront perdues."));
    QPushButton *enregistrer = dialogue.addButton(QStringLiteral("&Enregistrer"), QMessageBox::AcceptRole);
    QPushButton *abandonner = dialogue.addButton(QStringLiteral("&Ne pas enregistrer"), QMessageBox::DestructiveRole);
    QPushButton *annuler = dialogue.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    dialogue.setDefaultButton(enregistrer);
    // Escape and the title bar's close button keep everything as it was.
    dialogue.setEscapeButton(annuler);
    dialogue.exec();
    if (dialogue.clickedButton() == enregistrer)
        return ReponseAbandon::Enregistrer;
    if (dialogue.clickedButton() == abandonner)
        return ReponseAbandon::NePasEnregistrer;
    return ReponseAbandon::Annuler;
}

ReponseAbandon DemandeParDialogue(QWidget *fenetre, const QString &entree)
{
    QMessageBox dialogue(QMessageBox::Warning, QStringLiteral("Palimbo"),
                         QStringLiteral("Le commentaire de « %1 » a été modifié.").arg(entree),
                         QMessageBox::NoButton, fenetre);
    return Reponse(dialogue);
}

ReponseAbandon DemandeNarrationParDialogue(QWidget *fenetre)
{
    QMessageBox dialogue(QMessageBox::Warning, QStringLiteral("Palimbo"),
                         QStringLiteral("La narration a été modifiée."), QMessageBox::NoButton, fenetre);
    return Reponse(dialogue);
}

} // namespace

void TForm1::MontreEntree()
{
    ChargeUneImage();
}

bool TForm1::CommentaireModifie() const
{
    return montageAcheve && visionneuse->Modifie();
}

bool TForm1::AccepteAbandonNarration()
{
    return visionneuse->AccepteAbandonNarration(DemandeEnregistrementNarration, [this] {
        std::string fichier = visionneuse->FichierNarration();
        if (fichier.empty() && !EditNomNarration->text().isEmpty())
            fichier = CheminNarration(DossierTravail(), EditNomNarration->text().toStdString());
        if (fichier.empty()) {
            const QString choix = QFileDialog::getSaveFileName(this, QStringLiteral("Enregistrer la narration"),
                                                               TexteOctets(DossierTravail()),
                                                               QStringLiteral("*.narration"));
            if (choix.isEmpty())
                return;
            fichier = QFile::encodeName(choix).toStdString();
        }
        const std::string texte = Narration()->Texte();
        EcrisNarration(texte, fichier);
        visionneuse->NoteNarrationEnregistree(fichier);
    });
}

bool TForm1::AccepteAbandon()
{
    if (!CommentaireModifie())
        return true;
    return visionneuse->AccepteAbandon(DemandeEnregistrement);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // An error in the save keeps the window open, with the text.
    bool accepte = false;
    Protege([this, &accepte] { accepte = AccepteAbandon() && AccepteAbandonNarration(); });
    if (accepte)
        event->accept();
    else
        event->ignore();
}

void TForm1::InstalleQuestionAbandon()
{
    DemandeEnregistrement = [this](const QString &entree) { return DemandeParDialogue(this, entree); };
    DemandeEnregistrementNarration = [this] { return DemandeNarrationParDialogue(this); };
}
