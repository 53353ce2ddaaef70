// The neighbours of the entry shown, decoded in the background, as the user
// meets them: a step shows its picture without reading its file when the
// background decoded it, with the pixels and messages the viewer gives
// without it; a file changed since its decode is decoded again, a changed
// narration or folder drops what was decoded, only the entry and its
// neighbours are kept at a person's pace, a user who outruns the background
// finds the entries ahead decoded first, and the window can be destroyed
// while one is being decoded. What the decoder holds and queues is its own
// test's (tests/image/tst_entree.cpp); these tests see the files read.

#include "sonde.h"
#include <memory>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "image/chargement.h"
#include "ui/controles.h"
#include "ui/memo.h"
#include "ui/pane.h"
#include "image/prechargement.h"
#include "ui/tform1.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

namespace {

// What happens to the next entry's file after its background decode.
enum class Changement {
    Taille,    // another picture of another size
    Date,      // another picture of the same size, another modification time
    SurPlace,  // another picture rewritten in place, size and time as before
    Renomme,   // another file of the same size and time renamed over it
    Abime,     // cut short: no longer decodable
    Supprime,  // removed
};

// What the step to that entry then shows.
enum class Affichage {
    NouvelleImage,      // the file as it is now
    ErreurDuDecodeur,   // the decoder's message; the previous entry stays
    ImageManquante,     // the missing-image text
};

// How the list editor or the working folder changes between two steps.
enum class Edition {
    TexteEdite,      // other bytes in the list editor
    DossierChange,   // the working folder spelled otherwise
    MemesOctets,     // the same bytes set again
    TapeAnnule,      // a name typed, then undone
};

} // namespace

Q_DECLARE_METATYPE(Changement)
Q_DECLARE_METATYPE(Affichage)
Q_DECLARE_METATYPE(Edition)

class TestPrechargement : public FenetreTest
{
    Q_OBJECT

public:
    TestPrechargement() : FenetreTest(Construction::ParTest, Attente::Exposee, Onglet::Narration) {}

private slots:
    void memesPixels();
    void fichierChange_data();
    void fichierChange();
    void voisinIllisible_data();
    void voisinIllisible();
    void listeChangee_data();
    void listeChangee();
    void auPlusTrois();
    void pasPresses();
    void illisiblePresse();
    void destructionPendantUnDecodage();
    void tubeNonLu();

private:
    // Only to hold the worker where a test needs a pace (a Leurre) or a
    // moment; what the tests check is what the window shows and reads.
    Prechargement *Pre() const { return fenetre->findChild<Prechargement *>(); }
    // The files of the test's folder read by the program, seen from outside.
    std::unique_ptr<Lectures> OuvreLectures();
};

std::unique_ptr<Lectures> TestPrechargement::OuvreLectures()
{
    auto lectures = std::make_unique<Lectures>(Dossier());
    if (!lectures->Possible())
        return nullptr;
    return lectures;
}

#define LECTURES(nom)                                                                                      \
    const std::unique_ptr<Lectures> nom = OuvreLectures();                                                \
    if (!nom)                                                                                             \
        QSKIP("needs the system to report file reads (inotify)");

void TestPrechargement::memesPixels()
{
    // Each kind of picture the viewer decodes differently: reduced JPEG
    // decode, PNG scaled while read, BMP scaled after, a photo turned by its
    // orientation, and one that fits the pane.
    EcrisPhoto(Chemin("a.jpg"), Qt::red, QSize(3000, 2000));
    EcrisPhoto(Chemin("b.png"), Qt::green, QSize(1500, 2400));
    EcrisPhoto(Chemin("c.bmp"), Qt::blue, QSize(1000, 700));
    {
        QImageWriter ecrivain(Chemin("d.jpg"), "jpeg");
        ecrivain.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(ecrivain.write(Photo(QSize(1600, 1200), Qt::yellow)));
    }
    EcrisPhoto(Chemin("e.png"), Qt::cyan, QSize(300, 200));
    const QStringList noms{"a.jpg", "b.png", "c.bmp", "d.jpg", "e.png"};
    Prepare("a.jpg\r\nb.png\r\nc.bmp\r\nd.jpg\r\ne.png\r\n");

    LECTURES(lectures);
    lectures->Marque();
    Clique("ButtonDebut");
    // Forward to the end, then back to the start: every step but the first
    // shows a picture decoded in the background, and reads nothing of it.
    // Back from the end, the entry before it is still held from the way
    // forward; every other step waits for the background to decode it.
    QStringList ordre = noms.mid(1);
    for (int i = noms.size() - 2; i >= 0; --i)
        ordre << noms.at(i);
    for (int i = 0; i < ordre.size(); ++i) {
        const QString &nom = ordre.at(i);
        if (i != noms.size() - 1)
            QTRY_VERIFY2(lectures->Ferme(nom), qPrintable(nom));
        lectures->Marque();
        Clique(NarrationPos < noms.indexOf(nom) + 1 ? "ButtonAvance" : "ButtonRecule");
        QVERIFY2(!lectures->Lus().contains(nom), qPrintable(nom));
        QCOMPARE(erreurs, QStringList());
        QCOMPARE(fenetre->LabelGauche->text(), nom);
        QVERIFY2(fenetre->Image1->Picture()
                         == ChargeImageAffichee(Chemin(nom).toStdString(), QSize(LargeurImage, HauteurImage)),
                 qPrintable(nom));
    }
}

void TestPrechargement::fichierChange_data()
{
    QTest::addColumn<Changement>("changement");
    QTest::addColumn<bool>("memesAttributs");  // the change keeps size and modification time, to the nanosecond
    QTest::addColumn<Affichage>("montre");

    QTest::newRow("other picture, other size") << Changement::Taille << false << Affichage::NouvelleImage;
    QTest::newRow("same size, other modification time") << Changement::Date << false << Affichage::NouvelleImage;
    QTest::newRow("same size and time, rewritten in place")
            << Changement::SurPlace << true << Affichage::NouvelleImage;
    QTest::newRow("same size and time, another file renamed over it")
            << Changement::Renomme << true << Affichage::NouvelleImage;
    QTest::newRow("no longer decodable") << Changement::Abime << false << Affichage::ErreurDuDecodeur;
    QTest::newRow("removed") << Changement::Supprime << false << Affichage::ImageManquante;
}

void TestPrechargement::fichierChange()
{
    QFETCH(Changement, changement);
    QFETCH(bool, memesAttributs);
    QFETCH(Affichage, montre);

    // BMP: the same dimensions give the same byte size whatever the colours.
    const QString b = Chemin("b.bmp");
    EcrisPhoto(Chemin("a.bmp"), Qt::red, QSize(800, 600));
    EcrisPhoto(b, Qt::green, QSize(800, 600));
    Prepare("a.bmp\r\nb.bmp\r\n");
    LECTURES(lectures);
    const QImage ancienne = ChargeImageAffichee(b.toStdString(), QSize(LargeurImage, HauteurImage));
    lectures->Marque();
    Clique("ButtonDebut");
    QTRY_VERIFY(lectures->Ferme("b.bmp"));

#ifdef Q_OS_UNIX
    struct stat avant;
    QCOMPARE(stat(QFile::encodeName(b).constData(), &avant), 0);
    // File times come from a coarse clock: let it move on, or a change
    // made at once could carry the very same times.
    QTRY_VERIFY([&] {
        EcrisOctets(Chemin("horloge"), "x");
        struct stat sonde;
        return stat(QFile::encodeName(Chemin("horloge")).constData(), &sonde) == 0
               && (sonde.st_ctim.tv_sec != avant.st_ctim.tv_sec || sonde.st_ctim.tv_nsec != avant.st_ctim.tv_nsec);
    }());
    // Gives the file the modification time it had before it changed, to the
    // nanosecond, or that time plus `decalage` seconds.
    const auto RemetDate = [&](const QString &chemin, int decalage = 0) {
        struct timespec temps[2] = {avant.st_atim, avant.st_mtim};
        temps[1].tv_sec += decalage;
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(chemin).constData(), temps, 0), 0);
    };
#else
    if (memesAttributs || changement == Changement::Date)
        QSKIP("needs POSIX file times");
    const auto RemetDate = [](const QString &, int = 0) {};
#endif

    switch (changement) {
    case Changement::Taille:
        EcrisPhoto(b, Qt::blue, QSize(900, 600));
        break;
    case Changement::Date:
        EcrisPhoto(b, Qt::blue, QSize(800, 600));
        RemetDate(b, 10);
        break;
    case Changement::SurPlace:
        EcrisPhoto(b, Qt::blue, QSize(800, 600));
        RemetDate(b);
        break;
    case Changement::Renomme:
        EcrisPhoto(Chemin("nouveau.bmp"), Qt::blue, QSize(800, 600));
        RemetDate(Chemin("nouveau.bmp"));
        QVERIFY(::rename(QFile::encodeName(Chemin("nouveau.bmp")).constData(), QFile::encodeName(b).constData()) == 0);
        break;
    case Changement::Abime: {
        QFile fichier(b);
        QVERIFY(fichier.open(QIODevice::ReadWrite));
        fichier.resize(fichier.size() / 3);
        break;
    }
    case Changement::Supprime:
        QVERIFY(QFile::remove(b));
        break;
    }
#ifdef Q_OS_UNIX
    if (memesAttributs) {
        struct stat apres;
        QCOMPARE(stat(QFile::encodeName(b).constData(), &apres), 0);
        QCOMPARE(apres.st_size, avant.st_size);
        QCOMPARE(apres.st_mtim.tv_sec, avant.st_mtim.tv_sec);
        QCOMPARE(apres.st_mtim.tv_nsec, avant.st_mtim.tv_nsec);
    }
#endif

    lectures->Marque();
    Clique("ButtonAvance");
    QCOMPARE(NarrationPos, 2);
    switch (montre) {
    case Affichage::NouvelleImage: {
        QCOMPARE(erreurs, QStringList());
        // Decoded again, not taken from the background.
        QVERIFY(lectures->Lus().contains("b.bmp"));
        const QImage vue = fenetre->Image1->Picture();
        QVERIFY(vue == ChargeImageAffichee(b.toStdString(), QSize(LargeurImage, HauteurImage)));
        QVERIFY(vue != ancienne);
        break;
    }
    case Affichage::ImageManquante:
        QCOMPARE(erreurs, QStringList());
        QVERIFY(fenetre->Image1->Picture().isNull());
        QVERIFY(fenetre->MemoNarraComment->toPlainText().startsWith("Manque le fichier de l'image\n"));
        break;
    case Affichage::ErreurDuDecodeur:
        QCOMPARE(PrendsErreurs(), QStringList{MessageDeChargement(b)});
        QCOMPARE(fenetre->LabelGauche->text(), QString("a.bmp"));
        break;
    }
}

void TestPrechargement::voisinIllisible_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<Illisible>("sorte");
    QTest::addColumn<QByteArray>("octets");
    // Named as a picture: the background tries it. Another name it may
    // leave alone, and then there is nothing to wait for.
    QTest::addColumn<bool>("essaye");

    QTest::newRow("garbage jpeg") << "abime.jpg" << Illisible::Octets << QByteArray("ceci n'est pas une image")
                                  << true;
    QTest::newRow("truncated jpeg") << "coupe.jpg" << Illisible::JpegCoupe << QByteArray() << true;
    QTest::newRow("png named bmp") << "faux.bmp" << Illisible::Octets
                                   << QByteArray("\x89PNG\r\n\x1a\n and the rest") << true;
    QTest::newRow("not a picture kind") << "notes.txt" << Illisible::Octets << QByteArray("bonjour") << false;
}

void TestPrechargement::voisinIllisible()
{
    QFETCH(QString, nom);
    QFETCH(Illisible, sorte);
    QFETCH(QByteArray, octets);
    QFETCH(bool, essaye);

    EcrisIllisible(Chemin(nom), sorte, octets);
    EcrisPhoto(Chemin("a.png"), Qt::green, QSize(200, 100));
    EcrisOctets(Chemin("a.png.txt"), "commentaire de a");
    Prepare("a.png\r\n" + nom.toUtf8() + "\r\n");

    // Shown, then its neighbour has all the time it needs: no word of it.
    LECTURES(lectures);
    lectures->Marque();
    Clique("ButtonDebut");
    if (essaye)
        QTRY_VERIFY(lectures->Ferme(nom));
    QCoreApplication::processEvents();
    QCOMPARE(erreurs, QStringList());

    // Stepped to: the message a load without any background decode gives,
    // and the previous entry stays on screen.
    const QString attendu = MessageDeChargement(Chemin(nom));
    QVERIFY(!attendu.isEmpty());
    for (int fois = 1; fois <= 2; ++fois) {
        Clique("ButtonAvance");
        QCOMPARE(PrendsErreurs(), QStringList{attendu});
        QCOMPARE(NarrationPos, 2);
        QCOMPARE(fenetre->LabelGauche->text(), QString("a.png"));
        QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QString("commentaire de a"));
        QVERIFY(fenetre->Image1->Picture()
                        == ChargeImageAffichee(Chemin("a.png").toStdString(), QSize(LargeurImage, HauteurImage)));
        // Once more, from the first entry.
        lectures->Marque();
        Clique("ButtonDebut");
        if (essaye)
            QTRY_VERIFY(lectures->Ferme(nom));
        QCoreApplication::processEvents();
        QCOMPARE(erreurs, QStringList());
    }
}

void TestPrechargement::listeChangee_data()
{
    QTest::addColumn<Edition>("edition");
    QTest::addColumn<bool>("gardee");  // whether the picture decoded before still serves
    QTest::newRow("narration text edited") << Edition::TexteEdite << false;
    QTest::newRow("working folder changed") << Edition::DossierChange << false;
    QTest::newRow("same bytes set again") << Edition::MemesOctets << true;
    QTest::newRow("typed, then undone") << Edition::TapeAnnule << true;
}

void TestPrechargement::listeChangee()
{
    QFETCH(Edition, edition);
    QFETCH(bool, gardee);

    EcrisPhoto(Chemin("a.jpg"), Qt::red);
    EcrisPhoto(Chemin("b.jpg"), Qt::green);
    Prepare("a.jpg\r\nb.jpg\r\n");
    LECTURES(lectures);
    lectures->Marque();
    Clique("ButtonDebut");
    QTRY_VERIFY(lectures->Ferme("b.jpg"));

    TMemo *editeur = fenetre->MemoDefinirNarration;
    switch (edition) {
    case Edition::TexteEdite:
        editeur->SetOctets("a.jpg\r\nb.jpg\r\nc.jpg\r\n");
        break;
    case Edition::DossierChange:
        // The same names in another folder, and the same path spelled
        // differently (a trailing delimiter): either way a new folder.
        fenetre->DirectoryEditTravail->SetDirectory(Dossier() + "/");
        break;
    case Edition::MemesOctets:
        editeur->SetOctets("a.jpg\r\nb.jpg\r\n");
        break;
    case Edition::TapeAnnule:
        editeur->moveCursor(QTextCursor::End);
        QTest::keyClicks(editeur, "c.jpg");
        QCOMPARE(editeur->Octets(), std::string("a.jpg\r\nb.jpg\r\nc.jpg"));
        editeur->undo();
        break;
    }
    lectures->Marque();
    Clique("ButtonAvance");
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(fenetre->LabelGauche->text(), QString("b.jpg"));
    // The list came back to the same bytes: what was decoded for them still
    // serves. Otherwise decoded again, to the same picture.
    QCOMPARE(lectures->Lus().contains("b.jpg"), !gardee);
    QVERIFY(fenetre->Image1->Picture()
                    == ChargeImageAffichee(Chemin("b.jpg").toStdString(), QSize(LargeurImage, HauteurImage)));
}

void TestPrechargement::auPlusTrois()
{
    const QStringList noms{"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg"};
    QByteArray liste;
    for (int i = 0; i < noms.size(); ++i) {
        EcrisPhoto(Chemin(noms.at(i)), QColor::fromHsv(i * 50, 200, 200), QSize(700, 500));
        liste += noms.at(i).toUtf8() + "\r\n";
    }
    Prepare(liste);

    // After each step the background decodes the neighbours it does not
    // hold, the way the user goes first, and keeps nothing else: a step to
    // a neighbour reads nothing of its file, and an entry left two behind
    // is decoded again when it becomes a neighbour once more.
    const struct
    {
        const char *bouton;
        int position;
        bool decodee;        // whether the step reads its own file
        QStringList voisins; // what the background then reads
    } pas[] = {
        {"ButtonDebut", 1, true, {"2.jpg"}},
        {"ButtonAvance", 2, false, {"3.jpg"}},
        {"ButtonAvance", 3, false, {"4.jpg"}},
        {"ButtonRecule", 2, false, {"1.jpg"}},
        {"ButtonFin", 6, true, {"5.jpg"}},
        {"ButtonRecule", 5, false, {"4.jpg"}},
        {"ButtonRecule", 4, false, {"3.jpg"}},
        {"ButtonDebut", 1, true, {"2.jpg"}},
        {"ButtonAvance", 2, false, {"3.jpg"}},
    };
    LECTURES(lectures);
    for (const auto &p : pas) {
        const QString nom = noms.at(p.position - 1);
        lectures->Marque();
        Clique(p.bouton);
        QCOMPARE(NarrationPos, p.position);
        QCOMPARE(lectures->Lus().contains(nom), p.decodee);
        for (const QString &voisin : p.voisins)
            QTRY_VERIFY2(lectures->Ferme(voisin), qPrintable(voisin));
        QStringList arriere = lectures->Lus();
        arriere.removeAll(nom);
        QCOMPARE(arriere, p.voisins);
        QVERIFY(fenetre->Image1->Picture()
                        == ChargeImageAffichee(Chemin(nom).toStdString(), QSize(LargeurImage, HauteurImage)));
    }
    QCOMPARE(erreurs, QStringList());
}

void TestPrechargement::pasPresses()
{
    QByteArray liste;
    for (int i = 1; i <= 8; ++i) {
        EcrisPhoto(Chemin(QString("%1.jpg").arg(i)), QColor::fromHsv(i * 40, 200, 200), QSize(700, 500));
        liste += QString("%1.jpg\r\n").arg(i).toUtf8();
    }
    EcrisPhoto(Chemin("leurre.jpg"), Qt::black, QSize(700, 500));
    Prepare(liste);
    LECTURES(lectures);
    lectures->Marque();
    Clique("ButtonDebut");
    QTRY_VERIFY(lectures->Ferme("2.jpg"));
    Leurre leurre(*Pre(), Chemin("leurre.jpg").toStdString());
    QVERIFY(leurre.Tient());

    // Each step comes while the worker is still busy. A step shows its
    // picture without reading it when the step before left it decoded;
    // otherwise the step decodes it itself, as it would without any
    // background.
    QStringList prets{"1.jpg", "2.jpg"};
    for (const PasPresse &p : PasPlusVitesQueLeDecodage()) {
        const QString nom = QString("%1.jpg").arg(p.position);
        lectures->Marque();
        Clique(p.position > NarrationPos ? "ButtonAvance" : "ButtonRecule");
        QCOMPARE(NarrationPos, p.position);
        QCOMPARE(erreurs, QStringList());
        QCOMPARE(fenetre->LabelGauche->text(), nom);
        QCOMPARE(lectures->Lus(), prets.contains(nom) ? QStringList() : QStringList{nom});
        QVERIFY2(fenetre->Image1->Picture()
                         == ChargeImageAffichee(Chemin(nom).toStdString(), QSize(LargeurImage, HauteurImage)),
                 qPrintable(nom));
        prets = p.prets;
    }

    // Let go, the worker decodes what the last step queued, in that order;
    // the next step takes it without reading it again.
    lectures->Marque();
    leurre.Lache();
    const QStringList file = PasPlusVitesQueLeDecodage().back().file;
    for (const QString &nom : file)
        QTRY_VERIFY2(lectures->Ferme(nom), qPrintable(nom));
    QStringList lus = lectures->Lus();
    lus.removeAll("leurre.jpg");
    QCOMPARE(lus, file);
    lectures->Marque();
    Clique("ButtonRecule");
    QCOMPARE(NarrationPos, 1);
    QCOMPARE(lectures->Lus(), QStringList());
    QVERIFY(fenetre->Image1->Picture()
                    == ChargeImageAffichee(Chemin("1.jpg").toStdString(), QSize(LargeurImage, HauteurImage)));
    QCOMPARE(erreurs, QStringList());
}

void TestPrechargement::illisiblePresse()
{
    // An undecodable picture queued two ahead while the user outruns the
    // background: no word of it until the user steps to it, then the
    // message a load without any background decode gives.
    EcrisPhoto(Chemin("1.jpg"), Qt::red, QSize(700, 500));
    EcrisPhoto(Chemin("2.jpg"), Qt::green, QSize(700, 500));
    EcrisIllisible(Chemin("3.jpg"), Illisible::JpegCoupe);
    EcrisPhoto(Chemin("leurre.jpg"), Qt::black, QSize(700, 500));
    Prepare("1.jpg\r\n2.jpg\r\n3.jpg\r\n");
    LECTURES(lectures);
    lectures->Marque();
    Clique("ButtonDebut");
    QTRY_VERIFY(lectures->Ferme("2.jpg"));
    {
        Leurre leurre(*Pre(), Chemin("leurre.jpg").toStdString());
        QVERIFY(leurre.Tient());
        lectures->Marque();
        Clique("ButtonAvance");
        QCOMPARE(lectures->Lus(), QStringList());
    }
    // Let go, the worker has tried it.
    QTRY_VERIFY(lectures->Ferme("3.jpg"));
    QCoreApplication::processEvents();
    QCOMPARE(erreurs, QStringList());

    Clique("ButtonAvance");
    QCOMPARE(NarrationPos, 3);
    QCOMPARE(PrendsErreurs(), QStringList{MessageDeChargement(Chemin("3.jpg"))});
    QCOMPARE(fenetre->LabelGauche->text(), QString("2.jpg"));
}

void TestPrechargement::destructionPendantUnDecodage()
{
    // A picture whose decode takes a while: stored, not compressed, so it
    // is quick to write and long to read.
    {
        QImageWriter ecrivain(Chemin("grande.png"), "png");
        ecrivain.setQuality(100);
        QVERIFY(ecrivain.write(Photo(QSize(4000, 3000), Qt::red)));
    }
    EcrisPhoto(Chemin("a.png"), Qt::green, QSize(200, 100));
    // A first step with no neighbour, so that the window's background
    // decoder exists before it has anything to decode.
    Prepare("a.png\r\n");
    Clique("ButtonDebut");
    QVERIFY(Pre());
    // The worker is held as its decode begins, and let go just before
    // the window goes, so that the window goes during that decode.
    const std::string grande = Chemin("grande.png").toStdString();
    QSemaphore commence, libere;
    SondeTests::DefinisDebutDeDecodage(*Pre(), [&](const std::string &chemin) {
        if (chemin != grande)
            return;
        commence.release();
        libere.acquire();
    });
    // Whatever fails below, the worker is let go, or the window would wait
    // for it for ever.
    const auto relache = qScopeGuard([&] {
        if (fenetre)
            SondeTests::DefinisDebutDeDecodage(*Pre(), {});
        libere.release();
    });
    fenetre->MemoDefinirNarration->SetOctets("a.png\r\ngrande.png\r\n");
    Clique("ButtonDebut");
    QVERIFY(commence.tryAcquire(1, 30000));
    libere.release();
    // The window goes while its neighbour is being decoded: it waits for
    // the worker, which touches nothing of it.
    fenetre.reset();
    QCOMPARE(erreurs, QStringList());
}

void TestPrechargement::tubeNonLu()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a named pipe");
#else
    // A named pipe with a picture's name: reading it would block until
    // someone writes, and the window could not close meanwhile. It is the
    // entry ahead of the one shown, which the background takes first, and
    // the entry behind comes after it: once that one is read, the worker
    // is past the pipe.
    const QByteArray tube = QFile::encodeName(Chemin("tube.png"));
    QCOMPARE(mkfifo(tube.constData(), 0600), 0);
    EcrisPhoto(Chemin("a.png"), Qt::green, QSize(200, 100));
    EcrisPhoto(Chemin("b.png"), Qt::blue, QSize(200, 100));
    Prepare("a.png\r\nb.png\r\ntube.png\r\n");
    LECTURES(lectures);
    lectures->Marque();
    NarrationPos = 1;
    Clique("ButtonAvance");
    QCOMPARE(fenetre->LabelGauche->text(), QString("b.png"));

    const bool passe = QTest::qWaitFor([&] { return lectures->Ferme("a.png"); }, 5000);
    // Should the worker be stuck in the pipe, free it before failing.
    const int ecriture = ::open(tube.constData(), O_WRONLY | O_NONBLOCK);
    if (ecriture >= 0)
        ::close(ecriture);
    QVERIFY2(passe, "the worker is reading the pipe");
    QCOMPARE(ecriture, -1);
    QCOMPARE(erreurs, QStringList());
#endif
}

QUORVEL_TEST_MAIN(TestPrechargement)
#include "tst_prechargement.moc"
