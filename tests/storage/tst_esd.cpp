#include "storage/esd.h"

#include "outils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every line the reader delivers with true, then checks that the stream is
// used up: the next calls give an empty line with false.
std::vector<std::string> LisToutesLignes(const std::string &chemin)
{
    std::vector<std::string> lignes;
    EXPECT_TRUE(OuvreLect(chemin));
    std::string s = "garbage";
    while (lignes.size() < 100000 && LisStr(s)) {
        lignes.push_back(s);
        s = "garbage";
    }
    EXPECT_EQ(s, "");
    EXPECT_FALSE(LisStr(s));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(FermeLect());
    return lignes;
}

std::string Motif(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + i % 26);
    return s;
}

class Esd : public ::testing::Test
{
protected:
    // The write buffer is shared by the whole program: start every test clean.
    void SetUp() override { VideEcrit1(); }
    DossierTemporaire dossier;
};

} // namespace

TEST_F(Esd, LinesAsRead)
{
    std::string tousOctets;
    for (int c = 0; c < 256; ++c)
        if (c != 13 && c != 10 && c != 26)
            tousOctets += static_cast<char>(c);
    const std::string bloc(TailleMax, 'x');

    struct Cas
    {
        const char *nom;
        std::string octets;
        std::vector<std::string> lignes;
    };
    const Cas cas[] = {
        {"empty file", "", {""}},
        {"no line end", "abc", {"abc"}},
        {"CR LF at end", "abc\r\n", {"abc", ""}},
        {"CR alone at end", "abc\r", {"abc", ""}},
        {"LF alone is dropped", "a\nb", {"ab"}},
        {"two CR", "a\r\rb", {"a", "", "b"}},
        {"byte 26 is dropped", std::string("a\x1A" "b"), {"ab"}},
        {"LF CR", "a\n\rb", {"a", "b"}},
        {"every other byte kept", tousOctets, {tousOctets}},
        {"one full block", bloc, {bloc}},
        {"two full blocks", bloc + bloc, {bloc + bloc}},
        {"full block ending CR LF", bloc.substr(2) + "\r\n", {bloc.substr(2), ""}},
        {"CR last of block, LF first of next", bloc.substr(1) + "\r\nbc", {bloc.substr(1), "bc"}},
        {"CR first of second block", bloc + "\rz", {bloc, "z"}},
        {"line longer than two blocks", Motif(40000) + "\r\nfin", {Motif(40000), "fin"}},
        {"byte 26 across a boundary", bloc.substr(1) + "\x1A" + "q", {bloc.substr(1) + "q"}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        EcrisOctets(dossier("f"), c.octets);
        EXPECT_EQ(LisToutesLignes(dossier("f")), c.lignes);
    }
}

TEST_F(Esd, OpenFailures)
{
    EXPECT_FALSE(OuvreLect(dossier("missing")));
    EXPECT_FALSE(OuvreLect(""));
    // A folder is no file: refused at the open.
    EXPECT_FALSE(OuvreLect(dossier()));
}

#ifndef _WIN32
// A named pipe under the preferences' name is refused: with no writer (an
// open that would wait) and with a writer and a line waiting in it (which a
// read would take at once).
TEST_F(Esd, NamedPipeIsRefused)
{
    ASSERT_EQ(mkfifo(dossier("prefs.txt").c_str(), 0600), 0);
    EXPECT_FALSE(OuvreLect(dossier("prefs.txt")));

    const int ecrivain = open(dossier("prefs.txt").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(ecrivain, 0);
    ASSERT_EQ(write(ecrivain, "/tmp\r\n", 6), 6);
    EXPECT_FALSE(OuvreLect(dossier("prefs.txt")));
    close(ecrivain);
}

// A read that fails after the first block: the line gathered so far comes with
// false, then nothing, and FermeLect reports the failure. Once the first block
// of a regular file is read, a folder takes the reader's descriptor number, so
// that the next read fails for real (EISDIR) with data still to come.
TEST_F(Esd, LaterReadFailureGivesPartialLine)
{
    EcrisOctets(dossier("f"), std::string(TailleMax - 4, 'x') + "\ryyy" + std::string(TailleMax, 'z'));
    // Every open takes the lowest free descriptor: the reader's is this one,
    // once it holds none from an earlier test.
    FermeLect();
    const int numero = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(numero, 0);
    close(numero);
    ASSERT_TRUE(OuvreLect(dossier("f")));
    struct stat ouvert, fichier;
    ASSERT_EQ(fstat(numero, &ouvert), 0);
    ASSERT_EQ(stat(dossier("f").c_str(), &fichier), 0);
    ASSERT_TRUE(ouvert.st_dev == fichier.st_dev && ouvert.st_ino == fichier.st_ino);
    const int unDossier = open(dossier().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(unDossier, 0);
    ASSERT_EQ(dup2(unDossier, numero), numero);
    close(unDossier);

    std::string s;
    EXPECT_TRUE(LisStr(s));
    EXPECT_EQ(s, std::string(TailleMax - 4, 'x'));
    EXPECT_FALSE(LisStr(s));
    EXPECT_EQ(s, "yyy");
    EXPECT_FALSE(LisStr(s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(FermeLect());
}
#endif

TEST_F(Esd, WrittenBytesAndReadBack)
{
    struct Cas
    {
        const char *nom;
        std::vector<std::string> lignes;
        std::string octets;
    };
    const Cas cas[] = {
        {"nothing pending", {}, ""},
        {"two lines", {"a", "b"}, "a\r\nb"},
        {"empty first line survives", {"", "x"}, "\r\nx"},
        {"one empty line", {""}, ""},
        {"UTF-8 and a trailing blank", {"D:\\Images ", "\xC3\xA9t\xC3\xA9"}, "D:\\Images \r\n\xC3\xA9t\xC3\xA9"},
        {"long line", {Motif(40000), "z"}, Motif(40000) + "\r\nz"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        for (const auto &l : c.lignes)
            Ecris1(l);
        EXPECT_TRUE(FermeEcrit1(dossier("w")));
        EXPECT_EQ(LisOctets(dossier("w")), c.octets);
        // What was written reads back line for line; nothing reads as one empty line.
        const auto attendu = c.lignes.empty() ? std::vector<std::string>{""} : c.lignes;
        EXPECT_EQ(LisToutesLignes(dossier("w")), attendu);
    }
    EXPECT_EQ(dossier.Noms(), std::vector<std::string>{"w"});
}

TEST_F(Esd, FailedWriteKeepsBufferAndOldFile)
{
    EcrisOctets(dossier("w"), "ancien");
    Ecris1("a");
    Ecris1("b");
    EXPECT_FALSE(FermeEcrit1(dossier("missing/w")));
    EXPECT_FALSE(FermeEcrit1(""));

    ASSERT_EQ(chmod(dossier("w").c_str(), 0444), 0);
    EXPECT_FALSE(FermeEcrit1(dossier("w")));
    EXPECT_EQ(LisOctets(dossier("w")), "ancien");
    ASSERT_EQ(chmod(dossier("w").c_str(), 0644), 0);

    Ecris1("c");
    EXPECT_TRUE(FermeEcrit1(dossier("w")));
    EXPECT_EQ(LisOctets(dossier("w")), "a\r\nb\r\nc");
    // A successful write empties the buffer.
    EXPECT_TRUE(FermeEcrit1(dossier("w")));
    EXPECT_EQ(LisOctets(dossier("w")), "");
    EXPECT_EQ(dossier.Noms(), std::vector<std::string>{"w"});
}

TEST_F(Esd, VideEcrit1DropsPendingLines)
{
    Ecris1("a");
    EXPECT_FALSE(FermeEcrit1(dossier("missing/w")));
    VideEcrit1();
    Ecris1("");
    Ecris1("d");
    EXPECT_TRUE(FermeEcrit1(dossier("w")));
    EXPECT_EQ(LisOctets(dossier("w")), "\r\nd");
}

// Needs the module as the program starts, so it runs in a fresh process.
TEST(EsdDemarrage, FermeLectBeforeAnyOpenIsFalse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FermeLect() ? 1 : 0), ::testing::ExitedWithCode(0), "");
}
