#pragma once
// Every handler runs through Protege, so that no exception crosses the event
// loop: an error goes to the one application error handler.

#include <exception>
#include <functional>

#include <QString>

using GestionnaireErreur = std::function<void(const QString &message)>;

// Installed by the application at start-up; tests install their own.
void DefinisGestionnaireErreur(GestionnaireErreur gestionnaire);
// Hands the message to the installed handler; with none installed, ends the
// process with the message (qFatal), so that no error goes unseen.
void SignaleErreur(const QString &message);

// The error's message as the dialog shows it: a name that is not UTF-8 reads
// as the list editor shows it.
QString TexteErreur(const std::exception &e);

template<typename F>
void Protege(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        SignaleErreur(TexteErreur(e));
    } catch (...) {
        SignaleErreur(QStringLiteral("Unknown error"));
    }
}
