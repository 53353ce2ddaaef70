// The check of a whole narration, without a window: one folder with a case
// of each remark, its pictures made by ImageMagick and its side files
// written here as another program would.

#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include "image/chargement.h"
#include "image/verification.h"

#include "outils_image.h"

#include <sys/stat.h>
#include <unistd.h>

class TstVerification : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rapport();
    void seulementLeDossier();
    void annule();
    void seulementLesOrphelins();
    void entetes_data();
    void entetes();

private:
    void Copie(const char *modele, const QString &nom);
    void Ecris(const QString &nom, const QByteArray &octets);
    std::string Dossier() const { return dossier.path().toStdString(); }

    QTemporaryDir dossier;
};

void TstVerification::Copie(const char *modele, const QString &nom)
{
    QVERIFY(QFile::copy(QStringLiteral(QUORVEL_IMAGES_TESTS "/") + modele, dossier.filePath(nom)));
}

void TstVerification::Ecris(const QString &nom, const QByteArray &octets)
{
    QFile f(dossier.filePath(nom));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(octets), octets.size());
}

void TstVerification::initTestCase()
{
    QVERIFY(dossier.isValid());
    Copie("jpeg-gris.jpg", "a.jpg");
    Ecris("a.jpg.txt", "Au bord du lac");
    Ecris("a.jpg.format", "14\r\nGras\r\n255\r\n0\r\n");
    Copie("jpeg-gris.jpg", "IMG_0042.jpg");
    Copie("png-imagemagick-rouge.png", "notes.doc");
    Ecris("casse.jpg", "pas une image, rien que du texte\n");
    Copie("png-imagemagick-rouge.png", "b.png");
    Ecris("b.png.format", "14\r\nGras\r\n255\r\n");
    Copie("png-imagemagick-rouge.png", QString::fromUtf8("été.png"));
    // Left by a picture renamed since, and by one the narration does not list.
    Ecris("vieux.png.txt", "Le commentaire perdu");
    Ecris("VIEUX.PNG.format", "20\r\nItalique\r\n0\r\n65535\r\n");
    Copie("jpeg-gris.jpg", "horsliste.jpg");
    Ecris("horsliste.jpg.TXT", "ailleurs");
    // Neither is a side file of a picture name.
    Ecris("notes.txt", "notes");
    Ecris("b.png.bak", "copie");
    QVERIFY(QDir(dossier.path()).mkdir(QStringLiteral("dossier.jpg.txt")));
}

void TstVerification::rapport()
{
    const std::string texte = "a.jpg\r\nIMG_0042.JPG\r\nabsent.jpg\r\n\r\na.jpg\r\nnotes.doc\r\ncasse.jpg\r\n"
                              "b.png\r\n\xC3\x89T\xC3\x89.PNG\r\n";
    const RapportNarration rapport = VerifieNarration(texte, Dossier());
    QVERIFY(!rapport.annule);
    QCOMPARE(rapport.entrees, 9);
    const QStringList attendu = {
        QString::fromUtf8("Narration de 9 entrées : 10 remarques."),
        QString::fromUtf8("Ligne 2 : « IMG_0042.JPG » : trouvée seulement en ignorant la casse : « IMG_0042.jpg »"),
        QString::fromUtf8("Ligne 3 : « absent.jpg » : manque le fichier de l'image"),
        QString::fromUtf8("Ligne 4 : ligne vide"),
        QString::fromUtf8("Ligne 5 : « a.jpg » : figure déjà à la ligne 1"),
        QString::fromUtf8("Ligne 6 : « notes.doc » : l'extension n'est pas celle d'une image"),
        QString::fromUtf8("Ligne 7 : « casse.jpg » : image illisible : %1").arg(rapport.remarques.at(5).detail.c_str()),
        QString::fromUtf8("Ligne 8 : « b.png » : fichier de format inutilisable « b.png.format »"),
        QString::fromUtf8("Ligne 9 : « ÉTÉ.PNG » : trouvée seulement en ignorant la casse : « été.png »"),
        QString::fromUtf8("Dossier : « vieux.png.txt », « VIEUX.PNG.format » : l'image « VIEUX.PNG » n'existe plus"),
        QString::fromUtf8("Dossier : « horsliste.jpg.TXT » : l'image « horsliste.jpg » n'est pas dans la narration"),
        QString(),
    };
    QCOMPARE(TexteRapport(rapport).split(QLatin1Char('\n')), attendu);
    // The message a load of that picture shows.
    try {
        ChargeImageAffichee(dossier.filePath("casse.jpg").toStdString(), ZoneImage);
        QFAIL("the picture loaded");
    } catch (const std::exception &e) {
        QCOMPARE(rapport.remarques.at(5).detail, std::string(e.what()));
    }

    const std::vector<std::string> sansCotes = {"IMG_0042.JPG", "casse.jpg", "\xC3\x89T\xC3\x89.PNG"};
    QCOMPARE(rapport.imagesSansCotes, sansCotes);
    const Remarque &orphelins = rapport.remarques.at(rapport.remarques.size() - 2);
    QCOMPARE(orphelins.cotes.commentaire, std::string("vieux.png.txt"));
    QCOMPARE(orphelins.cotes.format, std::string("VIEUX.PNG.format"));

    // Nothing on disk changed.
    QCOMPARE(QDir(dossier.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 16);
}

void TstVerification::seulementLeDossier()
{
    const RapportNarration rapport = VerifieNarration("a.jpg\r\n", Dossier());
    QCOMPARE(TexteRapport(rapport).section(QLatin1Char('\n'), 0, 0),
             QString::fromUtf8("Narration de 1 entrée : 3 remarques."));
    // Only the folder's leftovers: a narration without one still has them.
    for (const Remarque &r : rapport.remarques)
        QVERIFY(r.constat == Constat::CotesSansImage || r.constat == Constat::CotesHorsNarration);
}

void TstVerification::annule()
{
    std::string texte;
    for (int i = 0; i < 500; ++i)
        texte += "a.jpg\r\nb.png\r\n";
    int appels = 0;
    const RapportNarration rapport = VerifieNarration(texte, Dossier(), [&appels](int fait, int total) {
        ++appels;
        return fait < total / 2 && appels < 1000;
    });
    QVERIFY(rapport.annule);
    QVERIFY(TexteRapport(rapport).contains(QString::fromUtf8("Vérification interrompue")));
}

// What can be given to a picture without side files: only regular files
// whose picture is gone. A picture there, in the narration or not, in this
// case or another, keeps its own; a link (to a system file) or a pipe named
// like a side file is no side file at all.
void TstVerification::seulementLesOrphelins()
{
    QTemporaryDir ici;
    QVERIFY(ici.isValid());
    const auto ecris = [&ici](const QString &nom, const QByteArray &octets) {
        QFile f(ici.filePath(nom));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(octets), octets.size());
    };
    const auto copie = [&ici](const QString &nom) {
        QVERIFY(QFile::copy(QStringLiteral(QUORVEL_IMAGES_TESTS "/jpeg-gris.jpg"), ici.filePath(nom)));
    };
    copie("a.jpg");
    copie("c.jpg");
    ecris("c.jpg.txt", "le commentaire de c");
    copie("photo.jpg");
    copie("PHOTO.JPG");
    ecris("PHOTO.JPG.txt", "le commentaire de PHOTO.JPG");
    ecris("vieux.jpg.txt", "perdu");
    QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), ici.filePath("lien.jpg.txt")));
    QCOMPARE(mkfifo(QFile::encodeName(ici.filePath("tube.jpg.format")).constData(), 0600), 0);

    const RapportNarration rapport = VerifieNarration("a.jpg\r\nphoto.jpg\r\n", ici.path().toStdString());
    QStringList orphelins, horsNarration;
    for (const Remarque &r : rapport.remarques) {
        const QString cotes = QString::fromStdString(r.cotes.commentaire + "|" + r.cotes.format);
        if (r.constat == Constat::CotesSansImage)
            orphelins << cotes;
        else if (r.constat == Constat::CotesHorsNarration)
            horsNarration << cotes;
        else
            QFAIL(qPrintable(TexteRemarque(r)));
    }
    QCOMPARE(orphelins, QStringList({"vieux.jpg.txt|"}));
    QCOMPARE(horsNarration, QStringList({"PHOTO.JPG.txt|", "c.jpg.txt|"}));
    // photo.jpg has no side file of its own: PHOTO.JPG's is not its.
    QCOMPARE(rapport.imagesSansCotes, std::vector<std::string>({"a.jpg", "photo.jpg"}));
}

void TstVerification::entetes_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("nom");

    QFile gris(QStringLiteral(QUORVEL_IMAGES_TESTS "/jpeg-gris.jpg"));
    QVERIFY(gris.open(QIODevice::ReadOnly));
    const QByteArray jpeg = gris.readAll();
    QFile rouge(QStringLiteral(QUORVEL_IMAGES_TESTS "/png-imagemagick-rouge.png"));
    QVERIFY(rouge.open(QIODevice::ReadOnly));
    const QByteArray png = rouge.readAll();
    // jpeg-gris.jpg: SOI, APP0 (16 bytes), DQT (67 bytes), then its frame at 89.
    const int trame = 89;
    QCOMPARE(jpeg.mid(trame, 2), QByteArray("\xFF\xC0"));
    // A camera's metadata segment, longer than a block read, before the frame.
    QByteArray app1("\xFF\xE1\x2A\xF8", 4);
    app1 += QByteArray(0x2AF8 - 2, 'x');

    QTest::newRow("JPEG as ImageMagick writes it") << jpeg << "a.jpg";
    QTest::newRow("JPEG, 11 KB of metadata before its frame") << jpeg.left(2) + app1 + jpeg.mid(2) << "a.jpg";
    QTest::newRow("JPEG, fill bytes before a marker") << jpeg.left(20) + "\xFF\xFF" + jpeg.mid(20) << "a.jpg";
    QTest::newRow("JPEG cut inside its frame header") << jpeg.left(trame + 6) << "a.jpg";
    QTest::newRow("JPEG frame with no component") << jpeg.left(trame + 9) + QByteArray(1, '\0') + jpeg.mid(trame + 10)
                                                  << "a.jpg";
    QTest::newRow("JPEG starting with its scan") << jpeg.left(2) + "\xFF\xDA\x00\x08" + jpeg.mid(2) << "a.jpg";
    QTest::newRow("PNG as ImageMagick writes it") << png << "b.png";
    QTest::newRow("PNG of width 0") << png.left(16) + QByteArray(4, '\0') + png.mid(20) << "b.png";
    QTest::newRow("PNG named as a JPEG") << png << "c.jpg";
}

// The check's verdict on a header is the decoder's: it passes exactly the
// files whose size Qt's own reader finds, and gives the message of a load.
void TstVerification::entetes()
{
    QFETCH(QByteArray, octets);
    QFETCH(QString, nom);

    QTemporaryDir ici;
    QVERIFY(ici.isValid());
    const QString chemin = ici.filePath(nom);
    QFile f(chemin);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(octets), octets.size());
    f.close();

    QBuffer tampon(&octets);
    QImageReader reference(&tampon, nom.endsWith(QLatin1String(".png")) ? "png" : "jpeg");
    const bool lisible = reference.size().isValid();
    std::string message;
    try {
        VerifieEnteteImage(chemin.toStdString());
    } catch (const std::exception &e) {
        message = e.what();
    }
    QCOMPARE(message.empty(), lisible);
}

QTEST_MAIN(TstVerification)
#include "tst_verification.moc"
