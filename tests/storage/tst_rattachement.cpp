/*
 * Checks the renames that hand orphaned comment and format files over to a picture under a new
 * name. RenommeSansEcraser moves one file and returns false when the target is taken, while
 * RattacheCotes handles the pair and reports failure by throwing ErreurFichier. Each test or table
 * row works in its own temporary folder and compares the whole listing, so a half-done move or a
 * stray file shows up.
 */
#include "storage/rattachement.h"

#include "storage/erreurs.h"
#include "storage/fichiers.h"

#include "outils.h"

#include <cerrno>

#ifndef _WIN32
#include <unistd.h>
#endif

TEST(Rattachement, RenameNeverReplaces)
{
    DossierTemporaire d;
    EcrisOctets(d("a.txt"), "ancien");
    EcrisOctets(d("b.txt"), "autre");
    // Cleared first, so that the EEXIST read below can't be left over from an earlier call.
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
        // An empty name in either place means there is no orphan of that kind to move.
        CotesOrphelins cotes;
        std::vector<std::string> avant;
        std::vector<std::string> apres;
    };
    // The orphans may differ in case from each other, but the new names are built from the
    // picture's name as given: "Vieux.JPG.txt" becomes "neuf.jpg.txt".
    const Cas cas[] = {
        {"pair", {"Vieux.JPG.txt", "vieux.jpg.format"}, {"Vieux.JPG.txt", "vieux.jpg.format"},
         {"neuf.jpg.format", "neuf.jpg.txt"}},
        {"comment alone", {"vieux.jpg.txt", ""}, {"vieux.jpg.txt"}, {"neuf.jpg.txt"}},
        {"format alone", {"", "vieux.jpg.format"}, {"vieux.jpg.format"}, {"neuf.jpg.format"}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        // Each file holds its own old name, so its content still tells after the rename which
        // orphan it was.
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
    // The absence of "neuf.jpg.txt" shows that the first rename was undone, not merely that the
    // second one failed.
    EXPECT_EQ(d.Noms(), (std::vector<std::string>{"neuf.jpg.format", "vieux.jpg.format", "vieux.jpg.txt"}));
    EXPECT_EQ(LisOctets(d("neuf.jpg.format")), "déjà là");
    EXPECT_EQ(LisOctets(d("vieux.jpg.txt")), "commentaire");
}

#ifndef _WIN32
// A link named like a side file (to a system file, say) or a pipe is no side
// file to give: once a picture's, its saves would write where the link points.
TEST(Rattachement, OnlyRegularFilesAreGiven)
{
    struct Cas
    {
        const char *nom;
        CotesOrphelins cotes;
        std::string refuse;  // the side file named in the error
    };
    // The third row pairs a valid comment with a bad format file: the error names the format, and
    // the comment must still be under its old name afterwards. The link serves as format despite
    // its ".txt" ending, as the names are passed explicitly.
    const Cas cas[] = {
        {"link as comment", {"lien.jpg.txt", ""}, "neuf.jpg.txt"},
        {"pipe as format", {"", "tube.jpg.format"}, "neuf.jpg.format"},
        {"regular comment, link as format", {"vieux.jpg.txt", "lien.jpg.txt"}, "neuf.jpg.format"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        EcrisOctets(d("systeme"), "ne pas toucher");
        // The link leads to an existing regular file, so a check that followed links would accept
        // it; the link itself has to be examined.
        ASSERT_EQ(symlink(d("systeme").c_str(), d("lien.jpg.txt").c_str()), 0);
        ASSERT_EQ(mkfifo(d("tube.jpg.format").c_str(), 0600), 0);
        EcrisOctets(d("vieux.jpg.txt"), "commentaire");
        const auto avant = d.Noms();
        try {
            RattacheCotes(d(), c.cotes, "neuf.jpg");
            ADD_FAILURE() << "no error";
        } catch (const ErreurFichier &e) {
            EXPECT_EQ(std::string(e.what()), "Unable to create file \"" + d(c.refuse) + "\"");
        }
        // Only names are compared for the link and the pipe: opening the pipe to read it would
        // block, as nothing writes to it.
        EXPECT_EQ(d.Noms(), avant);
        EXPECT_EQ(LisOctets(d("vieux.jpg.txt")), "commentaire");
    }
}
#endif
