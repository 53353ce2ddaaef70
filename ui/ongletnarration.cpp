// The Narration tab: the viewer (ChargeUneImage), navigation, the format
// controls and the comment save.

#include "ui/tform1.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include "storage/commentaire.h"
#include "storage/entiers.h"
#include "storage/fichiers.h"
#include "storage/narration.h"
#include "image/chargement.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"
#include "image/prechargement.h"
#include "ui/presentation.h"

std::int32_t NarrationPos = 0;

namespace {

// Qt refuses point sizes below 1 (with a warning at every call), and a huge
// size makes the font engine rasterise glyphs far larger than the screen.
// The box and its Tag keep the value given; only the drawing is bounded.
constexpr int PlusPetiteTaille = 1;
constexpr int PlusGrandeTaille = 1000;

void DefinisTaillePane(TMemo *pane, std::int32_t taille)
{
    QFont police = pane->font();
    police.setPointSize(std::clamp<std::int32_t>(taille, PlusPetiteTaille, PlusGrandeTaille));
    pane->setFont(police);
}

// Position of the style box's entry: 0 none, 1 bold, 2 italic, 3 both;
// any other position (no entry) means none.
void DefinisStylePane(TMemo *pane, int position)
{
    QFont police = pane->font();
    police.setBold(position == 1 || position == 3);
    police.setItalic(position == 2 || position == 3);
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

// The image path of a neighbour, or "" when there is nothing to decode.
std::string CheminVoisin(const std::string &dossier, const std::string &entree)
{
    return entree.empty() ? std::string() : CheminImage(dossier, entree);
}

} // namespace

// The viewer's whole path, one step per line. A step that throws ends the
// path there: the steps before it keep their effect and the rest do not run.
// So a picture that cannot be loaded leaves the previous entry on screen
// whole, and a format file that cannot be read leaves the new picture and
// name with the format controls at their defaults, the pane's format and
// comment still those of the previous entry. At a person's pace the
// neighbours are decoded in the background only once the entry is fully
// shown; a user who steps faster than that (a key held down) has the
// background start on the entries ahead at once, so that both cores work.
void TForm1::ChargeUneImage()
{
    const Voisinage voisinage = TrouveVoisinage();
    LimitePrechargement(voisinage);
    if (FileExistsUTF8(voisinage.chemin)) {
        MontreImage(voisinage.chemin);
        MontreNomEntree(voisinage.entree);
        ChargeFormat(voisinage.chemin);
        AppliqueFormat();
        MontreCommentaire(voisinage.chemin);
    } else {
        MontreImageManquante(voisinage.chemin);
        MontreNomEntree(voisinage.entree);
    }
    PrechargeVoisins(voisinage);
}

TForm1::Voisinage TForm1::TrouveVoisinage() const
{
    Voisinage voisinage;
    const std::shared_ptr<const IndexNarration> narration = Narration();
    voisinage.version = versionTexte;
    voisinage.dossier = DossierTravail();
    EntreesAutour entrees = narration->Autour(NarrationPos);
    voisinage.entree = std::move(entrees.courante);
    voisinage.chemin = CheminImage(voisinage.dossier, voisinage.entree);
    voisinage.suivant = CheminVoisin(voisinage.dossier, entrees.suivante);
    voisinage.precedent = CheminVoisin(voisinage.dossier, entrees.precedente);
    // The same entry again keeps the way the user was going.
    voisinage.sens = NarrationPos > dernierePosition ? 1 : NarrationPos < dernierePosition ? -1 : dernierSens;
    const std::int64_t loin = std::int64_t(NarrationPos) + 2 * voisinage.sens;
    if (loin >= 1 && loin <= narration->Nombre())
        voisinage.loin = CheminVoisin(voisinage.dossier, narration->Entree(int(loin)));
    return voisinage;
}

void TForm1::LimitePrechargement(const Voisinage &voisinage)
{
    // Pictures decoded for another narration text or folder are dropped;
    // so is any but this entry's and its neighbours', before a decode adds
    // one (the pane still holds the picture on screen).
    if (!prechargement)
        prechargement = new Prechargement(this);
    prechargement->DefinisContexte(voisinage.version, voisinage.dossier);
    RepriendImageAvance(voisinage.chemin);
    // The user outruns the background when a step comes before it has done
    // what it was given, and still does on the step right after one whose
    // picture was not ready (the background may just have caught up).
    pressee = prechargement->Occupe() || (pressee && enRetard);
    enRetard = false;
    dernierePosition = NarrationPos;
    dernierSens = voisinage.sens;
    if (!pressee) {
        prechargement->Retiens({voisinage.chemin, voisinage.suivant, voisinage.precedent});
        return;
    }
    // Then one more is held, two ahead, and the background starts now.
    const std::string &devant = voisinage.sens > 0 ? voisinage.suivant : voisinage.precedent;
    const std::string &derriere = voisinage.sens > 0 ? voisinage.precedent : voisinage.suivant;
    prechargement->Retiens({voisinage.chemin, devant, voisinage.loin, derriere});
    // While this entry is decoded here the background decodes the next one,
    // or, when the next is done already, the one beyond: so the steps take
    // turns, every other picture being ready when the user gets there. One
    // it is still busy with is left alone, so that it turns to the one
    // beyond only on the next step, while that step decodes its own.
    if (!prechargement->Attend(devant))
        prechargement->Precharge({voisinage.loin, devant});
}

void TForm1::MontreImage(const std::string &chemin)
{
    // The file is opened and its extension checked first, as a load does, so
    // these errors come first whatever is held. A picture decoded in the
    // background serves only if the file is the one it was decoded from;
    // otherwise it is decoded here, and any error arises now.
    const IdentiteFichier identite = VerifieImage(chemin);
    enRetard = !prechargement->Tient(chemin);
    std::optional<QImage> image = prechargement->Prends(chemin, identite);
    if (!image) {
        IdentiteFichier decodee;
        image = ChargeImageAffichee(chemin, decodee);
        prechargement->Garde(chemin, decodee, *image);
    }
    Image1->SetPicture(*image);
}

void TForm1::MontreNomEntree(const std::string &entree)
{
    LabelGauche->setText(QString::fromStdString(entree));
    Image1->setAccessibleName(LabelGauche->text());
}

void TForm1::ChargeFormat(const std::string &chemin)
{
    EditFontSize->setText(QStringLiteral("12"));
    DefinisTexteStyle(ComboBoxFontStyle, "Normal");
    ColorBoxPolice->SetSelected(clBlack);
    ColorBoxFond->SetSelected(clSilver);

    if (const std::optional<FormatCommentaire> format = LisFormat(chemin)) {
        EditFontSize->setText(TexteOctets(format->taille));
        DefinisTexteStyle(ComboBoxFontStyle, format->style);
        ColorBoxPolice->SetSelected(format->police);
        ColorBoxFond->SetSelected(format->fond);
    }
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

void TForm1::MontreCommentaire(const std::string &chemin)
{
    // The bytes go in as read, so an unedited comment is saved back unchanged.
    MemoNarraComment->SetOctets(LisCommentaire(chemin).value_or(std::string()));
}

void TForm1::MontreImageManquante(const std::string &chemin)
{
    // The format controls keep their values: a save writes them with the
    // message as the comment.
    Image1->Clear();
    DefinisTaillePane(MemoNarraComment, 12);
    DefinisStylePane(MemoNarraComment, 0);
    DefinisCouleurTexte(MemoNarraComment, clBlack);
    DefinisCouleurFond(MemoNarraComment, clSilver);
    MemoNarraComment->SetOctets("Manque le fichier de l'image\r\n\"" + chemin
                                + "\".\r\nModifier la narration ou ajouter le fichier de l'image.\r\n");
}

void TForm1::PrechargeVoisins(const Voisinage &voisinage)
{
    // Stepping faster than the decodes: the step's start queued what helps,
    // unless there is nothing ahead (a jump to an end): then the way back.
    if (pressee) {
        if ((voisinage.sens > 0 ? voisinage.suivant : voisinage.precedent).empty())
            prechargement->Precharge({voisinage.sens > 0 ? voisinage.precedent : voisinage.suivant});
        return;
    }
    // The user will most likely step on the same way: ahead first, then back.
    if (voisinage.sens > 0)
        prechargement->Precharge({voisinage.suivant, voisinage.precedent});
    else
        prechargement->Precharge({voisinage.precedent, voisinage.suivant});
}

std::string TForm1::TexteNarration() const
{
    return Narration()->Texte();
}

std::shared_ptr<const IndexNarration> TForm1::Narration() const
{
    // The text stays the editor's live text, saved or not; reading it and
    // finding its entries costs in proportion to its length, so that is
    // done again only once the editor changed. An edit that leaves the same
    // bytes (one undone, the same text set again) keeps what was decoded.
    const std::uint64_t version = MemoDefinirNarration->Version();
    if (!narrationLue || version != versionLue) {
        std::string octets = MemoDefinirNarration->Octets();
        if (!narrationLue || octets != narrationLue->Texte()) {
            narrationLue = std::make_shared<const IndexNarration>(std::move(octets));
            ++versionTexte;
        }
        versionLue = version;
    }
    return narrationLue;
}

std::string TForm1::DossierTravail() const
{
    return DirectoryEditTravail->Directory().toStdString();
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
    NarrationPos = 1;
    if (nombre >= 1)
        ChargeUneImage();
    AppliqueRegleBoutons();
}

void TForm1::ButtonReculeClick()
{
    if (NarrationPos > 1) {
        --NarrationPos;
        ChargeUneImage();
    }
    AppliqueRegleBoutons();
}

void TForm1::ButtonAvanceClick()
{
    const int nombre = Narration()->Nombre();
    if (NarrationPos < nombre) {
        ++NarrationPos;
        ChargeUneImage();
    }
    AppliqueRegleBoutons();
}

void TForm1::ButtonFinClick()
{
    const int nombre = Narration()->Nombre();
    NarrationPos = nombre;
    if (nombre >= 1)
        ChargeUneImage();
    AppliqueRegleBoutons();
}

void TForm1::ButtonEnregistrerTexteClick()
{
    const std::shared_ptr<const IndexNarration> narration = Narration();
    // A position that designates no entry (nothing shown yet, an empty list,
    // a list shortened below it) has no image: saving there would write
    // ".txt" and ".format" straight into the working folder.
    if (NarrationPos < 1 || NarrationPos > narration->Nombre())
        return;
    const std::string chemin = CheminImage(DossierTravail(), narration->Entree(NarrationPos));

    // The comment first, so a failure leaves the format file as it was.
    EcrisCommentaire(chemin, MemoNarraComment->Octets());
    FormatCommentaire format;
    format.taille = EditFontSize->text().toStdString();
    format.style = ComboBoxFontStyle->currentText().toStdString();
    format.police = ColorBoxPolice->Selected();
    format.fond = ColorBoxFond->Selected();
    EcrisFormat(chemin, format);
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
    // The keypad's keys count as the same keys; any other modifier (Shift
    // selects in the comment pane) leaves the key to the control.
    const Qt::KeyboardModifiers modificateurs = touche->modifiers() & ~Qt::KeypadModifier;
    QPushButton *bouton = nullptr;
    if (modificateurs == Qt::NoModifier) {
        switch (touche->key()) {
        case Qt::Key_PageDown: bouton = ButtonAvance; break;
        case Qt::Key_PageUp: bouton = ButtonRecule; break;
        case Qt::Key_F5: bouton = ButtonPresenter; break;
        default: break;
        }
    } else if (modificateurs == Qt::ControlModifier) {
        switch (touche->key()) {
        case Qt::Key_Home: bouton = ButtonDebut; break;
        case Qt::Key_End: bouton = ButtonFin; break;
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
        new TPresentation(this, narration->Texte(), DossierTravail(), std::clamp(NarrationPos, 1, nombre), screen());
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
        NarrationPos = position;
        ChargeUneImage();
    }
    AppliqueRegleBoutons();
}
