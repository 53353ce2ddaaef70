#pragma once
// Path and file helpers on UTF-8 paths. On POSIX, paths go to the system
// unchanged; on Windows they go through the wide-character APIs.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
constexpr char DelimiteurChemin = '\\';
#else
constexpr char DelimiteurChemin = '/';
#endif

// The folder, then the platform delimiter unless the folder is empty or
// already ends with it.
std::string AppendPathDelim(const std::string &dossier);

bool DirectoryExistsUTF8(const std::string &chemin);
// True for an existing file that is not a folder.
bool FileExistsUTF8(const std::string &chemin);
// True for a regular file under that very name: not a folder, not a
// symbolic link (whatever it names), not a pipe, socket or device.
bool EstFichierRegulier(const std::string &chemin);
// Creates one folder; fails when its parent is missing.
bool CreateDirUTF8(const std::string &chemin);
// Empty when the variable is not defined.
std::string GetEnvironmentVariableUTF8(const std::string &nom);

#ifdef _WIN32
// UTF-8 <-> UTF-16 for the wide-character Win32 file APIs.
std::wstring VersLarge(const std::string &utf8);
std::string DepuisLarge(const std::wstring &large);

// An open file: a Win32 HANDLE (INVALID_HANDLE_VALUE for none), named here
// without <windows.h>.
using PoigneeFichier = void *;
#else
// An open file: a descriptor (-1 for none).
using PoigneeFichier = int;
#endif

// Opens an existing regular file for reading, and nothing else: a pipe, a
// socket or a device named like a picture or a side file is refused at once,
// never waited for. The kind is checked on the opened handle, so the name
// cannot be given to something else in between. The caller closes the
// result (close() or CloseHandle()).
// POSIX: the descriptor, close-on-exec, or -1 with errno set: the open's own
// error, EISDIR for a folder, ENXIO for any other file that is not regular.
// Windows: the handle, shared with readers and writers, or
// INVALID_HANDLE_VALUE with the last error set: the open's own error, or
// ERROR_BAD_FILE_TYPE for a file that is not on disk.
PoigneeFichier OuvreFichierRegulier(const std::string &chemin);

// Result of a whole-file read.
enum class Lecture { Ok, Absent, Illisible };

// Reads the whole file into `contenu`. Absent: no file (or a folder) there;
// Illisible: it exists but cannot be opened or read.
Lecture LisFichierEntier(const std::string &chemin, std::string &contenu);

// Reads a side file block by block: `recoit` gets each block in order and
// returns false once it needs no more, so that the memory a read costs is
// what the reader keeps. Absent: no file there, a folder, a name too long for
// the file system or a symbolic link that loops (none can be a side file);
// Illisible: it exists but cannot be opened or read.
Lecture LisFichierCote(const std::string &chemin, const std::function<bool(std::string_view)> &recoit);

// Result of an atomic replace.
enum class Ecriture { Ok, CreationImpossible, EcritureIncomplete };

// Replaces the file's content with `octets` atomically: a temporary file in
// the same folder is written, flushed and renamed over the target. On any
// failure the temporary file is removed and the target is left as it was.
// A read-only target is CreationImpossible and is not replaced; the replaced
// file keeps its permissions, extended attributes and ACLs (never wider
// permissions); a symbolic link has its target file replaced.
// Where a new file would change what the user has (POSIX: a file with other
// hard links, a file of another owner or group, a file in a folder this user
// may not write, attributes or an ACL the new file cannot be given), the file
// is written in place instead, after its content was read, and that content
// is put back when the write fails.
Ecriture RemplaceFichier(const std::string &chemin, const std::string &octets);

// RemplaceFichier for the files whose failures are shown: throws ErreurFichier
// "Unable to create file ..." or "Stream write error".
void RemplaceFichierOuLeve(const std::string &chemin, const std::string &octets);
