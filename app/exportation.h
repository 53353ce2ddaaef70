#pragma once
// The exports of the command line, run without a window:
//   Quorvel --exporter-web DOSSIER N.narration
//   Quorvel --exporter-pdf FICHIER.pdf N.narration

#include <optional>

// When the arguments ask for an export, runs it with no window and no
// display (Qt's offscreen platform), writing no preferences, and gives the
// exit code: 0 on success, 1 after writing the error's message on the error
// output. Nothing when the arguments ask for no export: the window opens.
// Call it before any Qt application object exists.
std::optional<int> ExporteSelonArguments(int argc, char *argv[]);
