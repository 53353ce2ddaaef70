/*
 * Checks how a narration text splits into entries, grows by appended names and goes to and from
 * disk, and how its paths are built and taken apart. The text stays one string of raw bytes
 * throughout: entries are read out of it by position, counted from 1, and its line ends are part
 * of what is saved. The separate ways to look up an entry are held to the same table, then to the
 * lines TexteEditeur gives for the same bytes. The file tests work in a DossierTemporaire and
 * expect an ErreurFichier that names the path when opening or creating fails.
 */
#include "storage/narration.h"

#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "storage/encodage.h"
#include "storage/erreurs.h"

#include "outils.h"

TEST(Narration, Entries)
{
    struct Cas
    {
        const char *nom;
        std::string texte;
        std::vector<std::string> entrees;
    };
    // A line end closes an entry, and text left after the last one is an entry too. In "a\r\r\nb"
    // the first CR closes "a", the CR LF closes an empty entry and "b" runs to the end, which
    // makes three. The BOM literals are cut in two because a hex escape takes in every hex digit
    // that follows, here the "a" of "a.jpg".
    const Cas cas[] = {
        {"empty", "", {}},
        {"no line break", "a.jpg", {"a.jpg"}},
        {"final break starts nothing", "a.jpg\r\n", {"a.jpg"}},
        {"two breaks at end", "a.jpg\r\n\r\n", {"a.jpg", ""}},
        {"lone break", "\r\n", {""}},
        {"no final break", "a.jpg\r\nb.png", {"a.jpg", "b.png"}},
        {"empty line inside", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"blanks kept, duplicates kept", " a.jpg \r\n a.jpg \r\n", {" a.jpg ", " a.jpg "}},
        {"BOM belongs to the first entry", "\xEF\xBB\xBF" "a.jpg\r\nb", {"\xEF\xBB\xBF" "a.jpg", "b"}},
        {"two lone breaks", "\r\n\r\n", {"", ""}},
        // Lists written on Linux or macOS (ls *.jpg > n.narration), and on
        // old Macs: the list editor shows one line each, so do the entries.
        {"LF alone", "a.jpg\nb.jpg\nc.jpg\nd.jpg\ne.jpg\nf.jpg\n",
         {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}},
        {"LF alone, no final one", "a.jpg\nb.jpg", {"a.jpg", "b.jpg"}},
        {"CR alone", "a.jpg\rb.jpg\r", {"a.jpg", "b.jpg"}},
        {"CR alone, no final one", "a.jpg\rb.jpg", {"a.jpg", "b.jpg"}},
        {"mixed", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"empty lines between LFs", "a\n\nb\n\n", {"a", "", "b", ""}},
        {"a single LF", "\n", {""}},
        {"a single CR", "\r", {""}},
        {"LF then CR: two line ends", "\n\r", {"", ""}},
        {"CR then CR LF: an empty line", "a\r\r\nb", {"a", "", "b"}},
        {"LF then CR LF: an empty line", "a\n\r\nb", {"a", "", "b"}},
        {"CR LF then LF: an empty line", "a\r\n\nb", {"a", "", "b"}},
        {"lone CR at the end", "a\r", {"a"}},
    };
    constexpr int PlusGrande = 2147483647;
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating it would
    // give a wider type.
    constexpr int PlusPetite = -2147483647 - 1;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const int n = NombreEntrees(c.texte);
        // Fatal on a mismatch, because the lambda below indexes c.entrees by positions up to n.
        ASSERT_EQ(n, static_cast<int>(c.entrees.size()));
        // Entry p as the table gives it; the empty entry outside 1..count.
        const auto attendue = [&](std::int64_t p) {
            return p >= 1 && p <= n ? c.entrees[static_cast<size_t>(p - 1)] : std::string();
        };
        // Every entry, the positions just outside, and the extremes (the
        // neighbours of those must not overflow).
        std::vector<int> positions = {PlusPetite, PlusPetite + 1, -1, 0, n + 1, n + 2, PlusGrande - 1, PlusGrande};
        // With no entries this adds nothing, and n + 1 above already tries position 1 as an
        // outside one. Positions 0 and n + 1 matter for the neighbours: the first still has entry
        // 1 after it, the second entry n before it.
        for (int p = 1; p <= n; ++p)
            positions.push_back(p);
        for (const int p : positions) {
            SCOPED_TRACE("position " + std::to_string(p));
            EXPECT_EQ(EntreeNarration(c.texte, p), attendue(p));
            // The viewer's one-pass lookup follows the same rule.
            const EntreesAutour autour = TrouveEntreesAutour(c.texte, p);
            // Widened before the subtraction: at PlusPetite, p - 1 would overflow an int. The same
            // holds for p + 1 at PlusGrande.
            EXPECT_EQ(autour.precedente, attendue(std::int64_t(p) - 1));
            EXPECT_EQ(autour.courante, attendue(p));
            EXPECT_EQ(autour.suivante, attendue(std::int64_t(p) + 1));
            // So does the index the viewer builds once per text.
            const IndexNarration index(c.texte);
            EXPECT_EQ(index.Texte(), c.texte);
            EXPECT_EQ(index.Nombre(), n);
            EXPECT_EQ(index.Entree(p), attendue(p));
            const EntreesAutour indexe = index.Autour(p);
            EXPECT_EQ(indexe.precedente, autour.precedente);
            EXPECT_EQ(indexe.courante, autour.courante);
            EXPECT_EQ(indexe.suivante, autour.suivante);
        }
    }
}

TEST(Narration, AjouteEntrees)
{
    struct Cas
    {
        std::string texte, noms, attendu;
    };
    // A CR LF goes in front of the names only when the text is not empty and lacks a line end;
    // each line end within the names becomes CR LF, and one more closes them. For "a\r" and "\nb"
    // that gives "a\r", then "\r\n", then "b\r\n".
    const Cas cas[] = {
        {"", "a.jpg\r\nb.png", "a.jpg\r\nb.png\r\n"},
        {"a.jpg\r\nb.png", "c.gif", "a.jpg\r\nb.png\r\nc.gif\r\n"},
        {"a.jpg\r\n", "", "a.jpg\r\n\r\n"},
        {"", "", "\r\n"},
        {"a.jpg\r\n", "a.jpg", "a.jpg\r\na.jpg\r\n"},
        // The text's own line ends stay; the new lines end with CR LF.
        {"a.jpg\r", "b", "a.jpg\rb\r\n"},
        {"a.jpg\n", "b", "a.jpg\nb\r\n"},
        {"a.jpg\nb.jpg", "c", "a.jpg\nb.jpg\r\nc\r\n"},
        {"a.jpg\r", "", "a.jpg\r\r\n"},
        {"", "a\nb\rc", "a\r\nb\r\nc\r\n"},
        {"a\r", "\nb", "a\r\r\nb\r\n"},  // the CR and the name's LF stay two line ends
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.texte + "|" + c.noms);
        EXPECT_EQ(AjouteEntrees(c.texte, c.noms), c.attendu);
    }
    // An empty name still adds one empty entry, even to an empty text.
    EXPECT_EQ(NombreEntrees(AjouteEntrees("", "")), 1);
    EXPECT_EQ(NombreEntrees(AjouteEntrees("a.jpg\r\n", "")), 2);
    EXPECT_EQ(NombreEntrees(AjouteEntrees("a.jpg\r", "")), 2);
    // Three entries: "a", "" and "b". Were the LF added unchanged, it would join the CR before it
    // into one CR LF and the empty entry would be lost.
    EXPECT_EQ(NombreEntrees(AjouteEntrees("a\r", "\nb")), 3);
}

// The entries are the lines the list editor shows for the same bytes, whatever
// ends them.
TEST(Narration, EntriesAreTheEditorsLines)
{
    const std::string textes[] = {
        "a.jpg\nb.jpg\nc.jpg\n", "a.jpg\r\nb.jpg", "a\rb\nc\r\nd\n\n\re", "a\r\r\n\n", "\n", "\r\n\r", "",
    };
    for (const std::string &texte : textes) {
        SCOPED_TRACE(texte);
        // Starts with one line, since k separators part k + 1 lines and back() needs an element.
        // For the empty text this line is the one removed below, leaving zero entries.
        std::vector<std::u16string> lignes(1);
        for (const char16_t c : TexteEditeur(texte, Decoupage::ParLigne)) {
            if (c == u'\u2029')
                lignes.emplace_back();
            else
                lignes.back() += c;
        }
        // A final line end shows an empty last line in the editor and starts
        // no entry.
        if (texte.empty() || texte.back() == '\r' || texte.back() == '\n')
            lignes.pop_back();
        const IndexNarration index(texte);
        ASSERT_EQ(index.Nombre(), int(lignes.size()));
        for (int p = 1; p <= index.Nombre(); ++p) {
            const std::string entree = index.Entree(p);
            // Widening byte by byte equals decoding only because the texts above are plain ASCII;
            // an accented letter in UTF-8 would become two units here.
            EXPECT_EQ(std::u16string(entree.begin(), entree.end()), lignes[std::size_t(p - 1)]) << p;
        }
    }
}

// The delimiters of this platform; the Windows ones are checked in
// tests/windows.
#ifndef _WIN32
TEST(Narration, Paths)
{
    struct Cas
    {
        std::string dossier, nom, image, narration;
    };
    // A "/" is put in only when the folder is not empty and does not end with one; a backslash
    // counts as an ordinary character. The narration path is the image path plus ".narration",
    // even when the name already ends that way.
    const Cas cas[] = {
        {"/images", "a.jpg", "/images/a.jpg", "/images/a.jpg.narration"},
        {"/images/", "a.jpg", "/images/a.jpg", "/images/a.jpg.narration"},
        {"", "a.jpg", "a.jpg", "a.jpg.narration"},
        {"/images", "", "/images/", "/images/.narration"},
        {"/images", "Asie.narration", "/images/Asie.narration", "/images/Asie.narration.narration"},
        {"/images", " Narration1", "/images/ Narration1", "/images/ Narration1.narration"},
        {"D:\\Images", "a.jpg", "D:\\Images/a.jpg", "D:\\Images/a.jpg.narration"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.dossier + "|" + c.nom);
        EXPECT_EQ(CheminImage(c.dossier, c.nom), c.image);
        EXPECT_EQ(CheminNarration(c.dossier, c.nom), c.narration);
    }
}

TEST(Narration, ExtraisDossier)
{
    // The cut is at the last "/", which is dropped unless it is the root itself. Returning "" for
    // "/Asie.narration" would make CheminImage build a relative path.
    const std::pair<std::string, std::string> cas[] = {
        {"/home/u/Voyage en Asie/Asie.narration", "/home/u/Voyage en Asie"},
        {"/home/u/", "/home/u"},
        {"rel/Asie.narration", "rel"},
        {"Asie.narration", ""},
        // A file in the root folder: the images are looked for there too.
        {"/Asie.narration", "/"},
        {"", ""},
        {"/h/\xC3\x89t\xC3\xA9/a", "/h/\xC3\x89t\xC3\xA9"},
        // Only "/" separates folders here.
        {"D:\\Narrations\\Asie.narration", ""},
        {"/d/D:Asie.narration", "/d"},
    };
    for (const auto &[chemin, dossier] : cas) {
        SCOPED_TRACE(chemin);
        EXPECT_EQ(ExtraisDossier(chemin), dossier);
    }
}
#endif

TEST(Narration, FileBytes)
{
    DossierTemporaire d;
    struct Cas
    {
        const char *nom;
        std::string texte, octets;
    };
    // The length 7 is given because a std::string built from the bare literal would stop at the
    // NUL.
    const Cas cas[] = {
        {"two appended names", AjouteEntrees("", "a.jpg\r\nb.png"),
         "\x61\x2E\x6A\x70\x67\x0D\x0A\x62\x2E\x70\x6E\x67\x0D\x0A"},
        {"UTF-8 name", "\xC3\x89t\xC3\xA9.jpg\r\n", "\xC3\x89\x74\xC3\xA9\x2E\x6A\x70\x67\x0D\x0A"},
        {"no final break", "a.jpg", "a.jpg"},
        {"BOM kept", "\xEF\xBB\xBF" "a.jpg\r\n", "\xEF\xBB\xBF" "a.jpg\r\n"},
        {"lone CR, LF and NUL kept", std::string("a\rb\nc\0d", 7), std::string("a\rb\nc\0d", 7)},
        {"shorter text replaces all", "z", "z"},
        {"empty narration", "", ""},
    };
    const std::string chemin = CheminNarration(d(), "Narration1");
    // Every case overwrites this same file, so bytes left over from the longer content would show
    // in the comparison.
    EcrisOctets(chemin, std::string(50000, 'x'));
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        EcrisNarration(c.texte, chemin);
        EXPECT_EQ(LisOctets(chemin), c.octets);
        EXPECT_EQ(LisNarration(chemin), c.texte);
    }
    // Repeated writes leave nothing else in the folder, such as a working copy.
    EXPECT_EQ(d.Noms(), std::vector<std::string>{"Narration1.narration"});
    // A BOM written by another program reads back in front of the first entry.
    EcrisOctets(d("autre.narration"), "\xEF\xBB\xBF" "a.jpg\r\n");
    EXPECT_EQ(EntreeNarration(LisNarration(d("autre.narration")), 1), "\xEF\xBB\xBF" "a.jpg");
}

TEST(Narration, ReadErrors)
{
    DossierTemporaire d;
    ASSERT_EQ(mkdir(d("rep.narration").c_str(), 0755), 0);
    std::vector<std::string> chemins = {d("manquant.narration"), d("rep.narration"), std::string()};
#ifndef _WIN32
    // A plain blocking open of a pipe with no writer would wait, so a regression here shows as a
    // hang.
    ASSERT_EQ(mkfifo(d("fifo.narration").c_str(), 0600), 0);
    chemins.push_back(d("fifo.narration"));
#endif
    for (const std::string &chemin : chemins) {
        SCOPED_TRACE(chemin);
        std::string texte = "a.jpg\r\n";
        try {
            texte = LisNarration(chemin);
            ADD_FAILURE() << "no error";
        } catch (const ErreurFichier &e) {
            EXPECT_STREQ(e.what(), ("Unable to open file \"" + chemin + "\"").c_str());
        }
        // The throw comes before the assignment, so the caller keeps the text it had.
        EXPECT_EQ(texte, "a.jpg\r\n");
    }
}

TEST(Narration, WriteErrorsNameThePath)
{
    DossierTemporaire d;
    // In turn: a parent folder that does not exist, a path that is itself a folder, and an empty
    // path.
    for (const std::string &chemin : {d("absent/N.narration"), d(), std::string()}) {
        SCOPED_TRACE(chemin);
        try {
            EcrisNarration("a.jpg\r\n", chemin);
            ADD_FAILURE() << "no error";
        } catch (const ErreurFichier &e) {
            EXPECT_STREQ(e.what(), ("Unable to create file \"" + chemin + "\"").c_str());
        }
    }
    // A failed write must not leave a file behind.
    EXPECT_TRUE(d.Noms().empty());
}
