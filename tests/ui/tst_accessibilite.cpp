// What a screen reader says for each control: read through Qt's
// accessibility interfaces, as the platform's bridge reads them.

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "ui/controles.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

namespace {

QString NomAccessible(QObject *objet)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(objet);
    return interface ? interface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// What a screen reader may speak for the control: its name, then the names
// of the labels that say they label it. On Linux a drop-down list's name is
// its value, and its label comes by that relation.
QStringList NomsDits(QObject *objet)
{
    QStringList noms{NomAccessible(objet)};
    if (QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(objet))
        for (const auto &[etiquette, relation] : interface->relations(QAccessible::Label))
            noms << etiquette->text(QAccessible::Name);
    return noms;
}

// A control of the window: what takes the keyboard or a click. Scroll bars,
// the tab rows and the drop-down lists' pop-ups are the toolkit's own parts,
// named by the toolkit.
bool EstControle(const QWidget *w, const QWidget *fenetre)
{
    if (qobject_cast<const QScrollBar *>(w) || qobject_cast<const QTabBar *>(w) || w->window() != fenetre)
        return false;
    return w->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton *>(w);
}

} // namespace

class TestAccessibilite : public FenetreTest
{
    Q_OBJECT

private slots:
    void nomDuControle_data();
    void nomDuControle();
    void chaqueControleEstNomme();
    void imageNommeeParSonEntree();
};

void TestAccessibilite::nomDuControle_data()
{
    QTest::addColumn<QString>("controle");
    // What the user sees it by: its own caption, or the label beside it, or
    // the tab of its page.
    QTest::addColumn<QString>("vu");
    const std::pair<const char *, const char *> lignes[] = {
        {"ButtonEnregistreFavoris", "ButtonEnregistreFavoris"},
        {"ButtonChargeFichier", "ButtonChargeFichier"},
        {"ButtonAjouter", "ButtonAjouter"},
        {"ButtonEnregistrerNarration", "ButtonEnregistrerNarration"},
        {"ButtonEnregistrerTexte", "ButtonEnregistrerTexte"},
        {"ButtonDebut", "ButtonDebut"},
        {"ButtonRecule", "ButtonRecule"},
        {"ButtonAvance", "ButtonAvance"},
        {"ButtonFin", "ButtonFin"},
        {"ButtonPresenter", "ButtonPresenter"},
        {"GroupBoxFichierOuvrir", "GroupBoxFichierOuvrir"},
        {"DirectoryEditFavori", "Label3"},
        {"DirectoryEditTravail", "Label2"},
        {"FileNameEditFichierOuvrir", "Label1"},
        {"EditNomNarration", "StaticText2"},
        {"EditFontSize", "Label4"},
        {"ComboBoxFontStyle", "Label5"},
        {"ColorBoxPolice", "Label6"},
        {"ColorBoxFond", "Label7"},
        {"MemoAideP1", "TabSheet1"},
        {"MemoAideAPropos", "TabSheet6"},
    };
    for (const auto &[controle, vu] : lignes)
        QTest::newRow(controle) << QString::fromUtf8(controle) << QString::fromUtf8(vu);
}

// A screen reader says what the eye reads there, on one line.
void TestAccessibilite::nomDuControle()
{
    QFETCH(QString, controle);
    QFETCH(QString, vu);
    QWidget *w = fenetre->findChild<QWidget *>(controle);
    QWidget *source = fenetre->findChild<QWidget *>(vu);
    QVERIFY(w && source);
    QString nom;
    if (auto *bouton = qobject_cast<QAbstractButton *>(source))
        nom = bouton->text();
    else if (auto *cadre = qobject_cast<QGroupBox *>(source))
        nom = cadre->title();
    else if (auto *etiquette = qobject_cast<QLabel *>(source))
        nom = etiquette->text();
    else if (auto *classeur = qobject_cast<QTabWidget *>(source->parentWidget()->parentWidget()))
        nom = classeur->tabText(classeur->indexOf(source));
    nom = nom.simplified();
    QVERIFY2(!nom.isEmpty(), qPrintable(vu));
    QVERIFY2(NomsDits(w).contains(nom), qPrintable(NomsDits(w).join(QLatin1Char('|')) + " / " + nom));
    // Where the keyboard lands inside a composite field, the same name.
    if (QWidget *proxy = w->focusProxy())
        QCOMPARE(NomAccessible(proxy), nom);
}

// Every control of every page, found by walking the window rather than
// from a list, so that a control added later without a name shows up.
void TestAccessibilite::chaqueControleEstNomme()
{
    QStringList sansNom;
    int controles = 0;
    for (QWidget *w : fenetre->findChildren<QWidget *>()) {
        if (!EstControle(w, fenetre.get()))
            continue;
        ++controles;
        const QString nom = NomsDits(w).constLast();
        if (nom.trimmed().isEmpty() || nom == QStringLiteral("…"))
            sansNom << QStringLiteral("%1 (%2 in %3)")
                               .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                                    w->parentWidget()->objectName());
    }
    QVERIFY(controles >= 30);
    QVERIFY2(sansNom.isEmpty(), qPrintable(sansNom.join(QStringLiteral(", "))));
    // The tabs of both page controls speak their captions.
    for (const char *classeur : {"PageControl1", "PageControlAide"}) {
        QTabBar *onglets = fenetre->findChild<QTabWidget *>(QLatin1String(classeur))->tabBar();
        QAccessibleInterface *rangee = QAccessible::queryAccessibleInterface(onglets);
        QVERIFY(rangee);
        // The tabs come first, then the row's scroll buttons.
        QVERIFY(rangee->childCount() >= onglets->count());
        for (int i = 0; i < onglets->count(); ++i)
            QCOMPARE(rangee->child(i)->text(QAccessible::Name), onglets->tabText(i));
    }
}

// The picture is named after the entry shown, as it changes: a picture and
// an entry whose picture is missing alike.
void TestAccessibilite::imageNommeeParSonEntree()
{
    const QString dossier = NouveauDossier(QStringLiteral("Images \u00E9t\u00E9"));
    EcrisOctets(dossier + QStringLiteral("/caf\u00E9.ppm"), ImagePpm);
    const QString narration = dossier + QStringLiteral("/a.narration");
    EcrisOctets(narration, "caf\xC3\xA9.ppm\r\nabsente.ppm\r\n");

    fenetre->FileNameEditFichierOuvrir->SetFileName(narration);
    fenetre->ButtonChargeFichier->click();
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(NomAccessible(fenetre->Image1), QStringLiteral("caf\u00E9.ppm"));
    fenetre->ButtonAvance->click();
    QCOMPARE(NomAccessible(fenetre->Image1), QStringLiteral("absente.ppm"));
    QCOMPARE(NomAccessible(fenetre->Image1), fenetre->LabelGauche->text());
    fenetre->ButtonDebut->click();
    QCOMPARE(NomAccessible(fenetre->Image1), QStringLiteral("caf\u00E9.ppm"));
}

QUORVEL_TEST_MAIN(TestAccessibilite)
#include "tst_accessibilite.moc"
