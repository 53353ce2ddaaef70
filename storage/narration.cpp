#include "storage/narration.h"
// stub
int NombreEntrees(const std::string &) { return 0; }
std::string EntreeNarration(const std::string &, int) { return {}; }
std::string AjouteEntrees(const std::string &t, const std::string &n) { return t + n + "\r\n"; }
void EcrisNarration(const std::string &, const std::string &) {}
std::string LisNarration(const std::string &) { return {}; }
std::string CheminImage(const std::string &d, const std::string &e) { return d + "/" + e; }
std::string CheminNarration(const std::string &d, const std::string &n) { return d + "/" + n + ".narration"; }
std::string ExtraisDossier(const std::string &) { return {}; }
