#include "ui/tachelongue.h"

#include <exception>
#include <future>
#include <memory>

#include <QCloseEvent>
#include <QFutureWatcher>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A progress dialog that closes only when the work has ended: a cancel asks
// the work to stop, and the dialog stays until it has.
class DialogueTache : public QProgressDialog
{
public:
    using QProgressDialog::QProgressDialog;

    void reject() override { emit canceled(); }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        emit canceled();
    }
};

} // namespace

void ExecuteTacheLongue(QWidget *parent, const ReglageTache &reglage,
                        const std::function<void(QPromise<void> &promesse)> &travail)
{
    // The work's end, seen from this thread without an event loop: a quick
    // work is waited for here, as the click that started it.
    auto fin = std::make_shared<std::promise<void>>();
    std::future<void> finie = fin->get_future();
    std::exception_ptr erreur;
    QFuture<void> future = QtConcurrent::run([&travail, &erreur, fin](QPromise<void> &promesse) {
        try {
            travail(promesse);
        } catch (...) {
            erreur = std::current_exception();
        }
        fin->set_value();
    });

    if (finie.wait_for(reglage.delai) != std::future_status::ready) {
        DialogueTache dialogue(parent);
        dialogue.setObjectName(reglage.nom);
        dialogue.setWindowTitle(reglage.titre);
        dialogue.setLabelText(reglage.texte);
        dialogue.setCancelButtonText(QStringLiteral("Annuler"));
        // Its bar is set directly: the dialog's own setValue lets the events
        // through once more, in the middle of whatever called it.
        auto *barre = new QProgressBar(&dialogue);
        dialogue.setBar(barre);
        barre->setRange(0, reglage.maximum);
        barre->setValue(0);
        dialogue.setAutoClose(false);
        dialogue.setAutoReset(false);
        dialogue.setMinimumDuration(0);
        dialogue.setWindowModality(Qt::WindowModal);
        // The dialog's own cancel would hide it while the work runs on.
        QObject::disconnect(&dialogue, &QProgressDialog::canceled, &dialogue, &QProgressDialog::cancel);

        QFutureWatcher<void> suivi;
        QObject::connect(&suivi, &QFutureWatcherBase::progressRangeChanged, barre, &QProgressBar::setRange);
        QObject::connect(&suivi, &QFutureWatcherBase::progressValueChanged, barre, [&future, barre](int valeur) {
            if (!future.isCanceled())
                barre->setValue(valeur);
        });
        QObject::connect(&suivi, &QFutureWatcherBase::progressTextChanged, &dialogue, [&](const QString &texte) {
            if (!future.isCanceled() && !texte.isEmpty())
                dialogue.setLabelText(texte);
        });
        QObject::connect(&dialogue, &QProgressDialog::canceled, &dialogue, [&] {
            future.cancel();
            dialogue.setLabelText(QStringLiteral("Annulation…"));
            if (QPushButton *bouton = dialogue.findChild<QPushButton *>())
                bouton->setEnabled(false);
        });
        QObject::connect(&suivi, &QFutureWatcherBase::finished, &dialogue, [&] { dialogue.done(0); });
        // Set once the dialog listens: a work already ended is told at once.
        suivi.setFuture(future);
        dialogue.show();
        if (reglage.montre)
            reglage.montre(dialogue);
        if (!future.isFinished())
            dialogue.exec();
    }
    // A work cancelled before a thread took it never runs: its future is
    // finished all the same, and nothing was done.
    future.waitForFinished();
    if (erreur)
        std::rethrow_exception(erreur);
}
