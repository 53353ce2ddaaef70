// The question asked before a changed comment or format is thrown away: by a
// step, by an open or save of a narration that shows an entry again, by the
// show's return to another entry, by closing the window.

#include "ui/tform1.h"

#include <memory>

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "storage/narration.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"

namespace {

ReponseAbandon DemandeParDialogue(QWidget *fenetre, const QString &entree)
{
    QMessageBox dialogue(QMessageBox::Warning, QStringLiteral("Palimbo"),
                         QStringLiteral("Le commentaire de « %1 » a été modifié.").arg(entree),
                         QMessageBox::NoButton, fenetre);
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

} // namespace

void TForm1::MontreEntree()
{
    // What the load put in the controls was shown, not typed, even when one
    // of its steps failed after changing some of them. The entry shown is
    // the one whose name is under the picture: a picture that cannot be
    // loaded leaves the previous entry there whole.
    const QString nomAvant = LabelGauche->text();
    try {
        ChargeUneImage();
    } catch (...) {
        NoteEntreeAffichee(LabelGauche->text() != nomAvant);
        throw;
    }
    NoteEntreeAffichee(true);
}

void TForm1::NoteEntreeAffichee(bool nouvelle)
{
    if (nouvelle) {
        // The image path a save of the entry writes to, as the save forms it.
        const std::shared_ptr<const IndexNarration> narration = Narration();
        commentaireAffiche.montre = NarrationPos >= 1 && NarrationPos <= narration->Nombre();
        commentaireAffiche.chemin =
                commentaireAffiche.montre ? CheminImage(DossierTravail(), narration->Entree(NarrationPos))
                                          : std::string();
    }
    NoteCommentaireAffiche();
}

void TForm1::NoteCommentaireAffiche()
{
    CommentaireAffiche &note = commentaireAffiche;
    note.version = MemoNarraComment->Version();
    note.octets = MemoNarraComment->Octets();
    note.taille = EditFontSize->text();
    note.style = ComboBoxFontStyle->currentText();
    note.police = ColorBoxPolice->Selected();
    note.fond = ColorBoxFond->Selected();
}

bool TForm1::CommentaireModifie() const
{
    const CommentaireAffiche &note = commentaireAffiche;
    if (!montageAcheve || !note.montre)
        return false;
    if (EditFontSize->text() != note.taille || ComboBoxFontStyle->currentText() != note.style
        || ColorBoxPolice->Selected() != note.police || ColorBoxFond->Selected() != note.fond)
        return true;
    // The bytes are compared only once the text changed at all.
    return MemoNarraComment->Version() != note.version && MemoNarraComment->Octets() != note.octets;
}

bool TForm1::AccepteAbandon()
{
    if (!CommentaireModifie())
        return true;
    const ReponseAbandon reponse =
            DemandeEnregistrement ? DemandeEnregistrement(LabelGauche->text()) : ReponseAbandon::Annuler;
    switch (reponse) {
    case ReponseAbandon::NePasEnregistrer:
        return true;
    case ReponseAbandon::Annuler:
        return false;
    case ReponseAbandon::Enregistrer:
        break;
    }
    // To the entry the question named, even if the list editor or the
    // working folder changed since it was shown: the position would now
    // designate another picture, whose comment the save would replace.
    EnregistreCommentaire(commentaireAffiche.chemin);
    return !CommentaireModifie();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // An error in the save keeps the window open, with the text.
    bool accepte = false;
    Protege([this, &accepte] { accepte = AccepteAbandon(); });
    if (accepte)
        event->accept();
    else
        event->ignore();
}

void TForm1::InstalleQuestionAbandon()
{
    DemandeEnregistrement = [this](const QString &entree) { return DemandeParDialogue(this, entree); };
}
