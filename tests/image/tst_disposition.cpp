// Where the show and the PDF put an entry's picture and comment, and how far
// a long comment is made smaller, checked without a painter.

#include <QTest>

#include "image/disposition.h"

Q_DECLARE_METATYPE(Disposition)

class TstDisposition : public QObject
{
    Q_OBJECT

private slots:
    void places_data();
    void places();
    void taille_data();
    void taille();
    void planchers();
};

void TstDisposition::places_data()
{
    QTest::addColumn<QSizeF>("image");
    // True when a message is shown where the picture would be: it takes the picture's place in the
    // layout although image has no size.
    QTest::addColumn<bool>("message");
    QTest::addColumn<bool>("texte");
    // What the measuring callback answers in places, whatever width it is asked about.
    QTest::addColumn<qreal>("hauteurTexte");
    QTest::addColumn<QRectF>("placeImage");
    QTest::addColumn<QRectF>("placeTexte");

    // A 1000 x 600 zone at (10, 20).
    QTest::newRow("no picture: the comment has it") << QSizeF() << false << true << 100.0 << QRectF()
                                                    << QRectF(10, 20, 1000, 600);
    QTest::newRow("no comment: the picture has it") << QSizeF(400, 300) << false << false << 0.0
                                                    << QRectF(10, 20, 1000, 600) << QRectF();
    // The band takes 100 of the 600, and the picture fills the 1000 x 500 left. Beside a column it
    // would have 700 across and be drawn only 700 x 350.
    QTest::newRow("wide picture: a band as high as the text")
            << QSizeF(2000, 1000) << false << true << 100.0 << QRectF(10, 20, 1000, 500) << QRectF(10, 520, 1000, 100);
    // Beside the column the picture is drawn 300 x 600; above a band of 100 it would be 250 x 500.
    QTest::newRow("tall picture: a column of three tenths")
            << QSizeF(500, 1000) << false << true << 100.0 << QRectF(10, 20, 700, 600) << QRectF(710, 20, 300, 600);
    // Two fifths of 600 is 240, far less than the 5000 asked for, so the picture keeps 360 and the
    // band starts at 20 + 360 = 380.
    QTest::newRow("long text: the band stops at two fifths, in whole units")
            << QSizeF(4000, 1000) << false << true << 5000.0 << QRectF(10, 20, 1000, 360) << QRectF(10, 380, 1000, 240);
    QTest::newRow("a message in the picture's place: a band")
            << QSizeF() << true << true << 50.0 << QRectF(10, 20, 1000, 550) << QRectF(10, 570, 1000, 50);
}

void TstDisposition::places()
{
    QFETCH(QSizeF, image);
    QFETCH(bool, message);
    QFETCH(bool, texte);
    QFETCH(qreal, hauteurTexte);
    QFETCH(QRectF, placeImage);
    QFETCH(QRectF, placeTexte);

    // On failure QCOMPARE runs a bare return, which a lambda returning a height cannot contain;
    // the inner lambda returns nothing and takes it.
    const Disposition d = DisposeEntree(QRectF(10, 20, 1000, 600), image, message, texte, [&](qreal largeur) {
        // The text is measured across the whole zone.
        [&] { QCOMPARE(largeur, 1000.0); }();
        return hauteurTexte;
    });
    QCOMPARE(d.image, placeImage);
    QCOMPARE(d.commentaire, placeTexte);
}

void TstDisposition::taille_data()
{
    QTest::addColumn<qreal>("saisie");
    QTest::addColumn<qreal>("plancher");
    QTest::addColumn<qreal>("pas");
    QTest::addColumn<qreal>("limite");  // the largest size that fits
    QTest::addColumn<qreal>("attendue");

    QTest::newRow("fits: as saved") << 20.0 << 10.0 << 1.0 << 25.0 << 20.0;
    // The saved size is kept though it does not fit: a floor never enlarges a comment.
    QTest::newRow("saved below the floor: as saved") << 9.0 << 10.0 << 1.0 << 5.0 << 9.0;
    QTest::newRow("whole points") << 40.0 << 24.0 << 1.0 << 31.5 << 31.0;
    QTest::newRow("a tenth of a point") << 20.0 << 8.0 << 0.1 << 13.37 << 13.3;
    QTest::newRow("nothing fits: the floor") << 40.0 << 24.0 << 1.0 << 12.0 << 24.0;
}

void TstDisposition::taille()
{
    QFETCH(qreal, saisie);
    QFETCH(qreal, plancher);
    QFETCH(qreal, pas);
    QFETCH(qreal, limite);
    QFETCH(qreal, attendue);

    int essais = 0;
    // Stands for a real layout: every size up to limite fits and none above it does. The calls are
    // counted for the last check.
    const qreal taille = TailleAjustee(saisie, plancher, pas, [&](qreal t) {
        ++essais;
        return t <= limite;
    });
    // Steps of a tenth are not exact in floating point, hence a tolerance of less than one step.
    QVERIFY2(qAbs(taille - attendue) < pas, qPrintable(QString::number(taille)));
    // The tolerance alone would let through 13.38 for a limit of 13.37. Only the floor and the
    // saved size may be too large to fit.
    QVERIFY(taille <= limite || taille == plancher || taille == saisie);
    // A few layouts, not one per step.
    QVERIFY2(essais <= 12, qPrintable(QString::number(essais)));
}

void TstDisposition::planchers()
{
    // On screen 30 and 100 give three fifths, 18 and 60, while 12 would give 7.2 and is held at
    // 10. On paper the floor is 8. A saved 6 stays 6 for both, as no floor exceeds the saved size.
    for (const auto &[taille, ecran, papier] : {std::tuple{12.0, 10.0, 8.0}, std::tuple{30.0, 18.0, 8.0},
                                                 std::tuple{100.0, 60.0, 8.0}, std::tuple{6.0, 6.0, 6.0}}) {
        QCOMPARE(PlancherEcran(taille), ecran);
        QCOMPARE(PlancherPapier(taille), papier);
    }
}

// Only sizes and rectangles are computed, so a core application is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TstDisposition)
#include "tst_disposition.moc"
