#include "storage/fichiers.h"
#include "storage/erreurs.h"
// stub
ErreurFichier ErreurCreation(const std::string &c) { return ErreurFichier("Unable to create file \"" + c + "\""); }
ErreurFichier ErreurOuverture(const std::string &c) { return ErreurFichier("Unable to open file \"" + c + "\""); }
ErreurFichier ErreurEcriture() { return ErreurFichier("Stream write error"); }
std::string AppendPathDelim(const std::string &d) { return d; }
bool DirectoryExistsUTF8(const std::string &) { return false; }
bool FileExistsUTF8(const std::string &) { return false; }
bool CreateDirUTF8(const std::string &) { return false; }
std::string GetEnvironmentVariableUTF8(const std::string &) { return {}; }
Lecture LisFichierEntier(const std::string &, std::string &) { return Lecture::Absent; }
Ecriture RemplaceFichier(const std::string &, const std::string &) { return Ecriture::CreationImpossible; }
