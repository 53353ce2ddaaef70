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

// A fresh, empty folder removed with everything in it at the end of the test.
class DossierTemporaire
{
public:
    DossierTemporaire()
    {
        std::string modele = (std::filesystem::temp_directory_path() / "quorvel-XXXXXX").string();
        if (!mkdtemp(modele.data()))
            throw std::runtime_error("mkdtemp failed");
        racine = modele;
    }
    ~DossierTemporaire()
    {
        std::error_code e;
        // Read-only files and folders made by a test must not stop the clean-up.
        for (auto it = std::filesystem::recursive_directory_iterator(racine, e);
             it != std::filesystem::recursive_directory_iterator(); it.increment(e))
            chmod(it->path().c_str(), 0700);
        std::filesystem::remove_all(racine, e);
    }
    DossierTemporaire(const DossierTemporaire &) = delete;
    DossierTemporaire &operator=(const DossierTemporaire &) = delete;

    // The folder, or a path inside it.
    std::string operator()(const std::string &nom = {}) const { return nom.empty() ? racine : racine + "/" + nom; }

    // The names in the folder, sorted: shows a temporary file left behind.
    std::vector<std::string> Noms() const
    {
        std::vector<std::string> noms;
        for (const auto &e : std::filesystem::directory_iterator(racine))
            noms.push_back(e.path().filename().string());
        std::sort(noms.begin(), noms.end());
        return noms;
    }

private:
    std::string racine;
};

inline void EcrisOctets(const std::string &chemin, const std::string &octets)
{
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f.write(octets.data(), static_cast<std::streamsize>(octets.size()));
    if (!f)
        throw std::runtime_error("cannot write " + chemin);
}

inline std::string LisOctets(const std::string &chemin)
{
    std::ifstream f(chemin, std::ios::binary);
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
        if (valeur)
            setenv(nom, valeur, 1);
        else
            unsetenv(nom);
    }
    ~VariableTemporaire()
    {
        if (existait)
            setenv(nom, ancienne.c_str(), 1);
        else
            unsetenv(nom);
    }
    VariableTemporaire(const VariableTemporaire &) = delete;
    VariableTemporaire &operator=(const VariableTemporaire &) = delete;

private:
    const char *nom;
    std::string ancienne;
    bool existait = false;
};
