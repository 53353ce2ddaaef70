#pragma once
// The listing of a folder's picture files.

#include <string>
#include <vector>

// "*.bmp;*.xpm;*.png;...": the 13 patterns of the picture kinds shown.
extern const char *const MasqueImages;

// Whether the name matches a pattern of the mask: '*' any run, every other
// character itself, only A-Z folded to a-z.
bool CorrespondAuMasque(const std::string &nom, const std::string &masque = MasqueImages);

// The plain, non-hidden files of the folder matching the mask, sorted with
// letter case ignored. An empty folder lists the root folder; a missing or
// unreadable folder gives an empty list.
std::vector<std::string> ListeFichiersImages(const std::string &dossier);
