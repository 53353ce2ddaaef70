// OuvreFichierRegulier, the one open behind every read of a user's file
// (pictures, side files, narrations, preferences): a regular file opens for
// reading; anything else is refused at once, with the reason the contract
// gives, and no handle is left to the caller.

#include "storage/fichiers.h"

#include "outils.h"

#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
const PoigneeFichier AucunePoignee = INVALID_HANDLE_VALUE;
int DerniereErreur()
{
    return static_cast<int>(GetLastError());
}
#else
constexpr PoigneeFichier AucunePoignee = -1;
int DerniereErreur()
{
    return errno;
}
#endif

void Ferme(PoigneeFichier h)
{
#ifdef _WIN32
    CloseHandle(h);
#else
    close(h);
#endif
}

// Everything the handle reads, then closes it.
std::string LisEtFerme(PoigneeFichier h)
{
    std::string lu;
    char bloc[4096];
    for (;;) {
#ifdef _WIN32
        DWORD n = 0;
        if (!ReadFile(h, bloc, sizeof bloc, &n, nullptr))
            n = 0;
#else
        const ssize_t n = read(h, bloc, sizeof bloc);
#endif
        if (n <= 0)
            break;
        lu.append(bloc, static_cast<std::size_t>(n));
    }
    Ferme(h);
    return lu;
}

// What a case keeps open while its path is tried (a pipe's writer or
// server), closed after it.
std::vector<PoigneeFichier> Gardes;

} // namespace

TEST(OuvreFichierRegulier, RegularFileOpensForReading)
{
    DossierTemporaire dossier;
    const std::string octets = "\xFF\xD8\xFF\xE0 JFIF\r\n" + std::string(10000, 'j');
    EcrisOctets(dossier("photo.jpg"), octets);
    EcrisOctets(dossier("\xC3\xA9t\xC3\xA9.jpg.txt"), "un commentaire");
    EcrisOctets(dossier("vide.format"), "");

    struct Cas
    {
        const char *nom;
        std::string chemin;
        std::string octets;
    };
    std::vector<Cas> cas = {
        {"picture", dossier("photo.jpg"), octets},
        {"accented name", dossier("\xC3\xA9t\xC3\xA9.jpg.txt"), "un commentaire"},
        {"empty file", dossier("vide.format"), ""},
    };
#ifndef _WIN32
    ASSERT_EQ(symlink(dossier("photo.jpg").c_str(), dossier("lien.jpg").c_str()), 0);
    cas.push_back({"link to a file", dossier("lien.jpg"), octets});
#endif
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const PoigneeFichier h = OuvreFichierRegulier(c.chemin);
        ASSERT_NE(h, AucunePoignee) << DerniereErreur();
#ifndef _WIN32
        // A program started later must not inherit the user's files.
        EXPECT_TRUE(fcntl(h, F_GETFD) & FD_CLOEXEC);
#endif
        EXPECT_TRUE(LisEtFerme(h) == c.octets);
    }
}

#ifdef _WIN32

// Another program holding the file open for writing (an editor, a copy under
// way) does not keep it from being read.
TEST(OuvreFichierRegulier, FileOpenForWritingElsewhereStillOpens)
{
    DossierTemporaire dossier;
    EcrisOctets(dossier("photo.jpg.txt"), "texte");
    const HANDLE ecrivain = CreateFileW(VersLarge(dossier("photo.jpg.txt")).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(ecrivain, INVALID_HANDLE_VALUE);
    const PoigneeFichier h = OuvreFichierRegulier(dossier("photo.jpg.txt"));
    ASSERT_NE(h, AucunePoignee) << DerniereErreur();
    EXPECT_EQ(LisEtFerme(h), "texte");
    CloseHandle(ecrivain);
}

#endif

namespace {

struct Refus
{
    const char *nom;
    // Makes what stands at the path; false when it cannot be made.
    std::function<bool(const std::string &chemin)> cree;
    int erreur;  // errno on POSIX, the last error on Windows; 0: any
};

#ifdef _WIN32

// A pipe's server end, kept while the case runs so that its client end can
// be opened.
bool CreeTube(const std::string &nom)
{
    const HANDLE serveur = CreateNamedPipeW(VersLarge(nom).c_str(), PIPE_ACCESS_DUPLEX,
                                            PIPE_TYPE_BYTE | PIPE_NOWAIT, PIPE_UNLIMITED_INSTANCES, 4096, 4096,
                                            0, nullptr);
    if (serveur == INVALID_HANDLE_VALUE)
        return false;
    Gardes.push_back(serveur);
    return true;
}

const Refus Refus_[] = {
    {"no such file", [](const std::string &) { return true; }, ERROR_FILE_NOT_FOUND},
    {"folder", [](const std::string &c) { return CreateDirUTF8(c); }, 0},
    {"empty name", nullptr, 0},
    {"device", nullptr, ERROR_BAD_FILE_TYPE},
    {"named pipe with its server", CreeTube, ERROR_BAD_FILE_TYPE},
};

// The path for a case: most in the test's folder; a device and a pipe have
// names of their own.
std::string CheminDe(const Refus &r, const DossierTemporaire &dossier)
{
    const std::string nom = r.nom;
    if (nom == "empty name")
        return {};
    if (nom == "device")
        return "NUL";
    if (nom == "named pipe with its server")
        return "\\\\.\\pipe\\quorvel-" + std::to_string(GetCurrentProcessId()) + ".jpg";
    return dossier("x.jpg");
}

#else

bool CreeTube(const std::string &c)
{
    return mkfifo(c.c_str(), 0600) == 0;
}

// A writer attached, with a line waiting: a read would take it at once.
bool CreeTubeAvecEcrivain(const std::string &c)
{
    if (!CreeTube(c))
        return false;
    const int ecrivain = open(c.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (ecrivain < 0)
        return false;
    Gardes.push_back(ecrivain);
    return write(ecrivain, "ligne\r\n", 7) == 7;
}

bool CreeSocket(const std::string &c)
{
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    if (c.size() >= sizeof adresse.sun_path)
        return false;
    std::memcpy(adresse.sun_path, c.data(), c.size());
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    Gardes.push_back(s);
    return bind(s, reinterpret_cast<sockaddr *>(&adresse), sizeof adresse) == 0 && listen(s, 1) == 0;
}

const Refus Refus_[] = {
    {"no such file", [](const std::string &) { return true; }, ENOENT},
    {"empty name", nullptr, ENOENT},
    {"below a file", nullptr, ENOTDIR},
    {"folder", [](const std::string &c) { return mkdir(c.c_str(), 0700) == 0; }, EISDIR},
    {"link to a folder", [](const std::string &c) { return symlink("/", c.c_str()) == 0; }, EISDIR},
    {"named pipe without a writer", CreeTube, ENXIO},
    {"named pipe with a writer and a line", CreeTubeAvecEcrivain, ENXIO},
    {"link to a named pipe",
     [](const std::string &c) { return CreeTube(c + ".fifo") && symlink((c + ".fifo").c_str(), c.c_str()) == 0; },
     ENXIO},
    {"link to /dev/null", [](const std::string &c) { return symlink("/dev/null", c.c_str()) == 0; }, ENXIO},
    {"link to /dev/zero", [](const std::string &c) { return symlink("/dev/zero", c.c_str()) == 0; }, ENXIO},
    {"listening socket", CreeSocket, ENXIO},
};

std::string CheminDe(const Refus &r, const DossierTemporaire &dossier)
{
    const std::string nom = r.nom;
    if (nom == "empty name")
        return {};
    if (nom == "below a file") {
        EcrisOctets(dossier("x.jpg"), "");
        return dossier("x.jpg/y.jpg");
    }
    return dossier("x.jpg");
}

#endif

} // namespace

TEST(OuvreFichierRegulier, AnythingElseIsRefusedAtOnce)
{
    for (const Refus &r : Refus_) {
        SCOPED_TRACE(r.nom);
        DossierTemporaire dossier;
        const std::string chemin = CheminDe(r, dossier);
        if (r.cree) {
            ASSERT_TRUE(r.cree(chemin));
        }
        const PoigneeFichier h = OuvreFichierRegulier(chemin);
        const int erreur = DerniereErreur();
        EXPECT_EQ(h, AucunePoignee);
        if (h != AucunePoignee) {
            Ferme(h);
        } else if (r.erreur != 0) {
            EXPECT_EQ(erreur, r.erreur);
        }
        for (const PoigneeFichier g : Gardes)
            Ferme(g);
        Gardes.clear();
    }
}
