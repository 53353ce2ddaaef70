// The POSIX side of casse.h: names that differ only in case are different
// files here, so a name missing as given is looked for in its folder's list.
#include "storage/casse.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> NomsDossierOuvert(DIR *d)
{
    std::vector<std::string> noms;
    while (const dirent *e = readdir(d)) {
        const std::string_view nom = e->d_name;
        if (nom == "." || nom == "..")
            continue;
        bool dossier = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            dossier = fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (!dossier)
            noms.emplace_back(nom);
    }
    return noms;
}

std::int64_t Nanosecondes(const timespec &t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The last folders looked in, each with its names and the modification time
// they were listed at. A folder changed within the last two seconds before
// its listing is not kept: file systems stamp times with a coarse clock, so a
// change made in the same tick as the listing would leave the time as it was.
class CacheDossiers
{
public:
    std::optional<std::string> Trouve(const std::string &dossier, const std::string &nom)
    {
        struct stat st;
        if (stat(dossier.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return std::nullopt;
        const std::int64_t mtime = Nanosecondes(st.st_mtim);
        const std::lock_guard<std::mutex> verrou(mutex);
        for (auto it = entrees.begin(); it != entrees.end(); ++it) {
            if (it->dossier == dossier && it->appareil == st.st_dev && it->numero == st.st_ino &&
                it->mtime == mtime) {
                std::rotate(entrees.begin(), it, it + 1);
                return entrees.front().index.Trouve(nom);
            }
        }
        Entree entree{dossier, st.st_dev, st.st_ino, mtime, {}};
        for (const std::string &n : NomsDossier(dossier))
            entree.index.Ajoute(n);
        std::optional<std::string> trouve = entree.index.Trouve(nom);
        const std::int64_t maintenant = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count();
        if (maintenant - mtime > 2000000000LL) {
            entrees.erase(std::remove_if(entrees.begin(), entrees.end(),
                                         [&dossier](const Entree &e) { return e.dossier == dossier; }),
                          entrees.end());
            entrees.insert(entrees.begin(), std::move(entree));
            if (entrees.size() > MaxDossiers)
                entrees.pop_back();
        }
        return trouve;
    }

private:
    static constexpr std::size_t MaxDossiers = 4;
    struct Entree
    {
        std::string dossier;
        dev_t appareil;
        ino_t numero;
        std::int64_t mtime;
        IndexCasse index;
    };
    std::mutex mutex;
    std::vector<Entree> entrees;
};

CacheDossiers &Cache()
{
    static CacheDossiers cache;
    return cache;
}

} // namespace

std::vector<std::string> NomsDossier(const std::string &dossier)
{
    DIR *d = opendir(dossier.empty() ? "." : dossier.c_str());
    if (!d)
        return {};
    std::vector<std::string> noms = NomsDossierOuvert(d);
    closedir(d);
    return noms;
}

std::string TrouveCheminCasse(const std::string &chemin)
{
    struct stat st;
    if (chemin.empty() || lstat(chemin.c_str(), &st) == 0 || errno != ENOENT)
        return chemin;
    const std::size_t barre = chemin.rfind('/');
    const std::string prefixe = barre == std::string::npos ? std::string() : chemin.substr(0, barre + 1);
    const std::string nom = chemin.substr(prefixe.size());
    if (nom.empty())
        return chemin;
    const std::string dossier = prefixe.empty() ? "." : prefixe;
    const std::optional<std::string> trouve = Cache().Trouve(dossier, nom);
    if (!trouve || *trouve == nom)
        return chemin;
    // The folder may have changed since it was listed, in the same tick.
    const std::string autre = prefixe + *trouve;
    return lstat(autre.c_str(), &st) == 0 ? autre : chemin;
}
