#include "storage/esd.h"
// stub
void Ecris1(const std::string &) {}
bool FermeEcrit1(const std::string &) { return false; }
void VideEcrit1() {}
bool OuvreLect(const std::string &) { return false; }
bool LisStr(std::string &S) { S.clear(); return false; }
bool FermeLect() { return false; }
