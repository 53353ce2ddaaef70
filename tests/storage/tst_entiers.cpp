/*
 * Holds the text-to-integer parsing and the integer-to-text writing to tables of expected results.
 * Each text goes through both EntierTexte, which reports a refusal as an empty optional, and
 * StrToLongInt, which gives the caller's default instead, so the two must agree on what is valid.
 * A second table writes integers with LongIntToStr and parses them back.
 */
#include "storage/entiers.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

TEST(Entiers, IntegerTextRule)
{
    using R = std::optional<std::int32_t>;
    // The result expected of a refused text; being empty, it cannot be mistaken for a valid 0.
    const R invalide;
    struct Cas
    {
        // Not a C string: some cases carry a NUL and bytes after it, which must reach the parser
        // with their full length.
        std::string texte;
        R valeur;
    };
    // Worked example of the wrap: $FFFFFFFF is 4294967295, whose 32 bits read as -1, and the minus
    // sign turns that into 1. $100000000 needs a 33rd bit and is refused.
    const Cas cas[] = {
        // Bases and prefixes
        {"0x1F", 31}, {"$1f", 31}, {"x1F", 31}, {"X1f", 31}, {"0X1f", 31},
        {"%101", 5}, {"&17", 15}, {"007", 7}, {"0", 0}, {"$0", 0},
        {"$00000000000000000000000000000000000000000000FF", 255},
        // Blanks and sign
        {" -12", -12}, {"\t\t 42", 42}, {"+7", 7}, {"-0", 0}, {"-$10", -16}, {"+%1", 1},
        // Range edges in base 10
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", invalide}, {"-2147483649", invalide},
        {"0000000000000000000000000002147483647", INT_MAX},
        {"99999999999999999999999", invalide},
        // Other bases wrap 32 bits
        {"$FFFFFFFF", -1}, {"$80000000", INT_MIN}, {"$7FFFFFFF", INT_MAX},
        {"-$FFFFFFFF", 1}, {"-$80000000", INT_MIN}, {"$100000000", invalide},
        {"%11111111111111111111111111111111", -1}, {"%111111111111111111111111111111111", invalide},
        {"&37777777777", -1}, {"&40000000000", invalide},
        // Invalid texts never give a partial value
        {"", invalide}, {"-", invalide}, {"+", invalide}, {"$", invalide}, {"0x", invalide},
        {"%", invalide}, {"&", invalide}, {"   ", invalide}, {"12 ", invalide}, {"1.5", invalide},
        {"1e3", invalide}, {"abc", invalide}, {"- 5", invalide}, {"--5", invalide},
        {"%102", invalide}, {"&8", invalide}, {"$G", invalide}, {"0x-1", invalide}, {"12a", invalide},
        {"\n12", invalide}, {"1 2", invalide}, {"\xEF\xBB\xBF" "12", invalide}, {"$$1", invalide},
        // NUL ends the text
        {std::string("12\0ab", 5), 12}, {std::string("$1F\0 ", 5), 31}, {std::string("\0" "12", 3), invalide},
        {std::string("-\0" "1", 3), invalide}, {std::string(" \0", 2), invalide},
        // Length limit, on the whole text
        {std::string(255, '0'), 0}, {std::string(256, '0'), invalide},
        {std::string(254, ' ') + "7", 7}, {std::string("7\0", 2) + std::string(254, ' '), invalide},
    };
    for (const Cas &c : cas) {
        // The length tells apart texts that look alike in a failure message, such as those with a
        // NUL.
        SCOPED_TRACE("[" + c.texte + "] length " + std::to_string(c.texte.size()));
        EXPECT_EQ(EntierTexte(c.texte), c.valeur);
        // No valid row is worth 12632256, so getting it back means the default was used.
        EXPECT_EQ(StrToLongInt(c.texte, 12632256), c.valeur.value_or(12632256));
    }
}

TEST(Entiers, LongIntToStr)
{
    const std::pair<std::int32_t, const char *> cas[] = {
        {0, "0"}, {12632256, "12632256"}, {-1, "-1"}, {INT_MAX, "2147483647"},
        {INT_MIN, "-2147483648"}, {INT_MIN + 5, "-2147483643"},
    };
    for (const auto &[valeur, texte] : cas) {
        EXPECT_EQ(LongIntToStr(valeur), texte);
        // 99 is not in the table, so a failed parse cannot pass for a round trip.
        EXPECT_EQ(StrToLongInt(texte, 99), valeur);
    }
}
