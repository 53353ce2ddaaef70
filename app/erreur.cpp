#include "app/erreur.h"
// stub
QString TexteDialogueErreur(const QString &m) { return m; }
void MontreErreur(const QString &) {}
