// Names that do not lead to a regular file (a named pipe, a socket, a
// device, also behind a link) are refused at once with the open error, for a
// picture, its side files and a narration; and a JPEG whose header claims far
// more than its data holds ends with the truncation message, without the
// memory of its claimed size.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QTest>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "storage/preferences.h"
#include "image/chargement.h"
#include "ui/controles.h"
#include "ui/memo.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

namespace {

enum class Sorte { Fifo, LienVersFifo, Socket, LienVersZero, LienVersNull, Dossier };

// Makes a file system object of that kind at the path. Whatever it is, no
// program may wait on it or read it to its end.
bool Cree(Sorte sorte, const QString &chemin, int &socketOuverte)
{
    const QByteArray c = QFile::encodeName(chemin);
    switch (sorte) {
    case Sorte::Fifo:
        return mkfifo(c.constData(), 0644) == 0;
    case Sorte::LienVersFifo:
        return mkfifo((c + ".fifo").constData(), 0644) == 0 && symlink((c + ".fifo").constData(), c.constData()) == 0;
    case Sorte::Socket: {
        // A listening socket: opening it by name fails at once.
        sockaddr_un adresse {};
        adresse.sun_family = AF_UNIX;
        if (size_t(c.size()) >= sizeof adresse.sun_path)
            return false;
        memcpy(adresse.sun_path, c.constData(), size_t(c.size()));
        socketOuverte = socket(AF_UNIX, SOCK_STREAM, 0);
        return socketOuverte >= 0 && bind(socketOuverte, reinterpret_cast<sockaddr *>(&adresse), sizeof adresse) == 0
               && listen(socketOuverte, 1) == 0;
    }
    case Sorte::LienVersZero:
        return symlink("/dev/zero", c.constData()) == 0;
    case Sorte::LienVersNull:
        return symlink("/dev/null", c.constData()) == 0;
    case Sorte::Dossier:
        return QDir().mkdir(chemin);
    }
    return false;
}

// A 16 x 16 colour JPEG made by ImageMagick (optimised Huffman tables, 4:2:0),
// 296 bytes, whose frame header was then changed to claim 40000 x 40000.
QByteArray JpegMenteur()
{
    return QByteArray::fromHex(
            "ffd8ffe000104a46494600010100000100010000ffdb004300140e0f120f0d14121012171514181e32211e1c1c1e3d2c"
            "2e243249404c4b47404645505a736250556d5645466488656d777b8182814e608d978c7d96737e817cffdb0043011517"
            "171e1a1e3b21213b7c5346537c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c7c"
            "7c7c7c7c7c7c7c7c7c7c7c7c7c7cffc00011089c409c4003012200021101031101ffc400160001010100000000000000"
            "000000000000000405ffc4001510010100000000000000000000000000000013ffc40014010100000000000000000000"
            "000000000005ffc400161100030000000000000000000000000000001561ffda000c03010002110311003f00c6a144b4"
            "28416c14614fffd9");
}

// Changes the size that the first frame header of a JPEG claims.
QByteArray ChangeTaille(QByteArray jpeg, int largeur, int hauteur)
{
    const int sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2)) >= 0 ? jpeg.indexOf(QByteArray("\xFF\xC0", 2))
                                                                   : jpeg.indexOf(QByteArray("\xFF\xC2", 2));
    if (sof < 0)
        return {};
    jpeg[sof + 5] = char(hauteur >> 8);
    jpeg[sof + 6] = char(hauteur & 0xFF);
    jpeg[sof + 7] = char(largeur >> 8);
    jpeg[sof + 8] = char(largeur & 0xFF);
    return jpeg;
}

long PicMemoireKo()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

Q_DECLARE_METATYPE(Sorte)

// Each test makes its files, then its window. A short folder name: a
// socket's path must fit in 108 bytes.
class TstFichiersSpeciaux : public FenetreTest
{
    Q_OBJECT

public:
    TstFichiersSpeciaux()
        : FenetreTest(Construction::ParLeTest, Attente::Exposee, Onglet::Fichier, Erreurs::Relevees,
                      QStringLiteral("/tmp/qv-XXXXXX"))
    {
    }

private slots:
    void cleanup();

    void jpegMenteur_data();
    void jpegMenteur();
    void chargementRefuse_data();
    void chargementRefuse();
    void imageDeLaNarration_data();
    void imageDeLaNarration();
    void fichierAnnexe_data();
    void fichierAnnexe();
    void ouvrirLaNarration_data();
    void ouvrirLaNarration();

private:
    void AjouteSortes();

    int socketOuverte = -1;
};

void TstFichiersSpeciaux::cleanup()
{
    fenetre.reset();
    if (socketOuverte >= 0)
        close(socketOuverte);
    socketOuverte = -1;
    FenetreTest::cleanup();
}

void TstFichiersSpeciaux::AjouteSortes()
{
    QTest::newRow("named pipe") << Sorte::Fifo;
    QTest::newRow("link to a named pipe") << Sorte::LienVersFifo;
    QTest::newRow("socket") << Sorte::Socket;
    QTest::newRow("link to /dev/zero") << Sorte::LienVersZero;
    QTest::newRow("link to /dev/null") << Sorte::LienVersNull;
}

// Run first, so that the process's peak memory is still that of a small
// program: a decode at the claimed size takes some 100 MB.
void TstFichiersSpeciaux::jpegMenteur_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("message");

    const QString premature("Premature end of JPEG file");
    QTest::newRow("made elsewhere, 40000 x 40000") << JpegMenteur() << premature;
    QImage petite(16, 16, QImage::Format_RGB32);
    petite.fill(Qt::darkGreen);
    for (const bool progressif : {false, true}) {
        QBuffer tampon;
        tampon.open(QIODevice::WriteOnly);
        QImageWriter ecrivain(&tampon, "jpeg");
        ecrivain.setQuality(50);
        ecrivain.setProgressiveScanWrite(progressif);
        QVERIFY(ecrivain.write(petite));
        if (!progressif) {
            QTest::newRow("written by Qt, 30000 x 50000") << ChangeTaille(tampon.data(), 30000, 50000) << premature;
        } else {
            // A progressive picture keeps all its coefficients while it
            // decodes: within the limit the lie shows, beyond it the size.
            QTest::newRow("progressive, 2000 x 2000") << ChangeTaille(tampon.data(), 2000, 2000) << premature;
            QTest::newRow("progressive, 20000 x 20000")
                    << ChangeTaille(tampon.data(), 20000, 20000)
                    << QString("Picture too large to be shown: 20000 x 20000 pixels");
        }
    }
}

void TstFichiersSpeciaux::jpegMenteur()
{
    QFETCH(QByteArray, octets);
    QFETCH(QString, message);
    QVERIFY(!octets.isEmpty());
    EcrisOctets(Chemin("menteur.jpg"), octets);
    QVERIFY(QImageReader(Chemin("menteur.jpg")).size().width() >= 2000);

    const long avant = PicMemoireKo();
    QCOMPARE(MessageDeChargement(Chemin("menteur.jpg")), message);
    QVERIFY2(PicMemoireKo() - avant < 40 * 1024, qPrintable(QString::number(PicMemoireKo() - avant)));
}

void TstFichiersSpeciaux::chargementRefuse_data()
{
    QTest::addColumn<Sorte>("sorte");
    AjouteSortes();
}

void TstFichiersSpeciaux::chargementRefuse()
{
    QFETCH(Sorte, sorte);
    for (const char *nom : {"x.png", "x.jpg", "x.bmp"}) {
        const QString chemin = Chemin(nom);
        QVERIFY(Cree(sorte, chemin, socketOuverte) || sorte == Sorte::Socket);
        if (sorte == Sorte::Socket && socketOuverte >= 0 && !QFileInfo::exists(chemin))
            QSKIP("no unix socket here");
        const QString attendu = QString("Unable to open file \"%1\"").arg(chemin);
        QCOMPARE(MessageDeChargement(chemin), attendu);
        try {
            VerifieImage(chemin.toStdString());
            QFAIL("the check opened it");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), attendu);
        }
        if (sorte == Sorte::Socket) {
            close(socketOuverte);
            socketOuverte = -1;
        }
    }
}

void TstFichiersSpeciaux::imageDeLaNarration_data()
{
    QTest::addColumn<Sorte>("sorte");
    AjouteSortes();
}

// The entry after a good picture names the special file: the open error, and
// the previous entry stays on screen, as for a file that cannot be opened.
// The entry before it is shown again without a word afterwards, so the
// background decode did not get stuck on it either.
void TstFichiersSpeciaux::imageDeLaNarration()
{
    QFETCH(Sorte, sorte);
    EcrisImage(Chemin("a.png"), Qt::green);
    EcrisOctets(Chemin("a.png.txt"), "commentaire de a");
    QVERIFY(Cree(sorte, Chemin("b.jpg"), socketOuverte));
    EcrisImage(Chemin("c.png"), Qt::blue);

    OuvreFenetre();
    Prepare("a.png\r\nb.jpg\r\nc.png\r\n");

    Clique("ButtonDebut");
    QCOMPARE(erreurs, QStringList());
    Clique("ButtonAvance");
    QCOMPARE(PrendsErreurs(), QStringList{QString("Unable to open file \"%1\"").arg(Chemin("b.jpg"))});
    QCOMPARE(NarrationPos, 2);
    QCOMPARE(fenetre->LabelGauche->text(), QString("a.png"));
    QVERIFY(ProcheDe(fenetre->Image1->Picture().pixelColor(20, 20), Qt::green));
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QString("commentaire de a"));

    Clique("ButtonFin");
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(fenetre->LabelGauche->text(), QString("c.png"));
    QVERIFY(ProcheDe(fenetre->Image1->Picture().pixelColor(20, 20), Qt::blue));
}

void TstFichiersSpeciaux::fichierAnnexe_data()
{
    QTest::addColumn<Sorte>("sorte");
    QTest::addColumn<QString>("annexe");
    for (const char *annexe : {".txt", ".format"}) {
        QTest::addRow("named pipe as %s", annexe) << Sorte::Fifo << QString(annexe);
        QTest::addRow("link to /dev/zero as %s", annexe) << Sorte::LienVersZero << QString(annexe);
        QTest::addRow("socket as %s", annexe) << Sorte::Socket << QString(annexe);
    }
}

// A side file that is not a regular file is one that cannot be opened: the
// picture is shown, and the step ends with the open error.
void TstFichiersSpeciaux::fichierAnnexe()
{
    QFETCH(Sorte, sorte);
    QFETCH(QString, annexe);
    EcrisImage(Chemin("x.png"), Qt::green);
    QVERIFY(Cree(sorte, Chemin("x.png" + annexe), socketOuverte));

    OuvreFenetre();
    Prepare("x.png\r\n");

    Clique("ButtonDebut");
    QCOMPARE(PrendsErreurs(), QStringList{QString("Unable to open file \"%1\"").arg(Chemin("x.png" + annexe))});
    QCOMPARE(fenetre->LabelGauche->text(), QString("x.png"));
    QVERIFY(ProcheDe(fenetre->Image1->Picture().pixelColor(20, 20), Qt::green));
}

void TstFichiersSpeciaux::ouvrirLaNarration_data()
{
    QTest::addColumn<Sorte>("sorte");
    AjouteSortes();
    QTest::newRow("folder") << Sorte::Dossier;
}

// "Ouvrir la narration" on such a name: the open error, the editor as it was.
void TstFichiersSpeciaux::ouvrirLaNarration()
{
    QFETCH(Sorte, sorte);
    const QString chemin = Chemin("N.narration");
    QVERIFY(Cree(sorte, chemin, socketOuverte));

    OuvreFenetre();
    fenetre->MemoDefinirNarration->SetOctets("a.png\r\n");
    fenetre->FileNameEditFichierOuvrir->SetFileName(chemin);

    Clique("ButtonChargeFichier");
    QCOMPARE(PrendsErreurs(), QStringList{QString("Unable to open file \"%1\"").arg(chemin)});
    QCOMPARE(fenetre->MemoDefinirNarration->Octets(), std::string("a.png\r\n"));
    QCOMPARE(fenetre->DirectoryEditTravail->Directory(), Dossier());
}

QUORVEL_TEST_MAIN(TstFichiersSpeciaux)
#include "tst_fichiers_speciaux.moc"
