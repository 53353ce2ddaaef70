// The readers of side files, narrations and the preferences file open only
// regular files: a named pipe with no writer, a socket or a device (also
// behind a link) is refused at once instead of blocking or never ending.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "storage/commentaire.h"
#include "storage/erreurs.h"
#include "storage/esd.h"
#include "storage/narration.h"

#include "outils.h"

namespace {

struct Cas
{
    const char *nom;
    std::function<bool(const std::string &chemin)> cree;
};

const Cas Cas_[] = {
    {"named pipe", [](const std::string &c) { return mkfifo(c.c_str(), 0644) == 0; }},
    {"link to a named pipe",
     [](const std::string &c) { return mkfifo((c + ".fifo").c_str(), 0644) == 0 && symlink((c + ".fifo").c_str(), c.c_str()) == 0; }},
    {"link to /dev/zero", [](const std::string &c) { return symlink("/dev/zero", c.c_str()) == 0; }},
    {"link to /dev/null", [](const std::string &c) { return symlink("/dev/null", c.c_str()) == 0; }},
    {"socket",
     [](const std::string &c) {
         sockaddr_un adresse {};
         adresse.sun_family = AF_UNIX;
         if (c.size() >= sizeof adresse.sun_path)
             return false;
         std::memcpy(adresse.sun_path, c.data(), c.size());
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         // The name stays after the socket is closed; opening it fails.
         const bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr *>(&adresse), sizeof adresse) == 0;
         if (s >= 0)
             close(s);
         return ok;
     }},
};

std::string MessageDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErreurFichier &e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace

TEST(FichiersSpeciaux, SontRefusesALOuverture)
{
    for (const Cas &cas : Cas_) {
        SCOPED_TRACE(cas.nom);
        DossierTemporaire dossier;
        const std::string image = dossier("x.png");
        ASSERT_TRUE(cas.cree(image + ".txt"));
        ASSERT_TRUE(cas.cree(image + ".format"));
        ASSERT_TRUE(cas.cree(dossier("N.narration")));
        ASSERT_TRUE(cas.cree(dossier("prefs.txt")));

        EXPECT_EQ(MessageDe([&] { LisCommentaire(image); }), "Unable to open file \"" + image + ".txt\"");
        EXPECT_EQ(MessageDe([&] { LisFormat(image); }), "Unable to open file \"" + image + ".format\"");
        EXPECT_EQ(MessageDe([&] { LisNarration(dossier("N.narration")); }),
                  "Unable to open file \"" + dossier("N.narration") + "\"");
        EXPECT_FALSE(OuvreLect(dossier("prefs.txt")));
    }
}
