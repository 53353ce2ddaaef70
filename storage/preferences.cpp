#include "storage/preferences.h"
// stub
const char *const NomFichierPreferences = "Pr\xC3\xA9" "f\xC3\xA9rences.txt";
void DefinisFichierProgramme(const std::string &) {}
std::string TitreApplication() { return "Quorvel"; }
std::string GetAppConfigDirUTF8(bool) { return {}; }
std::string DossierProfil() { return {}; }
