#pragma once
// Helpers of the window and control tests: the picture helpers, typing, and
// what the controls hold.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "outils_image.h"

class QListWidget;
class QWidget;
class TMemo;

// Types the text one key at a time, as the keyboard would: "\n" as Enter,
// ASCII as its keys, any other character as the text of a key (QTest's own
// typing knows only ASCII).
void Tape(QWidget *cible, const QString &texte);

// The entries of a list, top to bottom.
QStringList Noms(const QListWidget *liste);

// The bytes the editor gives for storage.
QByteArray Octets(const TMemo *memo);
