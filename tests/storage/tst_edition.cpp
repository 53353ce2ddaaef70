/*
 * Checks that entries of a narration can be inserted, removed and moved by working on its text.
 * Each case builds an IndexNarration, runs one operation on it and compares the returned text byte
 * for byte; the index is also split into lines and joined again, which must give the original
 * text.
 */
#include "storage/edition.h"

#include <string>
#include <vector>

#include "storage/narration.h"

#include "outils.h"

// Every line keeps its bytes and its own line end whatever moves around it;
// a new line ends with CR LF, and a line without an end that is no longer
// last is given one.
TEST(Edition, LinesKeepTheirBytes)
{
    struct Cas
    {
        const char *nom;
        std::string texte;
        std::string attendu;
        std::string (*fais)(const IndexNarration &);
    };
    // Positions start at 1, and a move's target is counted before anything is taken out. With a,
    // b, c, d, moving {3, 1} to 5 means past the last entry and gives b, d, a, c: the moved
    // entries keep their order in the text, not that of the list. Moving entry 1 to 2 puts it
    // before entry 2, where it already is. Insertion at 99 goes to the end, and removal skips 0, 9
    // and the repeated 1.
    const Cas cas[] = {
        {"put in at the start", "a\r\nb\r\n", "n\r\na\r\nb\r\n",
         [](const IndexNarration &n) { return InsereEntrees(n, 1, {"n"}); }},
        {"put in past the end of a text without a final break", "a\r\nb", "a\r\nb\r\nn\r\nm\r\n",
         [](const IndexNarration &n) { return InsereEntrees(n, 99, {"n", "m"}); }},
        {"put in an empty narration", "", "caf\xE9.jpg\r\n",
         [](const IndexNarration &n) { return InsereEntrees(n, 1, {"caf\xE9.jpg"}); }},
        {"taken out, others untouched", "a\r\n b \r\n\xE9t\xE9\r\nc", "a\r\n\xE9t\xE9\r\nc",
         [](const IndexNarration &n) { return RetireEntrees(n, {2}); }},
        {"the last taken out", "a\r\nb", "a\r\n", [](const IndexNarration &n) { return RetireEntrees(n, {2}); }},
        {"several taken out, out of range ignored", "a\r\nb\r\nc\r\n", "b\r\n",
         [](const IndexNarration &n) { return RetireEntrees(n, {3, 1, 0, 9, 1}); }},
        {"moved to the front", "a\r\nb\r\nc\r\n", "c\r\na\r\nb\r\n",
         [](const IndexNarration &n) { return DeplaceEntrees(n, {3}, 1); }},
        {"the last, without its break, moved up", "a\r\nb", "b\r\na\r\n",
         [](const IndexNarration &n) { return DeplaceEntrees(n, {2}, 1); }},
        {"two moved to the end, in their order", "a\r\nb\r\nc\r\nd\r\n", "b\r\nd\r\na\r\nc\r\n",
         [](const IndexNarration &n) { return DeplaceEntrees(n, {3, 1}, 5); }},
        {"moved before itself: nothing changes", "a\r\nb\r\n", "a\r\nb\r\n",
         [](const IndexNarration &n) { return DeplaceEntrees(n, {1}, 2); }},
        {"an empty entry moves like any other", "a\r\n\r\nb\r\n", "\r\na\r\nb\r\n",
         [](const IndexNarration &n) { return DeplaceEntrees(n, {2}, 1); }},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const IndexNarration narration(c.texte);
        const std::string resultat = c.fais(narration);
        EXPECT_EQ(resultat, c.attendu);
        // The lines give back the bytes they came from.
        EXPECT_EQ(TexteDesLignes(LignesNarration(narration)), c.texte);
    }
}
