#include "ui/tform1.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFont>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "storage/commentaire.h"
#include "storage/esd.h"
#include "storage/fichiers.h"
#include "storage/preferences.h"
#include "ui/aide.h"
#include "ui/cadregroupe.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"
#include "ui/planche.h"
#include "ui/pane.h"
#include "image/chargement.h"
#include "image/png.h"
#include "image/prechargement.h"

std::string FichierPreferences;

namespace {

constexpr QSize TaillePage(1224, 820);
constexpr QSize TaillePageAide(1208, 780);
constexpr int HauteurEtiquette = 16;

// The application's style, with the pages of a page control set further
// inside its frame by a margin.
class StyleClasseur : public QProxyStyle
{
public:
    StyleClasseur(const QString &base, QMargins retrait) : QProxyStyle(base), retrait(retrait) {}

    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
    {
        const QRect rect = QProxyStyle::subElementRect(element, option, widget);
        return element == SE_TabWidgetTabContents ? rect.marginsRemoved(retrait) : rect;
    }

private:
    QMargins retrait;
};

// A page control that gives itself one size and its pages another: the
// layout fixes both, while the style decides how much its frame and tab row
// take. What remains becomes a margin around the pages; should the style
// take more, the control grows rather than the pages shrink.
// No Q_OBJECT, so that it still reports itself as a plain QTabWidget.
class ClasseurOnglets : public QTabWidget
{
public:
    using QTabWidget::QTabWidget;

    void Dimensionne(QSize taille, QSize page)
    {
        ensurePolished();
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        option.rect = QRect(QPoint(), taille);
        const QSize reste = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).size() - page;
        const int largeur = std::max(0, reste.width());
        const int hauteur = std::max(0, reste.height());
        auto *avecMarge = new StyleClasseur(QApplication::style()->name(),
                                            QMargins(largeur / 2, hauteur / 2, largeur - largeur / 2,
                                                     hauteur - hauteur / 2));
        avecMarge->setParent(this);
        // Lays the pages out again, with the margin.
        setStyle(avecMarge);
        resize(taille + QSize(std::max(0, -reste.width()), std::max(0, -reste.height())));
    }
};

// The window font: fixed pitch, small enough that every caption fits the
// control sizes of the window. Full hinting keeps the advance at a whole
// 5 pixels, which the narrowest labels need.
QFont PoliceFenetre()
{
    QFont police(QStringLiteral("DejaVu Sans Mono"));
    police.setStyleHint(QFont::TypeWriter);
    police.setFixedPitch(true);
    police.setPixelSize(9);
    police.setHintingPreference(QFont::PreferFullHinting);
    return police;
}

// The comment pane's own font: the application's default face, 16-pixel
// characters. Every attribute is set so that nothing is taken from the
// window's fixed-pitch font.
QFont PoliceCommentaire()
{
    const QFont defaut = QApplication::font();
    QFont police(defaut.family());
    police.setStyleHint(QFont::AnyStyle);
    police.setFixedPitch(false);
    police.setPixelSize(16);
    police.setWeight(QFont::Normal);
    police.setItalic(false);
    police.setUnderline(false);
    police.setStrikeOut(false);
    return police;
}

// Names a control and places it; positions are relative to the parent's
// client area, which for a group box starts below its caption.
template<typename W>
W *Place(W *controle, const char *nom, int gauche, int haut, int largeur, int hauteur)
{
    controle->setObjectName(QLatin1String(nom));
    const QPoint origine = controle->parentWidget()->contentsRect().topLeft();
    controle->setGeometry(QRect(origine + QPoint(gauche, haut), QSize(largeur, hauteur)));
    return controle;
}

// A label is as wide as its text, at a fixed height; the one under the
// image follows its text as it changes.
void AjusteEtiquette(QLabel *etiquette)
{
    etiquette->resize(etiquette->fontMetrics().horizontalAdvance(etiquette->text()), HauteurEtiquette);
}

QLabel *Etiquette(QWidget *parent, const char *nom, int gauche, int haut, const QString &texte)
{
    auto *etiquette = new QLabel(texte, parent);
    // File names are shown as they are, never interpreted as rich text.
    etiquette->setTextFormat(Qt::PlainText);
    Place(etiquette, nom, gauche, haut, 0, HauteurEtiquette);
    AjusteEtiquette(etiquette);
    return etiquette;
}

// A text in a fixed box, wrapped within the box's width.
QLabel *TexteFixe(QWidget *parent, const char *nom, int gauche, int haut, int largeur, int hauteur,
                  const QString &texte)
{
    auto *texteFixe = new QLabel(texte, parent);
    texteFixe->setTextFormat(Qt::PlainText);
    texteFixe->setWordWrap(true);
    texteFixe->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return Place(texteFixe, nom, gauche, haut, largeur, hauteur);
}

QPushButton *Bouton(QWidget *parent, const char *nom, int gauche, int haut, int largeur, int hauteur,
                    const QString &texte)
{
    return Place(new QPushButton(texte, parent), nom, gauche, haut, largeur, hauteur);
}

QGroupBox *Cadre(QWidget *parent, const char *nom, int gauche, int haut, int largeur, int hauteur,
                 const QString &titre)
{
    return Place(new QGroupBox(titre, parent), nom, gauche, haut, largeur, hauteur);
}

enum class Barres { Verticale, Aucune };

// A multi-line field: long lines wrap at its width, Tab leaves it.
TMemo *Memo(QWidget *parent, const char *nom, int gauche, int haut, int largeur, int hauteur,
            bool lectureSeule, Barres barres)
{
    auto *memo = Place(new TMemo(parent), nom, gauche, haut, largeur, hauteur);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setTabChangesFocus(true);
    memo->setReadOnly(lectureSeule);
    // A read-only field stays a keyboard stop, as its text can be scrolled
    // and selected.
    memo->setFocusPolicy(Qt::StrongFocus);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(barres == Barres::Verticale ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAlwaysOff);
    return memo;
}

QWidget *Page(QTabWidget *classeur, const char *nom, QSize taille, const QString &titre)
{
    auto *page = new QWidget(classeur);
    page->setObjectName(QLatin1String(nom));
    // Sized now, so that a page not yet shown has its client size too.
    page->resize(taille);
    classeur->addTab(page, titre);
    return page;
}

// The File tab's controls in their keyboard order: the box "Ouvrir une
// narration" first, the top box last.
std::array<QWidget *, 10> OrdreFichier(const TForm1 &f)
{
    return {f.FileNameEditFichierOuvrir, f.ButtonChargeFichier,
            f.DirectoryEditTravail,      f.FileListBox1,
            f.MemoDefinirNarration,      f.ButtonAjouter,
            f.ButtonEnregistrerNarration, f.EditNomNarration,
            f.DirectoryEditFavori,       f.ButtonEnregistreFavoris};
}

} // namespace

TForm1::TForm1(QWidget *parent, MontageFenetre montage) : QWidget(parent)
{
    // The window's name, as each control has its own.
    setObjectName(QStringLiteral("Form1"));
    GardeCadreGroupe();
    setWindowTitle(QStringLiteral("Palimbo"));
    InstalleQuestionAbandon();
    setFont(PoliceFenetre());
    move(6, 67);
    resize(1248, 860);

    // The model first: the File tab's fields hand it their text as they change.
    visionneuse = new Visionneuse(this, *this, QSize(LargeurImage, HauteurImage));

    auto *classeur = new ClasseurOnglets(this);
    PageControl1 = Place(classeur, "PageControl1", 8, 8, 1232, 848);
    TSFichier = Page(PageControl1, "TSFichier", TaillePage, QStringLiteral("Fichier"));
    TSNarration = Page(PageControl1, "TSNarration", TaillePage, QStringLiteral("Narration"));
    TSAide = Page(PageControl1, "TSAide", TaillePage, QStringLiteral("Aide"));
    classeur->Dimensionne(QSize(1232, 848), TaillePage);

    CreeOngletFichier();
    // The keyboard order within the File tab, which the window opens on:
    // the first of these takes the focus when the window is shown.
    const auto ordre = OrdreFichier(*this);
    for (std::size_t i = 1; i < ordre.size(); ++i)
        setTabOrder(ordre[i - 1], ordre[i]);
    ConnecteOngletFichier();

    if (montage == MontageFenetre::Complet) {
        AcheveMontage();
    } else {
        // No one can reach the other tabs before the window is on the
        // screen: they are made once its first frame is out.
        installEventFilter(this);
    }
    Protege([this] { FormCreate(); });
}

void TForm1::AcheveMontage()
{
    if (montageAcheve)
        return;
    montageAcheve = true;
    removeEventFilter(this);
    CreeOngletNarration();
    CreeOngletAide();
    // FormCreate's first step, for a window whose Help tab is made after it.
    PageControlAide->setCurrentWidget(TabSheet1);
    NommeControles();

    // The keyboard order within each page, continuing the File tab's. Each
    // page control comes first with its tab row, as it is made first; the
    // help memos are made in their order already. Qt skips the controls of
    // the pages not shown.
    QWidget *const ordre[] = {
        ButtonEnregistreFavoris,
        ButtonAvance, MemoNarraComment, ButtonRecule, ButtonEnregistrerTexte, EditFontSize,
        ComboBoxFontStyle, ButtonDebut, ButtonFin, ColorBoxPolice, ColorBoxFond,
    };
    for (std::size_t i = 1; i < std::size(ordre); ++i)
        setTabOrder(ordre[i - 1], ordre[i]);

    ConnecteOngletNarration();
    emit MontageTermine();
}

TForm1::~TForm1()
{
    // The children outlive this class's part of the object: no handler may
    // run on them from here on (a focused size box would report its exit).
    removeEventFilter(this);
    if (montageAcheve) {
        EditFontSize->removeEventFilter(this);
        TSNarration->removeEventFilter(this);
        for (QWidget *controle : TSNarration->findChildren<QWidget *>())
            controle->removeEventFilter(this);
        PageControl1->tabBar()->removeEventFilter(this);
    }
    for (QObject *enfant : findChildren<QObject *>())
        enfant->disconnect(this);
}

void TForm1::CreeOngletFichier()
{
    QWidget *page = TSFichier;

    GroupBoxDossierTravail = Cadre(page, "GroupBoxDossierTravail", 12, 10, 1177, 89,
                                   QStringLiteral("Définir le dossier de travail [Créer ou modifier]"));
    Label3 = Etiquette(GroupBoxDossierTravail, "Label3", 46, 15, QStringLiteral("Dossier"));
    DirectoryEditFavori = Place(new TDirectoryEdit(GroupBoxDossierTravail), "DirectoryEditFavori",
                                102, 8, 1008, 23);
    ButtonEnregistreFavoris = Bouton(GroupBoxDossierTravail, "ButtonEnregistreFavoris", 102, 40, 256, 25,
                                     QStringLiteral("Enregistrer le dossier de travail"));

    GroupBoxFichierOuvrir = Cadre(page, "GroupBoxFichierOuvrir", 12, 106, 1177, 96,
                                  QStringLiteral("Ouvrir une narration"));
    Label1 = Etiquette(GroupBoxFichierOuvrir, "Label1", 14, 15, QStringLiteral("Nom du fichier"));
    FileNameEditFichierOuvrir = Place(new TFileNameEdit(GroupBoxFichierOuvrir), "FileNameEditFichierOuvrir",
                                      102, 8, 1008, 23);
    ButtonChargeFichier = Bouton(GroupBoxFichierOuvrir, "ButtonChargeFichier", 102, 40, 256, 25,
                                 QStringLiteral("Ouvrir la narration"));

    GroupBoxDefinirNarration = Cadre(page, "GroupBoxDefinirNarration", 12, 218, 1177, 592,
                                     QStringLiteral("Définir une nouvelle narration"));
    QWidget *cadre = GroupBoxDefinirNarration;
    Label2 = Etiquette(cadre, "Label2", 62, 15, QStringLiteral("Dossier"));
    DirectoryEditTravail = Place(new TDirectoryEdit(cadre), "DirectoryEditTravail", 102, 8, 1008, 23);
    FileListBox1 = Place(new TFileListBox(cadre), "FileListBox1", 6, 40, 396, 528);
    FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MemoDefinirNarration = Memo(cadre, "MemoDefinirNarration", 654, 40, 512, 528, false, Barres::Verticale);
    MemoDefinirNarration->DefinisDecoupage(Decoupage::ParLigne);
    StaticText1 = TexteFixe(cadre, "StaticText1", 422, 72, 216, 48,
                            QStringLiteral("Dans le dossier de travail (à gauche), sélectionner les images "
                                           "dans l'ordre où elles doivent figurer dans la narration."));
    ButtonAjouter = Bouton(cadre, "ButtonAjouter", 422, 128, 216, 25,
                           QStringLiteral("Ajouter des images à la narration"));
    StaticText2 = TexteFixe(cadre, "StaticText2", 422, 432, 216, 40,
                            QStringLiteral("Donner un nom à la narration\n(sans chemin, ni extension):"));
    EditNomNarration = Place(new QLineEdit(QStringLiteral("Narration1"), cadre), "EditNomNarration",
                             422, 480, 216, 23);
    ButtonEnregistrerNarration = Bouton(cadre, "ButtonEnregistrerNarration", 422, 512, 216, 25,
                                        QStringLiteral("Enregistrer la narration"));
    // The exports, between the two steps of a new narration, where the
    // column is free. Out of the Tab order, as "Présenter" is: the File
    // tab's keyboard order stays the one its users know.
    LabelPartager = Etiquette(cadre, "LabelPartager", 422, 232, QStringLiteral("Partager la narration :"));
    ButtonExporterWeb = Bouton(cadre, "ButtonExporterWeb", 422, 256, 216, 25, QStringLiteral("Exporter en page web"));
    ButtonExporterPdf = Bouton(cadre, "ButtonExporterPdf", 422, 288, 216, 25, QStringLiteral("Exporter en PDF"));
    for (QPushButton *bouton : {ButtonExporterWeb, ButtonExporterPdf})
        bouton->setFocusPolicy(Qt::ClickFocus);
    ButtonExporterWeb->setToolTip(
        QStringLiteral("Écrire la narration dans un nouveau dossier : une page index.html et ses images"));
    ButtonExporterPdf->setToolTip(QStringLiteral("Écrire la narration dans un fichier PDF, une page par image"));
    // The contact sheet, in the column's free room under the add button, out
    // of the keyboard order as the exports are; F7 opens it from anywhere in
    // the window (no text field nor list uses that key).
    ButtonPlanche = Bouton(cadre, "ButtonPlanche", 422, 168, 216, 25, QStringLiteral("Planche"));
    ButtonPlanche->setFocusPolicy(Qt::ClickFocus);
    ButtonPlanche->setToolTip(QStringLiteral("Choisir et ordonner les images de la narration en les voyant (F7)"));
    // In the column's free room, above the name prompt.
    ButtonVerifierNarration = Bouton(cadre, "ButtonVerifierNarration", 422, 392, 216, 25,
                                     QStringLiteral("Vérifier la narration"));
    // Outside the keyboard order the layout fixes, as "Présenter" is.
    ButtonVerifierNarration->setFocusPolicy(Qt::ClickFocus);
    ButtonVerifierNarration->setToolTip(
        QStringLiteral("Lister les images manquantes ou illisibles, les lignes vides ou en double "
                       "et les fichiers annexes sans image"));
}

void TForm1::CreeOngletNarration()
{
    QWidget *page = TSNarration;

    Image1 = Place(new TImage(page), "Image1", 4, 6, 640, 772);
    Label4 = Etiquette(page, "Label4", 652, 11, QStringLiteral("Taille de police"));
    EditFontSize = Place(new QLineEdit(QStringLiteral("12"), page), "EditFontSize", 756, 5, 40, 20);
    TagFontSize = 12;
    Label5 = Etiquette(page, "Label5", 828, 11, QStringLiteral("Style de police"));
    ComboBoxFontStyle = Place(new QComboBox(page), "ComboBoxFontStyle", 908, 6, 112, 23);
    ComboBoxFontStyle->setEditable(true);
    // Typed text is a style name to look up, never a new entry.
    ComboBoxFontStyle->setInsertPolicy(QComboBox::NoInsert);
    // The text stays as typed or set: the completer would give it the case
    // of the entry it names ("italique" becoming "Italique"), and so would
    // the box itself when the focus leaves it while a completer matches
    // without regard to case.
    ComboBoxFontStyle->setCompleter(nullptr);
    ComboBoxFontStyle->addItems({QStringLiteral("Normal"), QStringLiteral("Gras"), QStringLiteral("Italique"),
                                 QStringLiteral("Gras et italique")});
    FixeHauteurLignes(ComboBoxFontStyle, 15);
    ComboBoxFontStyle->setCurrentIndex(0);
    ButtonEnregistrerTexte = Bouton(page, "ButtonEnregistrerTexte", 1052, 2, 168, 25,
                                    QStringLiteral("Enregistrer le commentaire"));
    Label6 = Etiquette(page, "Label6", 652, 39, QStringLiteral("Couleur de la police"));
    ColorBoxPolice = Place(new TColorBox(page), "ColorBoxPolice", 764, 31, 120, 22);
    ColorBoxPolice->SetSelected(clBlack);
    Label7 = Etiquette(page, "Label7", 900, 39, QStringLiteral("Couleur du fond"));
    ColorBoxFond = Place(new TColorBox(page), "ColorBoxFond", 988, 31, 108, 22);
    ColorBoxFond->SetSelected(clMedGray);

    MemoNarraComment = Memo(page, "MemoNarraComment", 652, 58, 568, 720, false, Barres::Verticale);
    MemoNarraComment->setFont(PoliceCommentaire());
    QPalette palette = MemoNarraComment->palette();
    palette.setColor(QPalette::Base, CouleurQt(clMedGray, QPalette::Base));
    palette.setColor(QPalette::Text, CouleurQt(clBlack, QPalette::Text));
    MemoNarraComment->setPalette(palette);

    ButtonDebut = Bouton(page, "ButtonDebut", 4, 786, 150, 25, QStringLiteral("Début"));
    ButtonRecule = Bouton(page, "ButtonRecule", 252, 786, 150, 25, QStringLiteral("Précédent"));
    // Made before "Suivant", so that a long name runs under that button.
    LabelGauche = Etiquette(page, "LabelGauche", 572, 795, QString());
    ButtonAvance = Bouton(page, "ButtonAvance", 806, 792, 150, 25, QStringLiteral("Suivant"));
    ButtonFin = Bouton(page, "ButtonFin", 1052, 792, 150, 25, QStringLiteral("Fin"));
    // Between "Précédent" and the entry's name, where nothing else is drawn.
    ButtonPresenter = Bouton(page, "ButtonPresenter", 410, 786, 150, 25, QStringLiteral("Présenter"));
    // Not a Tab stop, so the tab's keyboard order stays as it was; F5 is its key.
    ButtonPresenter->setFocusPolicy(Qt::ClickFocus);
    // The keys that do the same (see TraiteToucheNarration), as French
    // keyboards label them: the first from anywhere on the tab, the second
    // with the focus outside the text fields and lists.
    ButtonDebut->setToolTip(QStringLiteral("Début (Alt+Début, ou Début hors des zones de saisie)"));
    ButtonRecule->setToolTip(QStringLiteral("Précédent (Ctrl+Pg préc, ou Pg préc hors des zones de saisie)"));
    ButtonAvance->setToolTip(QStringLiteral("Suivant (Ctrl+Pg suiv, ou Pg suiv hors des zones de saisie)"));
    ButtonFin->setToolTip(QStringLiteral("Fin (Alt+Fin, ou Fin hors des zones de saisie)"));
    ButtonEnregistrerTexte->setToolTip(QStringLiteral("Enregistrer le commentaire et son format (Ctrl+S)"));
    ButtonPresenter->setToolTip(QStringLiteral("Présenter la narration en plein écran (F5)"));

    // A label's text change asks its parent for a new layout; the page then
    // fits the label to its text (see eventFilter).
    page->installEventFilter(this);
}

void TForm1::CreeOngletAide()
{
    auto *classeur = new ClasseurOnglets(TSAide);
    PageControlAide = Place(classeur, "PageControlAide", 4, 8, 1216, 808);

    TabSheet1 = Page(PageControlAide, "TabSheet1", TaillePageAide, TitrePageAide(1));
    MemoAideP1 = Memo(TabSheet1, "MemoAideP1", 4, 2, 1200, 768, true, Barres::Aucune);
    TabSheet2 = Page(PageControlAide, "TabSheet2", TaillePageAide, TitrePageAide(2));
    MemoAideP2 = Memo(TabSheet2, "MemoAideP2", 4, -2, 1198, 776, true, Barres::Aucune);
    TabSheet3 = Page(PageControlAide, "TabSheet3", TaillePageAide, TitrePageAide(3));
    MemoAideP3 = Memo(TabSheet3, "MemoAideP3", 4, 2, 1200, 776, false, Barres::Aucune);
    TabSheet4 = Page(PageControlAide, "TabSheet4", TaillePageAide, TitrePageAide(4));
    MemoAideP4 = Memo(TabSheet4, "MemoAideP4", 4, -2, 1200, 776, true, Barres::Aucune);
    TabSheet5 = Page(PageControlAide, "TabSheet5", TaillePageAide, TitrePageAide(5));
    MemoAideP5 = Memo(TabSheet5, "MemoAideP5", 4, 2, 1200, 776, true, Barres::Aucune);
    TabSheet6 = Page(PageControlAide, "TabSheet6", TaillePageAide, TitrePageAide(6));
    MemoAideAPropos = Memo(TabSheet6, "MemoAideAPropos", 4, 2, 1208, 778, true, Barres::Aucune);
    classeur->Dimensionne(QSize(1216, 808), TaillePageAide);

    TMemo *const memos[] = {MemoAideP1, MemoAideP2, MemoAideP3, MemoAideP4, MemoAideP5, MemoAideAPropos};
    for (int page = 1; page <= 6; ++page)
        memos[page - 1]->setPlainText(TexteAide(page));
}

namespace {

// Every handler is entered through Protege, so that no error crosses the
// event loop.
auto Garde(TForm1 *fenetre, void (TForm1::*gestionnaire)())
{
    return [fenetre, gestionnaire] { Protege([fenetre, gestionnaire] { (fenetre->*gestionnaire)(); }); };
}

} // namespace

void TForm1::ConnecteOngletFichier()
{
    const auto garde = [this](void (TForm1::*gestionnaire)()) { return Garde(this, gestionnaire); };
    connect(ButtonEnregistreFavoris, &QPushButton::clicked, this, garde(&TForm1::ButtonEnregistreFavorisClick));
    connect(ButtonChargeFichier, &QPushButton::clicked, this, garde(&TForm1::ButtonChargeFichierClick));
    connect(DirectoryEditTravail, &TDirectoryEdit::Change, this, garde(&TForm1::DirectoryEditTravailChange));
    visionneuse->DefinisLectureTexte([this] { return MemoDefinirNarration->Octets(); });
    connect(MemoDefinirNarration, &TMemo::OctetsChanges, visionneuse, &Visionneuse::TexteModifie);
    visionneuse->DefinisEcritureTexte([this](const std::string &octets) { MemoDefinirNarration->SetOctets(octets); });
    connect(ButtonAjouter, &QPushButton::clicked, this, garde(&TForm1::ButtonAjouterClick));
    connect(ButtonEnregistrerNarration, &QPushButton::clicked, this,
            garde(&TForm1::ButtonEnregistrerNarrationClick));
    connect(ButtonExporterWeb, &QPushButton::clicked, this, garde(&TForm1::ButtonExporterWebClick));
    connect(ButtonExporterPdf, &QPushButton::clicked, this, garde(&TForm1::ButtonExporterPdfClick));
    connect(ButtonVerifierNarration, &QPushButton::clicked, this, garde(&TForm1::ButtonVerifierNarrationClick));
    connect(ButtonPlanche, &QPushButton::clicked, this, garde(&TForm1::ButtonPlancheClick));
    auto *touchePlanche = new QShortcut(QKeySequence(Qt::Key_F7), this);
    touchePlanche->setContext(Qt::WindowShortcut);
    connect(touchePlanche, &QShortcut::activated, this, garde(&TForm1::ButtonPlancheClick));
}

void TForm1::ConnecteOngletNarration()
{
    const auto garde = [this](void (TForm1::*gestionnaire)()) { return Garde(this, gestionnaire); };
    connect(ButtonDebut, &QPushButton::clicked, this, garde(&TForm1::ButtonDebutClick));
    connect(ButtonRecule, &QPushButton::clicked, this, garde(&TForm1::ButtonReculeClick));
    connect(ButtonAvance, &QPushButton::clicked, this, garde(&TForm1::ButtonAvanceClick));
    connect(ButtonFin, &QPushButton::clicked, this, garde(&TForm1::ButtonFinClick));
    connect(ButtonEnregistrerTexte, &QPushButton::clicked, this, garde(&TForm1::ButtonEnregistrerTexteClick));
    connect(ButtonPresenter, &QPushButton::clicked, this, garde(&TForm1::ButtonPresenterClick));
    // Typing or picking an entry changes the text; picking an entry whose
    // text is already shown changes only the index.
    connect(ComboBoxFontStyle, &QComboBox::editTextChanged, this, garde(&TForm1::ComboBoxFontStyleChange));
    connect(ComboBoxFontStyle, &QComboBox::currentIndexChanged, this, garde(&TForm1::ComboBoxFontStyleChange));
    // A typed style is looked up once the typing is done, as the size is.
    connect(ComboBoxFontStyle->lineEdit(), &QLineEdit::editingFinished, this,
            garde(&TForm1::ComboBoxFontStyleExit));
    connect(ColorBoxPolice, &TColorBox::Change, this, garde(&TForm1::ColorBoxPoliceChange));
    connect(ColorBoxFond, &TColorBox::Change, this, garde(&TForm1::ColorBoxFondChange));
    // The size box reports when the focus leaves it (see eventFilter). A
    // button takes the focus when clicked, so the size is checked before the
    // click is handled.
    EditFontSize->installEventFilter(this);
    // The stepping keys reach the control with the focus first, which may
    // take them (the comment pane moves its cursor with them): every control
    // of the tab, and the tab row while it shows the tab, hands them here.
    for (QWidget *controle : TSNarration->findChildren<QWidget *>())
        controle->installEventFilter(this);
    PageControl1->tabBar()->installEventFilter(this);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Paint) {
        // The first frame is being drawn; the rest is made once it is out.
        removeEventFilter(this);
        QTimer::singleShot(0, this, &TForm1::AcheveMontage);
        return false;
    }
    if (event->type() == QEvent::KeyPress && TraiteToucheNarration(static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == EditFontSize && event->type() == QEvent::FocusOut) {
        // Only a move of the focus to another control of the window is an
        // exit; switching windows or opening a context menu is not.
        const Qt::FocusReason raison = static_cast<QFocusEvent *>(event)->reason();
        if (raison != Qt::ActiveWindowFocusReason && raison != Qt::PopupFocusReason)
            Protege([this] { EditFontSizeExit(); });
    } else if (watched == TSNarration
               && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)) {
        AjusteEtiquette(LabelGauche);
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::FormCreate()
{
    // A window built File tab first does this step when it makes its Help tab.
    if (PageControlAide)
        PageControlAide->setCurrentWidget(TabSheet1);
    PageControl1->setCurrentWidget(TSFichier);

    const std::string profil = DossierProfil();
    const std::string configuration = GetAppConfigDirUTF8(false);
    FichierPreferences = AppendPathDelim(configuration) + NomFichierPreferences;
    if (!DirectoryExistsUTF8(configuration))
        CreateDirUTF8(configuration);

    std::string dossier = profil;
    if (FileExistsUTF8(FichierPreferences) && OuvreLect(FichierPreferences)) {
        std::string ligne;
        if (LisStr(ligne) && !ligne.empty())
            dossier = ligne;
        FermeLect();
    }
    AppliqueDossierTravail(dossier);
}

void TForm1::ButtonEnregistreFavorisClick()
{
    const std::string dossier = DirectoryEditFavori->DirectoryOctets();
    // Start from an empty buffer: an earlier failed save keeps its line there.
    VideEcrit1();
    Ecris1(dossier);
    // A failed save is not reported; the folder is applied all the same.
    FermeEcrit1(FichierPreferences);
    AppliqueDossierTravail(dossier);
}

void TForm1::AppliqueDossierTravail(const std::string &dossier)
{
    const QString texte = TexteOctets(dossier);

    DirectoryEditFavori->SetRootDir(texte);
    DirectoryEditFavori->SetDirectoryOctets(dossier);
    DirectoryEditFavori->update();

    FileNameEditFichierOuvrir->SetInitialDir(texte);
    FileNameEditFichierOuvrir->update();

    // A new text raises the field's change event, which reloads the listing.
    DirectoryEditTravail->SetRootDir(texte);
    DirectoryEditTravail->SetDirectoryOctets(dossier);
    DirectoryEditTravail->update();

    FileListBox1->SetDirectoryOctets(dossier);
    FileListBox1->update();
}

void TForm1::ButtonPlancheClick()
{
    if (!planche)
        planche = new TPlanche(this, *visionneuse);
    planche->show();
    planche->raise();
    planche->activateWindow();
}

void TForm1::DonneImageAvance(std::future<ImageAvance> image)
{
    visionneuse->DonneImageAvance(std::move(image));
}
