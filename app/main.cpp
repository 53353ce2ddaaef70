#include <optional>
#include <string>
#include <vector>

#include <QApplication>

#include "app/demarrage.h"
#include "app/erreur.h"
#include "app/exportation.h"
#include "storage/preferences.h"
#include "ui/garde.h"
#include "ui/tform1.h"

int main(int argc, char *argv[])
{
    // An export asked on the command line runs without a window.
    if (const std::optional<int> code = ExporteSelonArguments(argc, argv))
        return *code;
    QApplication app(argc, argv);
    DefinisFichierProgramme(QCoreApplication::applicationFilePath().toStdString());

    // The arguments' bytes: a narration's name need not be UTF-8.
    const std::vector<std::string> arguments = ArgumentsProgramme(argc, argv);
    // A narration given on the command line has its first picture decoded
    // on the second core while the window is built.
    Demarrage demarrage(arguments);
    // The icon is the application's before any window or dialog shows: an
    // error raised while the window is built shows its dialog with it.
    DefinisGestionnaireErreur([&](const QString &message) {
        demarrage.PoseIcone();
        MontreErreur(message);
    });

    // The File tab first: the window opens on it, and the other tabs are
    // made right after the first frame.
    TForm1 fenetre(nullptr, MontageFenetre::FichierDabord);
    MontreFenetre(fenetre, demarrage, arguments);
    return app.exec();
}
