// Presenting a narration: the stepping keys of the Narration tab, which do
// what a click on the button does wherever the focus is, and the full-screen
// show, which steps on its own and hands back the entry it reached.

#include "sonde.h"
#include <cstdio>
#include <optional>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "storage/preferences.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"
#include "ui/presentation.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

namespace {

// The narration of the fixture: three pictures of their own colour, each
// with its comment, the first with a format; an entry whose picture is
// missing; one that names a text file.
const QByteArray Liste("rouge.png\r\nvert.jpg\r\nbleu.png\r\nabsent.png\r\nnotes.txt\r\n");
const QByteArray TroisImages("rouge.png\r\nvert.jpg\r\nbleu.png\r\n");

struct EtatVue
{
    int position = 0;
    QString nom;
    QString commentaire;
    QString taille;
    int tag = 0;
    bool suivant = false;
    bool precedent = false;
    QStringList erreurs;

    bool operator==(const EtatVue &autre) const
    {
        return position == autre.position && nom == autre.nom && commentaire == autre.commentaire
               && taille == autre.taille && tag == autre.tag && suivant == autre.suivant
               && precedent == autre.precedent && erreurs == autre.erreurs;
    }
};

char *EnTexte(const EtatVue &e)
{
    return qstrdup(qPrintable(QStringLiteral("pos %1, \"%2\", comment \"%3\", size \"%4\" tag %5, next %6, "
                                             "previous %7, errors [%8]")
                                  .arg(e.position)
                                  .arg(e.nom, e.commentaire, e.taille)
                                  .arg(e.tag)
                                  .arg(e.suivant)
                                  .arg(e.precedent)
                                  .arg(e.erreurs.join(QStringLiteral("; ")))));
}

// Which control has the focus when the key is pressed.
enum class Focus { Commentaire, Taille, Style, CouleurFond, Suivant, Onglet };
// How the step is asked for.
enum class Moyen { Touche, Clic };

struct Touche
{
    Qt::Key touche;
    Qt::KeyboardModifiers modificateurs;
    const char *bouton;
};

// A step by a key, and what it must leave besides being its button's twin.
struct PasParTouche
{
    Touche touche;
    Focus focus;
    int depart;                    // NarrationPos before, the entry shown
    std::optional<QString> tape;   // typed into the size box first
    QByteArray liste;
    int position;                  // where it ends
    std::optional<QString> taille; // the size box's text after it
    std::optional<int> tag;        // the last valid size after it
    QStringList erreurs;
};

} // namespace

namespace QTest {
template<>
char *toString(const EtatVue &e)
{
    return EnTexte(e);
}
} // namespace QTest

// What the show does with a comment too tall for its place.
enum class Ajustement { Inchange, Reduit, Defile };

Q_DECLARE_METATYPE(Focus)
Q_DECLARE_METATYPE(PasParTouche)
Q_DECLARE_METATYPE(Ajustement)

// Each test writes the narration's files, then builds its window, with the
// keyboard focus the keys need; some build a second one.
class TestPresentation : public FenetreTest
{
    Q_OBJECT

public:
    TestPresentation() : FenetreTest(Construction::ParLeTest, Attente::Active, Onglet::Narration) {}

private slots:
    void init();

    void touchesCommeLesBoutons_data();
    void touchesCommeLesBoutons();
    void autresTouchesEditent_data();
    void autresTouchesEditent();
    void touchesHorsDeLOnglet();
    void boutonPresenterALaPlaceLibre();

    void presentationOuvreALEntreeCourante_data();
    void presentationOuvreALEntreeCourante();
    void pasDeLaPresentation_data();
    void pasDeLaPresentation();
    void retourALEntreeAtteinte_data();
    void retourALEntreeAtteinte();
    void retourSurPlaceGardeLeTexteTape();
    void imageManquanteEtIllisible();
    void formatDuCommentaire();
    void commentaireLong_data();
    void commentaireLong();
    void imageAgrandieProportions();
    void rienNEstEcrit();
    void sansEntreesRienNeSePasse();
    void nomsEnLatin1();

private:
    // The fixture's comments and format, as they were before a save.
    void EcrisCommentaires();
    void NouvelleFenetre();
    void Donne(Focus focus);
    EtatVue EtatFenetre() const;
    // Steps from `depart` by the key or by a click on its button, the focus
    // on `focus` and `taille` typed into the size box first.
    EtatVue Pas(Moyen moyen, const PasParTouche &pas);
    TPresentation *Presentation() const;
    TPresentation *Presente();
};

void TestPresentation::init()
{
    FenetreTest::init();

    EcrisImage(Chemin("rouge.png"), Qt::red, QSize(160, 120));
    EcrisImage(Chemin("bleu.png"), Qt::blue, QSize(120, 160));
    // A JPEG from another encoder, as a camera's would be.
    QProcess convert;
    convert.start(QStringLiteral("convert"),
                  {QStringLiteral("-size"), QStringLiteral("320x240"), QStringLiteral("xc:#00c000"), Chemin("vert.jpg")});
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0)
        EcrisImage(Chemin("vert.jpg"), QColor(0, 192, 0), QSize(320, 240));
    EcrisOctets(Chemin("notes.txt"), "pas une image");
    EcrisCommentaires();
    NouvelleFenetre();
}

void TestPresentation::EcrisCommentaires()
{
    EcrisOctets(Chemin("rouge.png.txt"), "Le port.\r\nAu matin.");
    EcrisOctets(Chemin("rouge.png.format"), "14\r\nGRAS\r\n16777215\r\n8388608\r\n");
    EcrisOctets(Chemin("vert.jpg.txt"), "Le jardin.");
    EcrisOctets(Chemin("bleu.png.txt"), "La mer.");
    QFile::remove(Chemin("vert.jpg.format"));
}

void TestPresentation::NouvelleFenetre()
{
    fenetre.reset();
    NarrationPos = 0;
    OuvreFenetre();
}

void TestPresentation::Donne(Focus focus)
{
    QWidget *w = nullptr;
    switch (focus) {
    case Focus::Commentaire: w = fenetre->MemoNarraComment; break;
    case Focus::Taille: w = fenetre->EditFontSize; break;
    case Focus::Style: w = fenetre->ComboBoxFontStyle; break;
    case Focus::CouleurFond: w = fenetre->ColorBoxFond; break;
    case Focus::Suivant: w = fenetre->ButtonAvance; break;
    case Focus::Onglet: w = fenetre->PageControl1->tabBar(); break;
    }
    w->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()));
}

EtatVue TestPresentation::EtatFenetre() const
{
    EtatVue e;
    e.position = NarrationPos;
    e.nom = fenetre->LabelGauche->text();
    e.commentaire = fenetre->MemoNarraComment->toPlainText();
    e.taille = fenetre->EditFontSize->text();
    e.tag = fenetre->TagFontSize;
    e.suivant = fenetre->ButtonAvance->isEnabled();
    e.precedent = fenetre->ButtonRecule->isEnabled();
    e.erreurs = erreurs;
    return e;
}

EtatVue TestPresentation::Pas(Moyen moyen, const PasParTouche &pas)
{
    const Touche &touche = pas.touche;
    const Focus focus = pas.focus;
    EcrisCommentaires();
    NouvelleFenetre();
    Prepare(pas.liste);
    if (pas.depart > 0) {
        NarrationPos = pas.depart - 1;
        fenetre->ButtonAvance->click();
    }
    // Text typed in the comment pane and not saved: stepping drops it.
    fenetre->MemoNarraComment->setFocus();
    QTest::keyClicks(fenetre->MemoNarraComment, QStringLiteral("non enregistre "));
    if (pas.tape) {
        fenetre->EditFontSize->setFocus();
        fenetre->EditFontSize->selectAll();
        QTest::keyClicks(fenetre->EditFontSize, *pas.tape);
    }
    if (focus != Focus::Taille || !pas.tape)
        Donne(focus);
    auto *bouton = fenetre->findChild<QPushButton *>(QLatin1String(touche.bouton));
    if (moyen == Moyen::Touche)
        QTest::keyClick(QApplication::focusWidget(), touche.touche, touche.modificateurs);
    else
        QTest::mouseClick(bouton, Qt::LeftButton);
    // Its errors, any raised on the way included, are the caller's to compare.
    EtatVue etat = EtatFenetre();
    etat.erreurs = PrendsErreurs();
    return etat;
}

void TestPresentation::touchesCommeLesBoutons_data()
{
    QTest::addColumn<PasParTouche>("pas");

    const Qt::KeyboardModifiers aucun = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Touche ctrlPgSuiv{Qt::Key_PageDown, ctrl, "ButtonAvance"};
    const Touche ctrlPgPrec{Qt::Key_PageUp, ctrl, "ButtonRecule"};
    const Touche altFin{Qt::Key_End, alt, "ButtonFin"};
    const Touche altDebut{Qt::Key_Home, alt, "ButtonDebut"};
    const Touche ctrlS{Qt::Key_S, ctrl, "ButtonEnregistrerTexte"};
    const std::nullopt_t rien = std::nullopt;
    const struct
    {
        const char *nom;
        PasParTouche pas;
    } lignes[] = {
        // key, focus, start, typed size, list, where it ends; then what it
        // leaves: size box, last valid size, messages.
        {"Ctrl+Pg suiv in the comment pane",
         {ctrlPgSuiv, Focus::Commentaire, 1, rien, TroisImages, 2, rien, rien, {}}},
        {"Ctrl+Pg suiv before anything is shown",
         {ctrlPgSuiv, Focus::Commentaire, 0, rien, TroisImages, 1, rien, rien, {}}},
        {"Ctrl+Pg préc in the comment pane",
         {ctrlPgPrec, Focus::Commentaire, 3, rien, TroisImages, 2, rien, rien, {}}},
        {"Alt+Fin in the comment pane", {altFin, Focus::Commentaire, 1, rien, TroisImages, 3, rien, rien, {}}},
        {"Alt+Début in the comment pane", {altDebut, Focus::Commentaire, 3, rien, TroisImages, 1, rien, rien, {}}},
        {"Ctrl+Pg suiv in the style box", {ctrlPgSuiv, Focus::Style, 1, rien, TroisImages, 2, rien, rien, {}}},
        {"Alt+Début in a colour box", {altDebut, Focus::CouleurFond, 2, rien, TroisImages, 1, rien, rien, {}}},
        // Outside the text fields and lists, the plain keys of a presenter's remote.
        {"Pg préc on the tab row",
         {{Qt::Key_PageUp, aucun, "ButtonRecule"}, Focus::Onglet, 2, rien, TroisImages, 1, rien, rien, {}}},
        {"Pg suiv on a button",
         {{Qt::Key_PageDown, aucun, "ButtonAvance"}, Focus::Suivant, 1, rien, TroisImages, 2, rien, rien, {}}},
        {"Fin on a button",
         {{Qt::Key_End, aucun, "ButtonFin"}, Focus::Suivant, 1, rien, TroisImages, 3, rien, rien, {}}},
        {"Début on the tab row",
         {{Qt::Key_Home, aucun, "ButtonDebut"}, Focus::Onglet, 3, rien, TroisImages, 1, rien, rien, {}}},
        {"keypad Ctrl+Pg suiv",
         {{Qt::Key_PageDown, Qt::KeypadModifier | ctrl, "ButtonAvance"}, Focus::Commentaire, 1, rien, TroisImages,
          2, rien, rien, {}}},
        // Disabled buttons: nothing happens, the typed text stays.
        {"Ctrl+Pg suiv at the last entry",
         {ctrlPgSuiv, Focus::Commentaire, 3, rien, TroisImages, 3, rien, rien, {}}},
        {"Ctrl+Pg préc at the first entry",
         {ctrlPgPrec, Focus::Commentaire, 1, rien, TroisImages, 1, rien, rien, {}}},
        {"Ctrl+Pg suiv at the last entry, size typed",
         {ctrlPgSuiv, Focus::Taille, 3, "abc", TroisImages, 3, "abc", rien, {}}},
        // The size box's exit rule runs first: a missing picture keeps the
        // format controls, so what the rule did stays visible.
        {"Ctrl+Pg suiv in the size box, valid size",
         {ctrlPgSuiv, Focus::Taille, 3, " 30", Liste, 4, " 30", 30, {}}},
        {"Ctrl+Pg suiv in the size box, invalid size",
         {ctrlPgSuiv, Focus::Taille, 3, "abc", Liste, 4, "12", 12, {}}},
        {"Alt+Fin in the size box", {altFin, Focus::Taille, 1, "22", TroisImages, 3, rien, rien, {}}},
        // The same message, the same half-done step.
        {"Ctrl+Pg suiv onto a text file",
         {ctrlPgSuiv, Focus::Commentaire, 4, rien, Liste, 5, rien, rien, {"Unknown picture extension"}}},
        // The save: the size box's rule first, then the same files written.
        {"Ctrl+S in the comment pane", {ctrlS, Focus::Commentaire, 2, rien, TroisImages, 2, rien, rien, {}}},
        {"Ctrl+S in the size box, invalid size", {ctrlS, Focus::Taille, 2, "abc", TroisImages, 2, "12", 12, {}}},
    };
    for (const auto &ligne : lignes)
        QTest::newRow(ligne.nom) << ligne.pas;
}

// The key does exactly what a click on its button does, from the same
// state: position, entry shown, comment (the typed text lost or kept), size
// box and its last valid size, button rule and messages.
void TestPresentation::touchesCommeLesBoutons()
{
    QFETCH(PasParTouche, pas);

    const EtatVue parClic = Pas(Moyen::Clic, pas);
    const EtatVue parTouche = Pas(Moyen::Touche, pas);
    QCOMPARE(parTouche, parClic);
    QCOMPARE(parTouche.position, pas.position);

    if (pas.depart == pas.position && pas.depart > 0)
        QVERIFY2(parTouche.commentaire.startsWith(QStringLiteral("non enregistre")), "the typed text was lost");
    if (pas.taille)
        QCOMPARE(parTouche.taille, *pas.taille);
    if (pas.tag)
        QCOMPARE(parTouche.tag, *pas.tag);
    QCOMPARE(parTouche.erreurs, pas.erreurs);
}

void TestPresentation::autresTouchesEditent_data()
{
    QTest::addColumn<Qt::Key>("touche");
    QTest::addColumn<Qt::KeyboardModifiers>("modificateurs");
    QTest::addColumn<int>("curseur");  // where the cursor ends in "abc\ndef"

    QTest::newRow("Début") << Qt::Key_Home << Qt::KeyboardModifiers() << 4;
    QTest::newRow("Fin") << Qt::Key_End << Qt::KeyboardModifiers() << 7;
    QTest::newRow("Ctrl+Flèche haut") << Qt::Key_Up << Qt::KeyboardModifiers(Qt::ControlModifier) << -1;
    QTest::newRow("Maj+Pg suiv") << Qt::Key_PageDown << Qt::KeyboardModifiers(Qt::ShiftModifier) << -1;
    QTest::newRow("Maj+Ctrl+Début") << Qt::Key_Home
                                   << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier) << 0;
    // The editing keys of every text editor: the caret moves, nothing steps.
    QTest::newRow("Ctrl+Début") << Qt::Key_Home << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
    QTest::newRow("Ctrl+Fin") << Qt::Key_End << Qt::KeyboardModifiers(Qt::ControlModifier) << 7;
    QTest::newRow("Pg suiv") << Qt::Key_PageDown << Qt::KeyboardModifiers() << -1;
    QTest::newRow("Pg préc") << Qt::Key_PageUp << Qt::KeyboardModifiers() << -1;
    QTest::newRow("keypad Pg suiv") << Qt::Key_PageDown << Qt::KeyboardModifiers(Qt::KeypadModifier) << -1;
    QTest::newRow("Flèche bas") << Qt::Key_Down << Qt::KeyboardModifiers() << -1;
}

// In the comment pane the editing keys, and every key that is not a
// stepping one, edit or move the caret as in any editor; nothing steps.
void TestPresentation::autresTouchesEditent()
{
    QFETCH(Qt::Key, touche);
    QFETCH(Qt::KeyboardModifiers, modificateurs);
    QFETCH(int, curseur);

    Prepare(TroisImages);
    fenetre->ButtonAvance->click();
    fenetre->ButtonAvance->click();
    fenetre->MemoNarraComment->setPlainText(QStringLiteral("abc\ndef"));
    fenetre->MemoNarraComment->setFocus();
    QTextCursor c = fenetre->MemoNarraComment->textCursor();
    c.setPosition(5);
    fenetre->MemoNarraComment->setTextCursor(c);

    QTest::keyClick(fenetre->MemoNarraComment, touche, modificateurs);
    QCOMPARE(NarrationPos, 2);
    QCOMPARE(fenetre->LabelGauche->text(), QStringLiteral("vert.jpg"));
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QStringLiteral("abc\ndef"));
    if (curseur >= 0)
        QCOMPARE(fenetre->MemoNarraComment->textCursor().position(), curseur);
    QTest::keyClicks(fenetre->MemoNarraComment, QStringLiteral("x"));
    QVERIFY(fenetre->MemoNarraComment->toPlainText().contains(QLatin1Char('x')));
    QCOMPARE(erreurs, QStringList());
}

// Elsewhere than on the Narration tab, the keys are the controls' own.
void TestPresentation::touchesHorsDeLOnglet()
{
    Prepare("rouge.png\r\nvert.jpg\r\n");
    fenetre->ButtonAvance->click();
    fenetre->PageControl1->setCurrentWidget(fenetre->TSFichier);
    fenetre->MemoDefinirNarration->setFocus();
    QTest::keyClick(fenetre->MemoDefinirNarration, Qt::Key_PageDown);
    QTest::keyClick(fenetre->MemoDefinirNarration, Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(fenetre->MemoDefinirNarration, Qt::Key_End, Qt::AltModifier);
    QTest::keyClick(fenetre->MemoDefinirNarration, Qt::Key_F5);
    fenetre->ButtonChargeFichier->setFocus();
    QTest::keyClick(fenetre->ButtonChargeFichier, Qt::Key_End);
    QCOMPARE(NarrationPos, 1);
    QVERIFY(!Presentation());
}

// "Présenter" takes room nothing else of the tab uses, the name under the
// picture included (it grows from x 572 to the right), and shows its caption.
void TestPresentation::boutonPresenterALaPlaceLibre()
{
    QPushButton *bouton = fenetre->ButtonPresenter;
    QCOMPARE(bouton->parentWidget(), fenetre->TSNarration);
    QCOMPARE(bouton->text(), QStringLiteral("Présenter"));
    QVERIFY(bouton->isEnabled());
    const QRect place = bouton->geometry();
    QVERIFY(fenetre->TSNarration->rect().contains(place));
    for (QWidget *autre : fenetre->TSNarration->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (autre != bouton && autre != fenetre->LabelGauche)
            QVERIFY2(!autre->geometry().intersects(place), qPrintable(autre->objectName()));
    }
    QVERIFY(place.right() < fenetre->LabelGauche->x());
    QVERIFY(bouton->fontMetrics().horizontalAdvance(bouton->text()) < bouton->width());
}

TPresentation *TestPresentation::Presentation() const
{
    for (TPresentation *p : fenetre->findChildren<TPresentation *>()) {
        if (p->isVisible())
            return p;
    }
    return nullptr;
}

TPresentation *TestPresentation::Presente()
{
    fenetre->MemoNarraComment->setFocus();
    QTest::keyClick(fenetre->MemoNarraComment, Qt::Key_F5);
    return Presentation();
}

void TestPresentation::presentationOuvreALEntreeCourante_data()
{
    QTest::addColumn<int>("depart");      // NarrationPos before
    QTest::addColumn<bool>("parBouton");  // "Présenter" rather than F5
    QTest::addColumn<int>("position");    // where the show opens
    QTest::addColumn<QString>("commentaire");

    QTest::newRow("F5 at entry 2") << 2 << false << 2 << "Le jardin.";
    QTest::newRow("button at entry 3") << 3 << true << 3 << "La mer.";
    QTest::newRow("nothing shown yet: the first") << 0 << false << 1 << "Le port.\nAu matin.";
    QTest::newRow("list shortened: the last") << 9 << true << 5 << "";
}

void TestPresentation::presentationOuvreALEntreeCourante()
{
    QFETCH(int, depart);
    QFETCH(bool, parBouton);
    QFETCH(int, position);
    QFETCH(QString, commentaire);

    Prepare(Liste);
    if (depart > 0 && depart <= 5) {
        NarrationPos = depart - 1;
        fenetre->ButtonAvance->click();
    } else {
        NarrationPos = depart;
    }
    if (parBouton)
        QTest::mouseClick(fenetre->ButtonPresenter, Qt::LeftButton);
    else
        Presente();
    TPresentation *p = Presentation();
    QVERIFY(p);
    QVERIFY(p->isWindow());
    QVERIFY(p->windowState() & Qt::WindowFullScreen);
    QCOMPARE(p->Position(), position);
    QCOMPARE(p->Commentaire(), commentaire);
    QCOMPARE(erreurs, QStringList());
}

void TestPresentation::pasDeLaPresentation_data()
{
    QTest::addColumn<int>("depart");
    QTest::addColumn<QList<int>>("touches");  // Qt::Key values; 1 is a wheel notch down, -1 up
    QTest::addColumn<int>("position");

    using L = QList<int>;
    QTest::newRow("Pg suiv") << 1 << L{Qt::Key_PageDown} << 2;
    QTest::newRow("right, down, space") << 1 << L{Qt::Key_Right, Qt::Key_Down, Qt::Key_Space} << 4;
    QTest::newRow("Pg préc") << 3 << L{Qt::Key_PageUp} << 2;
    QTest::newRow("left, up, backspace") << 5 << L{Qt::Key_Left, Qt::Key_Up, Qt::Key_Backspace} << 2;
    QTest::newRow("Fin then Début") << 2 << L{Qt::Key_End, Qt::Key_Home} << 1;
    QTest::newRow("Fin") << 2 << L{Qt::Key_End} << 5;
    QTest::newRow("no further than the last") << 4 << L{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown} << 5;
    QTest::newRow("no further back than the first") << 2 << L{Qt::Key_PageUp, Qt::Key_Left} << 1;
    QTest::newRow("wheel down twice, up once") << 1 << L{1, 1, -1} << 2;
    QTest::newRow("other keys do nothing") << 2 << L{Qt::Key_A, Qt::Key_Return, Qt::Key_Tab} << 2;
}

void TestPresentation::pasDeLaPresentation()
{
    QFETCH(int, depart);
    QFETCH(QList<int>, touches);
    QFETCH(int, position);

    Prepare(Liste);
    NarrationPos = depart - 1;
    fenetre->ButtonAvance->click();
    // Reaching the text file (entry 5) raises its message in the window.
    QCOMPARE(PrendsErreurs(), depart == 5 ? QStringList{"Unknown picture extension"} : QStringList());
    TPresentation *p = Presente();
    QVERIFY(p);
    for (int t : touches) {
        if (t == 1 || t == -1) {
            const QPointF centre = QPointF(p->rect().center());
            QWheelEvent roue(centre, p->mapToGlobal(centre), QPoint(), QPoint(0, -120 * t), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(p, &roue);
        } else {
            QTest::keyClick(p, Qt::Key(t));
        }
    }
    QCOMPARE(p->Position(), position);
    QVERIFY(p->isVisible());
    QCOMPARE(NarrationPos, depart);  // the window waits
    QCOMPARE(erreurs, QStringList());
}

void TestPresentation::retourALEntreeAtteinte_data()
{
    QTest::addColumn<Qt::Key>("sortie");
    QTest::newRow("Escape") << Qt::Key_Escape;
    QTest::newRow("F5") << Qt::Key_F5;
}

// The window shows the entry reached as "Suivant" would have: picture,
// name, format, comment and the button rule.
void TestPresentation::retourALEntreeAtteinte()
{
    QFETCH(Qt::Key, sortie);

    Prepare(Liste);
    fenetre->ButtonAvance->click();
    TPresentation *p = Presente();
    QVERIFY(p);
    QTest::keyClick(p, Qt::Key_PageDown);
    QTest::keyClick(p, Qt::Key_PageDown);
    QTest::keyClick(p, sortie);
    QVERIFY(!Presentation());
    QCOMPARE(NarrationPos, 3);
    QCOMPARE(fenetre->LabelGauche->text(), QStringLiteral("bleu.png"));
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QStringLiteral("La mer."));
    QCOMPARE(fenetre->Image1->Picture().size(), QSize(120, 160));
    QVERIFY(fenetre->ButtonAvance->isEnabled());
    QVERIFY(fenetre->ButtonRecule->isEnabled());
    QCOMPARE(erreurs, QStringList());
    // The same reached with "Suivant" in a window of its own.
    const EtatVue apresShow = EtatFenetre();
    NouvelleFenetre();
    Prepare(Liste);
    for (int i = 0; i < 3; ++i)
        fenetre->ButtonAvance->click();
    QCOMPARE(EtatFenetre(), apresShow);

    // Back at a text file: its message is raised in the window, once the
    // show is gone; as with "Suivant", the position has moved, the previous
    // entry stays on screen and the button rule is not applied.
    p = Presente();
    QVERIFY(p);
    QTest::keyClick(p, Qt::Key_End);
    QCOMPARE(erreurs, QStringList());
    QTest::keyClick(p, sortie);
    QVERIFY(!Presentation());
    QCOMPARE(PrendsErreurs(), QStringList{"Unknown picture extension"});
    QCOMPARE(NarrationPos, 5);
    QCOMPARE(fenetre->LabelGauche->text(), QStringLiteral("bleu.png"));
    QVERIFY(fenetre->ButtonAvance->isEnabled());
}

// A show that ends where it began leaves the window as it was: "Suivant"
// at the last entry shows nothing again either.
void TestPresentation::retourSurPlaceGardeLeTexteTape()
{
    Prepare(Liste);
    fenetre->ButtonAvance->click();
    fenetre->ButtonAvance->click();
    fenetre->MemoNarraComment->setFocus();
    QTest::keyClicks(fenetre->MemoNarraComment, QStringLiteral("en cours "));
    TPresentation *p = Presente();
    QVERIFY(p);
    QTest::keyClick(p, Qt::Key_PageDown);
    QTest::keyClick(p, Qt::Key_PageUp);
    QTest::keyClick(p, Qt::Key_Escape);
    QCOMPARE(NarrationPos, 2);
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QStringLiteral("en cours Le jardin."));
    QCOMPARE(erreurs, QStringList());
}

// Neither shows a dialog: the message is drawn, and stepping goes on.
void TestPresentation::imageManquanteEtIllisible()
{
    EcrisOctets(Chemin("abime.jpg"), QByteArray("\xFF\xD8\xFF\xE0 pas un JPEG"));
    Prepare("rouge.png\r\nabsent.png\r\nnotes.txt\r\nabime.jpg\r\nvert.jpg\r\n");
    TPresentation *p = Presente();
    QVERIFY(p);

    QTest::keyClick(p, Qt::Key_PageDown);
    QCOMPARE(p->Position(), 2);
    QVERIFY(p->Picture().isNull());
    QCOMPARE(SondeTests::Message(*p), QString());
    QCOMPARE(p->Commentaire(), QStringLiteral("Manque le fichier de l'image\n\"%1\".\n"
                                              "Modifier la narration ou ajouter le fichier de l'image.\n")
                                   .arg(QDir::toNativeSeparators(Chemin("absent.png"))));
    QCOMPARE(SondeTests::CouleurFond(*p), QColor(192, 192, 192));
    QCOMPARE(SondeTests::CouleurTexte(*p), QColor(0, 0, 0));
    QCOMPARE(SondeTests::PoliceTexte(*p).pointSize(), 12);

    QTest::keyClick(p, Qt::Key_PageDown);
    QCOMPARE(p->Position(), 3);
    QVERIFY(p->Picture().isNull());
    QVERIFY2(SondeTests::Message(*p).startsWith(QStringLiteral("Unknown picture extension.")), qPrintable(SondeTests::Message(*p)));

    QTest::keyClick(p, Qt::Key_PageDown);
    QCOMPARE(p->Position(), 4);
    QVERIFY(p->Picture().isNull());
    QString attendu = MessageDeChargement(Chemin("abime.jpg"));
    QVERIFY(!attendu.isEmpty());
    if (!attendu.endsWith(QLatin1Char('.')))
        attendu += QLatin1Char('.');
    QCOMPARE(SondeTests::Message(*p).section(QLatin1Char('\n'), 0, 0), attendu);

    // The message is on the screen, where the picture would be.
    const QImage vue = p->grab().toImage();
    bool clair = false;
    for (int y = 0; y < vue.height() && !clair; y += 2) {
        for (int x = 0; x < vue.width() && !clair; ++x)
            clair = qGray(vue.pixel(x, y)) > 128;
    }
    QVERIFY2(clair, "no text drawn");

    QTest::keyClick(p, Qt::Key_PageDown);
    QCOMPARE(p->Position(), 5);
    QVERIFY(!p->Picture().isNull());
    QCOMPARE(SondeTests::Message(*p), QString());
    QVERIFY(p->isVisible());
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(QApplication::activeModalWidget(), p);
}

// The comment is drawn in its saved format, by the viewer's rules: the
// style named letter case ignored, an invalid size is 12.
void TestPresentation::formatDuCommentaire()
{
    EcrisOctets(Chemin("vert.jpg.format"), "grand\r\nitalique\r\n255\r\n15793151\r\n");
    Prepare(Liste);
    TPresentation *p = Presente();
    QVERIFY(p);
    QCOMPARE(p->Commentaire(), QStringLiteral("Le port.\nAu matin."));
    QCOMPARE(SondeTests::PoliceTexte(*p).pointSize(), 14);
    QVERIFY(SondeTests::PoliceTexte(*p).bold());
    QVERIFY(!SondeTests::PoliceTexte(*p).italic());
    QCOMPARE(SondeTests::CouleurTexte(*p), QColor(255, 255, 255));
    QCOMPARE(SondeTests::CouleurFond(*p), QColor(0, 0, 128));

    const QImage vue = p->grab().toImage();
    const QRect texte = SondeTests::RectCommentaire(*p);
    QVERIFY(!texte.isEmpty());
    QVERIFY(!texte.intersects(SondeTests::RectImage(*p)));
    QCOMPARE(vue.pixelColor(texte.bottomRight() - QPoint(2, 2)), QColor(0, 0, 128));
    bool blanc = false;
    for (int y = texte.top(); y <= texte.bottom() && !blanc; ++y) {
        for (int x = texte.left(); x <= texte.right() && !blanc; ++x)
            blanc = vue.pixelColor(x, y) == QColor(255, 255, 255);
    }
    QVERIFY2(blanc, "the comment is not drawn in its colour");

    QTest::keyClick(p, Qt::Key_PageDown);
    QCOMPARE(SondeTests::PoliceTexte(*p).pointSize(), 12);
    QVERIFY(!SondeTests::PoliceTexte(*p).bold());
    QVERIFY(SondeTests::PoliceTexte(*p).italic());
    QCOMPARE(SondeTests::CouleurTexte(*p), QColor(255, 0, 0));
    QCOMPARE(SondeTests::CouleurFond(*p), QColor(255, 251, 240));
    // No format file: the defaults.
    QTest::keyClick(p, Qt::Key_PageDown);
    QCOMPARE(SondeTests::PoliceTexte(*p).pointSize(), 12);
    QCOMPARE(SondeTests::CouleurTexte(*p), QColor(0, 0, 0));
    QCOMPARE(SondeTests::CouleurFond(*p), QColor(192, 192, 192));
}

void TestPresentation::commentaireLong_data()
{
    QTest::addColumn<int>("lignes");
    QTest::addColumn<Ajustement>("ajustement");

    QTest::newRow("short: as saved") << 3 << Ajustement::Inchange;
    QTest::newRow("long: smaller, all of it shown") << 12 << Ajustement::Reduit;
    QTest::newRow("very long: smallest size, marked, scrolls") << 80 << Ajustement::Defile;
}

namespace {

// The rows of text drawn in `zone`: runs of rows holding a dark pixel.
int BandesDeTexte(const QImage &vue, const QRect &zone)
{
    int bandes = 0;
    bool dansBande = false;
    for (int y = zone.top(); y <= zone.bottom(); ++y) {
        bool sombre = false;
        for (int x = zone.left(); x <= zone.right() && !sombre; ++x)
            sombre = qGray(vue.pixel(x, y)) < 128;
        if (sombre && !dansBande)
            ++bandes;
        dansBande = sombre;
    }
    return bandes;
}

bool Marque(const QImage &vue, const QRect &coin)
{
    return BandesDeTexte(vue, coin) > 0;
}

} // namespace

// A comment too tall for its place is made smaller, down to 60 % of its
// saved size; beyond that its first lines show, a mark says more follows and
// Ctrl+Down / Ctrl+Up scroll it; neither steps, and a step shows the next
// comment from its top.
void TestPresentation::commentaireLong()
{
    QFETCH(int, lignes);
    QFETCH(Ajustement, ajustement);

    QByteArray texte;
    for (int i = 1; i <= lignes; ++i)
        texte += "Ligne " + QByteArray::number(i) + "\r\n";
    EcrisOctets(Chemin("rouge.png.txt"), texte);
    // 20 points, black on white.
    EcrisOctets(Chemin("rouge.png.format"), "20\r\nNORMAL\r\n0\r\n16777215\r\n");
    Prepare(TroisImages);
    TPresentation *p = Presente();
    QVERIFY(p);
    const QRect place = SondeTests::RectCommentaire(*p);
    QVERIFY(!place.isEmpty());
    // The lines are short: text on the left half, marks at the right corners.
    const QRect texteVu(place.left(), place.top(), place.width() / 2, place.height());
    const QRect coinBas(place.right() - 40, place.bottom() - 24, 40, 25);
    const QRect coinHaut(place.right() - 40, place.top(), 40, 25);
    QImage vue = p->grab().toImage();

    const int taille = SondeTests::PoliceTexte(*p).pointSize();
    switch (ajustement) {
    case Ajustement::Inchange: QCOMPARE(taille, 20); break;
    case Ajustement::Reduit: QVERIFY2(taille < 20 && taille > 12, qPrintable(QString::number(taille))); break;
    case Ajustement::Defile: QCOMPARE(taille, 12); break;
    }
    const bool defile = ajustement == Ajustement::Defile;
    QCOMPARE(SondeTests::SuiteAuDessous(*p), defile);
    QVERIFY(!SondeTests::SuiteAuDessus(*p));
    QCOMPARE(Marque(vue, coinBas), defile);
    QVERIFY(!Marque(vue, coinHaut));
    const int vues = BandesDeTexte(vue, texteVu);
    if (!defile)
        QCOMPARE(vues, lignes);
    else
        QVERIFY2(vues > 5 && vues < lignes, qPrintable(QString::number(vues)));

    // Scrolling moves the lines, never the show; the picture stays.
    const QImage image = p->Picture();
    QTest::keyClick(p, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(p, Qt::Key_Down, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(p->Position(), 1);
    QCOMPARE(SondeTests::PremiereLigne(*p), defile ? 2 : 0);
    QTest::keyClick(p, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(p->Position(), 1);
    QCOMPARE(SondeTests::PremiereLigne(*p), defile ? 1 : 0);
    QCOMPARE(p->Picture().cacheKey(), image.cacheKey());
    if (defile) {
        vue = p->grab().toImage();
        QVERIFY(Marque(vue, coinHaut));
        QVERIFY(Marque(vue, coinBas));
        QCOMPARE(BandesDeTexte(vue, texteVu), vues);
        // To the end: the last line in view, no further.
        for (int i = 0; i < lignes; ++i)
            QTest::keyClick(p, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(SondeTests::PremiereLigne(*p), lignes - vues);
        QVERIFY(!SondeTests::SuiteAuDessous(*p));
        vue = p->grab().toImage();
        QVERIFY(!Marque(vue, coinBas));
        QVERIFY(Marque(vue, coinHaut));
        QCOMPARE(BandesDeTexte(vue, texteVu), vues);
    }

    // A step and back: the comment from its top.
    QTest::keyClick(p, Qt::Key_PageDown);
    QCOMPARE(p->Position(), 2);
    QCOMPARE(SondeTests::PremiereLigne(*p), 0);
    QTest::keyClick(p, Qt::Key_PageUp);
    QCOMPARE(p->Position(), 1);
    QCOMPARE(SondeTests::PremiereLigne(*p), 0);
    QCOMPARE(SondeTests::SuiteAuDessous(*p), defile);
    QCOMPARE(erreurs, QStringList());
}

// Small pictures are enlarged to what the screen leaves, proportions kept,
// a tall one beside its comment, a wide one above it.
void TestPresentation::imageAgrandieProportions()
{
    EcrisOctets(Chemin("vert.jpg.txt"), "");
    Prepare(TroisImages);
    TPresentation *p = Presente();
    QVERIFY(p);
    const QSize ecran = p->size();
    const QImage vue = p->grab().toImage();

    const auto verifie = [&](QSize origine) {
        const QRect r = SondeTests::RectImage(*p);
        QVERIFY2(r.width() > origine.width(), "not enlarged");
        QVERIFY(qAbs(double(r.width()) / r.height() - double(origine.width()) / origine.height()) < 0.02);
        QVERIFY(QRect(QPoint(), ecran).contains(r));
    };
    verifie(QSize(160, 120));
    QVERIFY(SondeTests::RectCommentaire(*p).top() > SondeTests::RectImage(*p).bottom());  // beneath
    QCOMPARE(vue.pixelColor(SondeTests::RectImage(*p).center()), QColor(255, 0, 0));

    // No comment: the whole screen, one side touching the edges.
    QTest::keyClick(p, Qt::Key_PageDown);
    QVERIFY(SondeTests::RectCommentaire(*p).isEmpty());
    verifie(QSize(320, 240));
    QVERIFY(SondeTests::RectImage(*p).width() == ecran.width() || SondeTests::RectImage(*p).height() == ecran.height());

    QTest::keyClick(p, Qt::Key_PageDown);
    verifie(QSize(120, 160));
    QVERIFY(SondeTests::RectCommentaire(*p).left() > SondeTests::RectImage(*p).right());  // beside
    QVERIFY(SondeTests::RectImage(*p).height() == ecran.height() || SondeTests::RectImage(*p).width() == SondeTests::RectCommentaire(*p).left());
}

// Every file of the folder and of the configuration keeps its bytes and
// times, and none is added, whatever the show meets.
void TestPresentation::rienNEstEcrit()
{
    const auto releve = [this] {
        QStringList lignes;
        for (const QString &racine : {Dossier(), Maison()}) {
            QDirIterator i(racine, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
            while (i.hasNext()) {
                const QFileInfo f(i.next());
                lignes << f.filePath() + QLatin1Char(' ') + QString::number(f.size()) + QLatin1Char(' ')
                              + QString::number(f.lastModified().toMSecsSinceEpoch()) + QLatin1Char(' ')
                              + QString::fromLatin1(LisOctets(f.filePath()).toBase64());
            }
        }
        lignes.sort();
        return lignes;
    };
    Prepare(Liste);
    fenetre->ButtonAvance->click();
    const QStringList avant = releve();
    TPresentation *p = Presente();
    QVERIFY(p);
    for (Qt::Key t : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Home,
                      Qt::Key_End, Qt::Key_Escape})
        QTest::keyClick(p, t);
    QCOMPARE(releve(), avant);
    // The show ended at the text file, whose message the window then raised.
    QCOMPARE(PrendsErreurs(), QStringList{"Unknown picture extension"});
}

void TestPresentation::sansEntreesRienNeSePasse()
{
    Prepare(QByteArray());
    QVERIFY(!Presente());
    QTest::mouseClick(fenetre->ButtonPresenter, Qt::LeftButton);
    QVERIFY(!Presentation());
    QCOMPARE(NarrationPos, 0);
    QCOMPARE(erreurs, QStringList());
}

// Names from an older machine, in Latin-1: under the picture, in its
// accessible name and in the messages, as the list editor shows them, in the
// window and in the show; the files are still found by their bytes.
void TestPresentation::nomsEnLatin1()
{
    const QByteArray ete = QFile::encodeName(Dossier()) + "/\xE9t\xE9.png";
    const QByteArray tube = QFile::encodeName(Dossier()) + "/tube\xE9.png";
    const auto copie = [](const QString &de, const QByteArray &vers) {
        QVERIFY(::rename(QFile::encodeName(de).constData(), vers.constData()) == 0);
    };
    copie(Chemin("rouge.png"), ete);
    EcrisOctets(Chemin("commentaire"), "Au matin.");
    copie(Chemin("commentaire"), ete + ".txt");
    Prepare("\xE9t\xE9.png\r\ntube\xE9.png\r\n");
    QCOMPARE(fenetre->MemoDefinirNarration->toPlainText(), QString::fromUtf8("été.png\ntubeé.png\n"));

    fenetre->ButtonAvance->click();
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(fenetre->LabelGauche->text(), QString::fromUtf8("été.png"));
    QCOMPARE(fenetre->Image1->accessibleName(), QString::fromUtf8("été.png"));
    QCOMPARE(fenetre->Image1->Picture().size(), QSize(160, 120));
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QStringLiteral("Au matin."));

#ifdef Q_OS_UNIX
    // A pipe with a picture's name is refused with the open error, which
    // names it.
    QCOMPARE(mkfifo(tube.constData(), 0600), 0);
    const QString message = QString::fromUtf8("Unable to open file \"%1/tubeé.png\"").arg(Dossier());
    fenetre->ButtonAvance->click();
    QCOMPARE(erreurs, QStringList{message});
    QCOMPARE(fenetre->LabelGauche->text(), QString::fromUtf8("été.png"));

    erreurs.clear();
    NarrationPos = 1;
    TPresentation *p = Presente();
    QVERIFY(p);
    QTest::keyClick(p, Qt::Key_PageDown);
    QCOMPARE(p->Position(), 2);
    QCOMPARE(SondeTests::Message(*p), message + QString::fromUtf8(".\n\"%1/tubeé.png\"").arg(Dossier()));
    QCOMPARE(erreurs, QStringList());
#endif
}

QUORVEL_TEST_MAIN(TestPresentation)
#include "tst_presentation.moc"
