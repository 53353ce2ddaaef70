#include "storage/casse.h"

#include "storage/commentaire.h"

#include "outils.h"

namespace {

// Files made as another program would, not through the storage functions.
void CreeFichier(const DossierTemporaire &d, const std::string &nom, const std::string &octets = "x")
{
    EcrisOctets(d(nom), octets);
}

} // namespace

TEST(Casse, Folding)
{
    struct Cas
    {
        const char *nom;
        std::string entree;
        std::string attendu;
    };
    const Cas cas[] = {
        {"ASCII", "IMG_0042.JPG", "img_0042.jpg"},
        {"Latin-1", "ÉTÉ À ÇÀ ÞØ.JPG", "été à çà þø.jpg"},
        {"Latin Extended-A", "ŁÓDŹ ŒUVRE Ÿ", "łódź œuvre ÿ"},
        {"Latin Extended-B", "ǄǅǆȠ", "ǆǆǆƞ"},
        {"Greek, final sigma", "ΣΊΣΥΦΟΣ ς", "σίσυφοσ σ"},
        {"Cyrillic", "ЁЛКА Ї", "ёлка ї"},
        {"capital sharp s to one code point", "STRAẞE", "straße"},
        {"long s, Kelvin and micro signs", "ſK µ", "sk μ"},
        {"no simple folding: dotted capital I", "İ", "İ"},
        {"outside the basic plane", "𐐀", "𐐨"},
        {"lower case already", "été.jpg", "été.jpg"},
        // Not UTF-8 as a whole: only A-Z change, every other byte is kept.
        {"Windows-1252", "\xC9T\xC9.JPG", "\xC9t\xC9.jpg"},
        {"cut sequence", "\xC3", "\xC3"},
        {"overlong slash", "A\xC0\xAF", "a\xC0\xAF"},
        {"surrogate", "A\xED\xA0\x80", "a\xED\xA0\x80"},
        {"valid part not folded in an invalid name", "É\xFF", "É\xFF"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(PlieCasse(c.entree), c.attendu);
    }
}

TEST(Casse, IndexFindsExactThenSingleCandidate)
{
    IndexCasse index;
    for (const char *nom : {"IMG_0042.jpg", "a.JPG", "A.jpg", "b.png", "été.jpg"})
        index.Ajoute(nom);
    EXPECT_EQ(index.Trouve("IMG_0042.JPG"), "IMG_0042.jpg");
    EXPECT_EQ(index.Trouve("a.JPG"), "a.JPG");         // exact wins over a second candidate
    EXPECT_EQ(index.Trouve("a.jpg"), std::nullopt);    // two candidates: missing
    EXPECT_EQ(index.Trouve("ÉTÉ.JPG"), "été.jpg");
    EXPECT_EQ(index.Trouve("c.png"), std::nullopt);
}

// The narration check lists the folder once through this, on every system.
TEST(Casse, NomsDossierListsFilesNotFolders)
{
    DossierTemporaire d;
    CreeFichier(d, "IMG_0042.JPG");
    CreeFichier(d, ".cache");
    CreeFichier(d, "\xC3\xA9t\xC3\xA9.jpg.txt");
    ASSERT_EQ(mkdir(d("sous-dossier").c_str(), 0700), 0);
    std::vector<std::string> noms = NomsDossier(d());
    std::sort(noms.begin(), noms.end());
    EXPECT_EQ(noms, (std::vector<std::string>{".cache", "IMG_0042.JPG", "\xC3\xA9t\xC3\xA9.jpg.txt"}));
    EXPECT_TRUE(NomsDossier(d("absent")).empty());
}

// Windows's file system ignores case itself: the lookup is the POSIX one.
#ifndef _WIN32

TEST(Casse, PathsFoundIgnoringCase)
{
    struct Cas
    {
        const char *nom;
        std::vector<std::string> fichiers;
        std::string demande;
        std::string attendu;  // empty: the path asked for, unchanged
    };
    const Cas cas[] = {
        {"picture in another case", {"IMG_0042.jpg"}, "IMG_0042.JPG", "IMG_0042.jpg"},
        {"comment file in lower case", {"img_0042.jpg.txt"}, "IMG_0042.JPG.txt", "img_0042.jpg.txt"},
        {"accented capitals", {"été.jpg"}, "ÉTÉ.JPG", "été.jpg"},
        {"exact name wins", {"IMG_0042.JPG", "IMG_0042.jpg"}, "IMG_0042.JPG", ""},
        {"two candidates mean missing", {"IMG_0042.jpg", "img_0042.JPG"}, "IMG_0042.JPG", ""},
        {"no candidate", {"IMG_0043.jpg"}, "IMG_0042.JPG", ""},
        {"Windows-1252 name, ASCII letters only", {"\xE9t\xE9.jpg"}, "\xE9t\xE9.JPG", "\xE9t\xE9.jpg"},
        {"Windows-1252 accents are bytes", {"\xE9t\xE9.jpg"}, "\xC9T\xC9.JPG", ""},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        for (const std::string &f : c.fichiers)
            CreeFichier(d, f);
        EXPECT_EQ(TrouveCheminCasse(d(c.demande)), d(c.attendu.empty() ? c.demande : c.attendu));
    }
}

TEST(Casse, FoldersAreNoCandidates)
{
    DossierTemporaire d;
    ASSERT_EQ(mkdir(d("IMG_0042.jpg").c_str(), 0700), 0);
    EXPECT_EQ(TrouveCheminCasse(d("IMG_0042.JPG")), d("IMG_0042.JPG"));
    // Nor is a folder of the path looked up in another case.
    CreeFichier(d, "IMG_0042.jpg/a.jpg");
    EXPECT_EQ(TrouveCheminCasse(d("img_0042.JPG/a.jpg")), d("img_0042.JPG/a.jpg"));
}

// A folder changed after it was looked in: the renamed file is found under
// its new name at once, though the change fell in the same clock tick.
TEST(Casse, FolderChangedBetweenLookups)
{
    DossierTemporaire d;
    CreeFichier(d, "photo.jpg");
    EXPECT_EQ(TrouveCheminCasse(d("PHOTO.JPG")), d("photo.jpg"));
    ASSERT_EQ(std::rename(d("photo.jpg").c_str(), d("Photo.Jpg").c_str()), 0);
    EXPECT_EQ(TrouveCheminCasse(d("PHOTO.JPG")), d("Photo.Jpg"));
    CreeFichier(d, "photo.JPG");
    EXPECT_EQ(TrouveCheminCasse(d("PHOTO.JPG")), d("PHOTO.JPG"));
}

// Side files made elsewhere, in another case than the narration's entry.
TEST(Casse, SideFilesReadAndSavedWhereFound)
{
    DossierTemporaire d;
    CreeFichier(d, "IMG_0042.jpg");
    CreeFichier(d, "img_0042.jpg.txt", "Au bord du lac\r\n");
    CreeFichier(d, "IMG_0042.JPG.FORMAT", "14\r\nGras\r\n255\r\n0\r\n");
    const std::string image = d("IMG_0042.JPG");

    EXPECT_EQ(LisCommentaire(image), "Au bord du lac\r\n");
    const std::optional<FormatCommentaire> format = LisFormat(image);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->taille, "14");
    EXPECT_EQ(format->police, 255);

    EcrisCommentaire(image, "Autre texte");
    FormatCommentaire nouveau;
    nouveau.taille = "20";
    EcrisFormat(image, nouveau);
    EXPECT_EQ(LisOctets(d("img_0042.jpg.txt")), "Autre texte");
    EXPECT_EQ(LisOctets(d("IMG_0042.JPG.FORMAT")), "20\r\nNormal\r\n0\r\n12632256\r\n");
    EXPECT_EQ(d.Noms(), (std::vector<std::string>{"IMG_0042.JPG.FORMAT", "IMG_0042.jpg", "img_0042.jpg.txt"}));
}

// A side file whose own picture is there under its very name is that
// picture's: another picture equal to it but for case neither shows it nor
// saves over it. Comment and format are read and saved as a pair.
TEST(Casse, SideFilesOfAnotherPictureAreNotTaken)
{
    struct Cas
    {
        const char *nom;
        std::vector<std::string> fichiers;
        std::string image;
        const char *lu;  // the comment file read, nullptr for none
        // After a save of a comment and a format: the folder's names.
        std::vector<std::string> apres;
        std::vector<std::string> remplaces;  // the files of the folder the save wrote
    };
    const Cas cas[] = {
        {"another picture's comment",
         {"photo.jpg", "PHOTO.JPG", "PHOTO.JPG.txt"},
         "photo.jpg",
         nullptr,
         {"PHOTO.JPG", "PHOTO.JPG.txt", "photo.jpg", "photo.jpg.format", "photo.jpg.txt"},
         {}},
        {"that picture still reads its own",
         {"photo.jpg", "PHOTO.JPG", "PHOTO.JPG.txt"},
         "PHOTO.JPG",
         "PHOTO.JPG.txt",
         {"PHOTO.JPG", "PHOTO.JPG.format", "PHOTO.JPG.txt", "photo.jpg"},
         {"PHOTO.JPG.txt"}},
        {"another picture's format",
         {"photo.jpg", "PHOTO.JPG", "PHOTO.JPG.format"},
         "photo.jpg",
         nullptr,
         {"PHOTO.JPG", "PHOTO.JPG.format", "photo.jpg", "photo.jpg.format", "photo.jpg.txt"},
         {}},
        {"the one candidate that is no other picture's",
         {"photo.jpg", "PHOTO.JPG", "PHOTO.JPG.txt", "Photo.jpg.txt"},
         "photo.jpg",
         "Photo.jpg.txt",
         {"PHOTO.JPG", "PHOTO.JPG.txt", "Photo.jpg.format", "Photo.jpg.txt", "photo.jpg"},
         {"Photo.jpg.txt"}},
        {"the entry's own picture found ignoring case",
         {"img.jpg", "img.jpg.txt"},
         "IMG.JPG",
         "img.jpg.txt",
         {"img.jpg", "img.jpg.format", "img.jpg.txt"},
         {"img.jpg.txt"}},
        {"picture gone: the side file serves, its format beside it",
         {"photo.jpg", "PHOTO.JPG.txt"},
         "photo.jpg",
         "PHOTO.JPG.txt",
         {"PHOTO.JPG.format", "PHOTO.JPG.txt", "photo.jpg"},
         {"PHOTO.JPG.txt"}},
        {"format found: the comment beside it",
         {"photo.jpg", "PHOTO.JPG.format"},
         "photo.jpg",
         nullptr,
         {"PHOTO.JPG.format", "PHOTO.JPG.txt", "photo.jpg"},
         {"PHOTO.JPG.format"}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        for (const std::string &f : c.fichiers)
            CreeFichier(d, f, f);
        const std::string image = d(c.image);
        if (c.lu) {
            EXPECT_EQ(LisCommentaire(image), c.lu);
        } else {
            EXPECT_EQ(LisCommentaire(image), std::nullopt);
        }
        EXPECT_EQ(LisFormat(image), std::nullopt);  // none of these is four lines

        EcrisCommentaire(image, "nouveau");
        EcrisFormat(image, FormatCommentaire());
        EXPECT_EQ(d.Noms(), c.apres);
        // Every other file that was there keeps its bytes.
        for (const std::string &f : c.fichiers) {
            if (std::find(c.remplaces.begin(), c.remplaces.end(), f) == c.remplaces.end()) {
                EXPECT_EQ(LisOctets(d(f)), f);
            }
        }
        // The save is read back where it went.
        EXPECT_EQ(LisCommentaire(image), "nouveau");
        EXPECT_TRUE(LisFormat(image));
    }
}

TEST(Casse, SideFilesWithTwoCandidatesAreMissing)
{
    DossierTemporaire d;
    CreeFichier(d, "a.jpg.txt", "un");
    CreeFichier(d, "A.JPG.txt", "deux");
    EXPECT_EQ(LisCommentaire(d("A.jpg")), std::nullopt);
    // The save then makes the entry's own name, touching neither candidate.
    EcrisCommentaire(d("A.jpg"), "trois");
    EXPECT_EQ(LisOctets(d("A.jpg.txt")), "trois");
    EXPECT_EQ(LisOctets(d("a.jpg.txt")), "un");
    EXPECT_EQ(LisOctets(d("A.JPG.txt")), "deux");
}

#endif
