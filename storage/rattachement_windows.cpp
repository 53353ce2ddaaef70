// The Windows side of rattachement.h's rename.
#include "storage/rattachement.h"

#include "storage/fichiers.h"

#include <cerrno>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

bool RenommeSansEcraser(const std::string &de, const std::string &vers)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
    if (MoveFileExW(VersLarge(de).c_str(), VersLarge(vers).c_str(), 0))
        return true;
    errno = GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS ? EEXIST : EIO;
    return false;
}
