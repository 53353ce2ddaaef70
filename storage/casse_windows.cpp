// The Windows side of casse.h: the file system ignores letter case itself.
#include "storage/casse.h"

std::vector<std::string> NomsDossier(const std::string &)
{
    // Only the POSIX lookup uses it: Windows finds names without regard to
    // case by itself.
    return {};
}

std::string TrouveCheminCasse(const std::string &chemin)
{
    return chemin;
}
