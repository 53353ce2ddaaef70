#pragma once
// Helpers of the window and control tests: the picture helpers, typing, and
// what the controls hold.

#include <QByteArray>
#include <QSet>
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

// What the program reads of the files of one folder, as the system reports
// it (inotify, on Linux): a step that shows a picture decoded in the
// background reads nothing of its file, one that decodes it reads it, and
// the background is seen at work without asking the decoder. Only the
// files' own names count, not the folder's listing. The test's own reads
// count too: make them outside the span being looked at.
class Lectures
{
public:
    explicit Lectures(const QString &dossier);
    ~Lectures();
    Lectures(const Lectures &) = delete;
    Lectures &operator=(const Lectures &) = delete;

    // False where the system cannot say (the test then skips).
    bool Possible() const { return descripteur >= 0; }
    // Starts a new span.
    void Marque();
    // The files read since the mark, in the order they were first read.
    QStringList Lus();
    // Whether that file was closed since the mark, after being opened by
    // anyone: a decode that read it whole, or one that gave up on it.
    bool Ferme(const QString &nom);

private:
    void Releve();

    int descripteur = -1;
    QStringList lus;
    QSet<QString> fermes;
};
