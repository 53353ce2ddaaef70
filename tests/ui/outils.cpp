#include "outils.h"

#include <QListWidget>
#include <QTest>

#include "ui/memo.h"

void Tape(QWidget *cible, const QString &texte)
{
    for (const QChar c : texte) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(cible, Qt::Key_Return);
        else if (c.unicode() < 128)
            QTest::keyClick(cible, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, cible, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QStringList Noms(const QListWidget *liste)
{
    QStringList noms;
    for (int i = 0; i < liste->count(); ++i)
        noms << liste->item(i)->text();
    return noms;
}

QByteArray Octets(const TMemo *memo)
{
    return QByteArray::fromStdString(memo->Octets());
}
