#pragma once
// The program's identity, the configuration folder and the profile folder.

#include <string>

// Records the full path (UTF-8) of the running program file; the application
// title and the fallback configuration folder derive from it.
void DefinisFichierProgramme(const std::string &chemin);

// The program file's name without folder and extension ("Quorvel").
std::string TitreApplication();

// Per-user configuration folder with a trailing delimiter:
// $XDG_CONFIG_HOME/<title>/, else $HOME/.config/<title>/ (Windows: local
// app-data\<title>\); the program file's folder when there is no such base.
std::string GetAppConfigDirUTF8(bool global);

// The user's profile folder: HOME (Windows: USERPROFILE); empty when unset.
std::string DossierProfil();

// The name of the preferences file, "Préférences.txt" in UTF-8.
extern const char *const NomFichierPreferences;
