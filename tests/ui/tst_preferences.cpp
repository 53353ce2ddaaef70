// The remembered working folder as the window sees it: read at start-up into
// the two folder fields, the file-name field's starting folder and the
// listing; saved by "Enregistrer le dossier de travail". Each test starts
// with no configuration folder, as on a first run.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "storage/preferences.h"
#include "ui/controles.h"
#include "ui/tform1.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

// Each test builds its windows once the preferences file is as it wants;
// none may raise an error.
class TstPreferences : public FenetreTest
{
    Q_OBJECT

public:
    TstPreferences() : FenetreTest(Construction::ParLeTest, Attente::Exposee, Onglet::Fichier, Erreurs::Interdites) {}

private slots:
    void initTestCase()
    {
        FenetreTest::initTestCase();
        QVERIFY(lieux.isValid());
        maison = Maison();
        images = lieux.filePath(QStringLiteral("images"));
        QVERIFY(QDir().mkpath(images));
        EcrisOctets(images + "/b.jpg", "x");
        EcrisOctets(images + "/a.png", "x");
        EcrisOctets(images + "/notes.txt", "x");
        // Not created: each test starts without it, and the first run makes it.
        // Its name is the program file's, less any extension.
        configuration = maison + QStringLiteral("/.config/")
                        + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        fichier = configuration + QStringLiteral("/Préférences.txt");
    }

    void demarrage_data()
    {
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<QString>("dossier");
        QTest::addColumn<QStringList>("liste");

        // A folder holding a.png, b.jpg and notes.txt.
        const QByteArray octetsImages = images.toUtf8();
        const QStringList deuxImages = {"a.png", "b.jpg"};
        QTest::newRow("first run") << false << QByteArray() << maison << QStringList();
        QTest::newRow("remembered folder, no line end") << true << octetsImages << images << deuxImages;
        QTest::newRow("first line only") << true << octetsImages + "\r\n/ailleurs\r\n" << images << deuxImages;
        QTest::newRow("lines ending in LF are one line")
                << true << octetsImages + "\n/b" << images + "/b" << QStringList();
        QTest::newRow("begins with CR") << true << "\r" + octetsImages << maison << QStringList();
        QTest::newRow("empty file") << true << QByteArray() << maison << QStringList();
        QTest::newRow("byte-order mark kept") << true << "\xEF\xBB\xBF" + octetsImages
                                              << QString(QChar(0xFEFF)) + images << QStringList();
        QTest::newRow("folder that no longer exists") << true << QByteArray("/nulle/part/Été ")
                                                      << "/nulle/part/Été " << QStringList();
    }

    void demarrage()
    {
        QFETCH(bool, existe);
        QFETCH(QByteArray, contenu);
        QFETCH(QString, dossier);
        QFETCH(QStringList, liste);
        if (existe) {
            QVERIFY(QDir().mkpath(configuration));
            EcrisOctets(fichier, contenu);
        }

        fenetre = std::make_unique<TForm1>();

        QCOMPARE(QString::fromStdString(FichierPreferences), fichier);
        QVERIFY(QFileInfo(configuration).isDir());
        QCOMPARE(LisOctets(fichier), existe ? contenu : QByteArray("<absent>"));  // start-up never writes
        QCOMPARE(fenetre->DirectoryEditFavori->Directory(), dossier);
        QCOMPARE(RacineChoix(fenetre->DirectoryEditFavori), dossier);
        QCOMPARE(fenetre->DirectoryEditTravail->Directory(), dossier);
        QCOMPARE(RacineChoix(fenetre->DirectoryEditTravail), dossier);
        QCOMPARE(DossierChoix(fenetre->FileNameEditFichierOuvrir), dossier);
        QCOMPARE(fenetre->FileNameEditFichierOuvrir->FileName(), QString());
        QCOMPARE(fenetre->FileListBox1->Directory(), dossier);
        QCOMPARE(Noms(fenetre->FileListBox1), liste);
    }

    // The file holds exactly the field's bytes, whatever it held before, and
    // the next start takes them back.
    void enregistrement_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("auDemarrage");
        QTest::newRow("folder") << images << images;
        QTest::newRow("accents, trailing blanks and delimiter") << "/tmp/Été à  /" << "/tmp/Été à  /";
        QTest::newRow("byte-order mark") << QString(QChar(0xFEFF)) + images << QString(QChar(0xFEFF)) + images;
        QTest::newRow("empty field: empty file, HOME next time") << "" << maison;
    }

    void enregistrement()
    {
        QFETCH(QString, texte);
        QFETCH(QString, auDemarrage);
        QVERIFY(QDir().mkpath(configuration));
        EcrisOctets(fichier, "/un/ancien/dossier/bien/plus/long\r\n/et/une/seconde/ligne");

        fenetre = std::make_unique<TForm1>();
        fenetre->show();
        fenetre->DirectoryEditFavori->SetDirectory(texte);
        QTest::mouseClick(fenetre->ButtonEnregistreFavoris, Qt::LeftButton);

        QCOMPARE(LisOctets(fichier), texte.toUtf8());
        QCOMPARE(fenetre->DirectoryEditTravail->Directory(), texte);
        QCOMPARE(RacineChoix(fenetre->DirectoryEditTravail), texte);
        QCOMPARE(RacineChoix(fenetre->DirectoryEditFavori), texte);
        QCOMPARE(DossierChoix(fenetre->FileNameEditFichierOuvrir), texte);
        QCOMPARE(fenetre->FileListBox1->Directory(), texte);

        fenetre = std::make_unique<TForm1>();
        QCOMPARE(fenetre->DirectoryEditTravail->Directory(), auDemarrage);
    }

    // A save that cannot write shows nothing, still hands the folder to the
    // controls, and leaves nothing behind for the next save.
    void enregistrementImpossible_data()
    {
        QTest::addColumn<bool>("lectureSeule");
        QTest::newRow("read-only file") << true;
        QTest::newRow("configuration folder gone") << false;
    }

    void enregistrementImpossible()
    {
        QFETCH(bool, lectureSeule);
        QVERIFY(QDir().mkpath(configuration));
        EcrisOctets(fichier, "/ancien");
        fenetre = std::make_unique<TForm1>();
        fenetre->show();
        if (lectureSeule)
            QVERIFY(QFile::setPermissions(fichier, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        else
            QVERIFY(QDir(configuration).removeRecursively());

        fenetre->DirectoryEditFavori->SetDirectory(images);
        QTest::mouseClick(fenetre->ButtonEnregistreFavoris, Qt::LeftButton);
        QCOMPARE(erreurs, QStringList());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(LisOctets(fichier), lectureSeule ? QByteArray("/ancien") : QByteArray("<absent>"));
        QCOMPARE(fenetre->DirectoryEditTravail->Directory(), images);
        QCOMPARE(DossierChoix(fenetre->FileNameEditFichierOuvrir), images);
        QCOMPARE(Noms(fenetre->FileListBox1), QStringList({"a.png", "b.jpg"}));

        // Writable again: the next save writes its own folder alone.
        if (lectureSeule)
            QVERIFY(QFile::setPermissions(fichier, QFile::ReadOwner | QFile::WriteOwner));
        else
            QVERIFY(QDir().mkpath(configuration));
        fenetre->DirectoryEditFavori->SetDirectory(QStringLiteral("/nouveau"));
        QTest::mouseClick(fenetre->ButtonEnregistreFavoris, Qt::LeftButton);
        QCOMPARE(LisOctets(fichier), QByteArray("/nouveau"));
    }

    // Saving the folder already shown does not reload the listing, so its
    // selection stays; saving another folder reloads it once.
    void rechargementDeLaListe()
    {
        QVERIFY(QDir().mkpath(configuration));
        EcrisOctets(fichier, images.toUtf8());
        fenetre = std::make_unique<TForm1>();
        fenetre->show();
        QSignalSpy changements(fenetre->DirectoryEditTravail, &TDirectoryEdit::Change);

        QListWidget *liste = fenetre->FileListBox1;
        liste->setCurrentRow(1);
        QCOMPARE(liste->selectedItems().size(), 1);
        QTest::mouseClick(fenetre->ButtonEnregistreFavoris, Qt::LeftButton);
        QCOMPARE(changements.count(), 0);
        QCOMPARE(liste->selectedItems().size(), 1);
        QCOMPARE(liste->selectedItems().front()->text(), QStringLiteral("b.jpg"));

        const QString autre = NouveauDossier(QStringLiteral("autre"));
        EcrisOctets(autre + "/c.png", "x");
        fenetre->DirectoryEditFavori->SetDirectory(autre);
        QTest::mouseClick(fenetre->ButtonEnregistreFavoris, Qt::LeftButton);
        QCOMPARE(changements.count(), 1);
        QCOMPARE(Noms(liste), QStringList({"c.png"}));
        QVERIFY(liste->selectedItems().isEmpty());
    }

private:
    QTemporaryDir lieux;
    QString maison, images, configuration, fichier;
};

QUORVEL_TEST_MAIN(TstPreferences)
#include "tst_preferences.moc"
