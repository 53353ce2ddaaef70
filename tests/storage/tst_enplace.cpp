// Saves that keep what the user has: a file with other names, a file of
// another owner or group, a file in a folder the user may not write, the
// extended attributes and ACLs a file carries. The save runs as an ordinary
// user: as root, in a child process that has become "nobody" first.

#include "storage/esd.h"
#include "storage/fichiers.h"

#include "outils.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <grp.h>
#include <ostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t Personne = 65534;
constexpr gid_t AucunGroupe = 65534;
constexpr int PasDeChangementPossible = 77;

// Runs `essai` in a child process as an ordinary user (root becomes nobody,
// with no supplementary group); the child's exit code, or -1 when it did not
// end normally.
int CommeUtilisateur(const std::function<bool()> &essai)
{
    const pid_t enfant = fork();
    if (enfant < 0)
        return -1;
    if (enfant == 0) {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(AucunGroupe, AucunGroupe, AucunGroupe) != 0 ||
             setresuid(Personne, Personne, Personne) != 0))
            _exit(PasDeChangementPossible);
        _exit(essai() ? 0 : 1);
    }
    int etat = 0;
    if (waitpid(enfant, &etat, 0) != enfant || !WIFEXITED(etat))
        return -1;
    return WEXITSTATUS(etat);
}

struct stat Etat(const std::string &chemin)
{
    struct stat st {};
    stat(chemin.c_str(), &st);
    return st;
}

// The file the saving user will own: nobody's when the test runs as root.
void DonneALUtilisateur(const std::string &chemin)
{
    if (geteuid() == 0) {
        ASSERT_EQ(chown(chemin.c_str(), Personne, AucunGroupe), 0);
    }
}

struct Situation
{
    const char *nom;
    bool enPlace;         // the file must stay the same file
    bool racineRequise;   // needs another user than the one saving
    // Prepares the folder; gives the file to save and another name of it.
    std::function<void(const DossierTemporaire &d)> prepare;
};

const std::string Ancien = "ancien contenu\r\n\xE9t\xE9";

const Situation Situations[] = {
    {"ordinary file: replaced", false, false,
     [](const DossierTemporaire &d) {
         ASSERT_EQ(chmod(d().c_str(), 0777), 0);
         EcrisOctets(d("f"), Ancien);
         DonneALUtilisateur(d("f"));
     }},
    {"another hard link", true, false,
     [](const DossierTemporaire &d) {
         ASSERT_EQ(chmod(d().c_str(), 0777), 0);
         EcrisOctets(d("f"), Ancien);
         DonneALUtilisateur(d("f"));
         ASSERT_EQ(link(d("f").c_str(), d("autre").c_str()), 0);
     }},
    {"another owner", true, true,
     [](const DossierTemporaire &d) {
         ASSERT_EQ(chmod(d().c_str(), 0777), 0);
         EcrisOctets(d("f"), Ancien);
         ASSERT_EQ(chmod(d("f").c_str(), 0666), 0);
     }},
    {"a group the user is not in", true, true,
     [](const DossierTemporaire &d) {
         ASSERT_EQ(chmod(d().c_str(), 0777), 0);
         EcrisOctets(d("f"), Ancien);
         ASSERT_EQ(chown(d("f").c_str(), Personne, 0), 0);
         ASSERT_EQ(chmod(d("f").c_str(), 0664), 0);
     }},
    {"a folder the user may not write", true, false,
     [](const DossierTemporaire &d) {
         EcrisOctets(d("f"), Ancien);
         DonneALUtilisateur(d("f"));
         ASSERT_EQ(chmod(d().c_str(), 0555), 0);
     }},
};

// A case's name for GoogleTest: its words joined by underscores.
std::string NomDeCas(const char *nom)
{
    std::string resultat;
    for (const char *c = nom; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            resultat += *c;
        else if (!resultat.empty() && resultat.back() != '_')
            resultat += '_';
    }
    while (!resultat.empty() && resultat.back() == '_')
        resultat.pop_back();
    return resultat;
}

std::vector<Situation> SituationsEnPlace()
{
    std::vector<Situation> enPlace;
    for (const Situation &s : Situations)
        if (s.enPlace)
            enPlace.push_back(s);
    return enPlace;
}

// One case per situation, so that a situation this user cannot make is
// skipped on its own and the others still run.
class EnPlaceSituation : public ::testing::TestWithParam<Situation>
{
protected:
    void SetUp() override
    {
        if (GetParam().racineRequise && geteuid() != 0)
            GTEST_SKIP() << "only root can make a file of another user";
    }
};

class EnPlaceSauvegarde : public EnPlaceSituation
{
};

class EnPlaceEcritureCoupee : public EnPlaceSituation
{
};

// Shown when a case fails.
void PrintTo(const Situation &s, std::ostream *sortie)
{
    *sortie << s.nom;
}

} // namespace

TEST_P(EnPlaceSauvegarde, SaveKeepsLinksOwnerAndGroup)
{
    const Situation &s = GetParam();
    DossierTemporaire d;
    s.prepare(d);
    const auto noms = d.Noms();
    const struct stat avant = Etat(d("f"));
    const std::string nouveau(100000, 'n');

    const int code = CommeUtilisateur([&] { return RemplaceFichier(d("f"), nouveau) == Ecriture::Ok; });
    if (code == PasDeChangementPossible)
        GTEST_SKIP() << "this system does not let root become nobody";
    EXPECT_EQ(code, 0) << "the save failed";
    EXPECT_TRUE(LisOctets(d("f")) == nouveau);
    const struct stat apres = Etat(d("f"));
    EXPECT_EQ(apres.st_ino == avant.st_ino, s.enPlace);
    EXPECT_EQ(apres.st_mode, avant.st_mode);
    if (s.enPlace) {
        EXPECT_EQ(apres.st_uid, avant.st_uid);
        EXPECT_EQ(apres.st_gid, avant.st_gid);
        if (avant.st_nlink > 1) {
            EXPECT_TRUE(LisOctets(d("autre")) == nouveau);
        }
    }
    EXPECT_EQ(d.Noms(), noms);

    // A shorter text leaves nothing of the longer one behind.
    EXPECT_EQ(CommeUtilisateur([&] { return RemplaceFichier(d("f"), "court") == Ecriture::Ok; }), 0);
    EXPECT_EQ(LisOctets(d("f")), "court");
}

INSTANTIATE_TEST_SUITE_P(Situations, EnPlaceSauvegarde, ::testing::ValuesIn(Situations),
                         [](const ::testing::TestParamInfo<Situation> &cas) { return NomDeCas(cas.param.nom); });

// A write in place cut short (a file size limit, as a full disk would) puts
// the old content back: every name of the file shows it again.
TEST_P(EnPlaceEcritureCoupee, WriteCutShortPutsOldContentBack)
{
    const Situation &s = GetParam();
    DossierTemporaire d;
    s.prepare(d);
    const auto noms = d.Noms();
    const struct stat avant = Etat(d("f"));

    const int code = CommeUtilisateur([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limite{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limite);
        return RemplaceFichier(d("f"), std::string(200000, 'n')) == Ecriture::EcritureIncomplete;
    });
    if (code == PasDeChangementPossible)
        GTEST_SKIP() << "this system does not let root become nobody";
    EXPECT_EQ(code, 0) << "the save did not report the failed write";
    EXPECT_EQ(LisOctets(d("f")), Ancien);
    EXPECT_EQ(Etat(d("f")).st_ino, avant.st_ino);
    if (avant.st_nlink > 1) {
        EXPECT_EQ(LisOctets(d("autre")), Ancien);
    }
    EXPECT_EQ(d.Noms(), noms);
}

INSTANTIATE_TEST_SUITE_P(Situations, EnPlaceEcritureCoupee, ::testing::ValuesIn(SituationsEnPlace()),
                         [](const ::testing::TestParamInfo<Situation> &cas) { return NomDeCas(cas.param.nom); });

// The preferences file lives in a folder the user may not always write; its
// save must not fail without a word when the file itself is writable.
TEST(EnPlace, PreferencesInFolderUserMayNotWrite)
{
    DossierTemporaire d;
    const std::string fichier = d("Pr\xC3\xA9" "f\xC3\xA9rences.txt");
    EcrisOctets(fichier, "/ancien/dossier");
    DonneALUtilisateur(fichier);
    ASSERT_EQ(chmod(d().c_str(), 0555), 0);

    const int code = CommeUtilisateur([&] {
        VideEcrit1();
        Ecris1("/home/d\xC3\xA9j\xC3\xA0");
        return FermeEcrit1(fichier);
    });
    if (code == PasDeChangementPossible)
        GTEST_SKIP() << "this system does not let root become nobody";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(LisOctets(fichier), "/home/d\xC3\xA9j\xC3\xA0");

    // A file the user may not write stays refused.
    ASSERT_EQ(chmod(fichier.c_str(), 0444), 0);
    EXPECT_EQ(CommeUtilisateur([&] {
                  VideEcrit1();
                  Ecris1("x");
                  return !FermeEcrit1(fichier);
              }),
              0);
    EXPECT_EQ(LisOctets(fichier), "/home/d\xC3\xA9j\xC3\xA0");
}

namespace {

// A path for the shell, in single quotes.
std::string PourShell(const std::string &chemin)
{
    std::string cite = "'";
    for (const char c : chemin)
        cite += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return cite + "'";
}

// Runs a command of the system's own tools; true when it succeeded.
bool Commande(const std::string &ligne)
{
    return std::system((ligne + " >/dev/null 2>&1").c_str()) == 0;
}

// Every extended attribute of the file, ACLs included, as getfattr lists
// them (names and values in hex).
std::string Attributs(const std::string &chemin)
{
    std::string sortie;
    FILE *f = popen(("getfattr --absolute-names -d -m - -e hex " + PourShell(chemin) + " 2>&1").c_str(), "r");
    if (!f)
        return "<getfattr failed>";
    char bloc[4096];
    for (size_t n; (n = fread(bloc, 1, sizeof bloc, f)) > 0;)
        sortie.append(bloc, n);
    return pclose(f) == 0 ? sortie : "<getfattr failed> " + sortie;
}

// A fresh folder whose file system keeps user attributes and ACLs: the
// temporary folder's, else one in the working folder (the build folder
// under CTest) when that one refuses them (tmpfs without user attributes).
std::unique_ptr<DossierTemporaire> DossierAvecAttributs()
{
    for (const bool ici : {false, true}) {
        std::unique_ptr<VariableTemporaire> ailleurs;
        if (ici)
            ailleurs = std::make_unique<VariableTemporaire>("TMPDIR", std::filesystem::current_path().c_str());
        auto d = std::make_unique<DossierTemporaire>();
        EcrisOctets((*d)("essai"), "");
        if (Commande("setfattr -n user.quorvel -v 1 " + PourShell((*d)("essai"))) &&
            Commande("setfacl -m u:65534:r " + PourShell((*d)("essai")))) {
            std::remove((*d)("essai").c_str());
            return d;
        }
    }
    return nullptr;
}

struct CasAttributs
{
    const char *nom;
    // setfacl or setfattr arguments for the folder, then the file.
    const char *dossier;
    const char *fichier;
};

const CasAttributs CasAttributsGardes[] = {
    {"a comment and tags", nullptr,
     "setfattr -n user.xdg.comment -v 'Vacances \xC3\xA9t\xC3\xA9' {} && setfattr -n user.xdg.tags -v mer,famille {}"},
    // The group reads only; the ACL's mask (rw) is what the mode shows as
    // the group's bits: a copy of the mode without the ACL would let the
    // group write.
    {"an ACL", nullptr, "chmod 644 {} && setfacl -m u:65534:rw,g::r {}"},
    {"an ACL and attributes", nullptr,
     "setfacl -m u:65534:rw,g:65534:r,o::- {} && setfattr -n user.xdg.comment -v x {}"},
    // The new file would get the folder's default ACL, which this file has
    // not: it must not get it.
    {"a default ACL on the folder, none on the file", "setfacl -d -m u:65534:rw,m::rw {}", "setfacl -b {}"},
};

// Replaces every {} with the quoted path.
std::string Remplace(std::string ligne, const std::string &chemin)
{
    for (size_t pos; (pos = ligne.find("{}")) != std::string::npos;)
        ligne.replace(pos, 2, PourShell(chemin));
    return ligne;
}

class EnPlaceAttributs : public ::testing::TestWithParam<CasAttributs>
{
};

void PrintTo(const CasAttributs &c, std::ostream *sortie)
{
    *sortie << c.nom;
}

} // namespace

// Attributes and ACLs set with the system's own tools come through a save
// whole, and the permissions stay as they were.
TEST_P(EnPlaceAttributs, SaveKeepsAttributesAndAcl)
{
    const CasAttributs &c = GetParam();
    const auto d = DossierAvecAttributs();
    if (!d)
        GTEST_SKIP() << "no folder here keeps user attributes and ACLs";
    const std::string f = (*d)("image.jpg.txt");
    if (c.dossier) {
        ASSERT_TRUE(Commande(Remplace(c.dossier, (*d)())));
    }
    ASSERT_EQ(chmod((*d)().c_str(), 0777), 0);
    EcrisOctets(f, Ancien);
    DonneALUtilisateur(f);
    ASSERT_TRUE(Commande(Remplace(c.fichier, f)));
    const std::string attributs = Attributs(f);
    const struct stat avant = Etat(f);
    const auto noms = d->Noms();

    const int code = CommeUtilisateur([&] { return RemplaceFichier(f, "nouveau\r\n") == Ecriture::Ok; });
    if (code == PasDeChangementPossible)
        GTEST_SKIP() << "this system does not let root become nobody";
    ASSERT_EQ(code, 0) << "the save failed";
    EXPECT_EQ(LisOctets(f), "nouveau\r\n");
    EXPECT_EQ(Attributs(f), attributs);
    EXPECT_EQ(Etat(f).st_mode, avant.st_mode);
    // Copied onto a new file: the replace stays atomic.
    EXPECT_NE(Etat(f).st_ino, avant.st_ino);
    EXPECT_EQ(d->Noms(), noms);
}

INSTANTIATE_TEST_SUITE_P(Attributs, EnPlaceAttributs, ::testing::ValuesIn(CasAttributsGardes),
                         [](const ::testing::TestParamInfo<CasAttributs> &cas) { return NomDeCas(cas.param.nom); });

// An attribute the saving user may not give a new file (only the system sets
// the security ones) is kept by writing in place: the same file, the old
// content put back should that write fail.
TEST(EnPlace, AttributeThatCannotBeCopiedWritesInPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can set an attribute that an ordinary user cannot copy";
    const auto d = DossierAvecAttributs();
    if (!d)
        GTEST_SKIP() << "no folder here keeps user attributes and ACLs";
    ASSERT_EQ(chmod((*d)().c_str(), 0777), 0);
    const std::string f = (*d)("f");
    EcrisOctets(f, Ancien);
    DonneALUtilisateur(f);
    if (!Commande("setfattr -n security.quorvel -v garde " + PourShell(f)))
        GTEST_SKIP() << "this file system refuses security attributes";
    ASSERT_TRUE(Commande("setfattr -n user.xdg.comment -v x " + PourShell(f)));
    const std::string attributs = Attributs(f);
    const struct stat avant = Etat(f);

    const int code = CommeUtilisateur([&] { return RemplaceFichier(f, "nouveau") == Ecriture::Ok; });
    if (code == PasDeChangementPossible)
        GTEST_SKIP() << "this system does not let root become nobody";
    EXPECT_EQ(code, 0) << "the save failed";
    EXPECT_EQ(LisOctets(f), "nouveau");
    EXPECT_EQ(Etat(f).st_ino, avant.st_ino);
    EXPECT_EQ(Etat(f).st_mode, avant.st_mode);
    EXPECT_EQ(Attributs(f), attributs);
    EXPECT_EQ(d->Noms(), std::vector<std::string>{"f"});
}
