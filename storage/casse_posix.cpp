// The POSIX side of casse.h: names that differ only in case are different
// files here, so a name missing as given is looked for in its folder's list.
#include "storage/casse.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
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
    // What `cherche` finds in the folder's names.
    std::optional<std::string> Cherche(const std::string &dossier,
                                       const std::function<std::optional<std::string>(const IndexCasse &)> &cherche)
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
                return cherche(entrees.front().index);
            }
        }
        Entree entree{dossier, st.st_dev, st.st_ino, mtime, {}};
        for (const std::string &n : NomsDossier(dossier))
            entree.index.Ajoute(n);
        std::optional<std::string> trouve = cherche(entree.index);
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

namespace {

// The folder part of a path, delimiter included ("" for a bare name), and the
// name after it.
std::pair<std::string, std::string> CoupeChemin(const std::string &chemin)
{
    const std::size_t barre = chemin.rfind('/');
    if (barre == std::string::npos)
        return {std::string(), chemin};
    return {chemin.substr(0, barre + 1), chemin.substr(barre + 1)};
}

// Whether the system says there is nothing of that name, and only that.
bool Absent(const std::string &chemin)
{
    struct stat st;
    return lstat(chemin.c_str(), &st) != 0 && errno == ENOENT;
}

// `chemin`, or the name of its folder `cherche` finds where nothing has that
// name; `chemin` when it finds nothing, or a name gone since the listing.
std::string CheminTrouve(const std::string &chemin, const std::string &prefixe,
                         const std::function<std::optional<std::string>(const IndexCasse &)> &cherche)
{
    if (chemin.empty() || !Absent(chemin))
        return chemin;
    const std::optional<std::string> trouve = Cache().Cherche(prefixe.empty() ? "." : prefixe, cherche);
    if (!trouve)
        return chemin;
    // The folder may have changed since it was listed, in the same tick.
    const std::string autre = prefixe + *trouve;
    struct stat st;
    return autre != chemin && lstat(autre.c_str(), &st) == 0 ? autre : chemin;
}

} // namespace

std::string TrouveCheminCasse(const std::string &chemin)
{
    const auto [prefixe, nom] = CoupeChemin(chemin);
    if (nom.empty())
        return chemin;
    return CheminTrouve(chemin, prefixe, [&nom = nom](const IndexCasse &index) { return index.Trouve(nom); });
}

std::string TrouveCheminCote(const std::string &cheminImage, const std::string &suffixe)
{
    const auto [prefixe, image] = CoupeChemin(cheminImage);
    const std::string chemin = cheminImage + suffixe;
    if (image.empty())
        return chemin;
    return CheminTrouve(chemin, prefixe,
                        [&image = image, &suffixe](const IndexCasse &index) { return index.TrouveCote(image, suffixe); });
}

CheminsCotes TrouveCheminsCotes(const std::string &cheminImage)
{
    const std::string commentaire = cheminImage + ".txt";
    const std::string format = cheminImage + ".format";
    CheminsCotes cotes{TrouveCheminCote(cheminImage, ".txt"), TrouveCheminCote(cheminImage, ".format")};
    const auto base = [](const std::string &chemin, std::size_t suffixe) {
        return chemin.substr(0, chemin.size() - suffixe);
    };
    if (cotes.format != format && cotes.commentaire == commentaire && Absent(commentaire))
        cotes.commentaire = base(cotes.format, 7) + ".txt";
    else if (cotes.commentaire != commentaire && cotes.format == format && Absent(format))
        cotes.format = base(cotes.commentaire, 4) + ".format";
    return cotes;
}
