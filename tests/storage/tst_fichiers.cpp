#include "storage/fichiers.h"

#include "outils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(Fichiers, AppendPathDelim)
{
    const std::pair<const char *, const char *> cas[] = {
        {"", ""},
        {"/", "/"},
        {"/home/x", "/home/x/"},
        {"/home/x/", "/home/x/"},
        {"D:\\Images", "D:\\Images/"},  // "\" is an ordinary character here
        {"rel", "rel/"},
    };
    for (const auto &[dossier, attendu] : cas) {
        SCOPED_TRACE(dossier);
        EXPECT_EQ(AppendPathDelim(dossier), attendu);
    }
}

TEST(Fichiers, ExistenceAndCreateDir)
{
    DossierTemporaire d;
    EcrisOctets(d("f"), "x");
    ASSERT_EQ(mkdir(d("rep").c_str(), 0755), 0);
    ASSERT_EQ(symlink(d("f").c_str(), d("lienF").c_str()), 0);
    ASSERT_EQ(symlink(d("rep").c_str(), d("lienRep").c_str()), 0);
    ASSERT_EQ(symlink(d("nulle-part").c_str(), d("lienMort").c_str()), 0);

    struct Cas
    {
        std::string chemin;
        bool fichier, dossier;
    };
    const Cas cas[] = {
        {d("f"), true, false},         {d("rep"), false, true},   {d("rep/"), false, true},
        {d("lienF"), true, false},     {d("lienRep"), false, true}, {d("lienMort"), false, false},
        {d("manquant"), false, false}, {"", false, false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.chemin);
        EXPECT_EQ(FileExistsUTF8(c.chemin), c.fichier);
        EXPECT_EQ(DirectoryExistsUTF8(c.chemin), c.dossier);
    }

    EXPECT_TRUE(CreateDirUTF8(d("neuf")));
    EXPECT_TRUE(DirectoryExistsUTF8(d("neuf")));
    EXPECT_FALSE(CreateDirUTF8(d("neuf")));
    EXPECT_FALSE(CreateDirUTF8(d("a/b")));  // one level only
    EXPECT_FALSE(DirectoryExistsUTF8(d("a")));
    EXPECT_FALSE(CreateDirUTF8(""));
}

TEST(Fichiers, EnvironmentVariable)
{
    {
        VariableTemporaire v("QUORVEL_ESSAI", "/d\xC3\xA9j\xC3\xA0 vu ");
        EXPECT_EQ(GetEnvironmentVariableUTF8("QUORVEL_ESSAI"), "/d\xC3\xA9j\xC3\xA0 vu ");
    }
    EXPECT_EQ(GetEnvironmentVariableUTF8("QUORVEL_ESSAI"), "");
}

TEST(Fichiers, LisFichierEntier)
{
    DossierTemporaire d;
    const std::string octets = std::string("\xEF\xBB\xBF" "a\0b\r\n", 7) + std::string(200000, 'z');
    EcrisOctets(d("f"), octets);
    EcrisOctets(d("vide"), "");
    ASSERT_EQ(mkdir(d("rep").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(d("fifo").c_str(), 0600), 0);

    struct Cas
    {
        std::string chemin;
        Lecture resultat;
        std::string contenu;
    };
    const Cas cas[] = {
        {d("f"), Lecture::Ok, octets},
        {d("vide"), Lecture::Ok, ""},
        {d("manquant"), Lecture::Absent, "inchangé"},
        {d("f/sous"), Lecture::Absent, "inchangé"},
        {d("rep"), Lecture::Absent, "inchangé"},
        {"", Lecture::Absent, "inchangé"},
        // Not a plain file: refused at once rather than waiting for a writer.
        {d("fifo"), Lecture::Illisible, "inchangé"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.chemin);
        std::string contenu = "inchangé";
        EXPECT_EQ(LisFichierEntier(c.chemin, contenu), c.resultat);
        EXPECT_EQ(contenu, c.contenu);
    }
}

class Remplace : public ::testing::Test
{
protected:
    static mode_t Mode(const std::string &chemin)
    {
        struct stat st {};
        lstat(chemin.c_str(), &st);
        return st.st_mode;
    }
    DossierTemporaire d;
};

TEST_F(Remplace, NewFileGetsUsualPermissions)
{
    const mode_t masque = umask(022);
    EXPECT_EQ(RemplaceFichier(d("neuf"), "abc"), Ecriture::Ok);
    umask(masque);
    EXPECT_EQ(LisOctets(d("neuf")), "abc");
    EXPECT_EQ(Mode(d("neuf")) & 07777, 0644u);
    EXPECT_EQ(RemplaceFichier(d("vide"), ""), Ecriture::Ok);
    EXPECT_EQ(LisOctets(d("vide")), "");
    EXPECT_EQ(d.Noms(), (std::vector<std::string>{"neuf", "vide"}));
}

TEST_F(Remplace, ReplacesWholeContentAndKeepsPermissions)
{
    EcrisOctets(d("f"), std::string(100000, 'o'));
    ASSERT_EQ(chmod(d("f").c_str(), 0640), 0);
    EXPECT_EQ(RemplaceFichier(d("f"), "court"), Ecriture::Ok);
    EXPECT_EQ(LisOctets(d("f")), "court");
    EXPECT_EQ(Mode(d("f")) & 07777, 0640u);
    EXPECT_EQ(d.Noms(), std::vector<std::string>{"f"});
}

TEST_F(Remplace, LinkKeptAndLinkedFileReplaced)
{
    ASSERT_EQ(mkdir(d("vrai").c_str(), 0755), 0);
    EcrisOctets(d("vrai/f"), "ancien");
    ASSERT_EQ(symlink("vrai/f", d("lien").c_str()), 0);  // relative link
    ASSERT_EQ(symlink("lien", d("lien2").c_str()), 0);   // chain of links

    EXPECT_EQ(RemplaceFichier(d("lien2"), "nouveau"), Ecriture::Ok);
    EXPECT_TRUE(S_ISLNK(Mode(d("lien2"))));
    EXPECT_TRUE(S_ISLNK(Mode(d("lien"))));
    EXPECT_TRUE(S_ISREG(Mode(d("vrai/f"))));
    EXPECT_EQ(LisOctets(d("vrai/f")), "nouveau");
    EXPECT_EQ(d.Noms(), (std::vector<std::string>{"lien", "lien2", "vrai"}));

    // A dangling link: the file it names is created, the link stays.
    ASSERT_EQ(symlink(d("vrai/g").c_str(), d("mort").c_str()), 0);
    EXPECT_EQ(RemplaceFichier(d("mort"), "g"), Ecriture::Ok);
    EXPECT_TRUE(S_ISLNK(Mode(d("mort"))));
    EXPECT_EQ(LisOctets(d("vrai/g")), "g");

    ASSERT_EQ(symlink("boucle", d("boucle").c_str()), 0);
    EXPECT_EQ(RemplaceFichier(d("boucle"), "x"), Ecriture::CreationImpossible);
}

TEST_F(Remplace, RefusedTargetsStayAsTheyWere)
{
    EcrisOctets(d("lecture-seule"), "garde");
    ASSERT_EQ(chmod(d("lecture-seule").c_str(), 0444), 0);
    ASSERT_EQ(symlink(d("lecture-seule").c_str(), d("lien-ro").c_str()), 0);
    ASSERT_EQ(mkdir(d("rep").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(d("fifo").c_str(), 0600), 0);
    const auto avant = d.Noms();

    const std::string cibles[] = {
        d("lecture-seule"), d("lien-ro"), d("manquant/f"), d("rep"), d("rep/"), d("fifo"), "",
    };
    for (const auto &cible : cibles) {
        SCOPED_TRACE(cible);
        EXPECT_EQ(RemplaceFichier(cible, "nouveau"), Ecriture::CreationImpossible);
    }
    EXPECT_EQ(LisOctets(d("lecture-seule")), "garde");
    EXPECT_EQ(Mode(d("lecture-seule")) & 07777, 0444u);
    EXPECT_EQ(d.Noms(), avant);
    EXPECT_TRUE(std::filesystem::is_empty(d("rep")));
}
