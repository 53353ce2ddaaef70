#pragma once
// The integer-text rule shared by the colour lines and the font-size box.

#include <cstdint>
#include <optional>
#include <string>

// The value of the text, or nothing when it is not a valid integer text:
// at most 255 bytes, leading blanks/tabs, sign, prefixes $ x X 0x 0X (16),
// % (2), & (8); bases other than 10 wrap 32 bits; NUL ends the text.
std::optional<std::int32_t> EntierTexte(const std::string &texte);

std::int32_t StrToLongInt(const std::string &texte, std::int32_t defaut);
std::string LongIntToStr(std::int32_t valeur);
