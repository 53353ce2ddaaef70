// Pictures are drawn in sRGB: a colour space the file carries (an embedded
// ICC profile, PNG gAMA and cHRM) is converted. The files and their sRGB
// references were made by ImageMagick and Python (tests/images/couleurs.sh).

#include <algorithm>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QTest>

#include "image/chargement.h"
#include "image/couleurs.h"

#include "outils_image.h"

namespace {

QString Fixture(const QString &nom)
{
    return QStringLiteral(QUORVEL_IMAGES_TESTS "/couleurs/") + nom;
}

// The mean and the largest |a - b| per channel over two pictures of one size.
void Ecarts(const QImage &a, const QImage &b, double &moyen, int &plusGrand)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double somme = 0;
    plusGrand = 0;
    for (int j = 0; j < x.height(); ++j) {
        const auto *lx = reinterpret_cast<const QRgb *>(x.constScanLine(j));
        const auto *ly = reinterpret_cast<const QRgb *>(y.constScanLine(j));
        for (int i = 0; i < x.width(); ++i) {
            for (int d : {qRed(lx[i]) - qRed(ly[i]), qGreen(lx[i]) - qGreen(ly[i]), qBlue(lx[i]) - qBlue(ly[i])}) {
                somme += std::abs(d);
                plusGrand = std::max(plusGrand, std::abs(d));
            }
        }
    }
    moyen = somme / (3.0 * x.width() * x.height());
}

} // namespace

class TstProfils : public QObject
{
    Q_OBJECT

private slots:
    void enSrgb_data();
    void enSrgb();
    void sansProfilInchange();
    void profilJpegIncomplet_data();
    void profilJpegIncomplet();
};

void TstProfils::enSrgb_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QSize>("cadre");  // the chart's own size, or its size an eighth a side

    const QSize mire(384, 256);
    QTest::newRow("jpeg, display p3") << "jpeg-display-p3.jpg" << "jpeg-display-p3-srgb.png" << mire;
    QTest::newRow("jpeg, adobe rgb") << "jpeg-adobe-rgb.jpg" << "jpeg-adobe-rgb-srgb.png" << mire;
    QTest::newRow("png iCCP, display p3") << "png-display-p3.png" << "png-display-p3-srgb.png" << mire;
    QTest::newRow("png iCCP, adobe rgb") << "png-adobe-rgb.png" << "png-adobe-rgb-srgb.png" << mire;
    QTest::newRow("png gAMA 1/1.8") << "png-gama.png" << "png-gama-srgb.png" << mire;
    QTest::newRow("png cHRM and gAMA") << "png-chrm.png" << "png-chrm-srgb.png" << mire;
    // sRGB overrides the gAMA beside it: the file's own values.
    QTest::newRow("png sRGB") << "png-srgb.png" << "png-gama.png" << mire;
    // Decoded by libjpeg alone, from its first coefficients: the profile
    // still counts.
    QTest::newRow("progressive jpeg at an eighth, display p3")
            << "jpeg-display-p3-progressif.jpg" << "jpeg-display-p3-progressif-srgb.png" << mire;
    QTest::newRow("progressive jpeg in the pane, display p3")
            << "jpeg-display-p3-progressif.jpg" << "" << ZoneImage;
}

void TstProfils::enSrgb()
{
    QFETCH(QString, nom);
    QFETCH(QString, reference);
    QFETCH(QSize, cadre);

    IdentiteFichier identite;
    const QImage image = ChargeImageAffichee(Fixture(nom).toStdString(), identite, cadre);
    QImage attendue;
    if (reference.isEmpty()) {
        // Scaled by Qt, then converted by ImageMagick: both a few levels
        // off, and nowhere near the colours left unconverted.
        QImage brute(Fixture("jpeg-display-p3-progressif-srgb.png"));
        attendue = brute.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        attendue = QImage(Fixture(reference));
    }
    QVERIFY(!attendue.isNull());
    QCOMPARE(image.size(), attendue.size());
    double moyen = 0;
    int plusGrand = 0;
    Ecarts(image, attendue, moyen, plusGrand);
    QVERIFY2(moyen <= 2.0, qPrintable(QString("mean %1, largest %2").arg(moyen).arg(plusGrand)));
    // Pure P3 and Adobe RGB red lie outside sRGB: drawn as sRGB's own red.
    if (!nom.startsWith("png-srgb") && !nom.startsWith("png-gama")) {
        const QRgb rouge = image.pixel(image.width() * 9 / 24, image.height() * 170 / 256);
        QVERIFY2(qRed(rouge) >= 250 && qGreen(rouge) <= 8 && qBlue(rouge) <= 8,
                 qPrintable(QString::number(rouge, 16)));
    }
}

void TstProfils::sansProfilInchange()
{
    // No colour space, sRGB, and the gamma of 1/2.2 that PNG writers put
    // beside sRGB: every value kept.
    const QImage sans = QImage(Fixture("png-gama.png")).convertToFormat(QImage::Format_RGB32);
    for (const QColorSpace &espace :
         {QColorSpace(), QColorSpace(QColorSpace::SRgb), QColorSpace(QColorSpace::Primaries::SRgb, 2.2f)}) {
        QImage copie = sans;
        copie.setColorSpace(espace);
        ConvertisEnSrgb(copie);
        for (int y = 0; y < sans.height(); ++y)
            QVERIFY(std::equal(sans.constScanLine(y), sans.constScanLine(y) + sans.bytesPerLine(),
                               copie.constScanLine(y)));
    }
}

void TstProfils::profilJpegIncomplet_data()
{
    QTest::addColumn<int>("rang");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("lu");
    QTest::newRow("whole, one piece") << 1 << 1 << true;
    QTest::newRow("first of two, the second missing") << 1 << 2 << false;
    QTest::newRow("numbered from zero") << 0 << 1 << false;
    QTest::newRow("beyond its count") << 2 << 1 << false;
}

void TstProfils::profilJpegIncomplet()
{
    // The Display P3 profile in one APP2 segment, numbered as the row says,
    // after a comment segment: the profile counts only when complete.
    QFETCH(int, rang);
    QFETCH(int, total);
    QFETCH(bool, lu);
    QFile icc(Fixture("display-p3.icc"));
    QVERIFY(icc.open(QIODevice::ReadOnly));
    const QByteArray profil = QByteArray("ICC_PROFILE\0", 12) + char(rang) + char(total) + icc.readAll();
    auto segment = [](char marqueur, const QByteArray &corps) {
        return QByteArray("\xFF") + marqueur + char((corps.size() + 2) >> 8) + char((corps.size() + 2) & 0xFF) + corps;
    };
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += segment('\xFE', "a comment");
    jpeg += segment('\xE2', profil);
    jpeg += QByteArray("\xFF\xDA\x00\x02", 4);
    QBuffer tampon(&jpeg);
    QVERIFY(tampon.open(QIODevice::ReadOnly));
    const QColorSpace espace = EspaceCouleursJpeg(tampon);
    QCOMPARE(espace.isValid(), lu);
    if (lu)
        QCOMPARE(espace.primaries(), QColorSpace::Primaries::DciP3D65);
}

QTEST_MAIN(TstProfils)
#include "tst_profils.moc"
