// The neighbours of the entry shown, decoded in the background: what a step
// shows is what the viewer shows without them (same pixels, same messages at
// the same moment), a file changed since its decode is decoded again, a
// changed narration or folder drops them, at most three are held at a
// person's pace and four when the user outruns the background (which then
// works two entries ahead, the way the user is going), and the window can be
// destroyed while one is being decoded.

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
    Prechargement *Pre() const { return fenetre->findChild<Prechargement *>(); }
    // Waits for the background decodes; true when the picture of that file
    // is held, decoded.
    bool Prete(const QString &nom);
    // The picture held for that file, as a step would take it.
    QImage Tenue(const QString &nom);
};

bool TestPrechargement::Prete(const QString &nom)
{
    Prechargement *pre = Pre();
    if (!pre)
        return false;
    pre->AttendsInactif();
    return pre->Tient(Chemin(nom).toStdString());
}

QImage TestPrechargement::Tenue(const QString &nom)
{
    const std::string chemin = Chemin(nom).toStdString();
    return Pre()->Prends(chemin, VerifieImage(chemin)).value_or(QImage());
}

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

    Clique("ButtonDebut");
    // Forward to the end, then back to the start: every step but the first
    // shows a picture decoded in the background.
    QStringList ordre = noms.mid(1);
    for (int i = noms.size() - 2; i >= 0; --i)
        ordre << noms.at(i);
    for (const QString &nom : ordre) {
        QVERIFY2(Prete(nom), qPrintable(nom));
        const QImage tenue = Tenue(nom);
        Clique(NarrationPos < noms.indexOf(nom) + 1 ? "ButtonAvance" : "ButtonRecule");
        QCOMPARE(erreurs, QStringList());
        QCOMPARE(fenetre->LabelGauche->text(), nom);
        const QImage vue = fenetre->Image1->Picture();
        QCOMPARE(vue.cacheKey(), tenue.cacheKey());
        QVERIFY2(vue == ChargeImageAffichee(Chemin(nom).toStdString()), qPrintable(nom));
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
    Clique("ButtonDebut");
    QVERIFY(Prete("b.bmp"));
    const QImage ancienne = Tenue("b.bmp");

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

    Clique("ButtonAvance");
    QCOMPARE(NarrationPos, 2);
    switch (montre) {
    case Affichage::NouvelleImage: {
        QCOMPARE(erreurs, QStringList());
        const QImage vue = fenetre->Image1->Picture();
        QVERIFY(vue.cacheKey() != ancienne.cacheKey());
        QVERIFY(vue == ChargeImageAffichee(b.toStdString()));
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

    QTest::newRow("garbage jpeg") << "abime.jpg" << Illisible::Octets << QByteArray("ceci n'est pas une image");
    QTest::newRow("truncated jpeg") << "coupe.jpg" << Illisible::JpegCoupe << QByteArray();
    QTest::newRow("png named bmp") << "faux.bmp" << Illisible::Octets << QByteArray("\x89PNG\r\n\x1a\n and the rest");
    QTest::newRow("not a picture kind") << "notes.txt" << Illisible::Octets << QByteArray("bonjour");
}

void TestPrechargement::voisinIllisible()
{
    QFETCH(QString, nom);
    QFETCH(Illisible, sorte);
    QFETCH(QByteArray, octets);

    EcrisIllisible(Chemin(nom), sorte, octets);
    EcrisPhoto(Chemin("a.png"), Qt::green, QSize(200, 100));
    EcrisOctets(Chemin("a.png.txt"), "commentaire de a");
    Prepare("a.png\r\n" + nom.toUtf8() + "\r\n");

    // Shown, then its neighbour has all the time it needs: no word of it.
    Clique("ButtonDebut");
    Pre()->AttendsInactif();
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
        QVERIFY(fenetre->Image1->Picture() == ChargeImageAffichee(Chemin("a.png").toStdString()));
        // Once more, from the first entry.
        Clique("ButtonDebut");
        Pre()->AttendsInactif();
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
    Clique("ButtonDebut");
    QVERIFY(Prete("b.jpg"));
    const QImage tenue = Tenue("b.jpg");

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
    Clique("ButtonAvance");
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(fenetre->LabelGauche->text(), QString("b.jpg"));
    const QImage vue = fenetre->Image1->Picture();
    if (gardee) {
        // The list came back to the same bytes: what was decoded for them
        // still serves.
        QCOMPARE(vue.cacheKey(), tenue.cacheKey());
    } else {
        // Decoded again, to the same picture.
        QVERIFY(vue.cacheKey() != tenue.cacheKey());
        QVERIFY(vue == tenue);
    }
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

    // After each step: the entry shown and its neighbours, nothing else.
    const struct
    {
        const char *bouton;
        int position;
    } pas[] = {{"ButtonDebut", 1}, {"ButtonAvance", 2}, {"ButtonAvance", 3}, {"ButtonFin", 6},
               {"ButtonRecule", 5}, {"ButtonRecule", 4}, {"ButtonDebut", 1}, {"ButtonAvance", 2}};
    for (const auto &p : pas) {
        Clique(p.bouton);
        QCOMPARE(NarrationPos, p.position);
        Pre()->AttendsInactif();
        QStringList tenus;
        for (int i = 0; i < noms.size(); ++i)
            if (Pre()->Tient(Chemin(noms.at(i)).toStdString()))
                tenus << noms.at(i);
        QStringList attendus;
        for (int i = std::max(1, p.position - 1); i <= std::min(int(noms.size()), p.position + 1); ++i)
            attendus << noms.at(i - 1);
        QCOMPARE(tenus, attendus);
        QCOMPARE(Pre()->NombreTenus(), int(attendus.size()));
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
    Clique("ButtonDebut");
    QVERIFY(Prete("2.jpg"));
    Leurre leurre(*Pre(), Chemin("leurre.jpg").toStdString());
    QVERIFY(leurre.Tient());

    const auto Noms = [this](const std::vector<std::string> &chemins) {
        QStringList noms;
        for (const std::string &chemin : chemins)
            noms << QDir(Dossier()).relativeFilePath(QString::fromStdString(chemin));
        return noms;
    };
    // Each step comes while the worker is still busy. The queue is the
    // order the worker will take: the newest request first, two ahead
    // before one ahead, so that it decodes the next but one while the step
    // decodes its own entry, unless it already has the next one waiting.
    const struct
    {
        const char *bouton;
        int position;
        QStringList file;    // queued, in the worker's order
        QStringList prets;   // decoded and held
    } pas[] = {
        {"ButtonAvance", 2, {"4.jpg", "3.jpg"}, {"1.jpg", "2.jpg"}},
        {"ButtonAvance", 3, {"4.jpg"}, {"2.jpg", "3.jpg"}},
        {"ButtonAvance", 4, {"6.jpg", "5.jpg"}, {"3.jpg", "4.jpg"}},
        // Back: the queue turns the other way, what was ahead is dropped.
        {"ButtonRecule", 3, {"1.jpg", "2.jpg"}, {"3.jpg", "4.jpg"}},
        {"ButtonRecule", 2, {"1.jpg"}, {"2.jpg", "3.jpg"}},
    };
    for (const auto &p : pas) {
        Clique(p.bouton);
        QCOMPARE(NarrationPos, p.position);
        QCOMPARE(erreurs, QStringList());
        QCOMPARE(fenetre->LabelGauche->text(), QString("%1.jpg").arg(p.position));
        QCOMPARE(Noms(Pre()->FileDAttente()), p.file);
        QStringList prets;
        for (int i = 1; i <= 8; ++i)
            if (Pre()->Tient(Chemin(QString("%1.jpg").arg(i)).toStdString()))
                prets << QString("%1.jpg").arg(i);
        QCOMPARE(prets, p.prets);
        // The busy decode is no longer wanted: only these are held, never
        // more than four.
        QCOMPARE(Pre()->NombreTenus(), int(p.file.size() + p.prets.size()));
        QVERIFY(Pre()->NombreTenus() <= 4);
    }

    // Let go, the worker decodes what is queued; the next step takes it.
    leurre.Lache();
    QVERIFY(Prete("1.jpg"));
    const QImage tenue = Tenue("1.jpg");
    Clique("ButtonRecule");
    QCOMPARE(NarrationPos, 1);
    QCOMPARE(fenetre->Image1->Picture().cacheKey(), tenue.cacheKey());
    QVERIFY(fenetre->Image1->Picture() == ChargeImageAffichee(Chemin("1.jpg").toStdString()));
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
    Clique("ButtonDebut");
    QVERIFY(Prete("2.jpg"));
    {
        Leurre leurre(*Pre(), Chemin("leurre.jpg").toStdString());
        QVERIFY(leurre.Tient());
        Clique("ButtonAvance");
        QCOMPARE(Pre()->FileDAttente(), std::vector<std::string>{Chemin("3.jpg").toStdString()});
    }
    QCoreApplication::processEvents();
    QCOMPARE(erreurs, QStringList());
    QVERIFY(!Pre()->Attend(Chemin("3.jpg").toStdString()));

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
    Pre()->DefinisDebutDeDecodage([&](const std::string &chemin) {
        if (chemin != grande)
            return;
        commence.release();
        libere.acquire();
    });
    // Whatever fails below, the worker is let go, or the window would wait
    // for it for ever.
    const auto relache = qScopeGuard([&] {
        if (fenetre)
            Pre()->DefinisDebutDeDecodage({});
        libere.release();
    });
    fenetre->MemoDefinirNarration->SetOctets("a.png\r\ngrande.png\r\n");
    Clique("ButtonDebut");
    QVERIFY(commence.tryAcquire(1, 30000));
    QVERIFY(Pre()->EnCours(grande));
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
    // someone writes, and the window could not close meanwhile.
    const QByteArray tube = QFile::encodeName(Chemin("tube.png"));
    QCOMPARE(mkfifo(tube.constData(), 0600), 0);
    EcrisPhoto(Chemin("a.png"), Qt::green, QSize(200, 100));
    Prepare("a.png\r\ntube.png\r\n");
    Clique("ButtonDebut");

    const bool inactif = Pre()->AttendsInactif(5000);
    // Should the worker be stuck in the pipe, free it before failing.
    const int ecriture = ::open(tube.constData(), O_WRONLY | O_NONBLOCK);
    if (ecriture >= 0)
        ::close(ecriture);
    QVERIFY2(inactif, "the worker is reading the pipe");
    QCOMPARE(ecriture, -1);
    QCOMPARE(erreurs, QStringList());
#endif
}

QUORVEL_TEST_MAIN(TestPrechargement)
#include "tst_prechargement.moc"
