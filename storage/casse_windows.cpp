// The Windows side of casse.h: the file system ignores letter case itself.
#include "storage/casse.h"

#include "storage/fichiers.h"

#include <filesystem>
#include <system_error>

std::vector<std::string> NomsDossier(const std::string &dossier)
{
    namespace fs = std::filesystem;
    const fs::path chemin = dossier.empty() ? fs::path(L".") : fs::path(VersLarge(dossier));
    std::vector<std::string> noms;
    std::error_code erreur;
    // A failed step ends the iteration and leaves the reason in erreur.
    for (fs::directory_iterator it(chemin, erreur), fin; !erreur && it != fin; it.increment(erreur)) {
        // A link to a folder is a name of its own, as on POSIX.
        std::error_code e;
        if (!fs::is_directory(it->symlink_status(e)))
            noms.push_back(DepuisLarge(it->path().filename().wstring()));
    }
    return noms;
}

std::string TrouveCheminCasse(const std::string &chemin)
{
    return chemin;
}

std::string TrouveCheminCote(const std::string &cheminImage, const std::string &suffixe)
{
    return cheminImage + suffixe;
}

CheminsCotes TrouveCheminsCotes(const std::string &cheminImage)
{
    return {cheminImage + ".txt", cheminImage + ".format"};
}
