/*
 * Checks how the program's title comes from its file path, which configuration folder each mix of
 * environment values gives, and that a folder written to the preferences file comes back byte for
 * byte. The program path is state shared by the tests, so the fixture blanks it before and after
 * each one. Tests that depend on HOME or XDG_CONFIG_HOME override them first and only then ask for
 * a folder.
 */
#include "storage/preferences.h"

#include "storage/esd.h"
#include "storage/fichiers.h"

#include "outils.h"

#include <sys/stat.h>

namespace {

class Preferences : public ::testing::Test
{
protected:
    void SetUp() override { DefinisFichierProgramme(""); }
    void TearDown() override { DefinisFichierProgramme(""); }
    DossierTemporaire d;
};

} // namespace

TEST_F(Preferences, ApplicationTitle)
{
    // Relies on the blank path from SetUp: with no program file known, the title falls back to
    // this fixed name.
    EXPECT_EQ(TitreApplication(), "Quorvel");
    // Only the last extension is dropped, and only from the file name: the dot in the folder
    // "v1.2" doesn't count, and "archive.tar.gz" keeps "archive.tar".
    const std::pair<const char *, const char *> cas[] = {
        {"/usr/local/bin/Quorvel", "Quorvel"},
        {"/opt/v1.2/Bidule.bin", "Bidule"},
        {"/x/archive.tar.gz", "archive.tar"},
        {"Relatif", "Relatif"},
        {"/x/\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},
    };
    for (const auto &[programme, titre] : cas) {
        SCOPED_TRACE(programme);
        DefinisFichierProgramme(programme);
        EXPECT_EQ(TitreApplication(), titre);
    }
}

// HOME and XDG_CONFIG_HOME; the Windows folders are checked in tests/windows.
#ifndef _WIN32
TEST_F(Preferences, ConfigurationFolder)
{
    // "absente" is left uncreated on purpose, since the last row needs a HOME that doesn't exist.
    ASSERT_TRUE(CreateDirUTF8(d("xdg")));
    ASSERT_TRUE(CreateDirUTF8(d("maison")));
    struct Cas
    {
        const char *nom;
        // Not defined and defined as "" are separate cases: the first reaches VariableTemporaire
        // as a null pointer, the second as an empty string.
        std::optional<std::string> xdg, home;  // nothing: not defined
        std::string programme, attendu;
    };
    const Cas cas[] = {
        {"XDG_CONFIG_HOME", d("xdg"), d("maison"), "/opt/q/Quorvel", d("xdg/Quorvel/")},
        {"XDG_CONFIG_HOME with delimiter", d("xdg") + "/", {}, "", d("xdg/Quorvel/")},
        {"renamed program", d("xdg"), {}, "/opt/q/Autre.bin", d("xdg/Autre/")},
        {"HOME when XDG is unset", {}, d("maison"), "", d("maison/.config/Quorvel/")},
        {"HOME when XDG is empty", "", d("maison"), "", d("maison/.config/Quorvel/")},
        {"HOME when XDG is relative", "rel", d("maison"), "", d("maison/.config/Quorvel/")},
        {"neither: program folder", {}, {}, "/opt/q/Quorvel", "/opt/q/"},
        {"HOME missing: program folder", {}, d("absente"), "/opt/q/Quorvel", "/opt/q/"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        VariableTemporaire xdg("XDG_CONFIG_HOME", c.xdg ? c.xdg->c_str() : nullptr);
        VariableTemporaire home("HOME", c.home ? c.home->c_str() : nullptr);
        DefinisFichierProgramme(c.programme);
        EXPECT_EQ(GetAppConfigDirUTF8(false), c.attendu);
    }
    // The base folder is made when missing, so that the program's own folder
    // can then be created in one step.
    EXPECT_TRUE(DirectoryExistsUTF8(d("maison/.config")));
    EXPECT_FALSE(DirectoryExistsUTF8(d("maison/.config/Quorvel")));
    // Falling back to the program's folder must not create the missing HOME on the way.
    EXPECT_FALSE(DirectoryExistsUTF8(d("absente")));
}

TEST_F(Preferences, ProfileFolder)
{
    {
        // The accent and the trailing space must both survive: the value is neither trimmed nor
        // converted.
        VariableTemporaire home("HOME", "/home/\xC3\xA9lise ");
        EXPECT_EQ(DossierProfil(), "/home/\xC3\xA9lise ");
    }
    VariableTemporaire home("HOME", nullptr);
    EXPECT_EQ(DossierProfil(), "");
}

// The file a first run creates and a save fills: exactly the folder's bytes,
// read back as the first line.
TEST_F(Preferences, FileInFreshConfiguration)
{
    VideEcrit1();
    ASSERT_TRUE(CreateDirUTF8(d("maison")));
    VariableTemporaire xdg("XDG_CONFIG_HOME", nullptr);
    VariableTemporaire home("HOME", d("maison").c_str());

    const std::string config = GetAppConfigDirUTF8(false);
    ASSERT_FALSE(DirectoryExistsUTF8(config));
    ASSERT_TRUE(CreateDirUTF8(config));
    const std::string fichier = AppendPathDelim(config) + NomFichierPreferences;
    // The literal is split after \xA9 because a hex escape takes in every hex digit that follows,
    // and "f" is one.
    EXPECT_EQ(fichier, d("maison/.config/Quorvel/Pr\xC3\xA9" "f\xC3\xA9rences.txt"));
    // Counts bytes, not letters: 15 characters, of which the two accented ones take two bytes each
    // in UTF-8, give 17.
    EXPECT_EQ(std::string(NomFichierPreferences).size(), 17u);
    EXPECT_FALSE(FileExistsUTF8(fichier));

    // Ends in a space and has no line end, so trimming or an added newline would show in the bytes
    // compared below.
    const std::string dossier = "/home/u/Mes images/ ";
    Ecris1(dossier);
    ASSERT_TRUE(FermeEcrit1(fichier));
    EXPECT_EQ(LisOctets(fichier), dossier);
    ASSERT_TRUE(OuvreLect(fichier));
    std::string ligne;
    EXPECT_TRUE(LisStr(ligne));
    EXPECT_TRUE(FermeLect());
    EXPECT_EQ(ligne, dossier);
}
#endif
