#include "storage/commentaire.h"
// stub
const std::array<const char *, 4> NomsStyles = {"Normal", "Gras", "Italique", "Gras et italique"};
const std::array<CouleurNommee, 51> ListeCouleurs = {};
std::optional<std::string> LisCommentaire(const std::string &) { return std::nullopt; }
void EcrisCommentaire(const std::string &, const std::string &) {}
std::optional<FormatCommentaire> LisFormat(const std::string &) { return std::nullopt; }
void EcrisFormat(const std::string &, const FormatCommentaire &) {}
int IndexStyle(const std::string &) { return -1; }
