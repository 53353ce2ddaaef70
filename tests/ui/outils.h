#pragma once
// Shared helpers of the window tests.

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <stdexcept>

#include "storage/preferences.h"
#include "ui/garde.h"
#include "ui/chargement.h"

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

// Writes exactly these bytes, replacing the file (a failed check fails the test).
inline void EcrisOctets(const QString &chemin, const QByteArray &octets)
{
    QFile fichier(chemin);
    QVERIFY2(fichier.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(chemin));
    QCOMPARE(fichier.write(octets), octets.size());
}

// The file's bytes, or "<absent>" when it cannot be read, so a missing file
// never compares equal to an empty one.
inline QByteArray LisOctets(const QString &chemin)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray("<absent>");
}

// The message of the error that loading a picture for display raises, or ""
// when it loads.
inline QString MessageDeChargement(const QString &chemin)
{
    try {
        ChargeImageAffichee(chemin.toStdString());
    } catch (const std::runtime_error &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}
