// The program's own icon-file reader, against Qt's on the program's icon and
// on files ImageMagick wrote (tests/images/ico.sh); what it does not read
// whole it leaves to Qt's reader.

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTest>

#include "image/icone.h"

#include "outils_image.h"

namespace {

QByteArray Octets(const QString &chemin)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
}

const QString IconeProgramme = QStringLiteral(QUORVEL_IMAGES_TESTS "/../../app/resources/quorvel.ico");

QString Fixture(const QString &nom)
{
    return QStringLiteral(QUORVEL_IMAGES_TESTS "/ico/") + nom;
}


// Qt's pictures of the file's entries no larger than the size, in the file's
// order.
QList<QImage> SelonQt(QByteArray octets, int tailleMaximale)
{
    QBuffer tampon(&octets);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon, "ico");
    QList<QImage> images;
    for (int i = 0, n = lecteur.imageCount(); i < n && lecteur.jumpToImage(i); ++i) {
        const QImage image = lecteur.read();
        if (image.width() <= tailleMaximale && image.height() <= tailleMaximale)
            images.append(image);
    }
    return images;
}

} // namespace

class TestIcone : public QObject
{
    Q_OBJECT

private slots:
    void commeQt_data()
    {
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<int>("tailleMaximale");
        QTest::addColumn<int>("nombre");
        // The PNG reader premultiplies as it decodes, Qt after: they may
        // round a channel apart.
        QTest::addColumn<int>("ecartPermis");
        QTest::newRow("icone du programme, fenetre") << IconeProgramme << 64 << 4 << 0;
        QTest::newRow("icone du programme, 128 pixels au plus") << IconeProgramme << 128 << 5 << 0;
        QTest::newRow("imagemagick, transparence") << Fixture("imagemagick-alpha.ico") << 48 << 3 << 0;
        QTest::newRow("imagemagick, avec l'entree PNG") << Fixture("imagemagick-alpha.ico") << 256 << 4 << 1;
        // The 4-bit 32-pixel entry is larger: skipped unread.
        QTest::newRow("imagemagick, 16 couleurs, petite seule")
                << Fixture("imagemagick-16-couleurs.ico") << 16 << 1 << 0;
    }

    // Every picture as Qt's reader draws it, pixel for pixel.
    void commeQt()
    {
        QFETCH(QString, chemin);
        QFETCH(int, tailleMaximale);
        QFETCH(int, nombre);
        QFETCH(int, ecartPermis);
        const QByteArray octets = Octets(chemin);
        QVERIFY2(!octets.isEmpty(), qPrintable(chemin));
        const std::optional<QList<QImage>> lues = LisIconeIco(octets, tailleMaximale);
        QVERIFY(lues);
        const QList<QImage> attendues = SelonQt(octets, tailleMaximale);
        QCOMPARE(lues->size(), nombre);
        QCOMPARE(attendues.size(), nombre);
        for (int i = 0; i < nombre; ++i) {
            QCOMPARE(lues->at(i).size(), attendues.at(i).size());
            QVERIFY2(PlusGrandEcart(lues->at(i), attendues.at(i)) <= ecartPermis, qPrintable(QString::number(i)));
        }
    }

    void laisseAQt_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<int>("tailleMaximale");
        const QByteArray icone = Octets(Fixture("imagemagick-alpha.ico"));
        QVERIFY(icone.size() > 21112);
        QByteArray horsFichier = icone;
        // The 48-pixel entry's offset, past the end.
        horsFichier[6 + 16 + 12] = '\xff';
        horsFichier[6 + 16 + 13] = '\xff';
        QTest::newRow("entree a 4 bits") << Octets(Fixture("imagemagick-16-couleurs.ico")) << 32;
        QTest::newRow("repertoire coupe") << icone.left(30) << 64;
        QTest::newRow("entree hors du fichier") << horsFichier << 64;
        // The 16-pixel entry starts at 21112 and its rows end with the file.
        QTest::newRow("lignes coupees") << icone.left(icone.size() - 100) << 64;
        // A PNG entry whose header claims a million pixels a side: refused
        // before any memory is asked for it.
        QByteArray demesuree = QByteArray::fromHex("0000010001001010000001002000");
        const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000f4240000f424008060000000000000000");
        demesuree += QByteArray::fromHex("2200000016000000") + png;
        demesuree[14] = char(png.size());
        QTest::newRow("entree PNG demesuree") << demesuree << 64;
        QTest::newRow("pas une icone") << Octets(QStringLiteral(QUORVEL_IMAGES_TESTS "/png-imagemagick-rouge.png"))
                                       << 64;
        QTest::newRow("vide") << QByteArray() << 64;
    }

    // What it does not read whole gives nothing, so that Qt's reader gets the
    // file; nothing is read outside the bytes.
    void laisseAQt()
    {
        QFETCH(QByteArray, octets);
        QFETCH(int, tailleMaximale);
        QVERIFY(!LisIconeIco(octets, tailleMaximale));
    }
};

QTEST_MAIN(TestIcone)
#include "tst_icone.moc"
