// The program's own BMP and plain PBM readers. The files were made by
// Python and ImageMagick (tests/images/bmp.sh), and each is drawn as
// ImageMagick draws it; cut and damaged files end with a message.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "image/chargement.h"

#include "outils_image.h"

namespace {

QString Fixture(const QString &nom)
{
    return QStringLiteral(QUORVEL_IMAGES_TESTS "/bmp/") + nom;
}

// Reads a little-endian 32-bit word of `octets` at `i`, or writes one.
quint32 Mot32(const QByteArray &octets, int i)
{
    return quint32(quint8(octets[i])) | quint32(quint8(octets[i + 1])) << 8 | quint32(quint8(octets[i + 2])) << 16
           | quint32(quint8(octets[i + 3])) << 24;
}
void EcrisMot32(QByteArray &octets, int i, quint32 valeur)
{
    for (int k = 0; k < 4; ++k)
        octets[i + k] = char(valeur >> (8 * k));
}

} // namespace

class TstBmp : public QObject
{
    Q_OBJECT

private slots:
    void commeImageMagick_data();
    void commeImageMagick();
    void fichiersAbimes_data();
    void fichiersAbimes();

private:
    QTemporaryDir dossier;
};

void TstBmp::commeImageMagick_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("reference");
    // Each row names the fault Qt's decoder shows with it, if any.
    const char *const lignes[][2] = {
        {"pal1.bmp", "pal1.png"},
        {"pal4.bmp", "pal4.png"},
        {"pal8.bmp", "pal8.png"},
        {"pal8-haut-en-bas.bmp", "pal8-haut-en-bas.png"},
        {"pal8-os2v1.bmp", "pal8-os2v1.png"},
        // ImageMagick 6.9 misreads OS/2's second header and the 52-byte
        // one: the same picture in the plain layout stands for it.
        {"pal8-os2v2.bmp", "pal8.png"},     // Qt: shifted sideways, a red strip
        {"pal8-os2v2-16.bmp", "pal8.png"},  // Qt: refused
        {"pal8-ecart.bmp", "pal8-ecart.png"},  // bytes between the palette and the pixels
        {"pal8-palette-courte.bmp", "pal8-palette-courte.png"},
        {"rgb24.bmp", "rgb24.png"},
        {"rgb24-haut-en-bas.bmp", "rgb24-haut-en-bas.png"},
        {"rgb32.bmp", "rgb32.png"},
        {"rgb16-555.bmp", "rgb16-555.png"},        // Qt: white drawn 248
        {"rgb16-565.bmp", "rgb16-565.png"},        // Qt: white drawn 248, 252
        {"rgb16-565-v2.bmp", "rgb16-565.png"},     // Qt: refused, 52-byte header
        {"rgb32-11-11-10.bmp", "rgb32-11-11-10.png"},  // Qt: black
        {"argb32-v3.bmp", "argb32-v3.png"},            // Qt: refused, 56-byte header
        {"argb32-v5.bmp", "argb32-v5.png"},
        {"rle8.bmp", "rle8.png"},
        {"rle4.bmp", "rle4.png"},
        {"imagemagick-rgb24.bmp", "imagemagick-rgb24.png"},
        {"imagemagick-rgb565.bmp", "imagemagick-rgb565.png"},
        {"imagemagick-rgb555.bmp", "imagemagick-rgb555.png"},
        {"imagemagick-rle8.bmp", "imagemagick-rle8.png"},
        {"imagemagick-os2.bmp", "imagemagick-os2.png"},
        {"texte-colle.pbm", "texte-colle.png"},  // Qt: refused, digits not apart
        {"texte-espace.pbm", "texte-espace.png"},
    };
    for (const auto &ligne : lignes)
        QTest::newRow(ligne[0]) << QString(ligne[0]) << QString(ligne[1]);
}

void TstBmp::commeImageMagick()
{
    QFETCH(QString, nom);
    QFETCH(QString, reference);
    const QImage image = ChargeImageAffichee(Fixture(nom).toStdString(), ZoneImage);
    const QImage attendue(Fixture(reference));
    QVERIFY(!attendue.isNull());
    QCOMPARE(image.size(), attendue.size());
    // ImageMagick widens 5 and 6 bits by repeating them, which rounds one
    // level apart from scaling now and then.
    const int ecart = PlusGrandEcart(image, attendue);
    QVERIFY2(ecart <= 1, qPrintable(QString("largest difference %1").arg(ecart)));
}

void TstBmp::fichiersAbimes_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("garde");       // bytes kept; 0: all of them
    QTest::addColumn<qint64>("decalage"); // pixel offset written over the file's; -1: kept
    QTest::addColumn<QString>("message");

    QTest::newRow("run-length cut in half") << "rle8.bmp" << -50 << qint64(-1) << "Premature end of BMP file";
    QTest::newRow("4-bit run-length cut in half") << "rle4.bmp" << -50 << qint64(-1) << "Premature end of BMP file";
    QTest::newRow("run-length without its end code") << "rle8.bmp" << -2 << qint64(-1) << "";
    QTest::newRow("16-bit cut") << "rgb16-565.bmp" << -80 << qint64(-1) << "Premature end of BMP file";
    QTest::newRow("cut in the palette") << "pal8.bmp" << 300 << qint64(-1) << "Premature end of BMP file";
    QTest::newRow("cut in the header") << "pal8.bmp" << 30 << qint64(-1) << "Premature end of BMP file";
    QTest::newRow("pixel offset past the end") << "rgb24.bmp" << 0 << qint64(1000) << "Premature end of BMP file";
    QTest::newRow("pixel offset in the palette") << "pal8.bmp" << 0 << qint64(100) << "Unable to read image data";
    QTest::newRow("palette of no stated count, offset in it") << "pal8-palette-courte.bmp" << 0 << qint64(100) << "";
    QTest::newRow("pixel offset in the header") << "rgb24.bmp" << 0 << qint64(20) << "Unable to read image data";
    QTest::newRow("plain pbm short of digits") << "texte-colle.pbm" << -50 << qint64(-1) << "Premature end of PBM file";
}

void TstBmp::fichiersAbimes()
{
    QFETCH(QString, nom);
    QFETCH(int, garde);
    QFETCH(qint64, decalage);
    QFETCH(QString, message);
    QByteArray octets = LisOctets(Fixture(nom));
    // Negative: that percentage of the file kept, from its start; over 0: that many bytes.
    if (garde < 0)
        octets = garde == -2 ? octets.left(octets.size() - 2) : octets.left(octets.size() * -garde / 100);
    else if (garde > 0)
        octets = octets.left(garde);
    if (decalage >= 0)
        EcrisMot32(octets, 10, decalage == 1000 ? Mot32(octets, 10) + 1000 : quint32(decalage));
    const QString chemin = dossier.filePath(nom);
    EcrisOctets(chemin, octets);
    QCOMPARE(MessageDeChargement(chemin), message);
}

QTEST_MAIN(TstBmp)
#include "tst_bmp.moc"
