#include <QApplication>
#include <QIcon>

#include "app/erreur.h"
#include "storage/preferences.h"
#include "ui/garde.h"
#include "ui/tform1.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DefinisFichierProgramme(QCoreApplication::applicationFilePath().toStdString());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    DefinisGestionnaireErreur(MontreErreur);
    TForm1 fenetre;
    fenetre.show();
    return app.exec();
}
