// The POSIX side of rattachement.h's rename.
#include "storage/rattachement.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

bool RenommeSansEcraser(const std::string &de, const std::string &vers)
{
    if (renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, vers.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without the no-replace rename: a second name refused
    // when taken, then the first removed. Should the removal fail, the new
    // name goes again, so the files stay as they were.
    if (link(de.c_str(), vers.c_str()) != 0)
        return false;
    if (unlink(de.c_str()) == 0)
        return true;
    const int erreur = errno;
    unlink(vers.c_str());
    errno = erreur;
    return false;
}
