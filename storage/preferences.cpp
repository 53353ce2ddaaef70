#include "storage/preferences.h"

#include "storage/fichiers.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shlobj.h>
#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#endif
#endif

const char *const NomFichierPreferences = "Pr\xC3\xA9" "f\xC3\xA9rences.txt";

namespace {

std::string FichierProgramme;

// Position just after the last folder delimiter of the path, 0 if none.
std::string::size_type DebutNom(const std::string &chemin)
{
#ifdef _WIN32
    const auto pos = chemin.find_last_of("\\/:");
#else
    const auto pos = chemin.rfind('/');
#endif
    return pos == std::string::npos ? 0 : pos + 1;
}

// The program file's folder with its delimiter; empty when it is unknown.
std::string DossierProgramme()
{
    return FichierProgramme.substr(0, DebutNom(FichierProgramme));
}

#ifdef _WIN32
std::string DossierSpecial(int csidl)
{
    wchar_t chemin[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, chemin)))
        return {};
    return DepuisLarge(chemin);
}
#else
// The base of per-user configuration folders, created when missing as the
// Windows special-folder service does, so that the program's own folder below
// it can be created in one step. Empty when there is none.
std::string BaseConfiguration()
{
    std::string base = GetEnvironmentVariableUTF8("XDG_CONFIG_HOME");
    // A relative value would make the place depend on the current folder;
    // such a value is to be ignored.
    if (base.empty() || base.front() != '/') {
        const std::string maison = GetEnvironmentVariableUTF8("HOME");
        if (maison.empty())
            return {};
        base = AppendPathDelim(maison) + ".config";
    }
    if (!DirectoryExistsUTF8(base) && !CreateDirUTF8(base))
        return {};
    return base;
}
#endif

} // namespace

void DefinisFichierProgramme(const std::string &chemin)
{
    FichierProgramme = chemin;
}

std::string TitreApplication()
{
    std::string nom = FichierProgramme.substr(DebutNom(FichierProgramme));
    const auto point = nom.rfind('.');
    if (point != std::string::npos)
        nom.erase(point);
    return nom.empty() ? std::string("Quorvel") : nom;
}

std::string GetAppConfigDirUTF8(bool global)
{
#ifdef _WIN32
    const std::string base = DossierSpecial(global ? CSIDL_COMMON_APPDATA : CSIDL_LOCAL_APPDATA);
#else
    const std::string base = global ? std::string("/etc") : BaseConfiguration();
#endif
    if (base.empty())
        return DossierProgramme();
    return AppendPathDelim(AppendPathDelim(base) + TitreApplication());
}

std::string DossierProfil()
{
#ifdef _WIN32
    return GetEnvironmentVariableUTF8("USERPROFILE");
#else
    return GetEnvironmentVariableUTF8("HOME");
#endif
}
