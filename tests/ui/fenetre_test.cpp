/*
 * Gives window tests their private environment, folder and window, and records the errors and
 * questions the window raises. The environment and the error handler are set before the fixture
 * builds a window; after each test the window goes first, then its folder, and last comes the
 * check for errors nobody took. The callbacks installed here write into the fixture's own members,
 * so it must outlive every window it answers for. The functions at the end learn where a chooser
 * would start by swapping its callback for a moment, and read a listing's selection.
 */
#include "fenetre_test.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include "storage/preferences.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"

FenetreTest::FenetreTest(Construction construction, Attente attente, Onglet onglet, Erreurs politique,
                         const QString &modeleDossier)
    : construction(construction), attente(attente), onglet(onglet), politique(politique), modeleDossier(modeleDossier)
{
}

FenetreTest::~FenetreTest() = default;

QString FenetreTest::Dossier() const
{
    // The folder exists only from init() to cleanup(); outside that span the result is a null
    // string.
    return dossier ? dossier->path() : QString();
}

QString FenetreTest::Chemin(const QString &nom) const
{
    return dossier ? dossier->filePath(nom) : QString();
}

QString FenetreTest::NouveauDossier(const QString &nom)
{
    const QString chemin = Chemin(nom);
    // mkpath also makes missing parents and succeeds when the folder is already there. A failure
    // is recorded but doesn't stop the test, which still gets the path.
    if (!QDir().mkpath(chemin))
        QTest::qFail(qPrintable("cannot create " + chemin), __FILE__, __LINE__);
    return chemin;
}

QString FenetreTest::Maison() const
{
    return maison.path();
}

void FenetreTest::OuvreFenetre()
{
    fenetre = std::make_unique<TForm1>();
    RepondAuxQuestions(*fenetre);
    fenetre->show();
    MontreOnglet(onglet);
    if (attente == Attente::Active) {
        QApplication::setActiveWindow(fenetre.get());
        // A failed QVERIFY returns from this function only: the calling test goes on unless it
        // checks for the failure.
        QVERIFY(QTest::qWaitForWindowActive(fenetre.get()));
    } else {
        QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));
    }
}

void FenetreTest::RepondAuxQuestions(TForm1 &f)
{
    // The answer is read when the question comes, so a test may change `reponse` after the window
    // is built.
    f.DemandeEnregistrement = [this](const QString &entree) {
        questions << entree;
        return reponse;
    };
    f.DemandeEnregistrementNarration = [this] {
        ++questionsNarration;
        return reponseNarration;
    };
}

void FenetreTest::MontreOnglet(Onglet choisi)
{
    // Indexed by the value of Onglet, so the order must match the enumerators: Fichier 0,
    // Narration 1, Aide 2.
    QWidget *const pages[] = {fenetre->TSFichier, fenetre->TSNarration, fenetre->TSAide};
    fenetre->PageControl1->setCurrentWidget(pages[int(choisi)]);
}

void FenetreTest::Prepare(const QByteArray &liste, const QString &dossierTravail)
{
    // Tests for null, not empty: leaving the argument out gives the test's folder, while "" really
    // sets an empty one.
    fenetre->DirectoryEditTravail->SetDirectory(dossierTravail.isNull() ? Dossier() : dossierTravail);
    fenetre->MemoDefinirNarration->SetOctets(liste.toStdString());
    // As a narration the user opened: nothing to ask about until it changes.
    fenetre->Modele().NoteNarrationEnregistree(std::string());
}

void FenetreTest::Clique(const char *bouton)
{
    auto *b = fenetre->findChild<QPushButton *>(QLatin1String(bouton));
    // Returns before the click when no button has that name, so the null pointer is never used.
    QVERIFY2(b, bouton);
    QTest::mouseClick(b, Qt::LeftButton);
}

QStringList FenetreTest::PrendsErreurs()
{
    QStringList prises;
    prises.swap(erreurs);
    return prises;
}

QString FenetreTest::Titre() const
{
    // The native window handle is null until the window has been created, so call this only once
    // it is shown.
    return fenetre->windowHandle()->title();
}

void FenetreTest::initTestCase()
{
    QVERIFY(maison.isValid());
    qputenv("HOME", QFile::encodeName(maison.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(maison.filePath(QStringLiteral(".config"))));
    DefinisFichierProgramme(QCoreApplication::applicationFilePath().toStdString());
    // Under Interdites the message is recorded as well, but the test has then already failed, so
    // VerifieErreursPrises stays silent about it.
    DefinisGestionnaireErreur([this](const QString &message) {
        erreurs << message;
        if (politique == Erreurs::Interdites)
            QTest::qFail(qPrintable(QStringLiteral("error raised: ") + message), __FILE__, __LINE__);
    });
    if (construction == Construction::ParCas)
        OuvreFenetre();
}

void FenetreTest::init()
{
    erreurs.clear();
    questions.clear();
    reponse = ReponseAbandon::NePasEnregistrer;
    questionsNarration = 0;
    reponseNarration = ReponseAbandon::NePasEnregistrer;
    // A window shared by the class lives on from test to test, so its configuration is left alone.
    // For the others, removing a folder that doesn't exist yet counts as success, which lets the
    // first test pass here.
    if (construction != Construction::ParCas) {
        // Every test starts as a first run: no preferences from the one before.
        QVERIFY(QDir(maison.filePath(QStringLiteral(".config"))).removeRecursively());
        NarrationPos = 0;
    }
    dossier = modeleDossier.isEmpty() ? std::make_unique<QTemporaryDir>()
                                      : std::make_unique<QTemporaryDir>(modeleDossier);
    QVERIFY(dossier->isValid());
    if (construction == Construction::ParTest)
        OuvreFenetre();
}

void FenetreTest::VerifieErreursPrises(const char *moment)
{
    // A test that failed already says why; what it left is its consequence.
    if (erreurs.isEmpty() || QTest::currentTestFailed())
        return;
    const QString liste = erreurs.join(QStringLiteral("\n  "));
    // Emptied before failing, so that the check in cleanupTestCase() doesn't report the same
    // errors again.
    erreurs.clear();
    QTest::qFail(qPrintable(QStringLiteral("error raised %1 and never taken (PrendsErreurs):\n  %2")
                                    .arg(QLatin1String(moment), liste)),
                 __FILE__, __LINE__);
}

void FenetreTest::cleanup()
{
    // Closing the window may save, and so raise, too.
    if (construction != Construction::ParCas)
        fenetre.reset();
    // Comes after the window is gone, so that a save made on closing still finds its folder.
    dossier.reset();
    VerifieErreursPrises("during the test");
}

void FenetreTest::cleanupTestCase()
{
    fenetre.reset();
    VerifieErreursPrises("when the window closed");
    // Last, because closing the window above can still raise errors, and the handler refers to
    // this object, which is about to go away.
    DefinisGestionnaireErreur(nullptr);
}

QString RacineChoix(TDirectoryEdit *champ)
{
    // The text is blanked for a moment, quietly, so that the chooser starts
    // in the root whatever folder is shown.
    const QSignalBlocker silence(champ);
    const QString texte = champ->Directory();
    const auto choisis = champ->ChoisisDossier;
    QString depart;
    // Stands in for the dialog: notes the folder it would open in and returns an empty choice.
    champ->ChoisisDossier = [&depart](const QString &dossier) {
        depart = dossier;
        return QString();
    };
    champ->SetDirectory(QString());
    champ->OuvreChoix();
    champ->SetDirectory(texte);
    champ->ChoisisDossier = choisis;
    return depart;
}

QString DossierChoix(TFileNameEdit *champ)
{
    const auto choisis = champ->ChoisisFichier;
    QString depart;
    champ->ChoisisFichier = [&depart](const QString &dossier, const QString &) {
        depart = dossier;
        return QString();
    };
    champ->OuvreChoix();
    champ->ChoisisFichier = choisis;
    return depart;
}

QString TexteChoisi(const TFileListBox &liste)
{
    QList<int> lignes;
    for (const QModelIndex &index : liste.selectionModel()->selectedIndexes())
        lignes.append(index.row());
    // The selection comes in no guaranteed listing order and may hold a row more than once.
    // Sorting puts equal rows side by side, which std::unique needs: 4, 1, 4 becomes 1, 4, 4 and
    // then 1, 4.
    std::sort(lignes.begin(), lignes.end());
    lignes.erase(std::unique(lignes.begin(), lignes.end()), lignes.end());
    QStringList noms;
    for (const int ligne : lignes)
        noms.append(liste.item(ligne)->text());
    return noms.join(QLatin1String("\r\n"));
}

// Compiled here rather than in a file of its own: one compile of the
// fixture's headers fewer.
#include "moc_fenetre_test.cpp"
