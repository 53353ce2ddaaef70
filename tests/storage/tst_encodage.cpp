// Text from other machines: how stored bytes read, and how an edited text is
// written back so that only what the user edited changes.

#include "storage/encodage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// One edit of the editor's text: the characters [debut, fin) replaced by texte.
struct Edition
{
    // Offsets count UTF-16 units of the text TexteEditeur returns, not stored bytes: a CR LF is
    // one unit there and an emoji is two.
    std::size_t debut;
    std::size_t fin;
    std::u16string texte;
};

// The parts of the text after the edits (in order, not overlapping).
std::vector<Morceau> Morceaux(std::size_t longueur, const std::vector<Edition> &editions)
{
    // Alternates kept stretches, given as a start and a length in the shown text, with typed text.
    // For a length of 4 and one edit {1, 2, "X"} the parts are kept [0, 1), "X", kept [2, 4). An
    // edit out of order would make e.debut - pos wrap round, as both are unsigned.
    std::vector<Morceau> morceaux;
    std::size_t pos = 0;
    for (const Edition &e : editions) {
        morceaux.push_back({true, pos, e.debut - pos, {}});
        morceaux.push_back({false, 0, 0, e.texte});
        pos = e.fin;
    }
    // The tail after the last edit; with no edits it is the whole text as one kept part.
    morceaux.push_back({true, pos, longueur - pos, {}});
    return morceaux;
}

std::string Edite(const std::string &origine, Decoupage decoupage, const std::vector<Edition> &editions)
{
    // The length has to come from the decoded text under the same Decoupage, since the edits'
    // offsets refer to it: "caf\xE9\r\n" is 6 bytes but 5 units.
    const std::size_t longueur = TexteEditeur(origine, decoupage).size();
    return RecomposeOctets(origine, decoupage, Morceaux(longueur, editions));
}

std::string TousLesOctets()
{
    std::string octets;
    // The counter is an int because an unsigned char would wrap before reaching 256 and the loop
    // would not end.
    for (int i = 0; i < 256; ++i)
        octets += static_cast<char>(i);
    return octets;
}

} // namespace

TEST(Encodage, BytesReadAsUtf8ElseWindows1252)
{
    // Valid multi-byte UTF-8 characters are weighed against the bytes that fit in none.
    // "\xC3\x89t\xC3\xA9 caf\xE9" has two against one, so it reads as UTF-8 and the stray byte
    // alone as Windows-1252. "\xC3\xA9 \xE9" has one against one, and a tie makes all of it
    // Windows-1252. Bytes that Windows-1252 leaves undefined become the code point of the same
    // number, so they can be written back.
    const struct
    {
        const char *nom;
        std::string octets;
        std::u16string texte;
    } cas[] = {
        {"UTF-8", "caf\xC3\xA9", u"caf\u00E9"},
        {"Latin-1", "caf\xE9 cr\xE8me", u"caf\u00E9 cr\u00E8me"},
        {"Windows-1252 only", "\x80\x9C\x85", u"\u20AC\u0153\u2026"},
        {"bytes undefined in 1252", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {"byte-order mark kept", "\xEF\xBB\xBF" "a", u"\uFEFFa"},
        {"four-byte character", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"overlong form is not UTF-8", "\xC0\xAF", u"\u00C0\u00AF"},
        {"surrogate is not UTF-8", "\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},
        {"sequence cut at the end", "a\xC3", u"a\u00C3"},
        {"line breaks as they are", "a\r\nb\rc", u"a\r\nb\rc"},
        {"UTF-8 with a stray Latin-1 byte", "\xC3\x89t\xC3\xA9 caf\xE9", u"\u00C9t\u00E9 caf\u00E9"},
        {"a stray lead byte before a UTF-8 character", "\xC3\xC3\xA9\xC3\xA8", u"\u00C3\u00E9\u00E8"},
        // In older text an accent before a no-break space is a valid UTF-8
        // pair: the other accents show what the text is.
        {"older text with a pair that is UTF-8", "\xC9T\xC9 : CAF\xC9\xA0!", u"\u00C9T\u00C9 : CAF\u00C9\u00A0!"},
        {"as many stray bytes as UTF-8 characters: older text", "\xC3\xA9 \xE9", u"\u00C3\u00A9 \u00E9"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(DecodeOctets(c.octets), c.texte);
    }
}

TEST(Encodage, EditorText)
{
    // Unlike DecodeOctets, TexteEditeur turns each line break into U+2029. TexteEntier picks one
    // reading for the whole text, ParLigne one for each line: "caf\xE9.png" and a UTF-8 line after
    // it can then both read correctly, whatever the balance between them.
    const struct
    {
        const char *nom;
        std::string octets;
        Decoupage decoupage;
        std::u16string texte;
    } cas[] = {
        {"every break one paragraph end", "a\r\nb\rc\nd\r\r\n", Decoupage::TexteEntier, u"a\u2029b\u2029c\u2029d\u2029\u2029"},
        {"editor's own breaks", "a\xE2\x80\xA9" "b\xEF\xB7\x90" "c\xEF\xB7\x91", Decoupage::TexteEntier,
         u"a\u2029b\u2029c\u2029"},
        {"line separator stays a character", "a\xE2\x80\xA8" "b.png", Decoupage::TexteEntier, u"a\u2028b.png"},
        {"older text: one reading for a comment", "caf\xE9\r\n\xC3\xA9t\xE9 \xE0", Decoupage::TexteEntier,
         u"caf\u00E9\u2029\u00C3\u00A9t\u00E9 \u00E0"},
        {"UTF-8 with a stray byte: the stray byte alone as Windows-1252", "caf\xE9\r\n\xC3\xA9t\xC3\xA9",
         Decoupage::TexteEntier, u"caf\u00E9\u2029\u00E9t\u00E9"},
        {"one per line for names", "caf\xE9.png\r\n\xC3\xA9t\xC3\xA9.png\n", Decoupage::ParLigne,
         u"caf\u00E9.png\u2029\u00E9t\u00E9.png\u2029"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(TexteEditeur(c.octets, c.decoupage), c.texte);
    }
}

TEST(Encodage, OnlyWhatWasEditedChanges)
{
    const std::string latin1 = "caf\xE9 cr\xE8me\r\nL'\xE9t\xE9\n";
    // In the editor's text the first name takes units 0 to 7, its break is unit 8, the second name
    // starts at 9 and the length is 17; the edits below rely on these offsets.
    const std::string noms = "caf\xE9.png\r\n\xC3\xA9t\xC3\xA9.png\r\n";
    const std::string mixte = "\xC3\x89t\xC3\xA9 caf\xE9";  // "Été café"
    // Shown as 45 units: 9, 8, 13, 2, 6 and 7 for its six lines, breaks included, because U+2029
    // after the "a" ends a line and the emoji takes two units. The "x" placed after it is
    // therefore unit 45, and the second copy starts at 51.
    const std::string lignes = "caf\xE9.png\r\n" "\xC3\xA9t\xC3\xA9.png\n" "\xC3\x89t\xC3\xA9 caf\xE9.png\r"
                               "a\xE2\x80\xA9" "b.png\r\n" "\xF0\x9F\x98\x80.png\n";
    // Typed text takes the encoding of what surrounds it when that can hold it; otherwise the
    // whole text, or under ParLigne just that line, is rewritten in UTF-8. The same happens when
    // the kept bytes would read differently after the edit: "CAF\xC9\xA0!" left alone would turn
    // its last accent and space into one UTF-8 character. Removing what stood between a lone CR
    // and a lone LF would merge them into one break, so the LF is written as CR LF.
    const struct
    {
        const char *nom;
        std::string origine;
        Decoupage decoupage;
        std::vector<Edition> editions;
        std::string attendu;
    } cas[] = {
        {"Latin-1, one letter replaced", latin1, Decoupage::TexteEntier, {{0, 1, u"K"}},
         "Kaf\xE9 cr\xE8me\r\nL'\xE9t\xE9\n"},
        {"Latin-1, accents typed that it holds", latin1, Decoupage::TexteEntier, {{17, 17, u"\u00E0\u0153\u20AC"}},
         latin1 + "\xE0\x9C\x80"},
        {"Latin-1, a letter removed", latin1, Decoupage::TexteEntier, {{1, 2, u""}}, "cf\xE9 cr\xE8me\r\nL'\xE9t\xE9\n"},
        {"Latin-1, an arrow it cannot hold: all UTF-8", latin1, Decoupage::TexteEntier, {{4, 4, u"\u2192"}},
         "caf\xC3\xA9\xE2\x86\x92 cr\xC3\xA8me\r\nL'\xC3\xA9t\xC3\xA9\n"},
        {"Latin-1, an emoji: all UTF-8", "\xE9", Decoupage::TexteEntier, {{1, 1, u"\U0001F600"}},
         "\xC3\xA9\xF0\x9F\x98\x80"},
        {"UTF-8 stays UTF-8", "caf\xC3\xA9", Decoupage::TexteEntier, {{4, 4, u"\u00E8"}}, "caf\xC3\xA9\xC3\xA8"},
        {"lone LF and CR kept, Enter is CR LF", "un\ndeux\rtrois", Decoupage::TexteEntier,
         {{3, 4, u"D"}, {13, 13, u"\u2029x\u2028y"}}, "un\nDeux\rtrois\r\nx\r\ny"},
        {"separators kept when the edit is elsewhere", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xEF\xB7\x90.png",
         Decoupage::TexteEntier, {{10, 10, u"x"}},
         "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xEF\xB7\x90.pngx"},
        {"byte-order mark kept", "\xEF\xBB\xBF" "abc", Decoupage::TexteEntier, {{1, 2, u"A"}},
         "\xEF\xBB\xBF" "Abc"},
        {"bytes undefined in 1252 kept", "\x81\x8D\xE9", Decoupage::TexteEntier, {{3, 3, u"!"}}, "\x81\x8D\xE9!"},
        {"names: Latin-1 line stays Latin-1", noms, Decoupage::ParLigne, {{3, 4, u"\u00E8"}},
         "caf\xE8.png\r\n\xC3\xA9t\xC3\xA9.png\r\n"},
        {"names: UTF-8 line stays UTF-8", noms, Decoupage::ParLigne, {{9, 10, u"\u00E8"}},
         "caf\xE9.png\r\n\xC3\xA8t\xC3\xA9.png\r\n"},
        {"names: only the line that cannot hold it becomes UTF-8", noms, Decoupage::ParLigne,
         {{0, 0, u"\u2192"}}, "\xE2\x86\x92" "caf\xC3\xA9.png\r\n\xC3\xA9t\xC3\xA9.png\r\n"},
        {"names: a typed line is UTF-8", noms, Decoupage::ParLigne, {{17, 17, u"\u00E0.png\u2029"}},
         noms + "\xC3\xA0.png\r\n"},
        {"names: lines joined keep their bytes", noms, Decoupage::ParLigne, {{8, 9, u""}},
         "caf\xE9.png\xC3\xA9t\xC3\xA9.png\r\n"},
        // UTF-8 with a stray byte: whatever is typed, the bytes the user did
        // not edit stay.
        {"mixed, an accent typed: UTF-8", mixte, Decoupage::TexteEntier, {{8, 8, u"\u00E8"}}, mixte + "\xC3\xA8"},
        {"mixed, a character 1252 cannot hold", mixte, Decoupage::TexteEntier, {{0, 0, u"\u2192"}},
         "\xE2\x86\x92" + mixte},
        {"mixed, the stray byte replaced", mixte, Decoupage::TexteEntier, {{7, 8, u"\u00E9"}},
         "\xC3\x89t\xC3\xA9 caf\xC3\xA9"},
        // What reopens is what the user saw: where the bytes kept would read
        // otherwise, the text is written in UTF-8.
        {"a deletion leaves older text's pair alone: UTF-8", "\xC9T\xC9 : CAF\xC9\xA0!", Decoupage::TexteEntier,
         {{0, 6, u""}}, "CAF\xC3\x89\xC2\xA0!"},
        {"a typed no-break space completes a pair: UTF-8", "CAF\xC9 !", Decoupage::TexteEntier,
         {{4, 5, u"\u00A0"}}, "CAF\xC3\x89\xC2\xA0!"},
        {"a deletion leaves too few UTF-8 characters: UTF-8", "\xC3\xA9\xC3\xA9 \xE9", Decoupage::TexteEntier,
         {{0, 1, u""}}, "\xC3\xA9 \xC3\xA9"},
        {"names: a deletion leaves older text's pair alone", "\xC9T\xC9\xA0.png\r\nb.png", Decoupage::ParLigne,
         {{0, 2, u""}}, "\xC3\x89\xC2\xA0.png\r\nb.png"},
        {"a lone CR and a lone LF brought together stay two breaks", "a\rb\nc", Decoupage::TexteEntier,
         {{2, 3, u""}}, "a\r\r\nc"},
        {"names: the same across lines", "a\rb\nc", Decoupage::ParLigne, {{2, 3, u""}}, "a\r\r\nc"},
        {"names: the same when a whole line between them is removed", "a\rb\n\nc", Decoupage::ParLigne,
         {{2, 4, u""}}, "a\r\r\nc"},
        // Lines of every reading before and after the edited one, the edit
        // found by counting their characters.
        {"names: lines around an edit keep their bytes", lignes + "x.png\r\n" + lignes, Decoupage::ParLigne,
         {{45, 46, u"\u2192"}}, lignes + "\xE2\x86\x92.png\r\n" + lignes},
        {"names: whole lines removed, the others kept", lignes + "x.png\r\n" + lignes, Decoupage::ParLigne,
         {{9, 51, u""}}, "caf\xE9.png\r\n" + lignes},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(Edite(c.origine, c.decoupage, c.editions), c.attendu);
    }
}

TEST(Encodage, UneditedTextGivesItsBytesBack)
{
    // The explicit length keeps the NUL and the "b" after it.
    const std::string cas[] = {
        TousLesOctets(),
        "caf\xE9\r\n\r\n\xC3\xA9t\xC3\xA9\r",
        "\xEF\xBB\xBF" "a\xE2\x80\xA8" "b\n\xEF\xB7\x91",
        std::string("a\0b", 3),
        "",
    };
    for (const std::string &octets : cas) {
        for (const Decoupage decoupage : {Decoupage::TexteEntier, Decoupage::ParLigne}) {
            SCOPED_TRACE(testing::PrintToString(octets));
            EXPECT_EQ(Edite(octets, decoupage, {}), octets);
            // A character typed over itself is written back as it was read.
            const std::u16string texte = TexteEditeur(octets, decoupage);
            // Unit 1 must exist to be replaced, which rules out the empty text. It is passed as
            // typed text, not as a kept part, so this also checks that encoding it again gives the
            // same bytes.
            if (texte.size() > 2) {
                EXPECT_EQ(Edite(octets, decoupage, {{1, 2, texte.substr(1, 1)}}), octets);
            }
        }
    }
}

// Whatever the bytes and the edits, the saved bytes read back as the text the
// user saw: random texts of older, UTF-8 and mixed bytes and line ends,
// random deletions and insertions.
TEST(Encodage, WhatReopensIsWhatWasShown)
{
    // A fixed seed makes a failing run repeatable with the same standard library.
    std::mt19937 hasard(20261217);
    // Some pieces are halves that join by chance: "\xC3" followed by "\xA0" forms a valid UTF-8
    // pair, and "\r" followed by "\n" becomes a single break.
    const std::vector<std::string> pieces = {"a", " ", "\r\n", "\r", "\n", "\xE9", "\xC9", "\xA0", "\xC3",
                                             "\xC3\xA9", "\xC2\xA0", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80"};
    const std::vector<std::u16string> tapes = {u"b", u"\u00E9", u"\u00A0", u"\u20AC", u"\u2192", u"\U0001F600",
                                               u"\u2029", u"\u00C3"};
    // Draws from 0 to n - 1, so n must be at least 1; with 0 the upper bound would wrap round.
    const auto tire = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(hasard); };
    for (int essai = 0; essai < 3000; ++essai) {
        std::string origine;
        for (std::size_t n = tire(12); n > 0; --n)
            origine += pieces[tire(pieces.size())];
        for (const Decoupage decoupage : {Decoupage::TexteEntier, Decoupage::ParLigne}) {
            const std::u16string texte = TexteEditeur(origine, decoupage);
            // Cuts between characters, never inside a surrogate pair.
            std::vector<std::size_t> coupes;
            // The end of the text counts as a cut, so an insertion there is possible, and an empty
            // text still offers the cut 0 for the draws below.
            for (std::size_t i = 0; i <= texte.size(); ++i) {
                if (i == 0 || i == texte.size() || texte[i] < 0xDC00 || texte[i] > 0xDFFF)
                    coupes.push_back(i);
            }
            std::vector<std::size_t> bornes;
            for (int k = 0; k < 4; ++k)
                bornes.push_back(coupes[tire(coupes.size())]);
            // Once sorted, the four bounds form two ranges in order and without overlap, as
            // Morceaux needs. Equal bounds make an empty range, which is a pure insertion.
            std::sort(bornes.begin(), bornes.end());
            std::vector<Edition> editions;
            std::u16string attendu;
            std::size_t pos = 0;
            for (int k = 0; k < 4; k += 2) {
                // About one time in three nothing is typed, so the edit is a plain deletion, or no
                // change at all if its range is empty too.
                const std::u16string tape = tire(3) ? tapes[tire(tapes.size())] : u"";
                editions.push_back({bornes[k], bornes[k + 1], tape});
                // The expected text is built from the shown text and the same edits, without going
                // through RecomposeOctets.
                attendu += texte.substr(pos, bornes[k] - pos) + tape;
                pos = bornes[k + 1];
            }
            attendu += texte.substr(pos);
            const std::string sortie = Edite(origine, decoupage, editions);
            // Compares the text read back and not the bytes, since the writer may have had to
            // change the encoding or a line end to keep the reading the same.
            ASSERT_EQ(TexteEditeur(sortie, decoupage), attendu)
                    << "bytes " << testing::PrintToString(origine) << " written as " << testing::PrintToString(sortie);
        }
    }
}
