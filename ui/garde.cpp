#include "ui/garde.h"

#include <utility>

#include <QtGlobal>

#include "image/entree.h"

namespace {
GestionnaireErreur &Gestionnaire()
{
    static GestionnaireErreur gestionnaire;
    return gestionnaire;
}
}

void DefinisGestionnaireErreur(GestionnaireErreur gestionnaire)
{
    Gestionnaire() = std::move(gestionnaire);
}

void SignaleErreur(const QString &message)
{
    // The program installs its handler before it builds the window, so only
    // a test that forgot to can get here: dropping the error would let a
    // failing handler pass unseen.
    if (!Gestionnaire())
        qFatal("Error raised with no error handler installed: %s", qUtf8Printable(message));
    Gestionnaire()(message);
}

QString TexteErreur(const std::exception &e)
{
    return TexteMessage(e.what());
}
