// The comment and format side files. Whatever bytes a side file holds,
// LisFormat agrees with the plain statement of its rule (lines end at CR LF,
// LF or CR; exactly four lines or nothing); and what EcrisCommentaire and
// EcrisFormat write, the readers give back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commun.h"
#include "storage/commentaire.h"
#include "storage/entiers.h"

namespace {

std::vector<std::string> LignesFormat(const std::string &octets)
{
    std::vector<std::string> lignes;
    std::string courante;
    bool ouverte = false;
    for (std::size_t i = 0; i < octets.size(); ++i) {
        const char c = octets[i];
        if (c == '\r' || c == '\n') {
            lignes.push_back(courante);
            courante.clear();
            ouverte = false;
            if (c == '\r' && i + 1 < octets.size() && octets[i + 1] == '\n')
                ++i;
        } else {
            courante += c;
            ouverte = true;
        }
    }
    if (ouverte)
        lignes.push_back(courante);
    return lignes;
}

bool SansFinDeLigne(const std::string &s)
{
    return s.find_first_of("\r\n") == std::string::npos;
}

// The size line as read: the whole line, or, for a line too long to be a
// number, its first 256 bytes, which are just as invalid.
bool MemeTaille(const std::string &lue, const std::string &ecrite)
{
    if (ecrite.size() <= 255)
        return lue == ecrite;
    return lue.size() == 256 && ecrite.compare(0, 256, lue) == 0 && !EntierTexte(lue) && !EntierTexte(ecrite);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille)
{
    const std::string octets(reinterpret_cast<const char *>(donnees), taille);
    const std::string image = DossierFuzz() + "/image.png";

    // The bytes as a comment file and as a format file someone else wrote.
    EXIGE(EcritFichier(image + ".txt", octets));
    EXIGE(EcritFichier(image + ".format", octets));
    EXIGE(LisCommentaire(image) == octets);
    const std::vector<std::string> lignes = LignesFormat(octets);
    const std::optional<FormatCommentaire> lu = LisFormat(image);
    EXIGE(lu.has_value() == (lignes.size() == 4));
    if (lu) {
        EXIGE(MemeTaille(lu->taille, lignes[0]));
        EXIGE(lu->style == lignes[1]);
        EXIGE(lu->police == StrToLongInt(lignes[2], clBlack));
        EXIGE(lu->fond == StrToLongInt(lignes[3], clSilver));
    }

    // Written by the program: the same text and values come back.
    EcrisCommentaire(image, octets);
    EXIGE(LisCommentaire(image) == octets);
    FormatCommentaire format;
    const auto separation = octets.find('\x01');
    format.taille = octets.substr(0, separation);
    format.style = separation == std::string::npos ? std::string() : octets.substr(separation + 1);
    if (taille >= 8) {
        __builtin_memcpy(&format.police, donnees, 4);
        __builtin_memcpy(&format.fond, donnees + 4, 4);
    }
    EcrisFormat(image, format);
    const std::optional<FormatCommentaire> relu = LisFormat(image);
    if (SansFinDeLigne(format.taille) && SansFinDeLigne(format.style)) {
        EXIGE(relu.has_value());
        EXIGE(MemeTaille(relu->taille, format.taille));
        EXIGE(relu->style == format.style);
        EXIGE(relu->police == format.police);
        EXIGE(relu->fond == format.fond);
    }
    return 0;
}
