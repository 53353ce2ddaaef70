#include "storage/rattachement.h"

#include "storage/erreurs.h"
#include "storage/fichiers.h"

#include "outils.h"

#include <cerrno>

TEST(Rattachement, RenameNeverReplaces)
{
    DossierTemporaire d;
    EcrisOctets(d("a.txt"), "ancien");
    EcrisOctets(d("b.txt"), "autre");
    errno = 0;
    EXPECT_FALSE(RenommeSansEcraser(d("a.txt"), d("b.txt")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(LisOctets(d("a.txt")), "ancien");
    EXPECT_EQ(LisOctets(d("b.txt")), "autre");

    EXPECT_TRUE(RenommeSansEcraser(d("a.txt"), d("c.txt")));
    EXPECT_EQ(d.Noms(), (std::vector<std::string>{"b.txt", "c.txt"}));
    EXPECT_EQ(LisOctets(d("c.txt")), "ancien");
}

TEST(Rattachement, SideFilesFollowThePicture)
{
    struct Cas
    {
        const char *nom;
        CotesOrphelins cotes;
        std::vector<std::string> avant;
        std::vector<std::string> apres;
    };
    const Cas cas[] = {
        {"pair", {"Vieux.JPG.txt", "vieux.jpg.format"}, {"Vieux.JPG.txt", "vieux.jpg.format"},
         {"neuf.jpg.format", "neuf.jpg.txt"}},
        {"comment alone", {"vieux.jpg.txt", ""}, {"vieux.jpg.txt"}, {"neuf.jpg.txt"}},
        {"format alone", {"", "vieux.jpg.format"}, {"vieux.jpg.format"}, {"neuf.jpg.format"}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        for (const std::string &nom : c.avant)
            EcrisOctets(d(nom), nom);
        RattacheCotes(d(), c.cotes, "neuf.jpg");
        EXPECT_EQ(d.Noms(), c.apres);
        if (!c.cotes.commentaire.empty()) {
            EXPECT_EQ(LisOctets(d("neuf.jpg.txt")), c.cotes.commentaire);
        }
    }
}

// The second rename finds its name taken: the first is undone, and neither
// the existing file nor the orphans change.
TEST(Rattachement, FailedSecondRenameUndoesTheFirst)
{
    DossierTemporaire d;
    EcrisOctets(d("vieux.jpg.txt"), "commentaire");
    EcrisOctets(d("vieux.jpg.format"), "format");
    EcrisOctets(d("neuf.jpg.format"), "déjà là");
    try {
        RattacheCotes(d(), {"vieux.jpg.txt", "vieux.jpg.format"}, "neuf.jpg");
        ADD_FAILURE() << "no error";
    } catch (const ErreurFichier &e) {
        // The path as the program builds it, with the system's separator.
        EXPECT_EQ(std::string(e.what()), "Unable to create file \"" + AppendPathDelim(d()) + "neuf.jpg.format\"");
    }
    EXPECT_EQ(d.Noms(), (std::vector<std::string>{"neuf.jpg.format", "vieux.jpg.format", "vieux.jpg.txt"}));
    EXPECT_EQ(LisOctets(d("neuf.jpg.format")), "déjà là");
    EXPECT_EQ(LisOctets(d("vieux.jpg.txt")), "commentaire");
}
