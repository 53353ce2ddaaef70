// The File tab's exports: the target asked for, the question before what is
// there is replaced, a user's folder refused, and a cancel that leaves
// nothing behind.

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "partage/cible.h"
#include "partage/export.h"
#include "ui/tform1.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

namespace {

// What stands at the export's target before the click.
enum class AvantExport { Rien, ExportPrecedent, DossierUtilisateur, FichierUtilisateur };

} // namespace

Q_DECLARE_METATYPE(AvantExport)

class TestPartage : public FenetreTest
{
    Q_OBJECT

public:
    TestPartage() : FenetreTest(Construction::ParTest) {}

private slots:
    void exporteDepuisLaFenetre_data();
    void exporteDepuisLaFenetre();
    void annulationSansReste();
    void placeDesBoutons();

private:
    // Two pictures in the test's folder, in the list editor; the seams answer
    // with `cible` and `accord`, and note each question.
    void PrepareExport(const QString &cible, bool accord);
    QStringList questions;
};

namespace {

// Which file a path names now: a replaced file is another one.
ino_t Inode(const QString &chemin)
{
    struct stat etat {};
    return ::stat(QFile::encodeName(chemin).constData(), &etat) == 0 ? etat.st_ino : 0;
}

} // namespace

void TestPartage::PrepareExport(const QString &cible, bool accord)
{
    EcrisImage(Chemin(QStringLiteral("rouge.png")), Qt::red, QSize(300, 200));
    EcrisImage(Chemin(QStringLiteral("bleu.jpg")), Qt::blue, QSize(200, 300));
    Prepare("rouge.png\r\nbleu.jpg\r\n");
    fenetre->ChoisisCibleWeb = [cible](const QString &) { return cible; };
    fenetre->ChoisisCiblePdf = [cible](const QString &) { return cible; };
    fenetre->ConfirmeRemplacement = [this, accord](const QString &question) {
        questions << question;
        return accord;
    };
    questions.clear();
}

void TestPartage::exporteDepuisLaFenetre_data()
{
    QTest::addColumn<bool>("web");
    QTest::addColumn<AvantExport>("avant");
    QTest::addColumn<bool>("accord");
    QTest::addColumn<QString>("question");  // "" when none is asked
    QTest::addColumn<bool>("remplace");
    QTest::addColumn<QString>("erreur");
    QTest::newRow("web, new folder") << true << AvantExport::Rien << false << "" << true << "";
    QTest::newRow("web, earlier export, no") << true << AvantExport::ExportPrecedent << false
                                             << "Le dossier \"%1\" contient déjà un export. Le remplacer ?" << false
                                             << "";
    QTest::newRow("web, earlier export, yes") << true << AvantExport::ExportPrecedent << true
                                              << "Le dossier \"%1\" contient déjà un export. Le remplacer ?" << true
                                              << "";
    QTest::newRow("web, a user's folder") << true << AvantExport::DossierUtilisateur << true << "" << false
                                          << "Le dossier \"%1\" n'est pas vide et ne vient pas d'un export : "
                                             "il n'est pas remplacé.";
    QTest::newRow("pdf, new file") << false << AvantExport::Rien << false << "" << true << "";
    QTest::newRow("pdf, a user's file, no") << false << AvantExport::FichierUtilisateur << false
                                            << "Le fichier \"%1\" existe déjà. Le remplacer ?" << false << "";
    QTest::newRow("pdf, a user's file, yes") << false << AvantExport::FichierUtilisateur << true
                                             << "Le fichier \"%1\" existe déjà. Le remplacer ?" << true << "";
    QTest::newRow("pdf, earlier export, yes") << false << AvantExport::ExportPrecedent << true
                                              << "Le fichier \"%1\" contient déjà un export. Le remplacer ?" << true
                                              << "";
}

void TestPartage::exporteDepuisLaFenetre()
{
    QFETCH(bool, web);
    QFETCH(AvantExport, avant);
    QFETCH(bool, accord);
    QFETCH(QString, question);
    QFETCH(bool, remplace);
    QFETCH(QString, erreur);
    const QString cible = Chemin(web ? QStringLiteral("partage") : QStringLiteral("partage.pdf"));
    PrepareExport(cible, accord);
    // What was there, marked so that a replacement shows: an earlier web
    // export's page rewritten (a file of its own would make it the user's
    // folder), an earlier PDF by its file's identity (any change of its
    // bytes makes it the user's file).
    const QString trace = web ? cible + QStringLiteral("/index.html") : cible;
    switch (avant) {
    case AvantExport::Rien:
        break;
    case AvantExport::ExportPrecedent:
        Clique(web ? "ButtonExporterWeb" : "ButtonExporterPdf");
        QVERIFY(QFileInfo::exists(cible));
        break;
    case AvantExport::DossierUtilisateur:
        QVERIFY(QDir().mkdir(cible));
        break;
    case AvantExport::FichierUtilisateur:
        break;
    }
    if (web && avant != AvantExport::Rien)
        EcrisOctets(trace, "à garder");
    const ino_t fichierAvant = Inode(cible);
    if (avant == AvantExport::FichierUtilisateur)
        EcrisOctets(cible, "à garder");
    const QByteArray octetsAvant = LisOctets(trace);
    questions.clear();

    Clique(web ? "ButtonExporterWeb" : "ButtonExporterPdf");
    QCOMPARE(questions, question.isEmpty() ? QStringList() : QStringList{question.arg(cible)});
    QCOMPARE(PrendsErreurs(), erreur.isEmpty() ? QStringList() : QStringList{erreur.arg(cible)});
    const EtatCible etat = web ? ExamineCibleWeb(cible.toStdString()) : ExamineCiblePdf(cible.toStdString());
    if (remplace) {
        QCOMPARE(etat, EtatCible::ExportPrecedent);
        QVERIFY(avant == AvantExport::Rien || LisOctets(trace) != octetsAvant || Inode(cible) != fichierAvant);
        if (web)
            QVERIFY(QFileInfo::exists(cible + QStringLiteral("/index.html")));
    } else {
        QCOMPARE(LisOctets(trace), octetsAvant);
    }
    // Nothing but the pictures, their target and nothing half made.
    QStringList attendus{QStringLiteral("bleu.jpg"), QStringLiteral("rouge.png"), QFileInfo(cible).fileName()};
    attendus.sort();
    QCOMPARE(QDir(Dossier()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), attendus);
}

// Cancelled as soon as the progress dialog is up, the export stops and
// leaves no folder; the window goes on.
void TestPartage::annulationSansReste()
{
    const QString cible = Chemin(QStringLiteral("partage"));
    PrepareExport(cible, true);
    EcrisImage(Chemin(QStringLiteral("grande.png")), Qt::green, QSize(1600, 1200));
    QByteArray liste;
    for (int i = 0; i < 200; ++i)
        liste += "grande.png\r\n";
    Prepare(liste);
    bool vu = false;
    QTimer::singleShot(0, fenetre.get(), [&] {
        auto *dialogue = fenetre->findChild<QProgressDialog *>(QStringLiteral("DialogueExport"));
        if (!dialogue)
            return;
        vu = dialogue->labelText() == QStringLiteral("Préparation de l'export…");
        // Its button, as the user clicks it.
        auto *annuler = dialogue->findChild<QPushButton *>();
        QVERIFY(annuler && annuler->text() == QStringLiteral("Annuler"));
        annuler->click();
    });
    Clique("ButtonExporterWeb");
    QVERIFY(vu);
    QCOMPARE(PrendsErreurs(), QStringList());
    QVERIFY(!QFileInfo::exists(cible));
    QCOMPARE(QDir(Dossier()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{QStringLiteral("bleu.jpg"), QStringLiteral("grande.png"), QStringLiteral("rouge.png")}));
    QVERIFY(!fenetre->findChild<QProgressDialog *>(QStringLiteral("DialogueExport")));
}

// The buttons take room the File tab left free: no other control there.
void TestPartage::placeDesBoutons()
{
    for (QPushButton *bouton : {fenetre->ButtonExporterWeb, fenetre->ButtonExporterPdf}) {
        QCOMPARE(bouton->parentWidget(), fenetre->GroupBoxDefinirNarration);
        QVERIFY(bouton->isVisible() && bouton->isEnabled());
        for (QWidget *autre : fenetre->GroupBoxDefinirNarration->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (autre != bouton && autre->isVisible())
                QVERIFY2(!autre->geometry().intersects(bouton->geometry()), qPrintable(autre->objectName()));
        }
    }
}

QUORVEL_TEST_MAIN(TestPartage)
#include "tst_partage.moc"
