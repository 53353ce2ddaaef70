/*
 * Checks how a picture's two side files, its path plus ".format" or ".txt", are read and written,
 * and how style names and the colour list behave. The tests either put raw bytes on disk with
 * EcrisOctets and read them through LisFormat or LisCommentaire, or write through EcrisFormat or
 * EcrisCommentaire and compare the bytes found on disk. An empty optional stands for no usable
 * side file, while ErreurFichier tells of one that is there but cannot be opened. The tests that
 * touch the disk have a DossierTemporaire of their own.
 */
#include "storage/commentaire.h"

#include "storage/erreurs.h"

#include "outils.h"

#include <set>
#include <sys/stat.h>

namespace {

FormatCommentaire Format(std::string taille, std::string style, std::int32_t police, std::int32_t fond)
{
    FormatCommentaire f;
    f.taille = std::move(taille);
    f.style = std::move(style);
    f.police = police;
    f.fond = fond;
    return f;
}

// A failed ASSERT_EQ leaves this helper but not the calling test, so a table loop goes on to its
// next case. Past it both sides agree on being empty or not, which is why testing lu alone is
// enough before both are dereferenced.
void VerifieFormat(const std::optional<FormatCommentaire> &lu, const std::optional<FormatCommentaire> &attendu)
{
    ASSERT_EQ(lu.has_value(), attendu.has_value());
    if (!lu)
        return;
    EXPECT_EQ(lu->taille, attendu->taille);
    EXPECT_EQ(lu->style, attendu->style);
    EXPECT_EQ(lu->police, attendu->police);
    EXPECT_EQ(lu->fond, attendu->fond);
}

} // namespace

TEST(Commentaire, FormatFiles)
{
    DossierTemporaire d;
    const std::string image = d("a.jpg");
    const std::optional<FormatCommentaire> aucun;
    struct Cas
    {
        const char *nom;
        std::string octets;
        std::optional<FormatCommentaire> format;
    };
    // A file gives a format when it has exactly four lines, the last with or without its end. CR
    // LF is one end but LF CR is two, so "12\n\rNormal\r\n0\r\n" holds "12", "", "Normal" and "0":
    // the style is empty, "Normal" is no colour and becomes clBlack, and the background is 0.
    // Colours may be decimal or hexadecimal, $FF being 255.
    const Cas cas[] = {
        {"CR LF", "14\r\nGras\r\n255\r\n-2147483643\r\n", Format("14", "Gras", 255, -2147483643)},
        {"LF only", "14\nGras\n255\n65535\n", Format("14", "Gras", 255, 65535)},
        {"CR only", "14\rGras\r255\r65535\r", Format("14", "Gras", 255, 65535)},
        {"mixed line ends", "14\r\nGras\n255\r65535", Format("14", "Gras", 255, 65535)},
        {"last line without end", "14\r\nGras\r\n255\r\n65535", Format("14", "Gras", 255, 65535)},
        {"not normalised", " 14\r\ngras\r\n$FF\r\n0\r\n", Format(" 14", "gras", 255, 0)},
        {"invalid colours fall back", "12\r\nNormal\r\nrouge\r\n\r\n", Format("12", "Normal", clBlack, clSilver)},
        {"empty lines count", "\r\n\r\n\r\n\r\n", Format("", "", clBlack, clSilver)},
        {"BOM on line 1", "\xEF\xBB\xBF" "12\r\nItalique\r\n1\r\n2\r\n", Format("\xEF\xBB\xBF" "12", "Italique", 1, 2)},
        {"colour outside the list passed on", "12\r\nNormal\r\n536870911\r\n536870912\r\n",
         Format("12", "Normal", 536870911, 536870912)},
        {"LF CR is two line ends", "12\n\rNormal\r\n0\r\n", Format("12", "", clBlack, 0)},
        {"fifth empty line", "12\r\nNormal\r\n0\r\n12632256\r\n\r\n", aucun},
        {"three lines", "12\r\nNormal\r\n0\r\n", aucun},
        {"five lines", "1\r\n2\r\n3\r\n4\r\n5", aucun},
        {"empty file", "", aucun},
        {"one line end", "\r\n", aucun},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        EcrisOctets(image + ".format", c.octets);
        VerifieFormat(LisFormat(image), c.format);
    }
}

TEST(Commentaire, MissingOrUnreadableSideFiles)
{
    DossierTemporaire d;
    EXPECT_FALSE(LisFormat(d("a.jpg")));
    EXPECT_FALSE(LisCommentaire(d("a.jpg")));
    // A folder of that name is no side file.
    ASSERT_EQ(mkdir(d("b.jpg.txt").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(d("b.jpg.format").c_str(), 0755), 0);
    EXPECT_FALSE(LisFormat(d("b.jpg")));
    EXPECT_FALSE(LisCommentaire(d("b.jpg")));
#ifndef _WIN32
    // There but not readable as a file: the open error, not a hang.
    ASSERT_EQ(mkfifo(d("c.jpg.txt").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(d("c.jpg.format").c_str(), 0600), 0);
    // The two reads have separate try blocks, because the throw from the first would otherwise
    // skip the second.
    try {
        LisCommentaire(d("c.jpg"));
        ADD_FAILURE() << "no error";
    } catch (const ErreurFichier &e) {
        EXPECT_STREQ(e.what(), ("Unable to open file \"" + d("c.jpg.txt") + "\"").c_str());
    }
    try {
        LisFormat(d("c.jpg"));
        ADD_FAILURE() << "no error";
    } catch (const ErreurFichier &e) {
        EXPECT_STREQ(e.what(), ("Unable to open file \"" + d("c.jpg.format") + "\"").c_str());
    }
#endif
}

TEST(Commentaire, FormatWritten)
{
    DossierTemporaire d;
    // The old content is longer than the new, so a write that did not replace the whole file would
    // leave nines behind.
    EcrisOctets(d("a.jpg.format"), std::string(1000, '9'));
    EcrisFormat(d("a.jpg"), FormatCommentaire());
    EXPECT_EQ(LisOctets(d("a.jpg.format")), "12\r\nNormal\r\n0\r\n12632256\r\n");
    EXPECT_EQ(LisOctets(d("a.jpg.format")).size(), 25u);

    // A system colour and untouched text lines come back as they were saved.
    const auto f = Format(" 9", "gras et ITALIQUE", -2147483643, 16777215);
    EcrisFormat(d("a.jpg"), f);
    EXPECT_EQ(LisOctets(d("a.jpg.format")), " 9\r\ngras et ITALIQUE\r\n-2147483643\r\n16777215\r\n");
    VerifieFormat(LisFormat(d("a.jpg")), f);
    EXPECT_EQ(d.Noms(), std::vector<std::string>{"a.jpg.format"});
}

TEST(Commentaire, CommentBytes)
{
    DossierTemporaire d;
    const std::string image = d("\xC3\x89t\xC3\xA9.jpg");
    EcrisOctets(image + ".txt", std::string(100000, 'x'));
    // The NUL case passes its length of 10, since a string built from the bare literal would stop
    // after "nul". The empty text must come back as an optional holding "", not as an empty
    // optional.
    const std::string textes[] = {
        "Premi\xC3\xA8re ligne\r\nSeconde",
        "\xEF\xBB\xBF" "avec BOM\r\n",
        "LF\nseul\rCR",
        std::string("nul\0dedans", 10),
        "",
    };
    for (const auto &texte : textes) {
        SCOPED_TRACE(texte);
        EcrisCommentaire(image, texte);
        EXPECT_EQ(LisOctets(image + ".txt"), texte);
        EXPECT_EQ(LisCommentaire(image), std::optional<std::string>(texte));
    }
    EXPECT_EQ(d.Noms(), std::vector<std::string>{"\xC3\x89t\xC3\xA9.jpg.txt"});
}

TEST(Commentaire, StyleNames)
{
    const std::pair<const char *, int> cas[] = {
        {"Normal", 0}, {"gras", 1}, {"GRAS", 1}, {"Italique", 2}, {"gras et italique", 3},
        {"Gras Et Italique", 3}, {"", -1}, {" Gras", -1}, {"Gras ", -1}, {"Bold", -1}, {"Gra", -1},
        {"\xC3\x89" "gras", -1},
    };
    for (const auto &[texte, index] : cas) {
        SCOPED_TRACE(texte);
        EXPECT_EQ(IndexStyle(texte), index);
    }
}

TEST(Commentaire, ColourList)
{
    // Sets drop duplicates, so a size of 51 means that many different names, and likewise values.
    std::set<std::string> noms;
    std::set<std::int32_t> valeurs;
    for (const auto &c : ListeCouleurs) {
        noms.insert(c.nom);
        valeurs.insert(c.valeur);
    }
    EXPECT_EQ(noms.size(), 51u);
    EXPECT_EQ(valeurs.size(), 51u);

    // System colours are the lowest 32-bit value plus a small index: clMenuBar, -2147483618, is
    // index 30 although it stands at position 25. The lowest value is written as a subtraction
    // because 2147483648 does not fit in an int.
    const std::tuple<size_t, const char *, std::int32_t> reperes[] = {
        {0, "clBlack", 0},           {8, "clSilver", 12632256},
        {17, "clSkyBlue", 15780518}, {19, "clMedGray", 10789024},
        {20, "clScrollBar", -2147483647 - 1}, {25, "clMenuBar", -2147483618},
        {28, "clWindow", -2147483643}, {47, "clHotLight", -2147483622},
        {50, "clForm", -2147483617},
    };
    for (const auto &[position, nom, valeur] : reperes) {
        SCOPED_TRACE(nom);
        EXPECT_STREQ(ListeCouleurs[position].nom, nom);
        EXPECT_EQ(ListeCouleurs[position].valeur, valeur);
    }
    for (size_t i = 0; i < ListeCouleurs.size(); ++i)
        EXPECT_EQ(EstCouleurSysteme(ListeCouleurs[i].valeur), i >= 20) << ListeCouleurs[i].nom;
}
