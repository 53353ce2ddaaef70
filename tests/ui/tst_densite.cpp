// The pane on a high-density screen: the picture decoded for the screen's
// device pixels and drawn with their ratio, as sharp as the text beside it.
// Run under QT_SCALE_FACTOR 2 and 1.5 (tests/CMakeLists.txt); at 1 the
// other window tests show that nothing changes.

#include <cmath>

#include <QImage>
#include <QTest>

#include "image/chargement.h"
#include "ui/controles.h"
#include "ui/pane.h"
#include "ui/tform1.h"

#include "fenetre_test.h"
#include "outils_image.h"
#include "principal.h"

class TstDensite : public FenetreTest
{
    Q_OBJECT

public:
    TstDensite() : FenetreTest(Construction::ParTest, Attente::Exposee, Onglet::Narration) {}

private slots:
    void aLaDensiteDeLEcran_data();
    void aLaDensiteDeLEcran();
};

void TstDensite::aLaDensiteDeLEcran_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QSize>("taille");
    QTest::newRow("jpeg, wider than the pane") << "photo.jpg" << QSize(2400, 1800);
    QTest::newRow("png, taller than the pane") << "photo.png" << QSize(1200, 2400);
    // Fewer pixels than the pane's device pixels: enlarged to the logical
    // size it has at ratio 1, never drawn smaller on a denser screen.
    QTest::newRow("png, smaller than the device frame") << "petite.png" << QSize(900, 600);
    QTest::newRow("jpeg, smaller than the pane") << "petite.jpg" << QSize(451, 300);
}

void TstDensite::aLaDensiteDeLEcran()
{
    QFETCH(QString, nom);
    QFETCH(QSize, taille);
    const qreal ratio = fenetre->Image1->devicePixelRatioF();
    QVERIFY2(ratio > 1, "run under QT_SCALE_FACTOR above 1");
    EcrisPhoto(Chemin(nom), Qt::darkGreen, taille);
    Prepare(nom.toUtf8() + "\r\n");
    Clique("ButtonAvance");
    QCOMPARE(erreurs, QStringList());

    const QSize appareil = TailleAppareil(QSize(LargeurImage, HauteurImage), ratio);
    IdentiteFichier identite;
    const QImage reference = ChargeImageAffichee(Chemin(nom).toStdString(), identite, appareil);
    const QImage &image = fenetre->Image1->Picture();
    QCOMPARE(image.size(), reference.size());
    // The logical size of ratio 1.
    const QSize logique = TailleAffichee(taille, QSize(LargeurImage, HauteurImage));
    const QSizeF dessinee = image.deviceIndependentSize();
    QVERIFY2(std::abs(dessinee.width() - logique.width()) <= 1 && std::abs(dessinee.height() - logique.height()) <= 1,
             qPrintable(QString("drawn at %1 x %2").arg(dessinee.width()).arg(dessinee.height())));

    // The screen's pixels of the pane: the reference, one to one where it
    // has the pixels, enlarged smoothly where it has fewer.
    const QImage vue = fenetre->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QSize appareilDessinee = (dessinee * ratio).toSize();
    QVERIFY(vue.width() >= appareilDessinee.width() && vue.height() >= appareilDessinee.height());
    double somme = 0;
    const QImage attendue = reference.scaled(appareilDessinee, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < attendue.height(); ++y) {
        for (int x = 0; x < attendue.width(); ++x) {
            const QRgb a = vue.pixel(x, y), b = attendue.pixel(x, y);
            somme += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    const double moyen = somme / (3.0 * attendue.width() * attendue.height());
    QVERIFY2(moyen <= 2.0, qPrintable(QString("mean difference %1").arg(moyen)));
}

QUORVEL_TEST_MAIN(TstDensite)
#include "tst_densite.moc"
