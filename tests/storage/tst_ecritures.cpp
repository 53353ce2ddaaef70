// Every file the program writes is written completely or not at all: each
// writer below is driven into a real failure and must leave the old file
// byte for byte and no temporary file behind.

#include "storage/commentaire.h"
#include "storage/erreurs.h"
#include "storage/esd.h"
#include "storage/narration.h"

#include "outils.h"

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How a writer tells of its failure.
enum class Signale {
    Erreur, // raises an ErreurFichier with its message
    Faux,   // the esd writer: returns false, with no message
};

// Writes a text far larger than the size limit used below.
struct Ecrivain
{
    const char *nom;
    const char *suffixe;  // what the writer adds to the path it is given
    Signale signale;
    std::function<void(const std::string &, const std::string &)> ecris;
};

const std::string GrandTexte = std::string(200000, 'n') + "\r\n";

// The error's message, "false" for the esd writer's quiet failure, "" on
// success.
std::string Essaie(const Ecrivain &e, const std::string &chemin)
{
    try {
        e.ecris(chemin, GrandTexte);
        return "";
    } catch (const ErreurFichier &erreur) {
        return erreur.what();
    } catch (const std::exception &erreur) {
        return std::string("unexpected: ") + erreur.what();
    }
}

const Ecrivain Ecrivains[] = {
    {"EcrisNarration", "", Signale::Erreur, [](const std::string &c, const std::string &t) { EcrisNarration(t, c); }},
    {"EcrisCommentaire", ".txt", Signale::Erreur,
     [](const std::string &c, const std::string &t) { EcrisCommentaire(c, t); }},
    {"EcrisFormat", ".format", Signale::Erreur,
     [](const std::string &c, const std::string &t) {
         FormatCommentaire f;
         f.taille = t;
         EcrisFormat(c, f);
     }},
    {"FermeEcrit1", "", Signale::Faux,
     [](const std::string &c, const std::string &t) {
         VideEcrit1();
         Ecris1(t);
         if (!FermeEcrit1(c))
             throw ErreurFichier("false");
     }},
};

// What Essaie gives when the writer fails with this message.
std::string Echec(const Ecrivain &e, const std::string &message)
{
    return e.signale == Signale::Faux ? "false" : message;
}

} // namespace

TEST(Ecritures, ReadOnlyFileAndMissingFolderChangeNothing)
{
    for (const Ecrivain &e : Ecrivains) {
        SCOPED_TRACE(e.nom);
        DossierTemporaire d;
        const std::string cible = d("image.jpg") + e.suffixe;
        EcrisOctets(cible, "ancien\r\n");
        ASSERT_EQ(chmod(cible.c_str(), 0444), 0);
        const auto avant = d.Noms();

        EXPECT_EQ(Essaie(e, d("image.jpg")), Echec(e, "Unable to create file \"" + cible + "\""));
        EXPECT_EQ(LisOctets(cible), "ancien\r\n");

        const std::string manquant = d("absent/image.jpg");
        EXPECT_EQ(Essaie(e, manquant), Echec(e, "Unable to create file \"" + manquant + e.suffixe + "\""));
        EXPECT_EQ(d.Noms(), avant);
        VideEcrit1();
    }
}

// A child process with a small file size limit (and SIGXFSZ ignored, so the
// write fails instead of killing it) runs the writer for real; the disk sees
// a write cut short exactly as on a full disk.
TEST(Ecritures, WriteCutShortKeepsOldFile)
{
    for (const Ecrivain &e : Ecrivains) {
        SCOPED_TRACE(e.nom);
        DossierTemporaire d;
        const std::string cible = d("image.jpg") + e.suffixe;
        const std::string ancien = "ancien contenu\r\n\xC3\xA9";
        EcrisOctets(cible, ancien);
        const auto avant = d.Noms();
        const std::string attendu = Echec(e, "Stream write error");

        const pid_t enfant = fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limite{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limite);
            _exit(Essaie(e, d("image.jpg")) == attendu ? 0 : 1);
        }
        int etat = 0;
        ASSERT_EQ(waitpid(enfant, &etat, 0), enfant);
        ASSERT_TRUE(WIFEXITED(etat));
        EXPECT_EQ(WEXITSTATUS(etat), 0) << "the writer did not fail with " << attendu;
        EXPECT_EQ(LisOctets(cible), ancien);
        EXPECT_EQ(d.Noms(), avant);

        // Without the limit the same write goes through whole.
        EXPECT_EQ(Essaie(e, d("image.jpg")), "");
        EXPECT_EQ(LisOctets(cible).substr(0, 200), GrandTexte.substr(0, 200));
        EXPECT_EQ(d.Noms(), avant);
    }
}
