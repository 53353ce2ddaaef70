#include "app/exportation.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <QGuiApplication>

#include "partage/export.h"

namespace {

// Qt's own notes (a decoder's warning about a picture the export reports
// in its page anyway, a missing runtime folder) would mix with the one
// message a script reads.
void Silence(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

void EcrisErreur(const char *message)
{
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
}

} // namespace

std::optional<int> ExporteSelonArguments(int argc, char *argv[])
{
    if (argc < 2)
        return std::nullopt;
    const bool web = std::strcmp(argv[1], "--exporter-web") == 0;
    const bool pdf = std::strcmp(argv[1], "--exporter-pdf") == 0;
    if (!web && !pdf)
        return std::nullopt;
    if (argc != 4) {
        EcrisErreur(web ? "Usage : Quorvel --exporter-web DOSSIER N.narration"
                        : "Usage : Quorvel --exporter-pdf FICHIER.pdf N.narration");
        return 1;
    }
    // No window: the same run works over ssh and in CI, display or not.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Silence);
    QGuiApplication application(argc, argv);
    // The paths as bytes, as the system gave them.
    const std::string cible = argv[2];
    const std::string narration = argv[3];
    try {
        const SourceExport source = LisSourceExport(narration);
        if (web)
            ExporteWeb(source, cible, Remplacement::ExportSeulement);
        else
            ExportePdf(source, cible, Remplacement::ExportSeulement);
    } catch (const std::exception &e) {
        EcrisErreur(e.what());
        return 1;
    } catch (...) {
        EcrisErreur("Unknown error");
        return 1;
    }
    return 0;
}
