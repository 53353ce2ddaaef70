/*
 * Runs the file helpers against real files in temporary folders: path joining, existence tests,
 * folder creation, environment lookup, whole-file reading and, above all, RemplaceFichier. The
 * replace tests check the content and permissions after a save, that links survive it, and that
 * refused targets are left alone. On Linux, two more tests use inotify to observe the folder
 * during repeated saves, one from a thread of the same process and one from a child process
 * running as another user. Both of these must have their watch in place before the first save, or
 * they would miss its events.
 */
#include "storage/fichiers.h"

#include "outils.h"

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#endif

TEST(Fichiers, AppendPathDelim)
{
    // The empty path stays empty, since a delimiter added to it would name the root folder.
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
    // The target is never created, so this link exists while what it names does not.
    ASSERT_EQ(symlink(d("nulle-part").c_str(), d("lienMort").c_str()), 0);

    struct Cas
    {
        std::string chemin;
        bool fichier, dossier;
    };
    // Links are judged by what they lead to: lienF counts as a file, lienRep as a folder, and
    // lienMort as neither.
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
    // True means that the call made the folder, so a folder already there gives false.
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
    // The end of the inner scope destroyed v and took the variable away; an unset variable reads
    // as an empty string. This relies on the surrounding environment not defining that name.
    EXPECT_EQ(GetEnvironmentVariableUTF8("QUORVEL_ESSAI"), "");
}

TEST(Fichiers, LisFichierEntier)
{
    DossierTemporaire d;
    // The explicit count carries the text past its NUL; built from a plain C string it would stop
    // after the "a". The 200000 further bytes make the file a long one.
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
    // A path that goes through a plain file (f/sous) and a folder both count as absent, while the
    // pipe exists but is unreadable.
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
        // The starting text is a marker: a failed read must leave it untouched, and reading the
        // empty file must clear it.
        std::string contenu = "inchangé";
        EXPECT_EQ(LisFichierEntier(c.chemin, contenu), c.resultat);
        EXPECT_EQ(contenu, c.contenu);
    }
}

class Remplace : public ::testing::Test
{
protected:
    // Uses lstat, so a link reports its own type and not that of its target, which the S_ISLNK
    // checks depend on. When the path is missing the result is 0, which matches no file type.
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
    // The umask is fixed so that the result does not depend on who runs the test: 0666 without 022
    // gives 0644. It belongs to the whole process, hence the restore right after the save.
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
    // Much longer than the new text, so that any remainder of the old content would show.
    EcrisOctets(d("f"), std::string(100000, 'o'));
    // 0640 differs from the 0644 a new file gets under the common umask of 022, so permissions
    // that were not carried over would be noticed.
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
    // A relative target is resolved from the folder that holds the link, not from the working
    // folder. Saving to lien2 thus goes through lien to vrai/f.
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

    // A link to itself never reaches a file, so the save has to give up with an error instead of
    // following it forever.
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

    // The folder itself is writable, so renaming a new file over the 0444 one would be possible;
    // the refusal has to come from the permissions of the file itself, also when it is reached
    // through a link.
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
    // The list of names above stops at rep itself, so its inside is checked separately for
    // anything left there.
    EXPECT_TRUE(std::filesystem::is_empty(d("rep")));
}

#ifdef __linux__

namespace {

// The events of one inotify watch on a folder, as names and masks in order.
struct Evenement
{
    // Empty when the event concerns the watched folder itself.
    std::string nom;
    // A set of bits, to be tested with & and not compared for equality.
    uint32_t masque;
};

// Drains the queue until read has nothing more to give. The descriptor must be non-blocking: an
// empty queue then makes read fail and ends the loop, where a blocking one would wait for ever.
std::vector<Evenement> LisEvenements(int inotify)
{
    std::vector<Evenement> evenements;
    // Aligned for inotify_event, because the bytes are read in place through a pointer to that
    // type.
    alignas(inotify_event) char tampon[65536];
    for (;;) {
        const ssize_t n = read(inotify, tampon, sizeof tampon);
        if (n <= 0)
            return evenements;
        for (ssize_t i = 0; i < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(tampon + i);
            evenements.push_back({e->len ? std::string(e->name) : std::string(), e->mask});
            // Records vary in size: the fixed header is followed by e->len bytes of name, padding
            // included.
            i += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
}

// Large enough that a save takes a while: a reader watching the folder
// meets the temporary file while its text is written.
const std::string TexteSecret = std::string(8 << 20, 's');

} // namespace

// A private comment's new text is never readable by others while it is
// saved: the temporary file is private from its creation, and has the old
// file's permissions before its first byte. With the umask at 0, a temporary
// file made with the usual permissions would be readable by all.
TEST_F(Remplace, PrivateFileStaysPrivateWhileSaved)
{
    const std::string f = d("photo.jpg.txt");
    EcrisOctets(f, "ancien");
    ASSERT_EQ(chmod(f.c_str(), 0600), 0);
    // The kernel queues these events during the saves and they are read only afterwards, so their
    // order does not depend on thread timing.
    const int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(inotify, 0);
    ASSERT_GE(inotify_add_watch(inotify, d().c_str(), IN_CREATE | IN_ATTRIB | IN_MODIFY), 0);

    // Another thread opens every file created in the folder and notes the
    // widest permissions it sees on it.
    const int attente = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(attente, 0);
    ASSERT_GE(inotify_add_watch(attente, d().c_str(), IN_CREATE), 0);
    std::atomic<bool> fini{false};
    // plusLarge gathers every group or other bit seen on any file; vus only serves the failure
    // message.
    std::atomic<unsigned> vus{0}, plusLarge{0};
    std::thread guetteur([&] {
        while (!fini) {
            pollfd p{attente, POLLIN, 0};
            // The 20 ms limit lets the thread look at fini again when no event comes; a plain
            // blocking read could keep join waiting for ever.
            if (poll(&p, 1, 20) <= 0)
                continue;
            alignas(inotify_event) char tampon[4096];
            const ssize_t n = read(attente, tampon, sizeof tampon);
            for (ssize_t i = 0; i < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(tampon + i);
                // Moves on before the open, so that the continue below cannot loop on the same
                // record.
                i += ssize_t(sizeof(inotify_event) + e->len);
                const int fd = open(d(e->name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
                // The temporary file may already have been renamed, in which case there is nothing
                // to look at under that name.
                if (fd < 0)
                    continue;
                struct stat st {};
                // The descriptor follows the file through its rename, so its permissions are still
                // watched under the final name. The link count falls to 0 once the next save
                // replaces it, which ends the loop early.
                for (int k = 0; k < 200 && fstat(fd, &st) == 0 && st.st_nlink > 0; ++k) {
                    // Keeps the group and other bits only: a mode of 0644 would add 044, while
                    // 0600 adds nothing.
                    plusLarge |= unsigned(st.st_mode & 077);
                    std::this_thread::yield();
                }
                ++vus;
                close(fd);
            }
        }
    });
    const mode_t masque = umask(0);
    bool ok = true;
    for (int i = 0; i < 5 && ok; ++i)
        ok = RemplaceFichier(f, TexteSecret) == Ecriture::Ok;
    // The umask is restored and the thread joined before the ASSERT below, which may leave the
    // function: destroying a thread that is still joinable ends the program.
    umask(masque);
    fini = true;
    guetteur.join();
    close(attente);
    ASSERT_TRUE(ok);
    EXPECT_EQ(plusLarge, 0u) << "seen on " << vus << " temporary files";

    // In the order the system tells it: the temporary file's permissions
    // change before any of its content is written.
    const std::vector<Evenement> evenements = LisEvenements(inotify);
    close(inotify);
    std::vector<std::string> temporaires;
    for (const Evenement &e : evenements)
        if ((e.masque & IN_CREATE) && e.nom != "photo.jpg.txt")
            temporaires.push_back(e.nom);
    // One temporary file per save. Without this count, saves that wrote in place would leave the
    // list empty and the loop below would check nothing.
    EXPECT_EQ(temporaires.size(), 5u);
    for (const std::string &t : temporaires) {
        SCOPED_TRACE(t);
        bool droits = false, ecrit = false;
        for (const Evenement &e : evenements) {
            if (e.nom != t)
                continue;
            // Only the first write is judged, against the permission changes seen before it, since
            // droits is updated after this test.
            if ((e.masque & IN_MODIFY) && !ecrit) {
                ecrit = true;
                EXPECT_TRUE(droits) << "written before its permissions were set";
            }
            droits = droits || (e.masque & IN_ATTRIB);
        }
        EXPECT_TRUE(ecrit);
    }
    EXPECT_EQ(Mode(f) & 07777, 0600u);
    EXPECT_EQ(LisOctets(f), TexteSecret);
    EXPECT_EQ(d.Noms(), std::vector<std::string>{"photo.jpg.txt"});
}

// The same seen by another user: as root, saving root's private comment,
// while "nobody" tries to open every file that appears in the folder. No
// open may succeed, so that no descriptor is held on the new text either.
TEST_F(Remplace, OtherUserNeverOpensTheNewText)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can watch as another user";
    // Lets nobody enter and watch the folder, so that a refused open comes from the file's
    // permissions and not from the folder's.
    ASSERT_EQ(chmod(d().c_str(), 0755), 0);
    const std::string f = d("photo.jpg.txt");
    EcrisOctets(f, "ancien");
    ASSERT_EQ(chmod(f.c_str(), 0600), 0);

    // Carries one byte from the child to say that its watch is in place.
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    const pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        // Exit codes: 0 nothing opened, 1 a file opened, 2 no watch, 77 no
        // way to become nobody.
        close(tube[0]);
        // The user is changed last: once it is no longer root, the process could not change its
        // groups.
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(77);
        const int in = inotify_init1(IN_CLOEXEC);
        if (in < 0 || inotify_add_watch(in, d().c_str(), IN_CREATE) < 0)
            _exit(2);
        // Sent only after the watch exists, because the parent starts saving as soon as it reads
        // this byte.
        if (write(tube[1], "p", 1) != 1)
            _exit(2);
        close(tube[1]);
        bool ouvert = false;
        alignas(inotify_event) char tampon[4096];
        for (;;) {
            const ssize_t n = read(in, tampon, sizeof tampon);
            if (n <= 0)
                _exit(2);
            for (ssize_t i = 0; i < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(tampon + i);
                i += ssize_t(sizeof(inotify_event) + e->len);
                // Events arrive in order, so by the time "fin" shows up each file created earlier
                // has been tried.
                if (std::string(e->name) == "fin")
                    _exit(ouvert ? 1 : 0);
                const int fd = open(d(e->name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
                if (fd >= 0) {
                    ouvert = true;
                    close(fd);
                }
            }
        }
    }
    // The parent must drop its own writing end, or the read below would never see the end of the
    // pipe if the child exits without writing.
    close(tube[1]);
    char pret = 0;
    // False when the child left early; the saves are then skipped and its exit code tells why.
    const bool surveille = read(tube[0], &pret, 1) == 1;
    close(tube[0]);
    bool ok = true;
    const mode_t masque = umask(0);
    for (int i = 0; i < 5 && ok && surveille; ++i)
        ok = RemplaceFichier(f, TexteSecret) == Ecriture::Ok;
    umask(masque);
    // Created even after a failed save, as the child waits for this name before it exits and
    // waitpid waits for the child.
    EcrisOctets(d("fin"), "");
    int etat = 0;
    ASSERT_EQ(waitpid(enfant, &etat, 0), enfant);
    ASSERT_TRUE(WIFEXITED(etat));
    // Tested before surveille, which is false in this case too: the test must be skipped here, not
    // failed.
    if (WEXITSTATUS(etat) == 77)
        GTEST_SKIP() << "this system does not let root become nobody";
    ASSERT_TRUE(surveille);
    ASSERT_TRUE(ok);
    EXPECT_EQ(WEXITSTATUS(etat), 0) << "nobody opened a file while the comment was saved";
    EXPECT_EQ(Mode(f) & 07777, 0600u);
}

#endif
