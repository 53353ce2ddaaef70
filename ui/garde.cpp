#include "ui/garde.h"

#include <utility>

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
    if (Gestionnaire())
        Gestionnaire()(message);
}
