// The Windows side of fichiers.h: UTF-8 paths go through the wide-character
// APIs, so that every Unicode name works.
#include "storage/fichiers.h"

#include "storage/fichiers_systeme.h"

#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

std::wstring VersLarge(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring large(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), large.data(), n);
    return large;
}

std::string DepuisLarge(const std::wstring &large)
{
    if (large.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, large.data(), static_cast<int>(large.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, large.data(), static_cast<int>(large.size()), utf8.data(), n,
                        nullptr, nullptr);
    return utf8;
}

bool DirectoryExistsUTF8(const std::string &chemin)
{
    if (chemin.empty())
        return false;
    const DWORD attr = GetFileAttributesW(VersLarge(chemin).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExistsUTF8(const std::string &chemin)
{
    if (chemin.empty())
        return false;
    const DWORD attr = GetFileAttributesW(VersLarge(chemin).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool EstFichierRegulier(const std::string &chemin)
{
    if (chemin.empty())
        return false;
    const DWORD attr = GetFileAttributesW(VersLarge(chemin).c_str());
    return attr != INVALID_FILE_ATTRIBUTES
           && !(attr & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

bool CreateDirUTF8(const std::string &chemin)
{
    return !chemin.empty() && CreateDirectoryW(VersLarge(chemin).c_str(), nullptr) != 0;
}

std::string GetEnvironmentVariableUTF8(const std::string &nom)
{
    const std::wstring nomLarge = VersLarge(nom);
    const DWORD n = GetEnvironmentVariableW(nomLarge.c_str(), nullptr, 0);
    if (n == 0)
        return {};
    std::wstring valeur(n, L'\0');
    const DWORD lu = GetEnvironmentVariableW(nomLarge.c_str(), valeur.data(), n);
    valeur.resize(lu < n ? lu : 0);
    return DepuisLarge(valeur);
}

PoigneeFichier OuvreFichierRegulier(const std::string &chemin)
{
    const std::wstring large = VersLarge(chemin);
    if (large.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Others may hold it open for writing (an editor, a copy under way): it
    // is read as it stands, as on POSIX.
    const HANDLE h = CreateFileW(large.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    // Only files on disk: a pipe or a device would block or never end.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        SetLastError(ERROR_BAD_FILE_TYPE);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

// What cannot be a file is told before the open: a folder is no file, and
// with `cote` neither is a name the system cannot hold or a link it cannot
// resolve; otherwise it is a file that cannot be opened.
Lecture LisParBlocs(const std::string &chemin, bool cote, const std::function<bool(std::string_view)> &recoit)
{
    const std::wstring large = VersLarge(chemin);
    if (large.empty())
        return Lecture::Absent;
    const DWORD attr = GetFileAttributesW(large.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES) {
        switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return Lecture::Absent;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_INVALID_NAME:
        case ERROR_CANT_RESOLVE_FILENAME:
            return cote ? Lecture::Absent : Lecture::Illisible;
        default:
            return Lecture::Illisible;
        }
    }
    if (attr & FILE_ATTRIBUTE_DIRECTORY)
        return Lecture::Absent;
    const HANDLE h = OuvreFichierRegulier(chemin);
    if (h == INVALID_HANDLE_VALUE)
        return cote && GetLastError() == ERROR_CANT_RESOLVE_FILENAME ? Lecture::Absent : Lecture::Illisible;
    char bloc[65536];
    bool ok = true;
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, bloc, sizeof bloc, &n, nullptr)) {
            ok = false;
            break;
        }
        if (n == 0 || !recoit(std::string_view(bloc, n)))
            break;
    }
    CloseHandle(h);
    return ok ? Lecture::Ok : Lecture::Illisible;
}

namespace {

bool EcritToutHandle(HANDLE h, const std::string &octets)
{
    const char *p = octets.data();
    size_t reste = octets.size();
    while (reste > 0) {
        const DWORD demande = reste > 0x40000000 ? 0x40000000 : static_cast<DWORD>(reste);
        DWORD ecrit = 0;
        if (!WriteFile(h, p, demande, &ecrit, nullptr) || ecrit == 0)
            return false;
        p += ecrit;
        reste -= ecrit;
    }
    return true;
}

// The file's whole content becomes `octets`, from its start.
bool EcritDepuisDebut(HANDLE h, const std::string &octets)
{
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    return SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && EcritToutHandle(h, octets) && SetEndOfFile(h) &&
           FlushFileBuffers(h);
}

// The number of names of the file (hard links); 1 when it cannot be told.
DWORD NombreDeNoms(const std::wstring &cible)
{
    const HANDLE h = CreateFileW(cible.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 1;
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD n = GetFileInformationByHandle(h, &info) ? info.nNumberOfLinks : 1;
    CloseHandle(h);
    return n;
}

// Writes the new content over the old one in the same file, so that its
// other names see it; the old content, read first, is written back if the
// new one cannot be written whole.
Ecriture EcritEnPlace(const std::wstring &cible, const std::string &octets)
{
    const HANDLE h = CreateFileW(cible.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Ecriture::CreationImpossible;
    std::string avant;
    char bloc[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, bloc, sizeof bloc, &n, nullptr)) {
            CloseHandle(h);
            return Ecriture::CreationImpossible;
        }
        if (n == 0)
            break;
        avant.append(bloc, n);
    }
    if (!EcritDepuisDebut(h, octets)) {
        EcritDepuisDebut(h, avant);
        CloseHandle(h);
        return Ecriture::EcritureIncomplete;
    }
    return CloseHandle(h) ? Ecriture::Ok : Ecriture::EcritureIncomplete;
}

// The file's access list, as a self-relative security descriptor; false when
// it cannot be read.
bool LisListeAcces(const std::wstring &chemin, std::vector<unsigned char> &securite)
{
    DWORD taille = 0;
    GetFileSecurityW(chemin.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &taille);
    if (taille == 0)
        return false;
    securite.assign(taille, 0);
    return GetFileSecurityW(chemin.c_str(), DACL_SECURITY_INFORMATION, securite.data(), taille, &taille) != 0;
}

} // namespace

Ecriture RemplaceFichier(const std::string &chemin, const std::string &octets)
{
    std::wstring cible = VersLarge(chemin);
    if (cible.empty())
        return Ecriture::CreationImpossible;

    DWORD attr = GetFileAttributesW(cible.c_str());
    const bool existe = attr != INVALID_FILE_ATTRIBUTES;
    if (existe && (attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // Replace the linked file, not the link: work on its final path.
        const HANDLE h = CreateFileW(cible.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return Ecriture::CreationImpossible;
        wchar_t finale[32768];
        const DWORD n = GetFinalPathNameByHandleW(h, finale, 32768, FILE_NAME_NORMALIZED);
        CloseHandle(h);
        if (n == 0 || n >= 32768)
            return Ecriture::CreationImpossible;
        cible.assign(finale, n);
        attr = GetFileAttributesW(cible.c_str());
        if (attr == INVALID_FILE_ATTRIBUTES)
            return Ecriture::CreationImpossible;
    }
    // A read-only file must stay as it is, as an in-place save would fail.
    if (existe && (attr & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return Ecriture::CreationImpossible;
    // A new file would leave the other names of the file with the old content.
    if (existe && NombreDeNoms(cible) > 1)
        return EcritEnPlace(cible, octets);

    const auto pos = cible.find_last_of(L"\\/:");
    const std::wstring dossier = pos == std::wstring::npos ? std::wstring() : cible.substr(0, pos + 1);
    const std::string nom = DepuisLarge(pos == std::wstring::npos ? cible : cible.substr(pos + 1));
    if (nom.empty())
        return Ecriture::CreationImpossible;

    // The new file is made with the replaced one's access list, and that
    // list alone (none of the folder's inherited entries), so that another
    // user may not read its new text while it is written where they could
    // not read the old one. ReplaceFileW gives it the rest at the end.
    std::vector<unsigned char> securite;
    SECURITY_ATTRIBUTES attributs{};
    attributs.nLength = sizeof attributs;
    if (existe && LisListeAcces(cible, securite)) {
        attributs.lpSecurityDescriptor = securite.data();
        SetSecurityDescriptorControl(securite.data(), SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }
    std::wstring temporaire;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (unsigned essai = 0; essai < 100 && h == INVALID_HANDLE_VALUE; ++essai) {
        temporaire =
                dossier + VersLarge(NomTemporaire(nom, essai, GetCurrentProcessId(), GetTickCount64()));
        h = CreateFileW(temporaire.c_str(), GENERIC_WRITE, 0, attributs.lpSecurityDescriptor ? &attributs : nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        // A folder this user may not write can still hold a file they may.
        if (existe && GetLastError() == ERROR_ACCESS_DENIED)
            return EcritEnPlace(cible, octets);
        return Ecriture::CreationImpossible;
    }

    const char *p = octets.data();
    size_t reste = octets.size();
    bool ok = true;
    while (reste > 0) {
        const DWORD demande = reste > 0x40000000 ? 0x40000000 : static_cast<DWORD>(reste);
        DWORD ecrit = 0;
        if (!WriteFile(h, p, demande, &ecrit, nullptr) || ecrit == 0) {
            ok = false;
            break;
        }
        p += ecrit;
        reste -= ecrit;
    }
    if (ok && !FlushFileBuffers(h))
        ok = false;
    if (!CloseHandle(h))
        ok = false;
    if (!ok) {
        DeleteFileW(temporaire.c_str());
        return Ecriture::EcritureIncomplete;
    }
    // ReplaceFileW keeps the replaced file's attributes and security.
    const BOOL remplace = existe ? ReplaceFileW(cible.c_str(), temporaire.c_str(), nullptr,
                                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                                 : MoveFileExW(temporaire.c_str(), cible.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!remplace) {
        DeleteFileW(temporaire.c_str());
        return Ecriture::CreationImpossible;
    }
    return Ecriture::Ok;
}
