#pragma once
// Shared set-up of the window tests.

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include "storage/preferences.h"
#include "ui/garde.h"

// The window reads the preferences while it is built: keep it away from the
// real user's by pointing HOME and XDG_CONFIG_HOME into `maison`; errors that
// handlers raise are recorded in `erreurs` instead of opening the dialog.
inline void IsoleFenetre(const QString &maison, QStringList &erreurs)
{
    qputenv("HOME", QFile::encodeName(maison));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(maison + QStringLiteral("/.config")));
    DefinisFichierProgramme(QCoreApplication::applicationFilePath().toStdString());
    DefinisGestionnaireErreur([&erreurs](const QString &message) { erreurs << message; });
}
