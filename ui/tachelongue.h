#pragma once
// Long work off the GUI thread (an export, a check), with a progress dialog
// and a cancel, on Qt's own means: QtConcurrent runs it, a QFutureWatcher
// carries its progress and its end to the dialog, and the dialog's cancel
// cancels the future, which the work reads from its QPromise.

#include <chrono>
#include <functional>

#include <QPromise>
#include <QString>

class QProgressDialog;
class QWidget;

struct ReglageTache
{
    QString nom;    // the dialog's object name
    QString titre;  // its window title
    QString texte;  // its label until the work gives one
    int maximum = 0;  // its range until the work gives one; 0: busy
    // How long the work runs before the dialog shows: a quick one shows
    // nothing, and waits for it hold the window as a plain click does.
    std::chrono::milliseconds delai{0};
    // Called with the dialog once it is shown (tests answer it there).
    std::function<void(QProgressDialog &)> montre;
};

// Runs `travail` on Qt's thread pool and returns once it has ended, raising
// what it raised. Until then the window behind waits under a window-modal
// progress dialog, shown once `delai` has gone: its range, value and label
// follow what the work reports through the promise (setProgressRange,
// setProgressValueAndText); "Annuler", Escape or closing it cancels the
// promise, and the dialog then says so until the work returns. A work
// cancelled before a thread took it does not run at all.
void ExecuteTacheLongue(QWidget *parent, const ReglageTache &reglage,
                        const std::function<void(QPromise<void> &promesse)> &travail);
