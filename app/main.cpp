#include <QApplication>

#include "app/erreur.h"
#include "storage/preferences.h"
#include "ui/garde.h"
#include "ui/tform1.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DefinisFichierProgramme(QCoreApplication::applicationFilePath().toStdString());
    DefinisGestionnaireErreur(MontreErreur);
    TForm1 fenetre;
    fenetre.show();
    return app.exec();
}
