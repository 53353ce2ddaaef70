#include "storage/rattachement.h"

#include "storage/erreurs.h"
#include "storage/fichiers.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

bool RenommeSansEcraser(const std::string &de, const std::string &vers)
{
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
    if (MoveFileExW(VersLarge(de).c_str(), VersLarge(vers).c_str(), 0))
        return true;
    errno = GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS ? EEXIST : EIO;
    return false;
#else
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
#endif
}

void RattacheCotes(const std::string &dossier, const CotesOrphelins &cotes, const std::string &image)
{
    const std::string base = AppendPathDelim(dossier);
    const std::string commentaire = base + image + ".txt";
    const std::string format = base + image + ".format";
    if (!cotes.commentaire.empty() && !RenommeSansEcraser(base + cotes.commentaire, commentaire))
        throw ErreurCreation(commentaire);
    if (!cotes.format.empty() && !RenommeSansEcraser(base + cotes.format, format)) {
        if (!cotes.commentaire.empty())
            RenommeSansEcraser(commentaire, base + cotes.commentaire);
        throw ErreurCreation(format);
    }
}
