#include "storage/commentaire.h"

#include "storage/casse.h"
#include "storage/entiers.h"
#include "storage/erreurs.h"
#include "storage/fichiers.h"

#include <functional>
#include <string_view>
#include <vector>

const std::array<const char *, 4> NomsStyles = {"Normal", "Gras", "Italique", "Gras et italique"};

namespace {

constexpr std::int32_t Systeme(std::int32_t index)
{
    return static_cast<std::int32_t>(-2147483647 - 1 + index);
}

// Side files that came from a system ignoring letter case may differ in case
// from the picture's name: where the exact name is missing, the one file
// equal but for case, and no other picture's, is read and saved to.
std::string CheminCommentaire(const std::string &cheminImage)
{
    return TrouveCheminsCotes(cheminImage).commentaire;
}

std::string CheminFormat(const std::string &cheminImage)
{
    return TrouveCheminsCotes(cheminImage).format;
}

// Reads a side file through `recoit`: false when there is no such file (a
// folder of that name is no side file), an error when it is there but cannot
// be read.
bool LisCote(const std::string &chemin, const std::function<bool(std::string_view)> &recoit)
{
    switch (LisFichierCote(chemin, recoit)) {
    case Lecture::Ok:
        return true;
    case Lecture::Absent:
        return false;
    case Lecture::Illisible:
        break;
    }
    throw ErreurOuverture(chemin);
}

// A number line longer than this is invalid by the integer-text rule, so no
// more of it is kept; a style line longer than this is no style anyone wrote,
// and makes the file unusable rather than cost memory.
constexpr std::size_t LongueurUtileNombre = 256;
constexpr std::size_t LongueurMaxStyle = 65536;

// Cuts a format file into its lines as it is read. Lines end at CR LF, at a
// lone LF or at a lone CR; a line end at the very end starts no further
// line. Reading stops at a fifth line: the file is then unusable whatever
// follows.
class LignesFormat
{
public:
    bool Recoit(std::string_view bloc)
    {
        for (const char c : bloc) {
            if (crAvant && c == '\n') {
                crAvant = false;
                continue;
            }
            crAvant = c == '\r';
            if (c == '\r' || c == '\n') {
                lignes.push_back(std::move(courante));
                courante.clear();
                longueur = 0;
                if (lignes.size() > 4)
                    return Arrete();
                continue;
            }
            // A byte after the fourth line end starts a fifth line.
            if (lignes.size() == 4)
                return Arrete();
            ++longueur;
            const std::size_t limite = lignes.size() == 1 ? LongueurMaxStyle : LongueurUtileNombre;
            if (longueur <= limite)
                courante += c;
            else if (lignes.size() == 1)
                return Arrete();
        }
        return true;
    }

    std::optional<std::vector<std::string>> Lignes()
    {
        if (inutilisable)
            return std::nullopt;
        if (longueur > 0)
            lignes.push_back(std::move(courante));
        if (lignes.size() != 4)
            return std::nullopt;
        return std::move(lignes);
    }

private:
    bool Arrete()
    {
        inutilisable = true;
        return false;
    }

    std::vector<std::string> lignes;
    std::string courante;
    std::size_t longueur = 0;  // of the current line, bytes not kept included
    bool crAvant = false;
    bool inutilisable = false;
};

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
    std::string texte;
    if (!LisCote(CheminCommentaire(cheminImage), [&texte](std::string_view bloc) {
            texte.append(bloc);
            return true;
        }))
        return std::nullopt;
    return texte;
}

void EcrisCommentaire(const std::string &cheminImage, const std::string &texte)
{
    RemplaceFichierOuLeve(CheminCommentaire(cheminImage), texte);
}

std::optional<FormatCommentaire> LisFormat(const std::string &cheminImage)
{
    return LisFichierFormat(CheminFormat(cheminImage));
}

std::optional<FormatCommentaire> LisFichierFormat(const std::string &cheminFormat)
{
    LignesFormat decoupe;
    if (!LisCote(cheminFormat, [&decoupe](std::string_view bloc) { return decoupe.Recoit(bloc); }))
        return std::nullopt;
    const auto lignes = decoupe.Lignes();
    if (!lignes)
        return std::nullopt;
    FormatCommentaire format;
    format.taille = (*lignes)[0];
    format.style = (*lignes)[1];
    format.police = StrToLongInt((*lignes)[2], clBlack);
    format.fond = StrToLongInt((*lignes)[3], clSilver);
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
