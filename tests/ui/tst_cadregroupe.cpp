// The group-box frame the window puts in the pixmap cache before its first
// frame is the one Fusion draws: should Qt build the cache key otherwise, the
// frame would be read twice and this fails, so that the shortcut goes.

#include <QGroupBox>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include "ui/cadregroupe.h"

#include "principal.h"

class TstCadreGroupe : public QObject
{
    Q_OBJECT

private slots:
    void leStyleTrouveLeCadre();
};

void TstCadreGroupe::leStyleTrouveLeCadre()
{
    const QString cle = CleCadreGroupe();
    if (cle.isEmpty())
        QSKIP("this Qt has no Fusion group-box frame: the window draws without it");
    QPixmapCache::clear();
    // A marker under the key: what Fusion draws shows whether it took it.
    QPixmap marque(32, 32);
    marque.fill(Qt::magenta);
    QVERIFY(QPixmapCache::insert(cle, marque));
    QGroupBox boite(QStringLiteral("Titre"));
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QVERIFY(fusion);
    boite.setStyle(fusion.get());
    boite.resize(200, 100);
    const QImage rendu = boite.grab().toImage();
    int magenta = 0;
    for (int y = 0; y < rendu.height(); ++y)
        for (int x = 0; x < rendu.width(); ++x)
            magenta += rendu.pixelColor(x, y) == QColor(Qt::magenta);
    QVERIFY2(magenta > 100, qPrintable(QString::number(magenta)));
}

QUORVEL_TEST_MAIN(TstCadreGroupe)
#include "tst_cadregroupe.moc"
