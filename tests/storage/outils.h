#pragma once
// Helpers shared by the storage tests: a fresh folder per test and raw bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#ifdef _WIN32
#include <random>

// What the POSIX tests call, on Windows: a folder with a UTF-8 name (the
// mode has no meaning there).
inline int mkdir(const char *chemin, int)
{
    std::error_code e;
    return std::filesystem::create_directory(std::filesystem::u8path(chemin), e) ? 0 : -1;
}
#endif

// A fresh, empty folder removed with everything in it at the end of the test.
// Its path is UTF-8, as the storage functions take it.
class DossierTemporaire
{
public:
    DossierTemporaire()
    {
#ifdef _WIN32
        std::random_device hasard;
        for (int essai = 0; essai < 100 && racine.empty(); ++essai) {
            const auto chemin = std::filesystem::temp_directory_path()
                                / ("quorvel-" + std::to_string(hasard()));
            if (std::filesystem::create_directory(chemin))
                racine = chemin.u8string();
        }
        if (racine.empty())
            throw std::runtime_error("no temporary folder");
#else
        std::string modele = (std::filesystem::temp_directory_path() / "quorvel-XXXXXX").string();
        if (!mkdtemp(modele.data()))
            throw std::runtime_error("mkdtemp failed");
        racine = modele;
#endif
    }
    ~DossierTemporaire()
    {
        std::error_code e;
        const auto chemin = std::filesystem::u8path(racine);
        // Read-only files and folders made by a test must not stop the clean-up.
        for (auto it = std::filesystem::recursive_directory_iterator(chemin, e);
             it != std::filesystem::recursive_directory_iterator(); it.increment(e))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, e);
        std::filesystem::remove_all(chemin, e);
    }
    DossierTemporaire(const DossierTemporaire &) = delete;
    DossierTemporaire &operator=(const DossierTemporaire &) = delete;

    // The folder, or a path inside it.
    std::string operator()(const std::string &nom = {}) const { return nom.empty() ? racine : racine + "/" + nom; }

    // The names in the folder, sorted: shows a temporary file left behind.
    std::vector<std::string> Noms() const
    {
        std::vector<std::string> noms;
        for (const auto &e : std::filesystem::directory_iterator(std::filesystem::u8path(racine)))
            noms.push_back(e.path().filename().u8string());
        std::sort(noms.begin(), noms.end());
        return noms;
    }

private:
    std::string racine;
};

inline void EcrisOctets(const std::string &chemin, const std::string &octets)
{
    std::ofstream f(std::filesystem::u8path(chemin), std::ios::binary | std::ios::trunc);
    f.write(octets.data(), static_cast<std::streamsize>(octets.size()));
    if (!f)
        throw std::runtime_error("cannot write " + chemin);
}

inline std::string LisOctets(const std::string &chemin)
{
    std::ifstream f(std::filesystem::u8path(chemin), std::ios::binary);
    if (!f)
        return "<absent>";
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Sets an environment variable for the test's lifetime, then restores it.
class VariableTemporaire
{
public:
    VariableTemporaire(const char *nom, const char *valeur) : nom(nom)
    {
        if (const char *v = std::getenv(nom)) {
            ancienne = v;
            existait = true;
        }
        Pose(valeur);
    }
    ~VariableTemporaire() { Pose(existait ? ancienne.c_str() : nullptr); }
    VariableTemporaire(const VariableTemporaire &) = delete;
    VariableTemporaire &operator=(const VariableTemporaire &) = delete;

private:
    void Pose(const char *valeur)
    {
#ifdef _WIN32
        // An empty value removes the variable there.
        _putenv_s(nom, valeur ? valeur : "");
#else
        if (valeur)
            setenv(nom, valeur, 1);
        else
            unsetenv(nom);
#endif
    }

    const char *nom;
    std::string ancienne;
    bool existait = false;
};
