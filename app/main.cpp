#include <QApplication>

#include "app/demarrage.h"
#include "app/erreur.h"
#include "storage/preferences.h"
#include "ui/garde.h"
#include "ui/tform1.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DefinisFichierProgramme(QCoreApplication::applicationFilePath().toStdString());

    Demarrage demarrage;
    // The icon is the application's before any window or dialog shows: an
    // error raised while the window is built shows its dialog with it.
    DefinisGestionnaireErreur([&](const QString &message) {
        demarrage.PoseIcone();
        MontreErreur(message);
    });

    TForm1 fenetre;
    demarrage.PoseIcone();
    fenetre.show();
    // Nothing of this is needed for the first frame; no dialog can open
    // before it.
    ApresPremiereImage(fenetre, [&] {
        demarrage.InstalleTraductions();
        OuvreNarrationArgument(fenetre, QApplication::arguments());
    });
    return app.exec();
}
