// Pictures larger than the image area keep their own colours when the area
// scales them, whatever pixel layout their reader hands back. The files are
// made by other tools: tests/images/fabrique.py writes each layout byte
// by byte, cjpeg and ImageMagick made the JPEG files beside it.

#include <array>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "image/chargement.h"
#include "ui/controles.h"
#include "ui/pane.h"

#include "principal.h"

namespace {

// The pane's background: a colour that none of the pictures holds, so that
// a transparent area drawn opaque (or the reverse) shows.
const QColor Fond(70, 150, 140);

// Per channel, the mean over the pixels of |a - b| (red, green, blue).
std::array<double, 3> EcartMoyen(const QImage &a, const QImage &b, QRect zone)
{
    std::array<double, 3> somme = {0, 0, 0};
    for (int y = zone.top(); y <= zone.bottom(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = zone.left(); x <= zone.right(); ++x) {
            somme[0] += qAbs(qRed(la[x]) - qRed(lb[x]));
            somme[1] += qAbs(qGreen(la[x]) - qGreen(lb[x]));
            somme[2] += qAbs(qBlue(la[x]) - qBlue(lb[x]));
        }
    }
    const double n = double(zone.width()) * zone.height();
    return {somme[0] / n, somme[1] / n, somme[2] / n};
}

// The mean colour of a picture laid on the background.
std::array<double, 3> CouleurMoyenne(const QImage &image)
{
    QImage posee(image.size(), QImage::Format_RGB32);
    posee.fill(Fond);
    QPainter(&posee).drawImage(0, 0, image);
    std::array<double, 3> somme = {0, 0, 0};
    for (int y = 0; y < posee.height(); ++y) {
        const auto *ligne = reinterpret_cast<const QRgb *>(posee.constScanLine(y));
        for (int x = 0; x < posee.width(); ++x) {
            somme[0] += qRed(ligne[x]);
            somme[1] += qGreen(ligne[x]);
            somme[2] += qBlue(ligne[x]);
        }
    }
    const double n = double(posee.width()) * posee.height();
    return {somme[0] / n, somme[1] / n, somme[2] / n};
}

QString Texte(const std::array<double, 3> &v)
{
    return QStringLiteral("(%1, %2, %3)").arg(v[0], 0, 'f', 1).arg(v[1], 0, 'f', 1).arg(v[2], 0, 'f', 1);
}

} // namespace

class TstCouleurs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chaqueDisposition_data();
    void chaqueDisposition();

private:
    QTemporaryDir dossier;
};

void TstCouleurs::initTestCase()
{
    QVERIFY(dossier.isValid());
    const QString script = QStringLiteral(QUORVEL_IMAGES_TESTS "/fabrique.py");
    QVERIFY2(QFile::exists(script), "tests/images/fabrique.py not found");
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY2(!python.isEmpty(), "python3 is needed to write the pictures (scripts/setup.sh installs it)");
    QProcess fabrique;
    fabrique.setProcessChannelMode(QProcess::ForwardedChannels);
    fabrique.start(python, {script, dossier.path()});
    QVERIFY(fabrique.waitForFinished(10 * 60 * 1000));
    QCOMPARE(fabrique.exitStatus(), QProcess::NormalExit);
    QCOMPARE(fabrique.exitCode(), 0);

    const QDir images = QFileInfo(script).dir();
    for (const QString &nom : images.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files))
        QVERIFY(QFile::copy(images.filePath(nom), dossier.filePath(nom)));
}

void TstCouleurs::chaqueDisposition_data()
{
    QTest::addColumn<QString>("nom");
    const char *const fichiers[] = {
        "png-imagemagick-rouge.png",  // 1280 x 960, as ImageMagick writes one colour
        "png-palette-1-bit-une-couleur.png",
        "png-palette-1-bits.png",
        "png-palette-2-bits.png",
        "png-palette-4-bits.png",
        "png-palette-8-bits.png",
        "png-palette-8-bits-transparente.png",
        "png-palette-entrelace.png",
        "png-gris-1-bits.png",
        "png-gris-2-bits.png",
        "png-gris-4-bits.png",
        "png-gris-8-bits.png",
        "png-gris-16-bits.png",
        "png-gris-alpha-8-bits.png",
        "png-gris-alpha-16-bits.png",
        "png-rvb-8-bits.png",
        "png-rvb-16-bits.png",
        "png-rvba-8-bits.png",
        "png-rvba-16-bits.png",
        "png-rvba-entrelace.png",
        "bmp-palette-1-bits.bmp",
        "bmp-palette-4-bits.bmp",
        "bmp-palette-8-bits.bmp",
        "bmp-16-bits.bmp",
        "bmp-24-bits.bmp",
        "bmp-32-bits.bmp",
        "bmp-32-bits-alpha.bmp",
        "pbm-ascii.pbm",
        "pbm-binaire.pbm",
        "pgm-ascii.pgm",
        "pgm-binaire.pgm",
        "pgm-16-bits.pgm",
        "ppm-ascii.ppm",
        "ppm-binaire.ppm",
        "xpm-couleurs.xpm",
        "jpeg-gris.jpg",
        "jpeg-cmjn.jpg",
        "jpeg-progressif.jpg",
        "icone.ico",
        "curseur.cur",
        "icone.icns",
    };
    for (const char *nom : fichiers)
        QTest::newRow(nom) << QString::fromLatin1(nom);
}

// The drawn picture against the same file decoded in full, turned into
// 32-bit colour and only then scaled; and its mean colour against the full
// picture's, which no scaling should move.
void TstCouleurs::chaqueDisposition()
{
    QFETCH(QString, nom);
    const QString chemin = dossier.filePath(nom);

    QImageReader lecteur(chemin);
    lecteur.setAutoTransform(true);
    QImage entiere = lecteur.read();
    QVERIFY2(!entiere.isNull(), qPrintable(lecteur.errorString()));
    if (nom == "bmp-16-bits.bmp") {
        // Qt's decoder widens 5-bit channels by shifting them (31 is drawn
        // 248); the program's reader spans the full range, as v * 255 / 31.
        entiere = entiere.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < entiere.height(); ++y) {
            auto *ligne = reinterpret_cast<QRgb *>(entiere.scanLine(y));
            for (int x = 0; x < entiere.width(); ++x) {
                const QRgb p = ligne[x];
                ligne[x] = qRgb(qRed(p) | qRed(p) >> 5, qGreen(p) | qGreen(p) >> 5, qBlue(p) | qBlue(p) >> 5);
            }
        }
    }
    const QSize affichee = TailleAffichee(entiere.size(), QSize(LargeurImage, HauteurImage));
    QVERIFY2(affichee != entiere.size(), "the picture must be larger than the area");
    const QImage reference =
            entiere.convertToFormat(entiere.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32)
                    .scaled(affichee, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    TImage pane(nullptr);
    pane.resize(LargeurImage, HauteurImage);
    QPalette palette = pane.palette();
    palette.setColor(QPalette::Window, Fond);
    pane.setPalette(palette);
    pane.SetPicture(ChargeImageAffichee(chemin.toStdString(), QSize(LargeurImage, HauteurImage)));
    QCOMPARE(pane.Picture().size(), affichee);
    const QImage dessin = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(dessin.size(), QSize(LargeurImage, HauteurImage));

    QImage attendu(LargeurImage, HauteurImage, QImage::Format_RGB32);
    attendu.fill(Fond);
    QPainter(&attendu).drawImage(0, 0, reference);

    const auto ecart = EcartMoyen(dessin, attendu, QRect(QPoint(0, 0), affichee));
    const auto moyenneDessin = CouleurMoyenne(dessin.copy(QRect(QPoint(0, 0), affichee)));
    const auto moyenneEntiere = CouleurMoyenne(entiere);
    for (int c = 0; c < 3; ++c) {
        QVERIFY2(ecart[c] <= 3.0, qPrintable(QStringLiteral("mean difference %1").arg(Texte(ecart))));
        QVERIFY2(qAbs(moyenneDessin[c] - moyenneEntiere[c]) <= 3.0,
                 qPrintable(QStringLiteral("mean colour %1, full picture %2")
                                    .arg(Texte(moyenneDessin), Texte(moyenneEntiere))));
    }
    // Beyond the picture the pane shows its background.
    QImage dehors = dessin;
    QPainter(&dehors).fillRect(QRect(QPoint(0, 0), affichee), Fond);
    QImage fond(dessin.size(), QImage::Format_RGB32);
    fond.fill(Fond);
    QVERIFY(dehors == fond);
}

QUORVEL_TEST_MAIN(TstCouleurs)
#include "tst_couleurs.moc"
