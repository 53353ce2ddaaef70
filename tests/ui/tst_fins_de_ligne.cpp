// A narration written on Linux or macOS (lines ended by LF alone, as
// `ls *.jpg > n.narration` writes them) or on an old Mac (CR alone): the
// viewer steps through the lines the list editor shows, one entry each.

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "ui/tform1.h"

#include "fenetre_test.h"
#include "outils.h"
#include "outils_image.h"
#include "principal.h"

class TstFinsDeLigne : public FenetreTest
{
    Q_OBJECT

public:
    TstFinsDeLigne() : FenetreTest(Construction::ParTest, Attente::Exposee, Onglet::Narration) {}

private slots:
    void entreesVues_data();
    void entreesVues();
};

void TstFinsDeLigne::entreesVues_data()
{
    QTest::addColumn<QByteArray>("liste");

    QTest::newRow("LF alone") << QByteArray("a.png\nb.png\nc.png\n");
    QTest::newRow("CR alone, no final one") << QByteArray("a.png\rb.png\rc.png");
    QTest::newRow("mixed") << QByteArray("a.png\r\nb.png\nc.png\r");
}

void TstFinsDeLigne::entreesVues()
{
    QFETCH(QByteArray, liste);
    EcrisImage(Chemin("a.png"), Qt::red);
    EcrisImage(Chemin("b.png"), Qt::green);
    EcrisImage(Chemin("c.png"), Qt::blue);
    Prepare(liste);

    QStringList vues;
    for (int i = 0; i < 3; ++i) {
        Clique("ButtonAvance");
        vues << fenetre->LabelGauche->text();
    }
    QCOMPARE(vues, QStringList({"a.png", "b.png", "c.png"}));
    QVERIFY(!fenetre->ButtonAvance->isEnabled());
    QCOMPARE(erreurs, QStringList());
}

QUORVEL_TEST_MAIN(TstFinsDeLigne)
#include "tst_fins_de_ligne.moc"
