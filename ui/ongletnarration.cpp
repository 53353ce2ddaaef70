// The Narration tab: the viewer (ChargeUneImage), navigation, the format
// controls and the comment save.

#include "ui/tform1.h"

#include <algorithm>
#include <optional>

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>

#include "storage/commentaire.h"
#include "storage/entiers.h"
#include "storage/fichiers.h"
#include "storage/narration.h"
#include "ui/controles.h"
#include "ui/memo.h"
#include "ui/chargement.h"
#include "ui/prechargement.h"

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

struct EntreesAutour
{
    std::string precedente, courante, suivante;
};

// The entries at p - 1, p and p + 1, each as EntreeNarration gives it (the
// empty entry where there is none), found in one pass that stops at p + 1:
// a narration may hold a hundred thousand entries, and each step reads it.
// Entry k exists exactly when it starts before the end of the text (a final
// CR LF starts no entry).
EntreesAutour TrouveEntreesAutour(const std::string &texte, std::int32_t p)
{
    EntreesAutour entrees;
    std::string::size_type debut = 0;
    for (std::int64_t k = 1; k <= std::int64_t(p) + 1 && debut < texte.size(); ++k) {
        const std::string::size_type fin = texte.find("\r\n", debut);
        const std::string::size_type longueur = fin == std::string::npos ? fin : fin - debut;
        if (k == std::int64_t(p) - 1)
            entrees.precedente = texte.substr(debut, longueur);
        else if (k == p)
            entrees.courante = texte.substr(debut, longueur);
        else if (k == std::int64_t(p) + 1)
            entrees.suivante = texte.substr(debut, longueur);
        if (fin == std::string::npos)
            break;
        debut = fin + 2;
    }
    return entrees;
}

// The image path of a neighbour, or "" when there is nothing to decode.
std::string CheminVoisin(const std::string &dossier, const std::string &entree)
{
    return entree.empty() ? std::string() : CheminImage(dossier, entree);
}

} // namespace

std::string TForm1::TexteNarration() const
{
    return MemoDefinirNarration->Octets();
}

std::string TForm1::DossierTravail() const
{
    return DirectoryEditTravail->Directory().toStdString();
}

void TForm1::ChargeUneImage()
{
    const std::string texte = TexteNarration();
    const std::string dossier = DossierTravail();
    const EntreesAutour entrees = TrouveEntreesAutour(texte, NarrationPos);
    const std::string &entree = entrees.courante;
    const std::string chemin = CheminImage(dossier, entree);

    // Pictures decoded for another narration text or folder are dropped;
    // so is any but this entry's and its neighbours', before a decode adds
    // one (the pane still holds the picture on screen).
    if (!prechargement)
        prechargement = new Prechargement(this);
    prechargement->DefinisContexte(texte, dossier);
    const std::string suivant = CheminVoisin(dossier, entrees.suivante);
    const std::string precedent = CheminVoisin(dossier, entrees.precedente);
    prechargement->Retiens({chemin, suivant, precedent});

    if (!FileExistsUTF8(chemin)) {
        // The format controls keep their values: a save writes them with
        // the message as the comment.
        Image1->Clear();
        DefinisTaillePane(MemoNarraComment, 12);
        DefinisStylePane(MemoNarraComment, 0);
        DefinisCouleurTexte(MemoNarraComment, clBlack);
        DefinisCouleurFond(MemoNarraComment, clSilver);
        MemoNarraComment->SetOctets("Manque le fichier de l'image\r\n\"" + chemin
                                    + "\".\r\nModifier la narration ou ajouter le fichier de l'image.\r\n");
        LabelGauche->setText(QString::fromStdString(entree));
        prechargement->Precharge({suivant, precedent});
        return;
    }

    // A picture that cannot be loaded ends here and leaves the previous
    // entry on screen. The file is opened and its extension checked first,
    // as a load does, so these errors come first whatever is held. A picture
    // decoded in the background serves only if the file is the one it was
    // decoded from; otherwise it is decoded here, and any error arises now.
    const IdentiteFichier identite = VerifieImage(chemin);
    std::optional<QImage> image = prechargement->Prends(chemin, identite);
    if (!image) {
        IdentiteFichier decodee;
        image = ChargeImageAffichee(chemin, decodee);
        prechargement->Garde(chemin, decodee, *image);
    }
    Image1->SetPicture(*image);
    LabelGauche->setText(QString::fromStdString(entree));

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

    // The bytes go in as read, so an unedited comment is saved back unchanged.
    MemoNarraComment->SetOctets(LisCommentaire(chemin).value_or(std::string()));

    // The user will most likely step on: next first, then back.
    prechargement->Precharge({suivant, precedent});
}

void TForm1::AppliqueRegleBoutons()
{
    const int nombre = NombreEntrees(TexteNarration());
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
    const int nombre = NombreEntrees(TexteNarration());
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
    const int nombre = NombreEntrees(TexteNarration());
    if (NarrationPos < nombre) {
        ++NarrationPos;
        ChargeUneImage();
    }
    AppliqueRegleBoutons();
}

void TForm1::ButtonFinClick()
{
    const int nombre = NombreEntrees(TexteNarration());
    NarrationPos = nombre;
    if (nombre >= 1)
        ChargeUneImage();
    AppliqueRegleBoutons();
}

void TForm1::ButtonEnregistrerTexteClick()
{
    const std::string texte = TexteNarration();
    // A position that designates no entry (nothing shown yet, an empty list,
    // a list shortened below it) has no image: saving there would write
    // ".txt" and ".format" straight into the working folder.
    if (NarrationPos < 1 || NarrationPos > NombreEntrees(texte))
        return;
    const std::string chemin = CheminImage(DossierTravail(), EntreeNarration(texte, NarrationPos));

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

void TForm1::ColorBoxPoliceChange()
{
    DefinisCouleurTexte(MemoNarraComment, ColorBoxPolice->Selected());
}

void TForm1::ColorBoxFondChange()
{
    DefinisCouleurFond(MemoNarraComment, ColorBoxFond->Selected());
}
