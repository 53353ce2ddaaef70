#include "image/entree.h"

#include <algorithm>
#include <optional>

#include "storage/casse.h"
#include "storage/encodage.h"
#include "storage/entiers.h"
#include "storage/fichiers.h"
#include "storage/narration.h"

namespace {

// The image path of an entry, or "" when there is nothing to decode.
std::string CheminVoisin(const IndexNarration &narration, const std::string &dossier, std::int64_t position)
{
    if (position < 1 || position > narration.Nombre())
        return std::string();
    const std::string entree = narration.Entree(int(position));
    return entree.empty() ? std::string() : TrouveCheminCasse(CheminImage(dossier, entree));
}

QString VersTexte(const std::u16string &texte)
{
    return QString(reinterpret_cast<const QChar *>(texte.data()), qsizetype(texte.size()));
}

} // namespace

EntreeAffichee DecritEntree(const IndexNarration &narration, const std::string &dossier, int position,
                            std::uint64_t version)
{
    EntreeAffichee e;
    const EntreesAutour autour = narration.Autour(position);
    e.entree = autour.courante;
    e.nom = NomAffiche(e.entree);
    e.cotes = CheminImage(dossier, e.entree);
    e.chemin = TrouveCheminCasse(e.cotes);
    e.existe = FileExistsUTF8(e.chemin);

    Voisinage &v = e.voisinage;
    v.version = version;
    v.dossier = dossier;
    v.position = position;
    v.chemin = e.chemin;
    v.suivant = autour.suivante.empty() ? std::string() : TrouveCheminCasse(CheminImage(dossier, autour.suivante));
    v.precedent =
        autour.precedente.empty() ? std::string() : TrouveCheminCasse(CheminImage(dossier, autour.precedente));
    v.apresSuivant = CheminVoisin(narration, dossier, std::int64_t(position) + 2);
    v.avantPrecedent = CheminVoisin(narration, dossier, std::int64_t(position) - 2);
    return e;
}

QString NomAffiche(const std::string &octets)
{
    // Qt's own decoder for the common case; it would drop a leading
    // byte-order mark, which the list editor shows.
    if (octets.compare(0, 3, "\xEF\xBB\xBF") != 0 && EstUtf8Valide(octets))
        return QString::fromUtf8(octets.data(), qsizetype(octets.size()));
    QString texte;
    std::size_t debut = 0;
    while (debut <= octets.size()) {
        const std::size_t fin = std::min(octets.find_first_of("\r\n", debut), octets.size());
        texte += VersTexte(DecodeOctets(std::string_view(octets).substr(debut, fin - debut)));
        if (fin == octets.size())
            break;
        texte += QLatin1Char(octets[fin]);
        debut = fin + 1;
    }
    return texte;
}

QString TexteMessage(const std::string &octets)
{
    if (EstUtf8Valide(octets))
        return QString::fromUtf8(octets.data(), qsizetype(octets.size()));
    QString texte;
    const std::string_view vue(octets);
    std::size_t debutValide = 0;
    std::size_t i = 0;
    const auto vide = [&](std::size_t fin) {
        texte += QString::fromUtf8(octets.data() + debutValide, qsizetype(fin - debutValide));
    };
    while (i < octets.size()) {
        const auto tete = static_cast<unsigned char>(octets[i]);
        const std::size_t n =
            tete < 0x80 ? 1 : (tete >> 5) == 6 ? 2 : (tete >> 4) == 14 ? 3 : (tete >> 3) == 30 ? 4 : 0;
        if (n > 0 && i + n <= octets.size() && EstUtf8Valide(vue.substr(i, n))) {
            i += n;
            continue;
        }
        vide(i);
        texte += VersTexte(DecodeOctets(vue.substr(i, 1)));
        debutValide = ++i;
    }
    vide(i);
    return texte;
}

FormatCommentaire LisFormatEntree(const std::string &chemin)
{
    return LisFormat(chemin).value_or(FormatCommentaire());
}

std::string LisCommentaireEntree(const std::string &chemin)
{
    return LisCommentaire(chemin).value_or(std::string());
}

std::string LignesImageManquante(const std::string &chemin)
{
    return "Manque le fichier de l'image\r\n\"" + chemin
           + "\".\r\nModifier la narration ou ajouter le fichier de l'image.\r\n";
}

std::int32_t TailleFormat(const std::string &taille)
{
    return EntierTexte(taille).value_or(12);
}

int TailleDessinee(std::int32_t taille)
{
    return std::clamp<std::int32_t>(taille, PlusPetiteTaille, PlusGrandeTaille);
}

void AppliqueStylePolice(QFont &police, int indexStyle)
{
    police.setBold(indexStyle == 1 || indexStyle == 3);
    police.setItalic(indexStyle == 2 || indexStyle == 3);
}
