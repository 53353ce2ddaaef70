// Start-up around the window: a narration given on the command line opens as
// "Ouvrir la narration" opens it, what runs after the first frame, and Qt's
// own dialogs in French.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/demarrage.h"
#include "app/erreur.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"

#include "fenetre_test.h"
#include "outils.h"

namespace {

// Everything "Ouvrir la narration" may change, as the user sees it.
struct Etat
{
    QString dossier, fichier, titre, nomImage, onglet;
    std::string texte;
    int position = 0, listees = 0;
    bool suivant = false, precedent = false;
    QSize image;
    QStringList erreurs;

    bool operator==(const Etat &autre) const
    {
        return dossier == autre.dossier && fichier == autre.fichier && titre == autre.titre
               && nomImage == autre.nomImage && onglet == autre.onglet && texte == autre.texte
               && position == autre.position && listees == autre.listees && suivant == autre.suivant
               && precedent == autre.precedent && image == autre.image && erreurs == autre.erreurs;
    }
};

Etat EtatDe(const TForm1 &f, const QStringList &erreurs)
{
    Etat e;
    e.dossier = f.DirectoryEditTravail->Directory();
    e.fichier = f.FileNameEditFichierOuvrir->FileName();
    e.titre = f.windowTitle();
    e.nomImage = f.LabelGauche->text();
    e.onglet = f.PageControl1->currentWidget()->objectName();
    e.texte = f.TexteNarration();
    e.position = NarrationPos;
    e.listees = f.FileListBox1->count();
    e.suivant = f.ButtonAvance->isEnabled();
    e.precedent = f.ButtonRecule->isEnabled();
    e.image = f.Image1->Picture().size();
    e.erreurs = erreurs;
    return e;
}

QString Decrit(const Etat &e)
{
    return QStringLiteral("dossier %1 | fichier %2 | titre %3 | image %4 %5x%6 | onglet %7 | "
                          "position %8 | listées %9 | texte %10 | erreurs %11")
            .arg(e.dossier, e.fichier, e.titre, e.nomImage)
            .arg(e.image.width())
            .arg(e.image.height())
            .arg(e.onglet)
            .arg(e.position)
            .arg(e.listees)
            .arg(QString::fromStdString(e.texte), e.erreurs.join(QLatin1Char('|')));
}

} // namespace

// Each test makes its windows itself: some are never shown, some shown only
// once something else is in place. The narrations live in the private HOME,
// since the rows name them before any test runs.
class TestDemarrage : public FenetreTest
{
    Q_OBJECT

public:
    TestDemarrage() : FenetreTest(Construction::ParLeTest) {}

private slots:
    void initTestCase();
    void argumentOuvreCommeLeBouton_data();
    void argumentOuvreCommeLeBouton();
    void autresArgumentsNeChangentRien_data();
    void autresArgumentsNeChangentRien();
    void apresPremiereImage();
    void dialoguesEnFrancais_data();
    void dialoguesEnFrancais();
    void dialogueErreurGardeSesTextes();

private:
    QString voyage;
};

void TestDemarrage::initTestCase()
{
    FenetreTest::initTestCase();

    voyage = Maison() + QStringLiteral("/Voyage en \u00C9t\u00E9");
    QVERIFY(QDir().mkpath(voyage));
    for (const char *nom : {"a.ppm", "b.ppm"})
        EcrisOctets(voyage + QLatin1Char('/') + QLatin1String(nom), ImagePpm);
    const std::pair<const char *, QByteArray> narrations[] = {
        {"Asie.narration", "a.ppm\r\nb.ppm\r\n"},
        {"Vide.narration", ""},
        {"Manque.narration", "absente.ppm\r\n"},
    };
    for (const auto &[nom, octets] : narrations)
        EcrisOctets(voyage + QLatin1Char('/') + QLatin1String(nom), octets);
}

void TestDemarrage::argumentOuvreCommeLeBouton_data()
{
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<bool>("erreur");
    QTest::newRow("two entries") << voyage + QStringLiteral("/Asie.narration") << false;
    QTest::newRow("empty narration") << voyage + QStringLiteral("/Vide.narration") << false;
    QTest::newRow("entry without its picture") << voyage + QStringLiteral("/Manque.narration") << false;
    QTest::newRow("no such file") << voyage + QStringLiteral("/Absente.narration") << true;
    QTest::newRow("a folder") << voyage << true;
    QTest::newRow("relative name") << QStringLiteral("Asie.narration") << true;
}

// The same state, messages included, as typing the path and clicking.
void TestDemarrage::argumentOuvreCommeLeBouton()
{
    QFETCH(QString, chemin);
    QFETCH(bool, erreur);

    Etat parArgument;
    {
        TForm1 fenetre;
        OuvreNarrationArgument(fenetre, {QStringLiteral("Quorvel"), chemin});
        parArgument = EtatDe(fenetre, erreurs);
    }
    // The second window as the first began: no error yet, no entry shown.
    erreurs.clear();
    NarrationPos = 0;
    Etat parBouton;
    {
        TForm1 fenetre;
        fenetre.PageControl1->setCurrentWidget(fenetre.TSFichier);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        // Key by key, accented letters included.
        for (const QChar c : chemin)
            QTest::sendKeyEvent(QTest::Click, fenetre.FileNameEditFichierOuvrir->Edit(), Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
        QTest::mouseClick(fenetre.ButtonChargeFichier, Qt::LeftButton);
        parBouton = EtatDe(fenetre, erreurs);
    }
    QVERIFY2(parArgument == parBouton,
             qPrintable(QStringLiteral("argument: %1\nbutton:   %2")
                                .arg(Decrit(parArgument), Decrit(parBouton))));
    QCOMPARE(parArgument.fichier, chemin);
    if (erreur) {
        QCOMPARE(parArgument.erreurs,
                 QStringList{QStringLiteral("Unable to open file \"%1\"").arg(chemin)});
        QCOMPARE(parArgument.onglet, QStringLiteral("TSFichier"));
    } else {
        QCOMPARE(parArgument.erreurs, QStringList());
        QCOMPARE(parArgument.onglet, QStringLiteral("TSNarration"));
        QCOMPARE(parArgument.titre, QStringLiteral("Palimbo - ") + voyage);
    }
}

void TestDemarrage::autresArgumentsNeChangentRien_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList{QStringLiteral("Quorvel")};
    QTest::newRow("two") << QStringList{QStringLiteral("Quorvel"), voyage + QStringLiteral("/Asie.narration"),
                                        voyage + QStringLiteral("/Vide.narration")};
    QTest::newRow("empty list") << QStringList();
}

void TestDemarrage::autresArgumentsNeChangentRien()
{
    QFETCH(QStringList, arguments);
    TForm1 fenetre;
    const Etat avant = EtatDe(fenetre, erreurs);
    OuvreNarrationArgument(fenetre, arguments);
    QVERIFY(EtatDe(fenetre, erreurs) == avant);
    QCOMPARE(fenetre.windowTitle(), QStringLiteral("Palimbo"));
    QCOMPARE(fenetre.FileNameEditFichierOuvrir->FileName(), QString());
}

void TestDemarrage::apresPremiereImage()
{
    TForm1 fenetre;
    int fois = 0;
    bool peinte = false;
    ApresPremiereImage(fenetre, [&] {
        ++fois;
        peinte = fenetre.isVisible();
    });
    QCoreApplication::processEvents();
    QCOMPARE(fois, 0);
    fenetre.show();
    QTRY_COMPARE(fois, 1);
    QVERIFY(peinte);
    fenetre.update();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    QCoreApplication::processEvents();
    QCOMPARE(fois, 1);
}

void TestDemarrage::dialoguesEnFrancais_data()
{
    QTest::addColumn<bool>("dossier");
    QTest::addColumn<QStringList>("boutons");
    QTest::newRow("folder chooser") << true << QStringList{QStringLiteral("&Choisir"), QStringLiteral("Annuler")};
    QTest::newRow("open-file dialog") << false << QStringList{QStringLiteral("&Ouvrir"), QStringLiteral("Annuler")};
}

// The choosers as the program opens them: on a platform without a native
// dialog, Qt's own, whose texts come from Qt's translations.
void TestDemarrage::dialoguesEnFrancais()
{
    QFETCH(bool, dossier);
    QFETCH(QStringList, boutons);
    if (!ChargeTraductionsQt())
        QSKIP("Qt's French translations are not installed (qt6-translations-l10n)");

    Demarrage demarrage;
    demarrage.InstalleTraductions();
    TForm1 fenetre;
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));

    QStringList textesBoutons, textesEtiquettes, filtres;
    bool vu = false;
    QTimer guetteur;
    connect(&guetteur, &QTimer::timeout, this, [&] {
        auto *dialogue = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialogue || vu)
            return;
        vu = true;
        for (const QPushButton *b : dialogue->findChildren<QPushButton *>())
            if (b->isVisible())
                textesBoutons << b->text();
        for (const QLabel *l : dialogue->findChildren<QLabel *>())
            if (l->isVisible())
                textesEtiquettes << l->text();
        filtres = dialogue->nameFilters();
        dialogue->reject();
    });
    guetteur.start(10);
    if (dossier)
        fenetre.DirectoryEditFavori->OuvreChoix();
    else
        fenetre.FileNameEditFichierOuvrir->OuvreChoix();
    guetteur.stop();

    QVERIFY(vu);
    for (const QString &bouton : boutons)
        QVERIFY2(textesBoutons.contains(bouton), qPrintable(textesBoutons.join(QLatin1Char('|'))));
    QVERIFY2(textesEtiquettes.contains(QStringLiteral("Voir dans :")),
             qPrintable(textesEtiquettes.join(QLatin1Char('|'))));
    if (!dossier) {
        QVERIFY2(textesEtiquettes.contains(QStringLiteral("Fichiers de type :")),
                 qPrintable(textesEtiquettes.join(QLatin1Char('|'))));
        QCOMPARE(filtres, QStringList{QStringLiteral("*.narration")});
    }
    QCOMPARE(erreurs, QStringList());
}

// Qt's translations reach Qt's own texts only: the error dialog keeps its
// exact words.
void TestDemarrage::dialogueErreurGardeSesTextes()
{
    Demarrage demarrage;
    demarrage.InstalleTraductions();
    QString texte;
    QStringList textesBoutons;
    QTimer guetteur;
    connect(&guetteur, &QTimer::timeout, this, [&] {
        auto *dialogue = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!dialogue || !texte.isEmpty())
            return;
        texte = dialogue->text();
        QAbstractButton *ok = nullptr;
        for (QAbstractButton *b : dialogue->buttons()) {
            textesBoutons << b->text();
            if (dialogue->buttonRole(b) == QMessageBox::AcceptRole)
                ok = b;
        }
        // Any other button ends the process.
        if (ok)
            ok->click();
    });
    guetteur.start(10);
    MontreErreur(QStringLiteral("Unable to open file \"x\""));
    guetteur.stop();
    QCOMPARE(texte, TexteDialogueErreur(QStringLiteral("Unable to open file \"x\"")));
    textesBoutons.sort();
    QCOMPARE(textesBoutons, (QStringList{QStringLiteral("&OK"), QStringLiteral("Cancel")}));
}

QTEST_MAIN(TestDemarrage)
#include "tst_demarrage.moc"
