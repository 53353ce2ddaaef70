// Side files from elsewhere: names the file system cannot hold, links that
// loop, and files far larger than any format file a user wrote.

#include "storage/commentaire.h"
#include "storage/erreurs.h"

#include "outils.h"

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string MessageEcriture(const std::function<void()> &ecris)
{
    try {
        ecris();
        return "";
    } catch (const ErreurFichier &e) {
        return e.what();
    }
}

// The process's address space in bytes, from /proc.
std::size_t TailleVirtuelle()
{
    std::ifstream statut("/proc/self/status");
    std::string ligne;
    while (std::getline(statut, ligne)) {
        if (ligne.rfind("VmSize:", 0) == 0) {
            std::istringstream valeur(ligne.substr(7));
            std::size_t ko = 0;
            valeur >> ko;
            return ko * 1024;
        }
    }
    return 0;
}

// Runs `essai` in a child process that may grow by `marge` bytes at most: an
// allocation past that fails there, and the child then ends abnormally.
// True when the child returned true.
bool DansMemoireBornee(std::size_t marge, const std::function<bool()> &essai)
{
    const pid_t enfant = fork();
    if (enfant < 0)
        return false;
    if (enfant == 0) {
        const rlim_t limite = TailleVirtuelle() + marge;
        const rlimit r{limite, limite};
        setrlimit(RLIMIT_AS, &r);
        _exit(essai() ? 0 : 1);
    }
    int etat = 0;
    return waitpid(enfant, &etat, 0) == enfant && WIFEXITED(etat) && WEXITSTATUS(etat) == 0;
}

constexpr std::size_t Mo = 1024 * 1024;

} // namespace

// A name over the file system's limit, or a link that loops, is no side file:
// the picture shows with the default format and no comment, and saving
// there reports the file that cannot be created.
TEST(Cotes, NamesThatCannotBeSideFiles)
{
    DossierTemporaire d;
    ASSERT_EQ(symlink("boucle.png.txt", d("boucle.png.txt").c_str()), 0);
    ASSERT_EQ(symlink("boucle.png.format", d("boucle.png.format").c_str()), 0);
    const struct
    {
        const char *nom;
        std::string image;
        bool commentairePossible;  // image + ".txt" still fits
    } cas[] = {
        {"249 bytes: .format too long", d(std::string(245, 'a') + ".png"), true},
        {"250 bytes", d(std::string(246, 'b') + ".png"), true},
        {"252 bytes: .txt too long too", d(std::string(248, 'c') + ".png"), false},
        {"looping links", d("boucle.png"), false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const auto avant = d.Noms();
        EXPECT_FALSE(LisFormat(c.image));
        EXPECT_FALSE(LisCommentaire(c.image));

        EXPECT_EQ(MessageEcriture([&] { EcrisFormat(c.image, FormatCommentaire()); }),
                  "Unable to create file \"" + c.image + ".format\"");
        if (c.commentairePossible) {
            EXPECT_EQ(MessageEcriture([&] { EcrisCommentaire(c.image, "caf\xE9"); }), "");
            EXPECT_EQ(LisCommentaire(c.image), std::optional<std::string>("caf\xE9"));
            std::remove((c.image + ".txt").c_str());
        } else {
            EXPECT_EQ(MessageEcriture([&] { EcrisCommentaire(c.image, "x"); }),
                      "Unable to create file \"" + c.image + ".txt\"");
        }
        EXPECT_EQ(d.Noms(), avant);
    }
}

// However large a format file, reading it costs a bounded amount of memory:
// it stops at a fifth line, and keeps of a line no more than its rule uses.
TEST(Cotes, HugeFormatFilesReadInBoundedMemory)
{
    const std::string vingtMo(20 * Mo, '\n');
    const std::string fin = "\r\nNormal\r\n0\r\n255\r\n";
    const struct
    {
        const char *nom;
        std::string octets;
        bool utilisable;
        std::size_t tailleGardee;  // of the size line, when usable
    } cas[] = {
        {"20 MB of LF", vingtMo, false, 0},
        {"20 MB of CR", std::string(20 * Mo, '\r'), false, 0},
        {"four lines, then 20 MB", "12\r\nGras\r\n0\r\n1\r\n" + vingtMo, false, 0},
        {"one line of 20 MB", std::string(20 * Mo, '7'), false, 0},
        {"a style line of 20 MB", "12\r\n" + std::string(20 * Mo, 'g') + "\r\n0\r\n1\r\n", false, 0},
        {"a size line of 20 MB: invalid, the rest used", std::string(20 * Mo, '1') + fin, true, 256},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        EcrisOctets(d("a.png.format"), c.octets);
        EXPECT_TRUE(DansMemoireBornee(16 * Mo, [&] {
            const auto format = LisFormat(d("a.png"));
            if (!c.utilisable)
                return !format;
            return format && format->taille.size() == c.tailleGardee && format->style == "Normal" &&
                   format->fond == 255;
        })) << "read past its bound or gave the wrong answer";
    }
}

TEST(Cotes, LargeCommentRoundTrip)
{
    DossierTemporaire d;
    std::string texte;
    texte.reserve(10 * Mo + 100);
    for (unsigned i = 0; texte.size() < 10 * Mo; ++i)
        texte += "Ligne " + std::to_string(i) + " : caf\xE9 cr\xE8me, \xE0 Paris" + (i % 3 ? "\r\n" : "\n");
    EcrisOctets(d("a.png.txt"), texte);
    const auto lu = LisCommentaire(d("a.png"));
    ASSERT_TRUE(lu);
    EXPECT_TRUE(*lu == texte);
    EcrisCommentaire(d("b.png"), *lu);
    EXPECT_TRUE(LisOctets(d("b.png.txt")) == texte);
}
