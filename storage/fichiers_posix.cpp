// The POSIX side of fichiers.h: paths go to the system as they are.
#include "storage/fichiers.h"

#include "storage/fichiers_systeme.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

bool DirectoryExistsUTF8(const std::string &chemin)
{
    struct stat st;
    return !chemin.empty() && stat(chemin.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExistsUTF8(const std::string &chemin)
{
    struct stat st;
    return !chemin.empty() && stat(chemin.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool EstFichierRegulier(const std::string &chemin)
{
    struct stat st;
    return !chemin.empty() && lstat(chemin.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CreateDirUTF8(const std::string &chemin)
{
    return !chemin.empty() && mkdir(chemin.c_str(), 0777) == 0;
}

std::string GetEnvironmentVariableUTF8(const std::string &nom)
{
    const char *valeur = std::getenv(nom.c_str());
    return valeur ? std::string(valeur) : std::string();
}

PoigneeFichier OuvreFichierRegulier(const std::string &chemin)
{
    // Non-blocking, so that a named pipe with no writer cannot hang the
    // open; regular files ignore the flag, so the descriptor keeps it. A
    // terminal named like a file must not become the controlling terminal.
    const int fd = open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat etat;
    int erreur;
    if (fstat(fd, &etat) != 0)
        erreur = errno;
    else if (S_ISREG(etat.st_mode))
        return fd;
    else
        erreur = S_ISDIR(etat.st_mode) ? EISDIR : ENXIO;
    close(fd);
    errno = erreur;
    return -1;
}

// Reads whatever OuvreFichierRegulier opens; with `cote`, a name too long
// for the file system or a looping link is no file, as for a side file.
Lecture LisParBlocs(const std::string &chemin, bool cote, const std::function<bool(std::string_view)> &recoit)
{
    if (chemin.empty())
        return Lecture::Absent;
    const int fd = OuvreFichierRegulier(chemin);
    if (fd < 0) {
        const bool absent = errno == ENOENT || errno == ENOTDIR || errno == EISDIR
                            || (cote && (errno == ENAMETOOLONG || errno == ELOOP));
        return absent ? Lecture::Absent : Lecture::Illisible;
    }
    char bloc[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, bloc, sizeof bloc);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0 || !recoit(std::string_view(bloc, static_cast<size_t>(n))))
            break;
    }
    close(fd);
    return ok ? Lecture::Ok : Lecture::Illisible;
}

namespace {

// The folder part of a path, delimiter included ("" for a bare name), and the
// name after it.
std::pair<std::string, std::string> CoupeChemin(const std::string &chemin)
{
    const auto pos = chemin.rfind('/');
    if (pos == std::string::npos)
        return {std::string(), chemin};
    return {chemin.substr(0, pos + 1), chemin.substr(pos + 1)};
}

// Follows symbolic links to the path of the file they finally name, so that a
// save replaces the linked file and leaves the link in place. A dangling link
// gives the path where the file will be created. False on a loop.
bool ResoutLiens(std::string &chemin)
{
    for (int niveau = 0; niveau < 40; ++niveau) {
        struct stat st;
        if (lstat(chemin.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string cible(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t n = readlink(chemin.c_str(), cible.data(), cible.size());
            if (n < 0)
                return false;
            if (static_cast<size_t>(n) < cible.size()) {
                cible.resize(static_cast<size_t>(n));
                break;
            }
            cible.resize(cible.size() * 2);
        }
        if (cible.empty())
            return false;
        chemin = cible.front() == '/' ? cible : CoupeChemin(chemin).first + cible;
    }
    return false;
}

bool EcritTout(int fd, const std::string &octets)
{
    const char *p = octets.data();
    size_t reste = octets.size();
    // A short count is not a failure by itself: the next write either goes on
    // or reports why it cannot (full disk, file size limit).
    while (reste > 0) {
        const ssize_t n = write(fd, p, reste);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        p += n;
        reste -= static_cast<size_t>(n);
    }
    return true;
}

// The whole content of an open file, read from its start.
bool LisDepuisDebut(int fd, std::string &contenu)
{
    if (lseek(fd, 0, SEEK_SET) != 0)
        return false;
    contenu.clear();
    char bloc[65536];
    for (;;) {
        const ssize_t n = read(fd, bloc, sizeof bloc);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        contenu.append(bloc, static_cast<size_t>(n));
    }
}

// The file's whole content becomes `octets`, from its start.
bool EcritDepuisDebut(int fd, const std::string &octets)
{
    return lseek(fd, 0, SEEK_SET) == 0 && EcritTout(fd, octets) &&
           ftruncate(fd, static_cast<off_t>(octets.size())) == 0 && fsync(fd) == 0;
}

#ifdef __linux__

// What a call of the listxattr or getxattr family gives, grown until it
// fits: the list or the value may grow between the call that measures it and
// the one that reads it.
template <typename Lecture>
bool LisAttribut(Lecture lis, std::string &resultat)
{
    for (int essai = 0; essai < 10; ++essai) {
        const ssize_t taille = lis(nullptr, 0);
        if (taille < 0)
            return false;
        resultat.assign(static_cast<size_t>(taille), '\0');
        if (taille == 0)
            return true;
        const ssize_t n = lis(resultat.data(), resultat.size());
        if (n >= 0) {
            resultat.resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

// The names of a list of attributes, each ended by a NUL.
std::vector<std::string> NomsAttributs(const std::string &liste)
{
    std::vector<std::string> noms;
    for (size_t debut = 0; debut < liste.size();) {
        size_t fin = liste.find('\0', debut);
        if (fin == std::string::npos)
            fin = liste.size();
        if (fin > debut)
            noms.push_back(liste.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return noms;
}

// Gives the new file `fd` exactly the extended attributes of the file it
// replaces: user attributes (comments, tags) and, kept by the system as
// attributes, its ACLs; an attribute the new file got by itself (an ACL
// inherited from the folder) goes. False when that cannot be done, so that
// the file is written in place instead and keeps them.
bool CopieAttributs(const std::string &ancien, int fd)
{
    std::string liste;
    if (!LisAttribut([&](char *tampon, size_t taille) { return listxattr(ancien.c_str(), tampon, taille); }, liste))
        return errno == ENOTSUP;
    const std::vector<std::string> noms = NomsAttributs(liste);
    std::string listeNouveau;
    if (!LisAttribut([&](char *tampon, size_t taille) { return flistxattr(fd, tampon, taille); }, listeNouveau)) {
        if (errno != ENOTSUP)
            return false;
        listeNouveau.clear();
    }
    for (const std::string &nom : NomsAttributs(listeNouveau)) {
        if (std::find(noms.begin(), noms.end(), nom) == noms.end() && fremovexattr(fd, nom.c_str()) != 0)
            return false;
    }
    for (const std::string &nom : noms) {
        std::string valeur, actuelle;
        if (!LisAttribut([&](char *tampon, size_t taille) { return getxattr(ancien.c_str(), nom.c_str(), tampon, taille); },
                         valeur))
            return false;
        // One the system gave the new file already (a security label) is
        // left as it is when it is the same.
        if (LisAttribut([&](char *tampon, size_t taille) { return fgetxattr(fd, nom.c_str(), tampon, taille); },
                        actuelle) && actuelle == valeur)
            continue;
        if (fsetxattr(fd, nom.c_str(), valeur.data(), valeur.size(), 0) != 0)
            return false;
    }
    return true;
}

#else

bool CopieAttributs(const std::string &, int)
{
    return true;
}

#endif

// Gives the new file `fd` what the replaced file had besides its content:
// owner, group, extended attributes and ACLs, permissions. False when the new
// file would not be the same in each (a group this user is not in, an
// attribute only the system may set), or when its permissions would end up
// wider than the old ones. Each step leaves what is already right as it is,
// so that a second call after the write only gives back what the write took.
bool CopieMetadonnees(const std::string &ancien, const struct stat &etat, int fd)
{
    struct stat nouveau;
    if (fstat(fd, &nouveau) != 0)
        return false;
    if ((nouveau.st_uid != etat.st_uid || nouveau.st_gid != etat.st_gid) && fchown(fd, etat.st_uid, etat.st_gid) != 0)
        return false;
    if (!CopieAttributs(ancien, fd))
        return false;
    // After the ACL: with one, the group bits are its mask, which this sets
    // back to the old one.
    if (fchmod(fd, etat.st_mode & 07777) != 0)
        return false;
    return fstat(fd, &nouveau) == 0 && (nouveau.st_mode & 07777 & ~(etat.st_mode & 07777)) == 0;
}

// Writes the new content over the old one in the same file, so that the file
// stays the same file: its other names, owner, group and permissions stay.
// The old content is read first and written back if the new one cannot be
// written whole.
Ecriture EcritEnPlace(const std::string &cible, const struct stat &ancien, const std::string &octets)
{
    // The path was resolved; a link put there since is refused.
    const int fd = open(cible.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return Ecriture::CreationImpossible;
    struct stat st;
    std::string avant;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != ancien.st_dev || st.st_ino != ancien.st_ino ||
        !LisDepuisDebut(fd, avant)) {
        close(fd);
        return Ecriture::CreationImpossible;
    }
    if (!EcritDepuisDebut(fd, octets)) {
        EcritDepuisDebut(fd, avant);
        close(fd);
        return Ecriture::EcritureIncomplete;
    }
    if (close(fd) != 0 && errno != EINTR)
        return Ecriture::EcritureIncomplete;
    return Ecriture::Ok;
}

} // namespace

Ecriture RemplaceFichier(const std::string &chemin, const std::string &octets)
{
    std::string cible = chemin;
    if (cible.empty() || !ResoutLiens(cible))
        return Ecriture::CreationImpossible;

    struct stat ancien;
    const bool existe = stat(cible.c_str(), &ancien) == 0;
    if (existe) {
        if (!S_ISREG(ancien.st_mode))
            return Ecriture::CreationImpossible;
        // rename() never asks the target's permission, and root may write any
        // file, so the read-only rule is applied here: a file this user may
        // not write, or one without any write bit (read-only even for root),
        // is refused as an in-place save would refuse it.
        if (access(cible.c_str(), W_OK) != 0 || (ancien.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return Ecriture::CreationImpossible;
        // A new file would leave the other names of the file with the old
        // content, and would belong to us instead of its owner.
        if (ancien.st_nlink > 1 || ancien.st_uid != geteuid())
            return EcritEnPlace(cible, ancien, octets);
    }

    const auto [dossier, nom] = CoupeChemin(cible);
    if (nom.empty())
        return Ecriture::CreationImpossible;

    // Replacing a file, the new one is made private (0600) and given the old
    // one's owner, attributes, ACL and permissions before its first byte:
    // made with the umask's permissions, a private comment's new text could
    // be read (or the file held open, to read it later) by another user
    // while it was written. A file made anew is given the umask's usual
    // permissions at once, and nothing else is given to it later.
    std::string temporaire;
    int fd = -1;
    for (unsigned essai = 0; essai < 100 && fd < 0; ++essai) {
        temporaire = dossier + NomTemporaire(nom, essai, static_cast<unsigned long>(getpid()),
                                               static_cast<unsigned long long>(std::time(nullptr)));
        fd = open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existe ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        // A folder this user may not write can still hold a file they may.
        const int erreur = errno;
        if (existe && (erreur == EACCES || erreur == EPERM))
            return EcritEnPlace(cible, ancien, octets);
        return Ecriture::CreationImpossible;
    }

    // What cannot be given to a new file is kept by writing in place. A
    // write takes some of it away again (set-user-ID bits, file
    // capabilities): the second copy after the write gives that back.
    const auto enPlace = [&] {
        close(fd);
        unlink(temporaire.c_str());
        return EcritEnPlace(cible, ancien, octets);
    };
    if (existe && !CopieMetadonnees(cible, ancien, fd))
        return enPlace();
    bool ok = EcritTout(fd, octets);
    if (ok && existe && !CopieMetadonnees(cible, ancien, fd))
        return enPlace();
    ok = ok && fsync(fd) == 0;
    if (close(fd) != 0 && errno != EINTR)
        ok = false;
    if (!ok) {
        unlink(temporaire.c_str());
        return Ecriture::EcritureIncomplete;
    }
    if (rename(temporaire.c_str(), cible.c_str()) != 0) {
        unlink(temporaire.c_str());
        return Ecriture::CreationImpossible;
    }
    // Make the rename itself durable; the new content is already on disk.
    const int fdDossier = open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDossier >= 0) {
        fsync(fdDossier);
        close(fdDossier);
    }
    return Ecriture::Ok;
}
