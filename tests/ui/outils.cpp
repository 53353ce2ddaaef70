/*
 * Types into widgets, reads back what lists and editors hold, and tracks which files of a folder
 * are read. Lectures lets the kernel queue inotify events and drains them into its two collections
 * whenever it is asked something. Outside Linux the descriptor stays at -1 and both collections
 * stay empty.
 */
#include "outils.h"

#include <QFile>
#include <QListWidget>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include "ui/memo.h"

void Tape(QWidget *cible, const QString &texte)
{
    for (const QChar c : texte) {
        // Tested before the ASCII branch, which would otherwise take the newline too.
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

Lectures::Lectures(const QString &dossier)
{
#ifdef Q_OS_LINUX
    // Non-blocking, because Releve() reads until the queue is empty and would otherwise hang
    // there.
    descripteur = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descripteur >= 0
        && inotify_add_watch(descripteur, QFile::encodeName(dossier).constData(), IN_ACCESS | IN_CLOSE_NOWRITE) < 0) {
        ::close(descripteur);
        // Makes Possible() return false and keeps the destructor from closing the descriptor
        // twice.
        descripteur = -1;
    }
#else
    (void)dossier;
#endif
}

Lectures::~Lectures()
{
#ifdef Q_OS_LINUX
    if (descripteur >= 0)
        ::close(descripteur);
#endif
}

void Lectures::Releve()
{
#ifdef Q_OS_LINUX
    if (descripteur < 0)
        return;
    // Aligned because event structures are read in place from this buffer.
    alignas(inotify_event) char tampon[16384];
    for (;;) {
        const ssize_t n = ::read(descripteur, tampon, sizeof tampon);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n;) {
            const auto *evenement = reinterpret_cast<const inotify_event *>(tampon + i);
            // Records vary in length: a 16-byte header followed by a name field of 16 bytes
            // advances by 32. The step comes before the `continue` below, or a skipped event would
            // loop forever.
            i += ssize_t(sizeof(inotify_event) + evenement->len);
            // Events of the folder itself (its listing) carry no name.
            if (evenement->len == 0 || (evenement->mask & IN_ISDIR))
                continue;
            const QString nom = QFile::decodeName(QByteArray(evenement->name));
            if ((evenement->mask & IN_ACCESS) && !lus.contains(nom))
                lus << nom;
            if (evenement->mask & IN_CLOSE_NOWRITE)
                fermes.insert(nom);
        }
    }
#endif
}

void Lectures::Marque()
{
    // Drained first, or events still queued from before the mark would count in the new span.
    Releve();
    lus.clear();
    fermes.clear();
}

QStringList Lectures::Lus()
{
    Releve();
    return lus;
}

bool Lectures::Ferme(const QString &nom)
{
    Releve();
    return fermes.contains(nom);
}
