// The keys of the Narration tab that are no stepping keys: in the comment
// pane, the size box and the style box the editing keys do what they do in
// the same Qt control anywhere else, and an open drop-down list keeps every
// key to itself.

#include <functional>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include "ui/aide.h"
#include "ui/controles.h"
#include "ui/memo.h"
#include "ui/presentation.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

namespace {

const QByteArray ListeClavier("rouge.png\r\nvert.png\r\nbleu.png\r\n");

// A comment far longer than the pane: 400 lines.
QByteArray LongCommentaire()
{
    QByteArray texte;
    for (int i = 1; i <= 400; ++i)
        texte += "Ligne " + QByteArray::number(i) + " du long commentaire.\r\n";
    return texte;
}

enum class Champ { Commentaire, Taille, Style };

// What a control shows after a key: its text, its caret, its entry, how far
// it is scrolled.
struct EtatChamp
{
    QString texte;
    int curseur = -1;
    int ancre = -1;
    int entree = -1;
    int defilement = -1;

    bool operator==(const EtatChamp &autre) const
    {
        return texte == autre.texte && curseur == autre.curseur && ancre == autre.ancre && entree == autre.entree
               && defilement == autre.defilement;
    }
};

EtatChamp EtatDuChamp(QWidget *champ)
{
    EtatChamp e;
    if (auto *memo = qobject_cast<QPlainTextEdit *>(champ)) {
        e.texte = memo->toPlainText();
        e.curseur = memo->textCursor().position();
        e.ancre = memo->textCursor().anchor();
        e.defilement = memo->verticalScrollBar()->value();
    } else if (auto *boite = qobject_cast<QComboBox *>(champ)) {
        e.texte = boite->currentText();
        e.curseur = boite->lineEdit()->cursorPosition();
        e.entree = boite->currentIndex();
    } else if (auto *ligne = qobject_cast<QLineEdit *>(champ)) {
        e.texte = ligne->text();
        e.curseur = ligne->cursorPosition();
    }
    return e;
}

} // namespace

namespace QTest {
template<>
char *toString(const EtatChamp &e)
{
    return qstrdup(qPrintable(QStringLiteral("caret %1 anchor %2, entry %3, scrolled %4, text \"%5\"")
                                      .arg(e.curseur)
                                      .arg(e.ancre)
                                      .arg(e.entree)
                                      .arg(e.defilement)
                                      .arg(e.texte.left(40))));
}
} // namespace QTest

Q_DECLARE_METATYPE(Champ)

class TstClavier : public FenetreTest
{
    Q_OBJECT

public:
    TstClavier() : FenetreTest(Construction::ParTest, Attente::Active, Onglet::Narration, Erreurs::Interdites) {}

private slots:
    void init();
    void touchesDEdition_data();
    void touchesDEdition();
    void longCommentaireAuBout();
    void listeOuverte_data();
    void listeOuverte();
    void aideEtInfobulles();
};

void TstClavier::init()
{
    FenetreTest::init();
    EcrisImage(Chemin("rouge.png"), Qt::red);
    EcrisImage(Chemin("vert.png"), Qt::green);
    EcrisImage(Chemin("bleu.png"), Qt::blue);
    EcrisOctets(Chemin("vert.png.txt"), LongCommentaire());
    EcrisOctets(Chemin("vert.png.format"), "14\r\nGras\r\n0\r\n12632256\r\n");
    Prepare(ListeClavier);
    NarrationPos = 1;
    fenetre->ButtonAvance->click();
    QCOMPARE(fenetre->LabelGauche->text(), QStringLiteral("vert.png"));
}

void TstClavier::touchesDEdition_data()
{
    QTest::addColumn<Champ>("champ");
    QTest::addColumn<Qt::Key>("touche");
    QTest::addColumn<Qt::KeyboardModifiers>("modificateurs");

    const struct
    {
        const char *nom;
        Qt::Key touche;
        Qt::KeyboardModifiers modificateurs;
    } touches[] = {
        {"Ctrl+Fin", Qt::Key_End, Qt::ControlModifier},
        {"Ctrl+Début", Qt::Key_Home, Qt::ControlModifier},
        {"Pg suiv", Qt::Key_PageDown, Qt::NoModifier},
        {"Pg préc", Qt::Key_PageUp, Qt::NoModifier},
        {"Fin", Qt::Key_End, Qt::NoModifier},
        {"Début", Qt::Key_Home, Qt::NoModifier},
        {"Maj+Ctrl+Fin", Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier},
        {"Maj+Pg suiv", Qt::Key_PageDown, Qt::ShiftModifier},
        {"Flèche bas", Qt::Key_Down, Qt::NoModifier},
        {"Flèche gauche", Qt::Key_Left, Qt::NoModifier},
        {"keypad Pg suiv", Qt::Key_PageDown, Qt::KeypadModifier},
    };
    const struct
    {
        const char *nom;
        Champ champ;
    } champs[] = {{"comment", Champ::Commentaire}, {"size box", Champ::Taille}, {"style box", Champ::Style}};
    for (const auto &c : champs) {
        for (const auto &t : touches)
            QTest::addRow("%s in the %s", t.nom, c.nom) << c.champ << t.touche << t.modificateurs;
    }
}

// The key does in the window's control what the same control does with it
// on its own, the window's key handling taken away; the entry stays and
// nothing is asked.
void TstClavier::touchesDEdition()
{
    QFETCH(Champ, champ);
    QFETCH(Qt::Key, touche);
    QFETCH(Qt::KeyboardModifiers, modificateurs);

    QWidget *controle = nullptr;
    std::function<void()> place;
    switch (champ) {
    case Champ::Commentaire:
        controle = fenetre->MemoNarraComment;
        place = [this] {
            TMemo *memo = fenetre->MemoNarraComment;
            QTextCursor c = memo->textCursor();
            c.setPosition(600);
            memo->setTextCursor(c);
            memo->verticalScrollBar()->setValue(5);
        };
        break;
    case Champ::Taille:
        controle = fenetre->EditFontSize;
        place = [this] { fenetre->EditFontSize->setCursorPosition(1); };
        break;
    case Champ::Style:
        controle = fenetre->ComboBoxFontStyle;
        place = [this] {
            fenetre->ComboBoxFontStyle->setCurrentIndex(1);
            fenetre->ComboBoxFontStyle->lineEdit()->setCursorPosition(2);
        };
        break;
    }
    controle->setFocus();
    QTRY_VERIFY(controle->hasFocus());

    // The control alone: the window watches it, its children and the page.
    QList<QObject *> suivis{controle, fenetre->TSNarration, fenetre->PageControl1->tabBar()};
    for (QObject *enfant : controle->findChildren<QObject *>())
        suivis << enfant;
    for (QObject *suivi : suivis)
        suivi->removeEventFilter(fenetre.get());
    place();
    QTest::keyClick(controle, touche, modificateurs);
    const EtatChamp attendu = EtatDuChamp(controle);
    for (QObject *suivi : suivis)
        suivi->installEventFilter(fenetre.get());
    QCOMPARE(NarrationPos, 2);

    place();
    QTest::keyClick(controle, touche, modificateurs);
    QCOMPARE(EtatDuChamp(controle), attendu);
    QCOMPARE(NarrationPos, 2);
    QCOMPARE(fenetre->LabelGauche->text(), QStringLiteral("vert.png"));
    QCOMPARE(questions, QStringList());
}

// A long comment is brought to its end and back by the keyboard: Ctrl+Fin
// puts the caret after its last line and scrolls there, Page Up scrolls
// back a screen; the entry stays and the text is whole.
void TstClavier::longCommentaireAuBout()
{
    TMemo *memo = fenetre->MemoNarraComment;
    QScrollBar *barre = memo->verticalScrollBar();
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    QCOMPARE(barre->value(), 0);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(memo->textCursor().position(), memo->document()->characterCount() - 1);
    QTRY_VERIFY(memo->viewport()->rect().contains(memo->cursorRect()));
    QVERIFY(barre->value() > barre->maximum() / 2);
    QTest::keyClick(memo, Qt::Key_PageUp);
    QVERIFY(barre->value() < barre->maximum());
    QTest::keyClick(memo, Qt::Key_PageDown);
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(memo->textCursor().position(), 0);
    QCOMPARE(barre->value(), 0);
    QCOMPARE(NarrationPos, 2);
    QCOMPARE(Octets(memo), LongCommentaire());
    QCOMPARE(questions, QStringList());
}

void TstClavier::listeOuverte_data()
{
    QTest::addColumn<QString>("boite");
    QTest::addColumn<Qt::Key>("touche");
    QTest::addColumn<Qt::KeyboardModifiers>("modificateurs");

    const char *const boites[] = {"ColorBoxPolice", "ColorBoxFond", "ComboBoxFontStyle"};
    for (const char *boite : boites) {
        QTest::addRow("Pg suiv in %s", boite) << boite << Qt::Key_PageDown << Qt::KeyboardModifiers();
        QTest::addRow("Fin in %s", boite) << boite << Qt::Key_End << Qt::KeyboardModifiers();
        QTest::addRow("Ctrl+Pg suiv in %s", boite) << boite << Qt::Key_PageDown
                                                   << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::addRow("Alt+Début in %s", boite) << boite << Qt::Key_Home << Qt::KeyboardModifiers(Qt::AltModifier);
    }
}

// While a drop-down list is open, the keys are the list's: no step, no
// show; Enter then picks the entry the list reached, for the entry shown.
void TstClavier::listeOuverte()
{
    QFETCH(QString, boite);
    QFETCH(Qt::Key, touche);
    QFETCH(Qt::KeyboardModifiers, modificateurs);

    auto *liste = fenetre->findChild<QComboBox *>(boite);
    QVERIFY(liste);
    liste->setFocus();
    QTRY_VERIFY(liste->hasFocus());
    const int avant = liste->currentIndex();
    liste->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget());
    QAbstractItemView *vue = liste->view();
    QTRY_VERIFY(vue->isVisible());

    QTest::keyClick(vue, touche, modificateurs);
    QTest::keyClick(vue, Qt::Key_F5);
    QCOMPARE(NarrationPos, 2);
    QTest::keyClick(vue, Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());

    QCOMPARE(NarrationPos, 2);
    QCOMPARE(fenetre->LabelGauche->text(), QStringLiteral("vert.png"));
    for (const TPresentation *show : fenetre->findChildren<TPresentation *>())
        QVERIFY(!show->isVisible());
    // Page Down and End moved in the list; the pick is the entry shown's.
    if (modificateurs == Qt::NoModifier)
        QVERIFY2(liste->currentIndex() != avant, "the list did not move");
    QCOMPARE(Octets(fenetre->MemoNarraComment), LongCommentaire());
}

// Each key a button's tooltip gives is in the help page on browsing, with
// the same meaning, and the save's key in the page on comments.
void TstClavier::aideEtInfobulles()
{
    const QString navigation = TexteAide(5);
    const struct
    {
        QPushButton *bouton;
        const char *touche;  // as the tooltip and the help page name it
        const char *dansLAide;
    } attendus[] = {
        {fenetre->ButtonAvance, "Ctrl+Pg suiv", "Ctrl+Pg suiv : image suivante"},
        {fenetre->ButtonRecule, "Ctrl+Pg préc", "Ctrl+Pg préc : image précédente"},
        {fenetre->ButtonDebut, "Alt+Début", "Alt+Début : première image"},
        {fenetre->ButtonFin, "Alt+Fin", "Alt+Fin : dernière image"},
        {fenetre->ButtonPresenter, "F5", "F5 : présentation en plein écran"},
    };
    for (const auto &a : attendus) {
        QVERIFY2(a.bouton->toolTip().contains(QString::fromUtf8(a.touche)), a.touche);
        QVERIFY2(navigation.contains(QString::fromUtf8(a.dansLAide)), a.dansLAide);
    }
    QVERIFY(navigation.contains(QStringLiteral("Pg suiv, Pg préc, Début et Fin")));
    QVERIFY(fenetre->ButtonEnregistrerTexte->toolTip().contains(QStringLiteral("Ctrl+S")));
    QVERIFY(TexteAide(3).contains(QStringLiteral("Ctrl+S")));
}

QUORVEL_TEST_MAIN(TstClavier)
#include "tst_clavier.moc"
