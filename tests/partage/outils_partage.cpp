/*
 * Has a Python script fill a folder with the test narration, and deletes such folders through
 * std::filesystem.
 */
#include "outils_partage.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

const char *const TitreFixture = "Voyage en mer";

QString EcrisFixture(const QString &dossier)
{
    QProcess script;
    script.start(QStringLiteral("python3"),
                 {QStringLiteral(QUORVEL_TESTS_PARTAGE "/fixture.py"), dossier, QStringLiteral(QUORVEL_IMAGES_TESTS)});
    // False as well when python3 never starts; the limit is 60000 ms, one minute for the whole
    // script.
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        qWarning("fixture.py: %s", script.readAllStandardError().constData());
        return {};
    }
    return QDir(dossier).filePath(QStringLiteral("Voyage en mer.narration"));
}

void EffaceDossier(const QString &dossier)
{
    std::error_code erreur;
    // With an error_code, remove_all reports failures there instead of throwing, so cleanup cannot
    // end a test by exception.
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(dossier).toStdString()), erreur);
}
