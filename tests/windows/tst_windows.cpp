// The storage operations the Windows way: "\" delimiters and drive letters,
// UTF-8 names through the wide-character APIs, the hidden and system
// attributes, the local app-data folder and the atomic replace.

#include "storage/commentaire.h"
#include "storage/erreurs.h"
#include "storage/esd.h"
#include "storage/fichiers.h"
#include "storage/listing.h"
#include "storage/narration.h"
#include "storage/preferences.h"

#include "outils.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// "Été à Noël" and "café", in UTF-8 and as Windows holds them.
const std::string DossierAccentue = "\xC3\x89t\xC3\xA9 \xC3\xA0 No\xC3\xABl";
const std::wstring DossierAccentueLarge = L"\u00C9t\u00E9 \u00E0 No\u00EBl";
const std::string ImageAccentuee = "caf\xC3\xA9.jpg";
const std::wstring ImageAccentueeLarge = L"caf\u00E9.jpg";

// Asked with the wide-character API, by a name built without our own
// conversion: a name that went through the ANSI code page is not found.
bool ExisteSousSonNom(const std::wstring &chemin)
{
    return GetFileAttributesW(chemin.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

TEST(Windows, DelimitersAndDrives)
{
    const std::pair<const char *, const char *> delimites[] = {
        {"", ""},
        {"C:\\Images", "C:\\Images\\"},
        {"C:\\Images\\", "C:\\Images\\"},
        {"D:", "D:\\"},
    };
    for (const auto &[dossier, attendu] : delimites) {
        SCOPED_TRACE(dossier);
        EXPECT_EQ(AppendPathDelim(dossier), attendu);
    }
    EXPECT_EQ(CheminImage("D:\\Images", "a.jpg"), "D:\\Images\\a.jpg");
    EXPECT_EQ(CheminNarration("D:\\Images\\", "Asie"), "D:\\Images\\Asie.narration");

    const std::pair<std::string, std::string> dossiers[] = {
        {"D:\\Narrations\\Voyage en Asie\\Asie.narration", "D:\\Narrations\\Voyage en Asie"},
        {"D:/Narrations/Asie.narration", "D:/Narrations"},
        {"D:\\Narrations/Asie\\a.narration", "D:\\Narrations/Asie"},
        // A file in a drive's root: the drive alone, which the listing and
        // the viewer read as its root folder.
        {"D:\\Asie.narration", "D:"},
        {"D:Asie.narration", "D"},
        {"\\Asie.narration", ""},
        {"Asie.narration", ""},
        {"", ""},
        {"C:\\" + DossierAccentue + "\\a.narration", "C:\\" + DossierAccentue},
    };
    for (const auto &[chemin, dossier] : dossiers) {
        SCOPED_TRACE(chemin);
        EXPECT_EQ(ExtraisDossier(chemin), dossier);
    }
    EXPECT_EQ(CheminNarration(ExtraisDossier("D:\\Asie.narration"), "Asie"), "D:\\Asie.narration");
}

// Every file the program writes and reads, in a folder and under names with
// accents: each lands on disk under its real name and reads back.
TEST(Windows, AccentedNamesThroughEveryOperation)
{
    DossierTemporaire d;
    const std::string dossier = d(DossierAccentue);
    const std::wstring dossierLarge = VersLarge(d()) + L"\\" + DossierAccentueLarge;
    ASSERT_TRUE(CreateDirUTF8(dossier));
    EXPECT_TRUE(DirectoryExistsUTF8(dossier));
    EXPECT_TRUE(ExisteSousSonNom(dossierLarge));

    const std::string image = CheminImage(dossier, ImageAccentuee);
    EcrisOctets(image, "pas une vraie image");
    EXPECT_TRUE(FileExistsUTF8(image));
    EXPECT_EQ(ListeFichiersImages(dossier), std::vector<std::string>{ImageAccentuee});

    EcrisCommentaire(image, "Un caf\xC3\xA9 \xC3\xA0 Rome\r\n");
    EXPECT_EQ(LisCommentaire(image), "Un caf\xC3\xA9 \xC3\xA0 Rome\r\n");
    const FormatCommentaire format{"14", "Gras", 255, clSilver};
    EcrisFormat(image, format);
    const auto relu = LisFormat(image);
    ASSERT_TRUE(relu);
    EXPECT_EQ(relu->taille, "14");
    EXPECT_EQ(relu->style, "Gras");
    EXPECT_EQ(relu->police, 255);
    EXPECT_EQ(relu->fond, clSilver);

    const std::string narration = CheminNarration(dossier, "Voyage \xC3\xA9t\xC3\xA9");
    EcrisNarration(ImageAccentuee + "\r\n", narration);
    EXPECT_EQ(LisNarration(narration), ImageAccentuee + "\r\n");
    EXPECT_EQ(ExtraisDossier(narration), dossier);

    const std::string preferences = AppendPathDelim(dossier) + NomFichierPreferences;
    VideEcrit1();
    Ecris1(dossier);
    ASSERT_TRUE(FermeEcrit1(preferences));
    ASSERT_TRUE(OuvreLect(preferences));
    std::string ligne;
    EXPECT_TRUE(LisStr(ligne));
    EXPECT_TRUE(FermeLect());
    EXPECT_EQ(ligne, dossier);

    for (const std::wstring &nom : {ImageAccentueeLarge, ImageAccentueeLarge + L".txt",
                                    ImageAccentueeLarge + L".format", std::wstring(L"Voyage \u00E9t\u00E9.narration"),
                                    std::wstring(L"Pr\u00E9f\u00E9rences.txt")}) {
        SCOPED_TRACE(DepuisLarge(nom));
        EXPECT_TRUE(ExisteSousSonNom(dossierLarge + L"\\" + nom));
    }
    // No temporary file of the replaces stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dossierLarge), {}), 5);
}

TEST(Windows, EnvironmentInUnicode)
{
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUORVEL_ESSAI", L"C:\\D\u00E9j\u00E0 vu "));
    EXPECT_EQ(GetEnvironmentVariableUTF8("QUORVEL_ESSAI"), "C:\\D\xC3\xA9j\xC3\xA0 vu ");
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUORVEL_ESSAI", nullptr));
    EXPECT_EQ(GetEnvironmentVariableUTF8("QUORVEL_ESSAI"), "");
}

// Hidden and system files stay out of the listing; a name starting with "."
// is an ordinary name here.
TEST(Windows, ListingAttributes)
{
    DossierTemporaire d;
    for (const char *nom : {"a.png", ".point.png", "cache.png", "systeme.jpg", "notes.txt"})
        EcrisOctets(d(nom), "x");
    ASSERT_EQ(mkdir(d("rep.png").c_str(), 0755), 0);
    ASSERT_TRUE(SetFileAttributesW(VersLarge(d("cache.png")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW(VersLarge(d("systeme.jpg")).c_str(), FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(ListeFichiersImages(d()), (std::vector<std::string>{".point.png", "a.png"}));
    EXPECT_EQ(ListeFichiersImages(d() + "\\"), (std::vector<std::string>{".point.png", "a.png"}));

    // An empty folder is the root of the current drive, not the current folder.
    const auto courant = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::u8path(d()));
    const auto racine = ListeFichiersImages("");
    const auto lecteur = ListeFichiersImages(d().substr(0, 3));
    std::filesystem::current_path(courant);
    ASSERT_EQ(d().substr(1, 2), ":\\");
    EXPECT_EQ(racine, lecteur);
    EXPECT_EQ(std::count(racine.begin(), racine.end(), "a.png"), 0);
}

TEST(Windows, ConfigurationAndProfileFolders)
{
    const std::pair<const char *, const char *> titres[] = {
        {"C:\\Program Files\\Palimbo\\Quorvel.exe", "Quorvel"},
        {"C:/Outils/Autre.exe", "Autre"},
        {"D:Bidule.exe", "Bidule"},
    };
    for (const auto &[programme, titre] : titres) {
        SCOPED_TRACE(programme);
        DefinisFichierProgramme(programme);
        EXPECT_EQ(TitreApplication(), titre);
    }
    DefinisFichierProgramme("C:\\Program Files\\Palimbo\\Quorvel.exe");
    const std::string local = GetEnvironmentVariableUTF8("LOCALAPPDATA");
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(GetAppConfigDirUTF8(false), AppendPathDelim(local) + "Quorvel\\");
    EXPECT_TRUE(DirectoryExistsUTF8(local));
    EXPECT_EQ(DossierProfil(), GetEnvironmentVariableUTF8("USERPROFILE"));
    EXPECT_FALSE(DossierProfil().empty());
    DefinisFichierProgramme("");
}

TEST(Windows, AtomicReplace)
{
    DossierTemporaire d;
    EXPECT_EQ(RemplaceFichier(d("neuf"), "abc"), Ecriture::Ok);
    EXPECT_EQ(LisOctets(d("neuf")), "abc");

    EcrisOctets(d("f"), std::string(100000, 'o'));
    EXPECT_EQ(RemplaceFichier(d("f"), "court"), Ecriture::Ok);
    EXPECT_EQ(LisOctets(d("f")), "court");
    EXPECT_EQ(RemplaceFichier(d("f"), ""), Ecriture::Ok);
    EXPECT_EQ(LisOctets(d("f")), "");
    EXPECT_EQ(d.Noms(), (std::vector<std::string>{"f", "neuf"}));

    // Refused: the target stays as it was and no temporary file is left.
    EcrisOctets(d("lecture-seule"), "garde");
    ASSERT_TRUE(SetFileAttributesW(VersLarge(d("lecture-seule")).c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(mkdir(d("rep").c_str(), 0755), 0);
    const auto avant = d.Noms();
    for (const std::string &cible : {d("lecture-seule"), d("manquant\\f"), d("rep"), d("rep\\"), std::string()}) {
        SCOPED_TRACE(cible);
        EXPECT_EQ(RemplaceFichier(cible, "nouveau"), Ecriture::CreationImpossible);
    }
    EXPECT_EQ(LisOctets(d("lecture-seule")), "garde");
    EXPECT_EQ(d.Noms(), avant);
    SetFileAttributesW(VersLarge(d("lecture-seule")).c_str(), FILE_ATTRIBUTE_NORMAL);

    try {
        EcrisNarration("a.jpg", d("manquant\\a.narration"));
        ADD_FAILURE() << "no error";
    } catch (const ErreurFichier &e) {
        EXPECT_EQ(std::string(e.what()), "Unable to create file \"" + d("manquant\\a.narration") + "\"");
    }
}

// Another program holding the file open without sharing it: the replace
// fails, and the file and the folder stay as they were.
TEST(Windows, ReplaceOfAFileHeldOpen)
{
    DossierTemporaire d;
    EcrisOctets(d("tenu"), "ancien");
    const HANDLE h = CreateFileW(VersLarge(d("tenu")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_NE(RemplaceFichier(d("tenu"), "nouveau"), Ecriture::Ok);
    CloseHandle(h);
    EXPECT_EQ(LisOctets(d("tenu")), "ancien");
    EXPECT_EQ(d.Noms(), std::vector<std::string>{"tenu"});
}
