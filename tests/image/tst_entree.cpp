// What the viewer and the show are given for an entry, and how the
// background decoder paces itself on their steps, without a window: the
// entry's paths and neighbours from the narration's index, its name as the
// list editor shows it, its format's defaults and drawing rules; what is
// held and queued at a person's pace and when the user outruns the
// background, and the picture handed over at start-up.

#include "sonde.h"
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "image/chargement.h"
#include "image/entree.h"
#include "image/prechargement.h"
#include "storage/narration.h"

#include "outils_image.h"

class TstEntree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void decritEntree_data();
    void decritEntree();
    void nomAffiche_data();
    void nomAffiche();
    void texteMessage_data();
    void texteMessage();
    void formatEtDessin();
    void nomsDAutreCasse();

    void auRythmeDUnePersonne();
    void plusVitequeLeDecodage();
    void illisibleEnAvance();
    void imageDuDemarrage_data();
    void imageDuDemarrage();

private:
    std::string Chemin(const QString &nom) const { return QDir(dossier.path()).filePath(nom).toStdString(); }
    QStringList Noms(const std::vector<std::string> &chemins) const;
    QStringList Prets(const Prechargement &pre) const;
    // A step as the viewer and the show take it: the decoder told of the
    // entry, its picture taken, then its neighbours started.
    QImage Pas(Prechargement &pre, int position);

    QTemporaryDir dossier;
    IndexNarration huit;
};

void TstEntree::initTestCase()
{
    QVERIFY(dossier.isValid());
    std::string liste;
    for (int i = 1; i <= 8; ++i) {
        EcrisPhoto(QString::fromStdString(Chemin(QStringLiteral("%1.jpg").arg(i))), QColor::fromHsv(i * 40, 200, 200),
                   QSize(700, 500));
        liste += std::to_string(i) + ".jpg\r\n";
    }
    EcrisPhoto(QString::fromStdString(Chemin("leurre.jpg")), Qt::black, QSize(700, 500));
    huit = IndexNarration(liste);
}

QStringList TstEntree::Noms(const std::vector<std::string> &chemins) const
{
    QStringList noms;
    for (const std::string &chemin : chemins)
        noms << (chemin.empty() ? QString() : QDir(dossier.path()).relativeFilePath(QString::fromStdString(chemin)));
    return noms;
}

QStringList TstEntree::Prets(const Prechargement &pre) const
{
    QStringList prets;
    for (int i = 1; i <= 8; ++i)
        if (pre.Tient(Chemin(QStringLiteral("%1.jpg").arg(i))))
            prets << QStringLiteral("%1.jpg").arg(i);
    return prets;
}

QImage TstEntree::Pas(Prechargement &pre, int position)
{
    const EntreeAffichee entree = DecritEntree(huit, dossier.path().toStdString(), position);
    pre.Suis(entree.voisinage);
    const QImage image = pre.Charge(entree.chemin);
    pre.PrechargeVoisins();
    return image;
}

void TstEntree::decritEntree_data()
{
    QTest::addColumn<QByteArray>("liste");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("nom");
    // The picture, then the neighbours one and two away, after and before.
    QTest::addColumn<QByteArrayList>("entrees");

    using L = QByteArrayList;
    const QByteArray latin("caf\xE9.png"), utf8("d\xC3\xA9j\xC3\xA0.png");
    const QByteArray cinq = "a.png\r\nb.png\r\n\r\n" + latin + "\r\n" + utf8 + "\r\n";
    QTest::newRow("first") << cinq << 1 << "a.png" << L{"a.png", "b.png", "", "", ""};
    // An empty entry is no neighbour to decode.
    QTest::newRow("beside an empty entry") << cinq << 2 << "b.png" << L{"b.png", "", "a.png", latin, ""};
    QTest::newRow("Latin-1 name") << cinq << 4 << QString::fromUtf8("café.png") << L{latin, utf8, "", "", "b.png"};
    QTest::newRow("UTF-8 name, last") << cinq << 5 << QString::fromUtf8("déjà.png") << L{utf8, "", latin, "", ""};
    QTest::newRow("outside the entries") << cinq << 9 << "" << L{"", "", "", "", ""};
}

// Paths keep the entry's bytes; only the name is decoded, as the list
// editor decodes its line.
void TstEntree::decritEntree()
{
    QFETCH(QByteArray, liste);
    QFETCH(int, position);
    QFETCH(QString, nom);
    QFETCH(QByteArrayList, entrees);

    const IndexNarration narration(liste.toStdString());
    const std::string racine = dossier.path().toStdString();
    const EntreeAffichee e = DecritEntree(narration, racine, position, 7);
    const auto octets = [&](const QByteArray &entree) {
        return entree.isEmpty() ? std::string() : CheminImage(racine, entree.toStdString());
    };
    const QByteArrayList &chemins = entrees;
    QCOMPARE(e.nom, nom);
    QCOMPARE(e.entree, narration.Entree(position));
    QCOMPARE(e.chemin, CheminImage(racine, e.entree));
    QVERIFY(!e.existe);
    QCOMPARE(e.voisinage.chemin, e.chemin);
    if (!chemins.at(0).isEmpty())
        QCOMPARE(e.chemin, octets(chemins.at(0)));
    QCOMPARE(e.voisinage.suivant, octets(chemins.at(1)));
    QCOMPARE(e.voisinage.precedent, octets(chemins.at(2)));
    QCOMPARE(e.voisinage.apresSuivant, octets(chemins.at(3)));
    QCOMPARE(e.voisinage.avantPrecedent, octets(chemins.at(4)));
    QCOMPARE(e.voisinage.position, position);
    QCOMPARE(e.voisinage.version, std::uint64_t(7));
    QCOMPARE(e.voisinage.dossier, racine);
}

// Pictures found where only a name in another case is on disk, for the
// entry and its neighbours; the side files keep the entry's own name.
void TstEntree::nomsDAutreCasse()
{
    QTemporaryDir autre;
    QVERIFY(autre.isValid());
    const std::string racine = autre.path().toStdString();
    for (const char *nom : {"IMG_0001.jpg", "img_0002.JPG", "IMG_0003.Jpg"})
        QVERIFY(QFile::copy(QStringLiteral(QUORVEL_IMAGES_TESTS "/jpeg-gris.jpg"), autre.filePath(nom)));
    const IndexNarration narration("IMG_0001.JPG\r\nIMG_0002.JPG\r\nIMG_0003.JPG\r\nIMG_0004.JPG\r\n");

    const EntreeAffichee e = DecritEntree(narration, racine, 2);
    QVERIFY(e.existe);
    QCOMPARE(e.chemin, CheminImage(racine, "img_0002.JPG"));
    QCOMPARE(e.cotes, CheminImage(racine, "IMG_0002.JPG"));
    QCOMPARE(e.voisinage.chemin, e.chemin);
    QCOMPARE(e.voisinage.precedent, CheminImage(racine, "IMG_0001.jpg"));
    QCOMPARE(e.voisinage.suivant, CheminImage(racine, "IMG_0003.Jpg"));
    QCOMPARE(e.voisinage.apresSuivant, CheminImage(racine, "IMG_0004.JPG"));
    QVERIFY(!ChargeImageAffichee(e.chemin, ZoneImage).isNull());
    QVERIFY(!DecritEntree(narration, racine, 4).existe);
}

void TstEntree::nomAffiche_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("texte");

    QTest::newRow("UTF-8") << QByteArray("\xC3\xA9t\xC3\xA9.jpg") << QString::fromUtf8("été.jpg");
    QTest::newRow("Latin-1") << QByteArray("\xE9t\xE9.jpg") << QString::fromUtf8("été.jpg");
    QTest::newRow("Windows-1252 quote") << QByteArray("l\x92" "eau.jpg") << QString::fromUtf8("l’eau.jpg");
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF" "a.jpg")
                                          << QChar(0xFEFF) + QStringLiteral("a.jpg");
    // A lone CR splits the line in the list editor: each side decoded alone.
    QTest::newRow("lines decoded apart") << QByteArray("\xC3\xA9\r\xE9") << QString::fromUtf8("é\ré");
}

void TstEntree::nomAffiche()
{
    QFETCH(QByteArray, octets);
    QFETCH(QString, texte);
    QCOMPARE(NomAffiche(octets.toStdString()), texte);
}

void TstEntree::texteMessage_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("texte");

    QTest::newRow("UTF-8") << QByteArray("Unable to open file \"/\xC3\xA9t\xC3\xA9.png\"")
                           << QString::fromUtf8("Unable to open file \"/été.png\"");
    QTest::newRow("Latin-1 name") << QByteArray("Unable to open file \"/tmp/\xE9t\xE9.png\"")
                                  << QString::fromUtf8("Unable to open file \"/tmp/été.png\"");
    // A UTF-8 folder keeps its letters beside a Latin-1 name.
    QTest::newRow("UTF-8 folder, Windows-1252 name")
        << QByteArray("\"/d\xC3\xA9j\xC3\xA0/l\x92\xE9t\xE9.png\"") << QString::fromUtf8("\"/déjà/l’été.png\"");
    QTest::newRow("cut sequence at the end") << QByteArray("a\xC3") << QString::fromUtf8("aÃ");
}

void TstEntree::texteMessage()
{
    QFETCH(QByteArray, octets);
    QFETCH(QString, texte);
    QCOMPARE(TexteMessage(octets.toStdString()), texte);
}

void TstEntree::formatEtDessin()
{
    // No format file, no comment: the defaults, and no error.
    const FormatCommentaire format = LisFormatEntree(Chemin("1.jpg"));
    QCOMPARE(format.taille, std::string("12"));
    QCOMPARE(format.style, std::string("Normal"));
    QCOMPARE(format.police, clBlack);
    QCOMPARE(format.fond, clSilver);
    QCOMPARE(LisCommentaireEntree(Chemin("1.jpg")), std::string());
    EcrisOctets(QString::fromStdString(Chemin("2.jpg.format")), "0\r\ngras ET italique\r\n255\r\n0\r\n");
    const FormatCommentaire lu = LisFormatEntree(Chemin("2.jpg"));
    QCOMPARE(lu.taille, std::string("0"));
    QCOMPARE(lu.police, 255);

    // Sizes: an invalid text is 12, a valid one kept, drawn within bounds.
    QCOMPARE(TailleFormat("abc"), 12);
    QCOMPARE(TailleFormat(lu.taille), 0);
    QCOMPARE(TailleDessinee(0), 1);
    QCOMPARE(TailleDessinee(14), 14);
    QCOMPARE(TailleDessinee(2000000), 1000);

    const struct
    {
        int index;
        bool gras, italique;
    } styles[] = {{-1, false, false}, {0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto &s : styles) {
        QFont police;
        police.setBold(true);
        police.setItalic(true);
        AppliqueStylePolice(police, s.index);
        QCOMPARE(police.bold(), s.gras);
        QCOMPARE(police.italic(), s.italique);
    }
    QCOMPARE(IndexStyle(lu.style), 3);

    QCOMPARE(LignesImageManquante("/d/x.png"),
             std::string("Manque le fichier de l'image\r\n\"/d/x.png\".\r\n"
                         "Modifier la narration ou ajouter le fichier de l'image.\r\n"));
}

// Whatever the way, once the background is done: the entry shown and its
// neighbours, nothing else; the way the user goes is decoded first.
void TstEntree::auRythmeDUnePersonne()
{
    Prechargement pre(nullptr, ZoneImage);
    QStringList decodes;  // in the order the worker began them
    std::mutex verrou;
    SondeTests::DefinisDebutDeDecodage(pre, [&](const std::string &chemin) {
        const std::lock_guard<std::mutex> garde(verrou);
        decodes << QDir(dossier.path()).relativeFilePath(QString::fromStdString(chemin));
    });
    const struct
    {
        int position;
        QStringList decodes;  // by the background, once the step is done
        QStringList prets;    // held then
    } pas[] = {
        {1, {"2.jpg"}, {"1.jpg", "2.jpg"}},
        {2, {"3.jpg"}, {"1.jpg", "2.jpg", "3.jpg"}},
        {8, {"7.jpg"}, {"7.jpg", "8.jpg"}},
        {7, {"6.jpg"}, {"6.jpg", "7.jpg", "8.jpg"}},
        // Back, with nothing held on either side: behind first.
        {3, {"2.jpg", "4.jpg"}, {"2.jpg", "3.jpg", "4.jpg"}},
        {3, {}, {"2.jpg", "3.jpg", "4.jpg"}},
    };
    for (const auto &p : pas) {
        QVERIFY(!Pas(pre, p.position).isNull());
        QVERIFY(SondeTests::AttendsInactif(pre, 60000));
        const std::lock_guard<std::mutex> garde(verrou);
        QCOMPARE(decodes, p.decodes);
        decodes.clear();
        QCOMPARE(Prets(pre), p.prets);
        QCOMPARE(SondeTests::NombreTenus(pre), int(p.prets.size()));
    }
    SondeTests::DefinisDebutDeDecodage(pre, {});
}

// Each step comes while the worker is still busy: the newest request first,
// two ahead before one ahead, so that the worker decodes the next but one
// while the step decodes its own entry, unless it has the next one waiting.
void TstEntree::plusVitequeLeDecodage()
{
    Prechargement pre(nullptr, ZoneImage);
    Pas(pre, 1);
    QVERIFY(SondeTests::AttendsInactif(pre, 60000));
    Leurre leurre(pre, Chemin("leurre.jpg"));
    QVERIFY(leurre.Tient());
    // The picture the worker is held on is under way, not held.
    QVERIFY(pre.EnCours(Chemin("leurre.jpg")));
    QVERIFY(pre.Attend(Chemin("leurre.jpg")));
    QVERIFY(pre.Occupe());
    QVERIFY(!pre.Tient(Chemin("leurre.jpg")));

    for (const PasPresse &p : PasPlusVitesQueLeDecodage()) {
        Pas(pre, p.position);
        QCOMPARE(Noms(SondeTests::FileDAttente(pre)), p.file);
        for (const QString &nom : p.file) {
            QVERIFY2(pre.Attend(Chemin(nom)), qPrintable(nom));
            QVERIFY2(!pre.EnCours(Chemin(nom)), qPrintable(nom));
        }
        QCOMPARE(Prets(pre), p.prets);
        // The busy decode is no longer wanted: only these are held, never
        // more than four.
        QCOMPARE(SondeTests::NombreTenus(pre), int(p.file.size() + p.prets.size()));
        QVERIFY(SondeTests::NombreTenus(pre) <= 4);
    }

    // Let go, the worker decodes what is queued. The next step still
    // outruns the background, as the step before it found its picture not
    // ready: one more is held, two ahead; then one at a person's pace.
    leurre.Lache();
    QVERIFY(pre.Tient(Chemin("3.jpg")));
    const QImage tenue = pre.Prends(Chemin("3.jpg"), VerifieImage(Chemin("3.jpg"))).value_or(QImage());
    QCOMPARE(Pas(pre, 3).cacheKey(), tenue.cacheKey());
    QVERIFY(SondeTests::AttendsInactif(pre, 60000));
    QCOMPARE(Prets(pre), (QStringList{"2.jpg", "3.jpg", "4.jpg", "5.jpg"}));
    Pas(pre, 4);
    QVERIFY(SondeTests::AttendsInactif(pre, 60000));
    QCOMPARE(Prets(pre), (QStringList{"3.jpg", "4.jpg", "5.jpg"}));
}

// An undecodable picture queued two ahead while the user outruns the
// background: once let go, the worker tries it and holds nothing for it, so
// that the step to it decodes it and raises its error then.
void TstEntree::illisibleEnAvance()
{
    QTemporaryDir autre;
    QVERIFY(autre.isValid());
    const auto chemin = [&](const char *nom) { return autre.filePath(QString::fromLatin1(nom)).toStdString(); };
    EcrisPhoto(QString::fromStdString(chemin("1.jpg")), Qt::red, QSize(700, 500));
    EcrisPhoto(QString::fromStdString(chemin("2.jpg")), Qt::green, QSize(700, 500));
    EcrisIllisible(QString::fromStdString(chemin("3.jpg")), Illisible::JpegCoupe);
    const IndexNarration trois("1.jpg\r\n2.jpg\r\n3.jpg\r\n");
    const auto pas = [&](Prechargement &pre, int position) {
        const EntreeAffichee entree = DecritEntree(trois, autre.path().toStdString(), position);
        pre.Suis(entree.voisinage);
        pre.Charge(entree.chemin);
        pre.PrechargeVoisins();
    };

    Prechargement pre(nullptr, ZoneImage);
    pas(pre, 1);
    QVERIFY(SondeTests::AttendsInactif(pre, 60000));
    {
        Leurre leurre(pre, Chemin("leurre.jpg"));
        QVERIFY(leurre.Tient());
        pas(pre, 2);
        QCOMPARE(SondeTests::FileDAttente(pre), std::vector<std::string>{chemin("3.jpg")});
    }
    QVERIFY(!pre.Occupe());
    QVERIFY(!pre.Attend(chemin("3.jpg")));
    QVERIFY(!pre.Tient(chemin("3.jpg")));
    QVERIFY(pre.Tient(chemin("2.jpg")));

    const QString attendu = MessageDeChargement(QString::fromStdString(chemin("3.jpg")));
    QVERIFY(!attendu.isEmpty());
    try {
        pas(pre, 3);
        QFAIL("the step to an undecodable picture raised nothing");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), attendu);
    }
}

void TstEntree::imageDuDemarrage_data()
{
    QTest::addColumn<QString>("pour");   // the picture it was decoded for
    QTest::addColumn<bool>("servie");    // whether the first step shows it
    QTest::newRow("the entry shown") << "1.jpg" << true;
    QTest::newRow("another picture") << "2.jpg" << false;
    QTest::newRow("a failed decode") << "" << false;
}

// A picture decoded while the window was being built serves the first step
// when it is that entry's, and is dropped otherwise.
void TstEntree::imageDuDemarrage()
{
    QFETCH(QString, pour);
    QFETCH(bool, servie);

    std::promise<ImageAvance> promesse;
    ImageAvance avance;
    avance.chemin = Chemin(pour.isEmpty() ? QStringLiteral("1.jpg") : pour);
    if (!pour.isEmpty())
        avance.image = ChargeImageAffichee(avance.chemin, avance.identite, ZoneImage);
    const qint64 cle = avance.image.cacheKey();
    promesse.set_value(avance);

    Prechargement pre(nullptr, ZoneImage);
    pre.DonneImageAvance(promesse.get_future());
    const QImage vue = Pas(pre, 1);
    QCOMPARE(vue.cacheKey() == cle, servie);
    QVERIFY(vue == ChargeImageAffichee(Chemin("1.jpg"), ZoneImage));
    QVERIFY(SondeTests::AttendsInactif(pre, 60000));
    QCOMPARE(Prets(pre), (QStringList{"1.jpg", "2.jpg"}));
}

QTEST_MAIN(TstEntree)
#include "tst_entree.moc"
