// The main window: its control tree against the layout tables, the keyboard
// order, the window itself, and that every caption fits its control.

#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "ui/aide.h"
#include "ui/controles.h"
#include "ui/memo.h"
#include "ui/tform1.h"

#include "fenetre_test.h"
#include "principal.h"

namespace {

// One control of the layout tables. Positions are relative to the parent's
// client area; a page gives only its client size. `suivant` is the control
// that Tab reaches from this one (the tab row's successor is taken with the
// File tab and the first help page shown), and Shift+Tab comes back from
// there; empty: not a keyboard stop.
struct Controle
{
    // Looked up as the widget's objectName and also used as the test row's name, so it must be
    // unique in the table and in the window.
    const char *nom;
    // Compared with the exact class name from the meta-object: an instance of a subclass fails
    // even though a cast to this class would succeed.
    const char *classe;
    // "Form1" stands for the window itself, which arbre() recognises by pointer and not by its
    // object name.
    const char *parent;
    // Written as x, y, width, height. On the row of a page, x and y are never compared.
    QRect geometrie;
    const char *texte;  // "aide:N": the text of help page N
    // Names a table row, not the inner widget that really gets the focus: "PageControl1" here
    // means that Tab lands on its row of tabs.
    const char *suivant;
    // When true, position and height must still match exactly, but the width may be anything from
    // the text's own width up to the one in the table. LabelGauche starts with no text, so its
    // limit is 0.
    bool tailleDuTexte = false;  // a label sized to its text: the width is the most it may take
};

// Built on the first call and then shared, so a row's index means the same control throughout the
// run; arbre_data() and redimensionnement() both rely on that.
const std::vector<Controle> &Table()
{
    static const std::vector<Controle> table = {
        {"PageControl1", "QTabWidget", "Form1", {8, 8, 1232, 848}, "", "FileNameEditFichierOuvrir"},
        {"TSFichier", "QWidget", "PageControl1", {0, 0, 1224, 820}, "Fichier", ""},
        {"TSNarration", "QWidget", "PageControl1", {0, 0, 1224, 820}, "Narration", ""},
        {"TSAide", "QWidget", "PageControl1", {0, 0, 1224, 820}, "Aide", ""},

        {"GroupBoxDossierTravail", "QGroupBox", "TSFichier", {12, 10, 1177, 89},
         "Définir le dossier de travail [Créer ou modifier]", ""},
        {"Label3", "QLabel", "GroupBoxDossierTravail", {46, 15, 39, 16}, "Dossier", "", true},
        {"DirectoryEditFavori", "TDirectoryEdit", "GroupBoxDossierTravail", {102, 8, 1008, 23}, "",
         "ButtonEnregistreFavoris"},
        {"ButtonEnregistreFavoris", "QPushButton", "GroupBoxDossierTravail", {102, 40, 256, 25},
         "Enregistrer le dossier de travail", "PageControl1"},
        {"GroupBoxFichierOuvrir", "QGroupBox", "TSFichier", {12, 106, 1177, 96}, "Ouvrir une narration", ""},
        {"Label1", "QLabel", "GroupBoxFichierOuvrir", {14, 15, 81, 16}, "Nom du fichier", "", true},
        {"FileNameEditFichierOuvrir", "TFileNameEdit", "GroupBoxFichierOuvrir", {102, 8, 1008, 23}, "",
         "ButtonChargeFichier"},
        {"ButtonChargeFichier", "QPushButton", "GroupBoxFichierOuvrir", {102, 40, 256, 25},
         "Ouvrir la narration", "DirectoryEditTravail"},
        {"GroupBoxDefinirNarration", "QGroupBox", "TSFichier", {12, 218, 1177, 592},
         "Définir une nouvelle narration", ""},
        {"Label2", "QLabel", "GroupBoxDefinirNarration", {62, 15, 39, 16}, "Dossier", "", true},
        {"DirectoryEditTravail", "TDirectoryEdit", "GroupBoxDefinirNarration", {102, 8, 1008, 23}, "",
         "FileListBox1"},
        {"FileListBox1", "TFileListBox", "GroupBoxDefinirNarration", {6, 40, 396, 528}, "",
         "MemoDefinirNarration"},
        {"MemoDefinirNarration", "TMemo", "GroupBoxDefinirNarration", {654, 40, 512, 528}, "", "ButtonAjouter"},
        {"StaticText1", "QLabel", "GroupBoxDefinirNarration", {422, 72, 216, 48},
         "Dans le dossier de travail (à gauche), sélectionner les images dans l'ordre où elles doivent "
         "figurer dans la narration.",
         ""},
        {"ButtonAjouter", "QPushButton", "GroupBoxDefinirNarration", {422, 128, 216, 25},
         "Ajouter des images à la narration", "ButtonEnregistrerNarration"},
        {"StaticText2", "QLabel", "GroupBoxDefinirNarration", {422, 432, 216, 40},
         "Donner un nom à la narration\n(sans chemin, ni extension):", ""},
        {"EditNomNarration", "QLineEdit", "GroupBoxDefinirNarration", {422, 480, 216, 23}, "Narration1",
         "DirectoryEditFavori"},
        {"ButtonEnregistrerNarration", "QPushButton", "GroupBoxDefinirNarration", {422, 512, 216, 25},
         "Enregistrer la narration", "EditNomNarration"},

        {"Image1", "TImage", "TSNarration", {4, 6, 640, 772}, "", ""},
        {"Label4", "QLabel", "TSNarration", {652, 11, 80, 16}, "Taille de police", "", true},
        {"EditFontSize", "QLineEdit", "TSNarration", {756, 5, 40, 20}, "12", "ComboBoxFontStyle"},
        {"Label5", "QLabel", "TSNarration", {828, 11, 77, 16}, "Style de police", "", true},
        {"ComboBoxFontStyle", "QComboBox", "TSNarration", {908, 6, 112, 23}, "Normal", "ButtonDebut"},
        {"ButtonEnregistrerTexte", "QPushButton", "TSNarration", {1052, 2, 168, 25}, "Enregistrer le commentaire",
         "EditFontSize"},
        {"Label6", "QLabel", "TSNarration", {652, 39, 106, 16}, "Couleur de la police", "", true},
        {"ColorBoxPolice", "TColorBox", "TSNarration", {764, 31, 120, 22}, "", "ColorBoxFond"},
        {"Label7", "QLabel", "TSNarration", {900, 39, 88, 16}, "Couleur du fond", "", true},
        {"ColorBoxFond", "TColorBox", "TSNarration", {988, 31, 108, 22}, "", "PageControl1"},
        {"MemoNarraComment", "TMemo", "TSNarration", {652, 58, 568, 720}, "", "ButtonRecule"},
        {"ButtonDebut", "QPushButton", "TSNarration", {4, 786, 150, 25}, "Début", "ButtonFin"},
        {"ButtonRecule", "QPushButton", "TSNarration", {252, 786, 150, 25}, "Précédent", "ButtonEnregistrerTexte"},
        {"LabelGauche", "QLabel", "TSNarration", {572, 795, 0, 16}, "", "", true},
        {"ButtonAvance", "QPushButton", "TSNarration", {806, 792, 150, 25}, "Suivant", "MemoNarraComment"},
        {"ButtonFin", "QPushButton", "TSNarration", {1052, 792, 150, 25}, "Fin", "ColorBoxPolice"},

        {"PageControlAide", "QTabWidget", "TSAide", {4, 8, 1216, 808}, "", "MemoAideP1"},
        {"TabSheet1", "QWidget", "PageControlAide", {0, 0, 1208, 780}, "1. Assembler les images", ""},
        {"MemoAideP1", "TMemo", "TabSheet1", {4, 2, 1200, 768}, "aide:1", "PageControl1"},
        {"TabSheet2", "QWidget", "PageControlAide", {0, 0, 1208, 780}, "2. Ordonner les images", ""},
        {"MemoAideP2", "TMemo", "TabSheet2", {4, -2, 1198, 776}, "aide:2", "PageControl1"},
        {"TabSheet3", "QWidget", "PageControlAide", {0, 0, 1208, 780}, "3. Entrer les commentaires", ""},
        {"MemoAideP3", "TMemo", "TabSheet3", {4, 2, 1200, 776}, "aide:3", "PageControl1"},
        {"TabSheet4", "QWidget", "PageControlAide", {0, 0, 1208, 780}, "4. Formater les textes", ""},
        {"MemoAideP4", "TMemo", "TabSheet4", {4, -2, 1200, 776}, "aide:4", "PageControl1"},
        {"TabSheet5", "QWidget", "PageControlAide", {0, 0, 1208, 780}, "5. Visionner une narration", ""},
        {"MemoAideP5", "TMemo", "TabSheet5", {4, 2, 1200, 776}, "aide:5", "PageControl1"},
        {"TabSheet6", "QWidget", "PageControlAide", {0, 0, 1208, 780}, "A propos", ""},
        {"MemoAideAPropos", "TMemo", "TabSheet6", {4, 2, 1208, 778}, "aide:6", "PageControl1"},
    };
    return table;
}

// The named control that a widget belongs to (a field's inner line edit, a
// page control's tab row...).
QString NomControle(const QWidget *widget)
{
    // Climbs from the widget to its ancestors and stops at the first one named in the table, so
    // the nearest control wins. The tab bar of PageControl1 has no row of its own and therefore
    // answers "PageControl1".
    for (; widget; widget = widget->parentWidget())
        for (const Controle &controle : Table())
            if (widget->objectName() == QLatin1String(controle.nom))
                return widget->objectName();
    // Reached for a null widget too: when nothing has the focus, the comparisons in arbre() fail
    // with an empty name instead of dereferencing null.
    return QString();
}

// Gives the text to hold against the table's text column, by trying one widget class after
// another. A class with no branch here yields an empty string, so its row must leave that column
// empty.
QString TexteAffiche(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *bouton = qobject_cast<const QPushButton *>(w))
        return bouton->text();
    if (auto *cadre = qobject_cast<const QGroupBox *>(w))
        return cadre->title();
    if (auto *ligne = qobject_cast<const QLineEdit *>(w))
        return ligne->text();
    if (auto *memo = qobject_cast<const TMemo *>(w))
        return memo->toPlainText();
    // The table gives colour boxes no text. This test has to stay ahead of the QComboBox one, or a
    // TColorBox that is also a combo box would answer with its current entry.
    if (qobject_cast<const TColorBox *>(w))
        return QString();
    if (auto *boite = qobject_cast<const QComboBox *>(w))
        return boite->currentText();
    return QString();
}

// The page control holding a page, or null.
QTabWidget *ClasseurDe(const QWidget *page)
{
    // Qt puts a stacked widget between a tab widget and its pages, so looking at the direct parent
    // is not enough. The nearest tab widget decides: for MemoAideP1 that is PageControlAide, whose
    // indexOf() gives -1 because the memo lies inside a page without being one, and the result is
    // null.
    for (QWidget *w = page->parentWidget(); w; w = w->parentWidget())
        if (auto *classeur = qobject_cast<QTabWidget *>(w))
            return classeur->indexOf(const_cast<QWidget *>(page)) >= 0 ? classeur : nullptr;
    // No tab widget above at all, as for PageControl1 itself.
    return nullptr;
}

// Brings every page holding the widget to the front.
void Montre(QWidget *widget)
{
    // Goes on up to the window because tab widgets are nested: for MemoAideP3 it selects TabSheet3
    // in PageControlAide, then TSAide in PageControl1. The selection stays changed afterwards.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (QTabWidget *classeur = ClasseurDe(w))
            classeur->setCurrentWidget(w);
}

} // namespace

// One window for every test, holding the focus; none may raise an error.
class TstFenetre : public FenetreTest
{
    Q_OBJECT

public:
    TstFenetre() : FenetreTest(Construction::ParCas, Attente::Active, Onglet::Fichier, Erreurs::Interdites) {}

private slots:
    void arbre_data()
    {
        // Each row carries just an index into Table(); arbre() reads the rest from there.
        QTest::addColumn<int>("ligne");
        for (std::size_t i = 0; i < Table().size(); ++i)
            QTest::newRow(Table()[i].nom) << int(i);
    }

    // Checks one table row against the live window: identity, place, text, then keyboard. The
    // keyboard part changes the visible tabs and the focus, so it comes last and sets its own
    // starting point.
    void arbre()
    {
        QFETCH(int, ligne);
        const Controle &c = Table()[std::size_t(ligne)];
        const auto trouves = fenetre->findChildren<QWidget *>(QLatin1String(c.nom));
        // The search covers all descendants, so this catches a missing control as well as a name
        // used twice, and makes front() valid.
        QCOMPARE(trouves.size(), 1);
        QWidget *w = trouves.front();
        // QCOMPARE compares two C strings by their content, not by their address.
        QCOMPARE(w->metaObject()->className(), c.classe);

        // Parent and geometry.
        if (QTabWidget *classeur = ClasseurDe(w)) {
            // A page's direct parent is Qt's internal stack, so the parent column is held against
            // the tab widget instead, and the text column against the tab's caption.
            QCOMPARE(classeur->objectName(), QLatin1String(c.parent));
            QCOMPARE(classeur->tabText(classeur->indexOf(w)), QString::fromUtf8(c.texte));
            QCOMPARE(w->size(), c.geometrie.size());
        } else {
            QWidget *parent = w->parentWidget();
            // The parent cannot be null, since the widget was found below the window.
            QCOMPARE(parent == fenetre.get() ? QStringLiteral("Form1") : parent->objectName(),
                     QLatin1String(c.parent));
            // geometry() counts from the parent's outer corner, the table from its contents. If a
            // group box's contents began at (2, 16), a label at (48, 31) would become (46, 15),
            // the position listed for Label3.
            const QRect g = w->geometry().translated(-parent->contentsRect().topLeft());
            if (c.tailleDuTexte) {
                QCOMPARE(g.topLeft(), c.geometrie.topLeft());
                QCOMPARE(g.height(), c.geometrie.height());
                const QString texte = TexteAffiche(w);
                // The lower bound matters as much as the upper one: a label narrower than its text
                // would cut it off while still fitting the layout.
                QVERIFY2(g.width() >= w->fontMetrics().horizontalAdvance(texte), "text clipped");
                QVERIFY2(g.width() <= c.geometrie.width(), "wider than the layout allows");
            } else {
                QCOMPARE(g, c.geometrie);
            }
        }

        // Text.
        const QString attendu = QString::fromUtf8(c.texte);
        // For "aide:3", mid(5) leaves "3" and the memo must show help page 3. The text is checked
        // for emptiness first, because an empty page and an empty memo would otherwise compare
        // equal.
        if (attendu.startsWith(QLatin1String("aide:"))) {
            const QString aide = TexteAide(attendu.mid(5).toInt());
            QVERIFY(!aide.isEmpty());
            QCOMPARE(TexteAffiche(w), aide);
        } else if (!ClasseurDe(w)) {
            QCOMPARE(TexteAffiche(w), attendu);
        }

        // Keyboard: a stop hands the focus on with Tab; the rest never take it.
        if (!*c.suivant) {
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
            return;
        }
        // Earlier rows leave other tabs in front, and the successor of a tab row depends on the
        // page shown. Resetting both first, then showing just the pages that hold this control,
        // makes each row independent of the ones before it. A control on a hidden page could not
        // take the focus.
        fenetre->PageControl1->setCurrentWidget(fenetre->TSFichier);
        fenetre->PageControlAide->setCurrentWidget(fenetre->TabSheet1);
        Montre(w);
        w->setFocus(Qt::TabFocusReason);
        // The focus may sit on an inner widget, so the comparison goes through NomControle(). For
        // the same reason the keys below are sent to the widget that has the focus and not to w.
        QCOMPARE(NomControle(QApplication::focusWidget()), QLatin1String(c.nom));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(NomControle(QApplication::focusWidget()), QLatin1String(c.suivant));
        // Starts from the successor and must return to the control under test, which proves the
        // link in both directions.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(NomControle(QApplication::focusWidget()), QLatin1String(c.nom));
    }

    void fenetreEtPolices()
    {
        QCOMPARE(fenetre->windowTitle(), QStringLiteral("Palimbo"));
        // pos() includes the window frame, while size() on the next line leaves it out.
        QCOMPARE(fenetre->pos(), QPoint(6, 67));
        QCOMPARE(fenetre->size(), QSize(1248, 860));
        QVERIFY(fenetre->minimumSize() != fenetre->maximumSize());  // resizable

        // QFontInfo describes the font actually found on the system, not the one requested, so a
        // proportional substitute fails here.
        QVERIFY(QFontInfo(fenetre->font()).fixedPitch());
        QCOMPARE(fenetre->ButtonAvance->font(), fenetre->font());
        QCOMPARE(fenetre->MemoAideP1->font(), fenetre->font());

        const QFontInfo commentaire(fenetre->MemoNarraComment->font());
        // 12 points, the number shown in the size box, make 12 * 96 / 72 = 16 pixels at 96 dots
        // per inch.
        QCOMPARE(commentaire.pixelSize(), 16);
        QVERIFY(!commentaire.fixedPitch());
        QVERIFY(!commentaire.bold());
        QVERIFY(!commentaire.italic());
    }

    void etatInitial()
    {
        // Pages are compared by pointer and index, which fixes their order; arbre() checks
        // captions and sizes but not the order.
        QCOMPARE(fenetre->PageControl1->count(), 3);
        QCOMPARE(fenetre->PageControl1->widget(0), fenetre->TSFichier);
        QCOMPARE(fenetre->PageControl1->widget(1), fenetre->TSNarration);
        QCOMPARE(fenetre->PageControl1->widget(2), fenetre->TSAide);
        QWidget *const aides[] = {fenetre->TabSheet1, fenetre->TabSheet2, fenetre->TabSheet3,
                                  fenetre->TabSheet4, fenetre->TabSheet5, fenetre->TabSheet6};
        QCOMPARE(fenetre->PageControlAide->count(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(fenetre->PageControlAide->widget(i), aides[i]);

        // A fresh window opens on the File tab and the first help page.
        TForm1 autre;
        // A second window is needed because arbre() has already switched the tabs of the shared
        // one.
        QCOMPARE(autre.PageControl1->currentWidget(), autre.TSFichier);
        QCOMPARE(autre.PageControlAide->currentWidget(), autre.TabSheet1);

        QCOMPARE(autre.ComboBoxFontStyle->isEditable(), true);
        QStringList styles;
        for (int i = 0; i < autre.ComboBoxFontStyle->count(); ++i)
            styles << autre.ComboBoxFontStyle->itemText(i);
        QCOMPARE(styles, QStringList({"Normal", "Gras", "Italique", "Gras et italique"}));
        QCOMPARE(autre.ComboBoxFontStyle->currentIndex(), 0);
        QCOMPARE(autre.TagFontSize, 12);
        QCOMPARE(autre.ColorBoxPolice->Selected(), 0);
        // The number holds red in its lowest byte, then green, then blue: 160 + 160 * 256 + 164 *
        // 65536 = 10789024. It is the same colour as the QColor(160, 160, 164) expected below as
        // the comment pane's background, so the two must change together.
        QCOMPARE(autre.ColorBoxFond->Selected(), 10789024);
        QCOMPARE(autre.MemoNarraComment->palette().color(QPalette::Base), QColor(160, 160, 164));
        QCOMPARE(autre.MemoNarraComment->palette().color(QPalette::Text), QColor(0, 0, 0));
        // Extended selection lets several files be picked with Ctrl or Shift.
        QCOMPARE(autre.FileListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(autre.Image1->Picture().isNull());
        for (QPushButton *bouton : autre.findChildren<QPushButton *>())
            QVERIFY2(bouton->isEnabled(), qPrintable(bouton->objectName()));
    }

    // Wrapping, scroll bars, read-only and Tab leaving the field.
    void memos_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<bool>("lectureSeule");
        QTest::addColumn<bool>("barreVerticale");
        QTest::newRow("narration list") << "MemoDefinirNarration" << false << true;
        QTest::newRow("comment pane") << "MemoNarraComment" << false << true;
        QTest::newRow("help 1") << "MemoAideP1" << true << false;
        QTest::newRow("help 2") << "MemoAideP2" << true << false;
        QTest::newRow("help 3 is editable") << "MemoAideP3" << false << false;
        QTest::newRow("help 4") << "MemoAideP4" << true << false;
        QTest::newRow("help 5") << "MemoAideP5" << true << false;
        QTest::newRow("about") << "MemoAideAPropos" << true << false;
    }

    void memos()
    {
        QFETCH(QString, nom);
        QFETCH(bool, lectureSeule);
        QFETCH(bool, barreVerticale);
        auto *memo = fenetre->findChild<TMemo *>(nom);
        // findChild() also returns null when the name exists on a widget that is not a TMemo; the
        // test stops here before using it.
        QVERIFY(memo);
        QCOMPARE(memo->isReadOnly(), lectureSeule);
        // Both accepted policies are fixed ones: a bar that appears as needed would change the
        // width available for wrapping as the text grows.
        QCOMPARE(memo->verticalScrollBarPolicy(), barreVerticale ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Lines wrap at the widget's edge, so the missing horizontal bar hides no text.
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // Without this, Tab would insert a tab character and the keyboard order checked by arbre()
        // would stop at the first memo.
        QVERIFY(memo->tabChangesFocus());
    }

    // Every caption is shown whole in its control, with the window's font.
    void textesLisibles()
    {
        const QStyle *style = fenetre->style();
        for (QPushButton *bouton : fenetre->findChildren<QPushButton *>()) {
            // The style's margin is counted once for each side of the caption.
            const int marge = 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, bouton);
            QVERIFY2(bouton->fontMetrics().horizontalAdvance(bouton->text()) + marge <= bouton->width(),
                     qPrintable(bouton->objectName()));
        }
        // Keeps 20 pixels beyond the title's own width: a box 1177 wide accepts a title of up to
        // 1157.
        for (QGroupBox *cadre : fenetre->findChildren<QGroupBox *>())
            QVERIFY2(cadre->fontMetrics().horizontalAdvance(cadre->title()) + 20 <= cadre->width(),
                     qPrintable(cadre->objectName()));
        for (QLabel *texte : {fenetre->StaticText1, fenetre->StaticText2}) {
            // Wraps the text at the label's width, but the result may be larger than the rectangle
            // passed in. Too many lines make it taller, and a single word longer than a line makes
            // it wider, hence both comparisons.
            const QRect place = texte->fontMetrics().boundingRect(QRect(QPoint(), texte->size()),
                                                                   Qt::TextWordWrap, texte->text());
            QVERIFY2(place.height() <= texte->height() && place.width() <= texte->width(),
                     qPrintable(texte->objectName()));
        }
        for (QTabWidget *classeur : {fenetre->PageControl1, fenetre->PageControlAide}) {
            // Brings forward the Aide page that holds PageControlAide before its tabs are
            // measured. For PageControl1 this does nothing, as no tab widget lies above it.
            Montre(classeur);
            QTabBar *barre = classeur->tabBar();
            // A tab bar that wants more room than its tab widget offers could not show all its
            // tabs at once.
            QVERIFY(barre->sizeHint().width() <= classeur->width());
            for (int i = 0; i < barre->count(); ++i)
                QVERIFY2(barre->tabRect(i).width() > barre->fontMetrics().horizontalAdvance(barre->tabText(i)),
                         qPrintable(barre->tabText(i)));
        }
        fenetre->PageControl1->setCurrentWidget(fenetre->TSFichier);
    }

    // No two controls of one parent overlap, and each lies inside its parent
    // but for the help memos that the layout places past their page's edge.
    void sansChevauchement()
    {
        // Two of these start at y = -2, above their page. The third runs from x = 4 over 1208
        // pixels, to 1212 on a page 1208 wide. They are excused from the containment check but not
        // from the overlap check.
        const QStringList debordent = {"MemoAideP2", "MemoAideP4", "MemoAideAPropos"};
        // Every row is tried as a parent; one without children gives an empty list and passes.
        for (const Controle &parent : Table()) {
            QWidget *p = fenetre->findChild<QWidget *>(QLatin1String(parent.nom));
            QList<QWidget *> enfants;
            // Pages are left out because those of one tab widget occupy the same rectangle and
            // would always overlap.
            for (const Controle &c : Table())
                if (QLatin1String(c.parent) == QLatin1String(parent.nom) && !ClasseurDe(fenetre->findChild<QWidget *>(QLatin1String(c.nom))))
                    enfants << fenetre->findChild<QWidget *>(QLatin1String(c.nom));
            for (int i = 0; i < enfants.size(); ++i) {
                // Both rectangles are in the parent's own coordinates, so no contentsRect()
                // correction is needed here, unlike in arbre().
                if (!debordent.contains(enfants[i]->objectName()))
                    QVERIFY2(p->rect().contains(enfants[i]->geometry()), qPrintable(enfants[i]->objectName()));
                // Starting at i + 1 takes each pair once and never compares a control with itself.
                for (int j = i + 1; j < enfants.size(); ++j)
                    QVERIFY2(!enfants[i]->geometry().intersects(enfants[j]->geometry()),
                             qPrintable(enfants[i]->objectName() + " / " + enfants[j]->objectName()));
            }
        }
    }

    // Resizing the window moves and stretches nothing.
    void redimensionnement()
    {
        // Filled in table order, so the index in Table() also finds the matching rectangle below.
        QList<QRect> avant;
        for (const Controle &c : Table())
            avant << fenetre->findChild<QWidget *>(QLatin1String(c.nom))->geometry();
        // Larger, then smaller than the layout, and finally back to the size that
        // fenetreEtPolices() expects, so the shared window ends as it began.
        for (const QSize taille : {QSize(1600, 1100), QSize(700, 500), QSize(1248, 860)}) {
            fenetre->resize(taille);
            // Runs pending resize and layout events first; otherwise a late move could go
            // unnoticed.
            QApplication::processEvents();
            for (std::size_t i = 0; i < Table().size(); ++i)
                QCOMPARE(fenetre->findChild<QWidget *>(QLatin1String(Table()[i].nom))->geometry(),
                         avant[int(i)]);
        }
    }

    // The image name grows to the right from its left edge, under "Suivant".
    void nomDeLImage()
    {
        fenetre->PageControl1->setCurrentWidget(fenetre->TSNarration);
        QLabel *etiquette = fenetre->LabelGauche;
        const QString nom = QStringLiteral("un nom de fichier assez long pour passer sous le bouton.png");
        etiquette->setText(nom);
        // Polls while running the event loop, since the label may take its new width only after
        // the text has been set.
        QTRY_COMPARE(etiquette->width(), etiquette->fontMetrics().horizontalAdvance(nom));
        QCOMPARE(etiquette->pos(), QPoint(572, 795));
        QCOMPARE(etiquette->height(), 16);
        // Guards the test's own premise: the label starts at 572 and the button at 806, so the
        // name must be at least 235 pixels wide to reach it.
        QVERIFY(etiquette->geometry().intersects(fenetre->ButtonAvance->geometry()));
        // Among sibling widgets the order of children is the stacking order: the later one is
        // painted on top, so the button stays whole and covers the name.
        const QObjectList ordre = fenetre->TSNarration->children();
        QVERIFY(ordre.indexOf(etiquette) < ordre.indexOf(fenetre->ButtonAvance));  // drawn below it

        // An empty name must bring the width back to 0, which is also the width arbre() allows for
        // this label and what keeps it clear of the button in sansChevauchement().
        etiquette->setText(QString());
        QTRY_COMPARE(etiquette->width(), 0);
        fenetre->PageControl1->setCurrentWidget(fenetre->TSFichier);
    }

    // The size box's exit runs when the focus moves to another control, not
    // when the user switches to another window.
    void sortieDeLaTaille()
    {
        fenetre->PageControl1->setCurrentWidget(fenetre->TSNarration);
        QLineEdit *taille = fenetre->EditFontSize;
        taille->setFocus(Qt::MouseFocusReason);
        // Not a number on purpose: as long as "abc" is still there, the exit has not run, because
        // running it puts the last size back.
        taille->setText(QStringLiteral("abc"));

        QWidget autre;
        autre.show();
        // The size box loses the focus here too, but through a change of active window, which must
        // leave the text alone.
        QApplication::setActiveWindow(&autre);
        QVERIFY(QTest::qWaitForWindowActive(&autre));
        QCOMPARE(taille->text(), QStringLiteral("abc"));

        autre.hide();
        QApplication::setActiveWindow(fenetre.get());
        QVERIFY(QTest::qWaitForWindowActive(fenetre.get()));
        // Once active again, the window gives the focus back to the size box. This must be waited
        // for, or Tab would not be leaving that field.
        QTRY_VERIFY(taille->hasFocus());
        QTest::keyClick(taille, Qt::Key_Tab);
        // Now the focus has gone to another control, so the exit has run and replaced "abc" with
        // the size kept in TagFontSize.
        QCOMPARE(taille->text(), QString::number(fenetre->TagFontSize));
        fenetre->PageControl1->setCurrentWidget(fenetre->TSFichier);
    }
};

QUORVEL_TEST_MAIN(TstFenetre)
#include "tst_fenetre.moc"
