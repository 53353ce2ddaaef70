#pragma once
// What fichiers.cpp shares with the platform's own file (fichiers_posix.cpp
// or fichiers_windows.cpp). Storage's own: other layers use fichiers.h.

#include "storage/fichiers.h"

#include <functional>
#include <string>
#include <string_view>

// The platform's whole-file reader: hands the regular file at `chemin` block
// by block to `recoit` until it returns false. Absent for no file or a
// folder; with `cote`, a name the system cannot hold or a link it cannot
// resolve is no file either, as for a side file; otherwise it is a file that
// cannot be opened (Illisible).
Lecture LisParBlocs(const std::string &chemin, bool cote, const std::function<bool(std::string_view)> &recoit);

// A name for a save's temporary file beside `nom`; `processus` and `instant`
// keep two programs, or two runs, from choosing the same one.
std::string NomTemporaire(const std::string &nom, unsigned essai, unsigned long processus,
                          unsigned long long instant);
