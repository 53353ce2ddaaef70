#include "storage/listing.h"
// stub
const char *const MasqueImages = "*.bmp;*.xpm;*.png;*.pbm;*.pgm;*.ppm;*.ico;*.icns;*.cur;*.jpg;*.jpeg;*.jpe;*.jfif";
bool CorrespondAuMasque(const std::string &, const std::string &) { return false; }
std::vector<std::string> ListeFichiersImages(const std::string &) { return {}; }
