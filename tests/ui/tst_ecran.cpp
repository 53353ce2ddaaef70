// The window on screens smaller than itself: it fits the screen's available
// area and its client area scrolls, each control reachable at its place;
// on a screen where it fits, nothing changes.

#include <memory>

#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "ui/tform1.h"

#include "fenetre_test.h"
#include "principal.h"

class TstEcran : public FenetreTest
{
    Q_OBJECT

public:
    TstEcran() : FenetreTest(Construction::ParLeTest) {}

private slots:
    void ajuste_data();
    void ajuste();
};

void TstEcran::ajuste_data()
{
    QTest::addColumn<QRect>("disponible");
    QTest::addColumn<bool>("defile");
    QTest::newRow("1366 x 768 laptop, a panel at the top") << QRect(0, 27, 1366, 741) << true;
    QTest::newRow("2560 x 1600 at 200 %") << QRect(0, 0, 1280, 800) << true;
    QTest::newRow("narrower than the window too") << QRect(100, 0, 1024, 700) << true;
    QTest::newRow("1280 x 1024, fits") << QRect(0, 0, 1280, 1024) << false;
    QTest::newRow("1920 x 1080, fits") << QRect(0, 0, 1920, 1080) << false;
}

// Where each button of the first two tabs stands in the page control, its
// tab shown.
QMap<QString, QPoint> Places(TForm1 &fenetre)
{
    QMap<QString, QPoint> places;
    for (int onglet = 0; onglet < 2; ++onglet) {
        fenetre.PageControl1->setCurrentIndex(onglet);
        for (QPushButton *bouton : fenetre.PageControl1->widget(onglet)->findChildren<QPushButton *>())
            places[bouton->objectName()] = bouton->mapTo(fenetre.PageControl1, QPoint());
    }
    return places;
}

void TstEcran::ajuste()
{
    QFETCH(QRect, disponible);
    QFETCH(bool, defile);
    QMap<QString, QPoint> places;
    {
        TForm1 reference(nullptr, MontageFenetre::Complet);
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        places = Places(reference);
    }
    QVERIFY(places.contains("ButtonAvance") && places.contains("ButtonEnregistrerTexte"));

    fenetre = std::make_unique<TForm1>(nullptr, MontageFenetre::Complet);
    const QPoint position = fenetre->pos();
    fenetre->AjusteAEcran(disponible);
    fenetre->show();
    QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));

    auto *defilement = fenetre->findChild<QScrollArea *>("DefilementFenetre");
    QCOMPARE(defilement != nullptr, defile);
    if (!defile) {
        QCOMPARE(fenetre->size(), QSize(1248, 860));
        QCOMPARE(fenetre->pos(), position);
        QCOMPARE(fenetre->PageControl1->parentWidget(), fenetre.get());
        return;
    }
    // The window and a frame of a title bar and borders fit the area.
    QVERIFY(disponible.contains(QRect(fenetre->pos(), fenetre->size() + QSize(8, 36))));
    // Only the way it does not fit scrolls.
    QCOMPARE(defilement->horizontalScrollBar()->maximum() > 0, disponible.width() < 1248 + 8 + 20);
    QVERIFY(defilement->verticalScrollBar()->maximum() > 0);
    QCOMPARE(Places(*fenetre), places);

    for (int onglet = 0; onglet < 2; ++onglet) {
        fenetre->PageControl1->setCurrentIndex(onglet);
        for (QPushButton *bouton : fenetre->PageControl1->widget(onglet)->findChildren<QPushButton *>()) {
            if (!bouton->isVisible())
                continue;
            // Brought into view, the whole button is inside the window, and a
            // click there reaches it.
            defilement->ensureWidgetVisible(bouton, 0, 0);
            const QRect dansFenetre(bouton->mapTo(fenetre.get(), QPoint()), bouton->size());
            QVERIFY2(defilement->viewport()->geometry().contains(dansFenetre), qPrintable(bouton->objectName()));
            QCOMPARE(fenetre->childAt(dansFenetre.center()), bouton);
        }
    }
}

QUORVEL_TEST_MAIN(TstEcran)
#include "tst_ecran.moc"
