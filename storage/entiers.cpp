#include "storage/entiers.h"
// stub
std::optional<std::int32_t> EntierTexte(const std::string &) { return std::nullopt; }
std::int32_t StrToLongInt(const std::string &, std::int32_t d) { return d; }
std::string LongIntToStr(std::int32_t v) { return std::to_string(v); }
