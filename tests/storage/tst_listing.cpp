#include "storage/listing.h"

#include "outils.h"

#include <sys/stat.h>
#include <unistd.h>

TEST(Listing, MaskMatch)
{
    struct Cas
    {
        std::string nom;
        bool image;
    };
    const Cas cas[] = {
        {"a.jpg", true},        {"A.JPG", true},      {"Photo.JpEg", true},   {"x.jpe", true},
        {"x.jfif", true},       {"i.icns", true},     {"c.cur", true},        {".png", true},
        {"a.b.png", true},      {"a.jpg.txt", false}, {"a.jpgx", false},      {"ajpg", false},
        {"a.gif", false},       {"a.tif", false},     {"a.jp", false},        {"png", false},
        {"a.p\xC3\xA9g", false}, {"\xC3\x89t\xC3\xA9.PNG", true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(CorrespondAuMasque(c.nom), c.image);
    }

    // Other masks: any number of '*', literal characters, several patterns.
    struct CasMasque
    {
        const char *nom, *masque;
        bool correspond;
    };
    const CasMasque masques[] = {
        {"abc", "*", true},        {"", "*", true},          {"abc", "a*c", true},   {"abbbc", "a*b*c", true},
        {"ac", "a*b*c", false},    {"aXbYc", "A*B*C", true}, {"a?c", "a?c", true},   {"abc", "a?c", false},
        {"x.txt", "*.png;*.txt", true}, {"x.doc", "*.png;*.txt", false}, {"abc", "abc", true},
        {"abcd", "abc", false},    {"\xC3\xA9", "\xC3\x89", false},  // only A-Z fold
        {"mississippi", "*sip*", true}, {"mississippi", "*ss*ss*pi", true}, {"mississippi", "*ss*ss*ss*", false},
    };
    for (const CasMasque &c : masques) {
        SCOPED_TRACE(std::string(c.nom) + " / " + c.masque);
        EXPECT_EQ(CorrespondAuMasque(c.nom, c.masque), c.correspond);
    }
}

// Dot files, links and pipes: what a POSIX folder holds. The hidden and
// system attributes of Windows are checked in tests/windows.
#ifndef _WIN32
TEST(Listing, MixedFolder)
{
    DossierTemporaire d;
    for (const char *nom : {"A.JPG", "b.png", "c.pgm", "notes.txt", ".h.png", "a.jpg.txt", "Photo.JPG", "x.jpeg",
                            "a.jpg", "B.bmp", "_z.ico", "\xC3\xA9t\xC3\xA9.png"})
        EcrisOctets(d(nom), "x");
    ASSERT_EQ(mkdir(d("x.png").c_str(), 0755), 0);  // a folder is no file
    ASSERT_EQ(symlink(d("b.png").c_str(), d("lien.png").c_str()), 0);
    ASSERT_EQ(symlink(d("x.png").c_str(), d("lienrep.png").c_str()), 0);
    ASSERT_EQ(symlink(d("absent.png").c_str(), d("mort.png").c_str()), 0);
    ASSERT_EQ(mkfifo(d("tube.png").c_str(), 0600), 0);

    // Letters compare as lower case, so "_" comes before them and bytes above
    // 127 after; names equal but for case follow byte order.
    const std::vector<std::string> attendu = {"_z.ico", "A.JPG", "a.jpg", "B.bmp", "b.png", "c.pgm",
                                              "lien.png", "Photo.JPG", "x.jpeg", "\xC3\xA9t\xC3\xA9.png"};
    EXPECT_EQ(ListeFichiersImages(d()), attendu);
    EXPECT_EQ(ListeFichiersImages(d() + "/"), attendu);
}
#endif

#ifndef _WIN32  // Windows names are UTF-16: no name there is bytes that are not UTF-8
// Names are bytes: one written on another machine in Latin-1, or any other
// bytes, is listed as it is on disk, so that a narration can name it.
TEST(Listing, NamesThatAreNotUtf8)
{
    DossierTemporaire d;
    const std::string long250 = std::string(246, 'z') + ".png";
    for (const std::string &nom : {std::string("caf\xE9.png"), std::string("caf\xC3\xA9.png"),
                                   std::string("\xFF\xFE.JPG"), std::string("\x81\x8D.bmp"), long250})
        EcrisOctets(d(nom), "x");
    const std::vector<std::string> attendu = {"caf\xC3\xA9.png", "caf\xE9.png", long250, "\x81\x8D.bmp",
                                              "\xFF\xFE.JPG"};
    EXPECT_EQ(ListeFichiersImages(d()), attendu);
}
#endif

TEST(Listing, FolderEdgeCases)
{
    DossierTemporaire d;
    EcrisOctets(d("f.png"), "x");
    EXPECT_TRUE(ListeFichiersImages(d("absent")).empty());
    EXPECT_TRUE(ListeFichiersImages(d("f.png")).empty());
    EXPECT_TRUE(ListeFichiersImages(d()).size() == 1);
    // An empty folder string lists the root folder, not the current one.
    const auto courant = std::filesystem::current_path();
    std::filesystem::current_path(d());
    const auto racine = ListeFichiersImages("");
    std::filesystem::current_path(courant);
    EXPECT_EQ(racine, ListeFichiersImages("/"));
    EXPECT_EQ(std::count(racine.begin(), racine.end(), "f.png"), 0);
}

TEST(Listing, LargeFolder)
{
    DossierTemporaire d;
    std::vector<std::string> attendu;
    for (int i = 0; i < 3000; ++i) {
        const std::string nom = "img" + std::to_string(i) + (i % 3 == 0 ? ".PNG" : i % 3 == 1 ? ".jpg" : ".txt");
        EcrisOctets(d(nom), "");
        if (i % 3 != 2)
            attendu.push_back(nom);
    }
    const auto liste = ListeFichiersImages(d());
    ASSERT_EQ(liste.size(), attendu.size());
    // Sorted: every neighbour pair in order with letter case ignored.
    for (size_t i = 1; i < liste.size(); ++i)
        ASSERT_LT(strcasecmp(liste[i - 1].c_str(), liste[i].c_str()), 0) << liste[i - 1] << " " << liste[i];
}
