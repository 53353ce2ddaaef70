// The Narration tab: the viewer (ChargeUneImage), navigation, the format
// controls and the comment save.

#include "ui/tform1.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include "storage/commentaire.h"
#include "storage/entiers.h"
#include "storage/fichiers.h"
#include "storage/narration.h"
#include "image/chargement.h"
#include "image/entree.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"
#include "image/prechargement.h"
#include "ui/presentation.h"

namespace {

void DefinisTaillePane(TMemo *pane, std::int32_t taille)
{
    QFont police = pane->font();
    police.setPointSize(TailleDessinee(taille));
    pane->setFont(police);
}

void DefinisStylePane(TMemo *pane, int position)
{
    QFont police = pane->font();
    AppliqueStylePolice(police, position);
    pane->setFont(police);
}

void DefinisCouleurTexte(TMemo *pane, std::int32_t couleur)
{
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Text, CouleurQt(couleur, QPalette::Text));
    pane->setPalette(palette);
}

void DefinisCouleurFond(TMemo *pane, std::int32_t couleur)
{
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Base, CouleurQt(couleur, QPalette::Base));
    pane->setPalette(palette);
}

// Setting the style box's text selects the entry it names, letter case
// ignored, or none; the box shows the text exactly as given. The change
// handler stays quiet: ChargeUneImage applies the format itself, once every
// control is set, and must leave the pane alone if a later step fails.
void DefinisTexteStyle(QComboBox *boite, const std::string &texte)
{
    const QSignalBlocker silence(boite);
    boite->setCurrentIndex(IndexStyle(texte));
    boite->setEditText(TexteOctets(texte));
}

// Whether the control with the focus moves its caret or its choice with Page
// Down and Up, Home and End: a text field, the style box, a colour box.
bool UtiliseSesTouches(const QWidget *controle)
{
    for (const QWidget *w = controle; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
            || qobject_cast<const QComboBox *>(w))
            return true;
    }
    return false;
}

} // namespace

void TForm1::ChargeUneImage()
{
    visionneuse->Montre();
}

qreal TForm1::RatioPane() const
{
    // A picture handed over before the Narration tab is made decodes for the window's screen.
    return Image1 ? Image1->devicePixelRatioF() : devicePixelRatioF();
}

void TForm1::MontreImage(const QImage &image)
{
    Image1->SetPicture(image);
}

void TForm1::MontreNom(const QString &nom)
{
    LabelGauche->setText(nom);
    Image1->setAccessibleName(nom);
}

void TForm1::MontreFormat(const FormatCommentaire &format)
{
    EditFontSize->setText(TexteOctets(format.taille));
    DefinisTexteStyle(ComboBoxFontStyle, format.style);
    ColorBoxPolice->SetSelected(format.police);
    ColorBoxFond->SetSelected(format.fond);
}

void TForm1::AppliqueFormat()
{
    // A valid size text stays as it is, blanks and all.
    if (const std::optional<std::int32_t> taille = EntierTexte(EditFontSize->text().toStdString())) {
        TagFontSize = *taille;
        AppliquePolice(*taille);
    } else {
        EditFontSize->setText(QStringLiteral("12"));
        TagFontSize = 12;
        AppliquePolice(12);
    }
    AppliqueStyle();
    DefinisCouleurTexte(MemoNarraComment, ColorBoxPolice->Selected());
    DefinisCouleurFond(MemoNarraComment, ColorBoxFond->Selected());
}

void TForm1::MontreCommentaire(const std::string &octets)
{
    MemoNarraComment->SetOctets(octets);
}

void TForm1::MontreImageManquante(const std::string &lignes)
{
    Image1->Clear();
    DefinisTaillePane(MemoNarraComment, 12);
    DefinisStylePane(MemoNarraComment, 0);
    DefinisCouleurTexte(MemoNarraComment, clBlack);
    DefinisCouleurFond(MemoNarraComment, clSilver);
    MemoNarraComment->SetOctets(lignes);
}

std::string TForm1::CommentaireSaisi() const
{
    return MemoNarraComment->Octets();
}

FormatCommentaire TForm1::FormatSaisi() const
{
    FormatCommentaire format;
    format.taille = EditFontSize->text().toStdString();
    format.style = ComboBoxFontStyle->currentText().toStdString();
    format.police = ColorBoxPolice->Selected();
    format.fond = ColorBoxFond->Selected();
    return format;
}

std::uint64_t TForm1::VersionCommentaire() const
{
    return MemoNarraComment->Version();
}

std::shared_ptr<const IndexNarration> TForm1::Narration() const
{
    return visionneuse->Narration();
}

std::string TForm1::DossierTravail() const
{
    return visionneuse->Dossier();
}

void TForm1::AppliqueRegleBoutons()
{
    const int nombre = Narration()->Nombre();
    ButtonAvance->setEnabled(NarrationPos < nombre);
    ButtonRecule->setEnabled(NarrationPos > 1);
}

void TForm1::AppliquePolice(std::int32_t taille)
{
    DefinisTaillePane(MemoNarraComment, taille);
}

void TForm1::AppliqueStyle()
{
    DefinisStylePane(MemoNarraComment, ComboBoxFontStyle->currentIndex());
}

void TForm1::ButtonDebutClick()
{
    const int nombre = Narration()->Nombre();
    if (nombre >= 1 && !AccepteAbandon())
        return;
    NarrationPos = 1;
    if (nombre >= 1)
        MontreEntree();
    AppliqueRegleBoutons();
}

void TForm1::ButtonReculeClick()
{
    if (NarrationPos > 1) {
        if (!AccepteAbandon())
            return;
        --NarrationPos;
        MontreEntree();
    }
    AppliqueRegleBoutons();
}

void TForm1::ButtonAvanceClick()
{
    const int nombre = Narration()->Nombre();
    if (NarrationPos < nombre) {
        if (!AccepteAbandon())
            return;
        ++NarrationPos;
        MontreEntree();
    }
    AppliqueRegleBoutons();
}

void TForm1::ButtonFinClick()
{
    const int nombre = Narration()->Nombre();
    if (nombre >= 1 && !AccepteAbandon())
        return;
    NarrationPos = nombre;
    if (nombre >= 1)
        MontreEntree();
    AppliqueRegleBoutons();
}

void TForm1::ButtonEnregistrerTexteClick()
{
    // The picture shown, as resolved when it was shown: after an edit of the
    // list or of the folder the position designates another picture, whose
    // comment this text must not replace. Nothing before any entry is shown.
    visionneuse->Enregistre();
}

void TForm1::EditFontSizeExit()
{
    if (const std::optional<std::int32_t> taille = EntierTexte(EditFontSize->text().toStdString())) {
        TagFontSize = *taille;
        AppliquePolice(*taille);
    } else {
        EditFontSize->setText(QString::fromStdString(LongIntToStr(TagFontSize)));
    }
}

void TForm1::ComboBoxFontStyleChange()
{
    AppliqueStyle();
}

void TForm1::ComboBoxFontStyleExit()
{
    const std::string texte = ComboBoxFontStyle->currentText().toStdString();
    // Setting the text again would also put the caret at its end.
    if (ComboBoxFontStyle->currentIndex() != IndexStyle(texte))
        DefinisTexteStyle(ComboBoxFontStyle, texte);
    ComboBoxFontStyleChange();
}

void TForm1::ColorBoxPoliceChange()
{
    DefinisCouleurTexte(MemoNarraComment, ColorBoxPolice->Selected());
}

void TForm1::ColorBoxFondChange()
{
    DefinisCouleurFond(MemoNarraComment, ColorBoxFond->Selected());
}

bool TForm1::TraiteToucheNarration(QKeyEvent *touche)
{
    if (PageControl1->currentWidget() != TSNarration)
        return false;
    // An open drop-down list or menu has the keys: Page Down there moves in
    // the list, and Enter then picks for the entry it was opened on.
    if (QApplication::activePopupWidget())
        return false;
    // The keypad's keys count as the same keys.
    const Qt::KeyboardModifiers modificateurs = touche->modifiers() & ~Qt::KeypadModifier;
    QPushButton *bouton = nullptr;
    if (modificateurs == Qt::ControlModifier) {
        // As browsers and office programs step between documents: no text
        // field uses these (a list box would read them as plain Page Down
        // and Up), nor Ctrl+S.
        switch (touche->key()) {
        case Qt::Key_PageDown: bouton = ButtonAvance; break;
        case Qt::Key_PageUp: bouton = ButtonRecule; break;
        case Qt::Key_S: bouton = ButtonEnregistrerTexte; break;
        default: break;
        }
    } else if (modificateurs == Qt::AltModifier) {
        // Ctrl+Home and End belong to the text fields; Alt+Home and End
        // to none of them.
        switch (touche->key()) {
        case Qt::Key_Home: bouton = ButtonDebut; break;
        case Qt::Key_End: bouton = ButtonFin; break;
        default: break;
        }
    } else if (modificateurs == Qt::NoModifier) {
        // What a presenter's remote sends; the text fields and the lists
        // move their caret or their choice with these, so they keep them.
        const bool libres = !UtiliseSesTouches(QApplication::focusWidget());
        switch (touche->key()) {
        case Qt::Key_F5: bouton = ButtonPresenter; break;
        case Qt::Key_PageDown: bouton = libres ? ButtonAvance : nullptr; break;
        case Qt::Key_PageUp: bouton = libres ? ButtonRecule : nullptr; break;
        case Qt::Key_Home: bouton = libres ? ButtonDebut : nullptr; break;
        case Qt::Key_End: bouton = libres ? ButtonFin : nullptr; break;
        default: break;
        }
    }
    if (!bouton)
        return false;
    // As a click: nothing on a disabled button; otherwise the size box's
    // exit rule first (a click takes the focus from it), then the button's
    // own handler through its own guard.
    if (bouton->isEnabled()) {
        if (EditFontSize->hasFocus())
            Protege([this] { EditFontSizeExit(); });
        bouton->click();
    }
    return true;
}

void TForm1::ButtonPresenterClick()
{
    for (const TPresentation *ouverte : findChildren<TPresentation *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (ouverte->isVisible())
            return;
    }
    const std::shared_ptr<const IndexNarration> narration = Narration();
    const int nombre = narration->Nombre();
    if (nombre < 1)
        return;
    auto *presentation =
        new TPresentation(this, narration, DossierTravail(), std::clamp(NarrationPos, 1, nombre), screen());
    connect(presentation, &TPresentation::Termine, this,
            [this](int position) { Protege([this, position] { FinPresentation(position); }); });
    presentation->Demarre();
}

void TForm1::FinPresentation(int position)
{
    activateWindow();
    // As "Suivant": the entry is shown again only if the position moved, so
    // a show that ends where it began leaves the comment being typed alone.
    if (position != NarrationPos) {
        if (!AccepteAbandon())
            return;
        NarrationPos = position;
        MontreEntree();
    }
    AppliqueRegleBoutons();
}
