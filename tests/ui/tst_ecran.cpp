// The window on screens smaller than itself: it fits the screen's available
// area, its frame included once known, and its client area scrolls, each
// control reachable at its place; on a screen where it fits, nothing
// changes. Moved to another screen, it fits that one.

#include <memory>

#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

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
    void ajusteAChaqueEcran();
};

void TstEcran::ajuste_data()
{
    QTest::addColumn<QRect>("disponible");
    QTest::addColumn<bool>("defile");
    QTest::addColumn<bool>("horizontale");  // a horizontal bar too
    QTest::newRow("1366 x 768 laptop, a panel at the top") << QRect(0, 27, 1366, 741) << true << false;
    QTest::newRow("2560 x 1600 at 200 %") << QRect(0, 0, 1280, 800) << true << false;
    QTest::newRow("1366 x 768 at 200 %") << QRect(0, 0, 683, 384) << true << true;
    QTest::newRow("narrower than the window too") << QRect(100, 0, 1024, 700) << true << true;
    QTest::newRow("1280 x 1024, fits") << QRect(0, 0, 1280, 1024) << false << false;
    QTest::newRow("1920 x 1080, fits") << QRect(0, 0, 1920, 1080) << false << false;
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
    QFETCH(bool, horizontale);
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
    // The window and its real frame fill the area from its top left, as far
    // as its edges the way the window does not fit: no band is left.
    QTRY_COMPARE(fenetre->frameGeometry().bottom(), disponible.bottom());
    const QRect dehors = fenetre->frameGeometry();
    QVERIFY(disponible.contains(dehors));
    QCOMPARE(dehors.topLeft(), disponible.topLeft());
    if (horizontale)
        QCOMPARE(dehors.right(), disponible.right());
    // Only the way it does not fit scrolls.
    QCOMPARE(defilement->horizontalScrollBar()->maximum() > 0, horizontale);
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

// On two screens, a large one and a 1366 x 768 one beside it: the window
// that fits the first is fitted to the second when moved there, and takes
// its own size again back on the first.
void TstEcran::ajusteAChaqueEcran()
{
    const QList<QScreen *> ecrans = QGuiApplication::screens();
    if (ecrans.size() < 2)
        QSKIP("needs two screens (the offscreen platform's configuration file)");
    QScreen *grand = ecrans[0];
    QScreen *petit = ecrans[1];
    QVERIFY(grand->availableGeometry().height() > 900 && petit->availableGeometry().height() < 800);

    fenetre = std::make_unique<TForm1>(nullptr, MontageFenetre::Complet);
    fenetre->AjusteAEcran(grand->availableGeometry());
    fenetre->show();
    QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));
    QCOMPARE(fenetre->size(), QSize(1248, 860));
    QVERIFY(!fenetre->findChild<QScrollArea *>("DefilementFenetre"));
    fenetre->ButtonChargeFichier->setFocus();

    fenetre->windowHandle()->setScreen(petit);
    QTRY_VERIFY(fenetre->findChild<QScrollArea *>("DefilementFenetre"));
    const QRect zone = petit->availableGeometry();
    QTRY_VERIFY(zone.contains(fenetre->frameGeometry()));
    QCOMPARE(fenetre->frameGeometry().bottom(), zone.bottom());
    auto *defilement = fenetre->findChild<QScrollArea *>("DefilementFenetre");
    QVERIFY(defilement->verticalScrollBar()->maximum() > 0);
    QCOMPARE(fenetre->PageControl1->size(), QSize(1232, 848));
    QCOMPARE(QApplication::focusWidget(), fenetre->ButtonChargeFichier);

    fenetre->windowHandle()->setScreen(grand);
    QTRY_COMPARE(fenetre->size(), QSize(1248, 860));
    QVERIFY(grand->availableGeometry().contains(fenetre->frameGeometry()));
    QCOMPARE(defilement->verticalScrollBar()->maximum(), 0);
    QCOMPARE(defilement->horizontalScrollBar()->maximum(), 0);
}

QUORVEL_TEST_MAIN(TstEcran)
#include "tst_ecran.moc"
