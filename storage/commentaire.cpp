#include "storage/commentaire.h"

#include "storage/entiers.h"
#include "storage/erreurs.h"
#include "storage/fichiers.h"

#include <vector>

const std::array<const char *, 4> NomsStyles = {"Normal", "Gras", "Italique", "Gras et italique"};

namespace {

constexpr std::int32_t Systeme(std::int32_t index)
{
    return static_cast<std::int32_t>(-2147483647 - 1 + index);
}

std::string CheminCommentaire(const std::string &cheminImage)
{
    return cheminImage + ".txt";
}

std::string CheminFormat(const std::string &cheminImage)
{
    return cheminImage + ".format";
}

// The file's bytes, nothing when there is no such file (a folder of that name
// is no side file), or an error when it is there but cannot be read.
std::optional<std::string> LisCote(const std::string &chemin)
{
    std::string contenu;
    switch (LisFichierEntier(chemin, contenu)) {
    case Lecture::Ok:
        return contenu;
    case Lecture::Absent:
        return std::nullopt;
    case Lecture::Illisible:
        break;
    }
    throw ErreurOuverture(chemin);
}

// Lines end at CR LF, at a lone LF or at a lone CR; a line end at the very end
// starts no further line.
std::vector<std::string> CoupeLignes(const std::string &texte)
{
    std::vector<std::string> lignes;
    std::string::size_type debut = 0;
    std::string::size_type i = 0;
    while (i < texte.size()) {
        const char c = texte[i];
        if (c == '\r' || c == '\n') {
            lignes.push_back(texte.substr(debut, i - debut));
            i += (c == '\r' && i + 1 < texte.size() && texte[i + 1] == '\n') ? 2 : 1;
            debut = i;
        } else {
            ++i;
        }
    }
    if (debut < texte.size())
        lignes.push_back(texte.substr(debut));
    return lignes;
}

char MinusculeAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

const std::array<CouleurNommee, 51> ListeCouleurs = {{
    {"clBlack", 0},
    {"clMaroon", 128},
    {"clGreen", 32768},
    {"clOlive", 32896},
    {"clNavy", 8388608},
    {"clPurple", 8388736},
    {"clTeal", 8421376},
    {"clGray", 8421504},
    {"clSilver", 12632256},
    {"clRed", 255},
    {"clLime", 65280},
    {"clYellow", 65535},
    {"clBlue", 16711680},
    {"clFuchsia", 16711935},
    {"clAqua", 16776960},
    {"clWhite", 16777215},
    {"clMoneyGreen", 12639424},
    {"clSkyBlue", 15780518},
    {"clCream", 15793151},
    {"clMedGray", 10789024},
    {"clScrollBar", Systeme(0)},
    {"clBackground", Systeme(1)},
    {"clActiveCaption", Systeme(2)},
    {"clInactiveCaption", Systeme(3)},
    {"clMenu", Systeme(4)},
    {"clMenuBar", Systeme(30)},
    {"clMenuHighlight", Systeme(29)},
    {"clMenuText", Systeme(7)},
    {"clWindow", Systeme(5)},
    {"clWindowFrame", Systeme(6)},
    {"clWindowText", Systeme(8)},
    {"clCaptionText", Systeme(9)},
    {"clActiveBorder", Systeme(10)},
    {"clInactiveBorder", Systeme(11)},
    {"clAppWorkspace", Systeme(12)},
    {"clHighlight", Systeme(13)},
    {"clHighlightText", Systeme(14)},
    {"clBtnFace", Systeme(15)},
    {"clBtnShadow", Systeme(16)},
    {"clGrayText", Systeme(17)},
    {"clBtnText", Systeme(18)},
    {"clInactiveCaptionText", Systeme(19)},
    {"clBtnHighlight", Systeme(20)},
    {"cl3DDkShadow", Systeme(21)},
    {"cl3DLight", Systeme(22)},
    {"clInfoText", Systeme(23)},
    {"clInfoBk", Systeme(24)},
    {"clHotLight", Systeme(26)},
    {"clGradientActiveCaption", Systeme(27)},
    {"clGradientInactiveCaption", Systeme(28)},
    {"clForm", Systeme(31)},
}};

std::optional<std::string> LisCommentaire(const std::string &cheminImage)
{
    return LisCote(CheminCommentaire(cheminImage));
}

void EcrisCommentaire(const std::string &cheminImage, const std::string &texte)
{
    RemplaceFichierOuLeve(CheminCommentaire(cheminImage), texte);
}

std::optional<FormatCommentaire> LisFormat(const std::string &cheminImage)
{
    const auto contenu = LisCote(CheminFormat(cheminImage));
    if (!contenu)
        return std::nullopt;
    const std::vector<std::string> lignes = CoupeLignes(*contenu);
    if (lignes.size() != 4)
        return std::nullopt;
    FormatCommentaire format;
    format.taille = lignes[0];
    format.style = lignes[1];
    format.police = StrToLongInt(lignes[2], clBlack);
    format.fond = StrToLongInt(lignes[3], clSilver);
    return format;
}

void EcrisFormat(const std::string &cheminImage, const FormatCommentaire &format)
{
    const std::string octets = format.taille + "\r\n" + format.style + "\r\n" + LongIntToStr(format.police) +
                               "\r\n" + LongIntToStr(format.fond) + "\r\n";
    RemplaceFichierOuLeve(CheminFormat(cheminImage), octets);
}

int IndexStyle(const std::string &texte)
{
    for (std::size_t i = 0; i < NomsStyles.size(); ++i) {
        const std::string nom = NomsStyles[i];
        if (nom.size() != texte.size())
            continue;
        bool egal = true;
        for (std::size_t j = 0; j < nom.size() && egal; ++j)
            egal = MinusculeAscii(nom[j]) == MinusculeAscii(texte[j]);
        if (egal)
            return static_cast<int>(i);
    }
    return -1;
}
