#include "storage/narration.h"

#include <cstdint>
#include <utility>

#include "storage/erreurs.h"
#include "storage/fichiers.h"

namespace {

const std::string FinLigne = "\r\n";

// Where the entry starting at `debut` ends, and where the next one starts:
// an entry ends at CR LF, at a lone CR or at a lone LF, as the list editor
// cuts its lines; `fin` is npos for an entry the text ends inside.
struct Bornes
{
    std::string::size_type fin;
    std::string::size_type suivante;
};

Bornes BornesEntree(const std::string &texte, std::string::size_type debut)
{
    const std::string::size_type fin = texte.find_first_of("\r\n", debut);
    if (fin == std::string::npos)
        return {fin, fin};
    const bool crlf = texte[fin] == '\r' && fin + 1 < texte.size() && texte[fin + 1] == '\n';
    return {fin, fin + (crlf ? 2 : 1)};
}

bool FinitParFinLigne(const std::string &texte)
{
    return !texte.empty() && (texte.back() == '\r' || texte.back() == '\n');
}

} // namespace

int NombreEntrees(const std::string &texte)
{
    // Entry k exists exactly when it starts before the end of the text.
    int k = 0;
    for (std::string::size_type debut = 0; debut < texte.size(); debut = BornesEntree(texte, debut).suivante)
        ++k;
    return k;
}

std::string EntreeNarration(const std::string &texte, int p)
{
    return TrouveEntreesAutour(texte, p).courante;
}

EntreesAutour TrouveEntreesAutour(const std::string &texte, int p)
{
    // The viewer asks at every step, and a narration may hold a hundred
    // thousand entries: the walk stops at p + 1. Entry k exists exactly when
    // it starts before the end of the text, so a final line end starts none.
    // Positions are widened so that p - 1 and p + 1 never overflow.
    const std::int64_t position = p;
    EntreesAutour entrees;
    std::string::size_type debut = 0;
    for (std::int64_t k = 1; k <= position + 1 && debut < texte.size(); ++k) {
        const Bornes bornes = BornesEntree(texte, debut);
        const std::string::size_type longueur =
            bornes.fin == std::string::npos ? std::string::npos : bornes.fin - debut;
        if (k == position - 1)
            entrees.precedente = texte.substr(debut, longueur);
        else if (k == position)
            entrees.courante = texte.substr(debut, longueur);
        else if (k == position + 1)
            entrees.suivante = texte.substr(debut, longueur);
        debut = bornes.suivante;
    }
    return entrees;
}

IndexNarration::IndexNarration(std::string leTexte) : texte(std::move(leTexte))
{
    // Entry k exists exactly when it starts before the end of the text.
    for (std::string::size_type debut = 0; debut < texte.size(); debut = BornesEntree(texte, debut).suivante)
        debuts.push_back(debut);
}

std::string IndexNarration::Entree(int p) const
{
    if (p < 1 || p > Nombre())
        return std::string();
    const std::size_t debut = debuts[static_cast<std::size_t>(p - 1)];
    const std::string::size_type fin = BornesEntree(texte, debut).fin;
    return texte.substr(debut, fin == std::string::npos ? fin : fin - debut);
}

EntreesAutour IndexNarration::Autour(int p) const
{
    // Widened so that p - 1 and p + 1 never overflow.
    const auto Voisine = [this](std::int64_t k) {
        return k < 1 || k > Nombre() ? std::string() : Entree(static_cast<int>(k));
    };
    EntreesAutour entrees;
    entrees.precedente = Voisine(std::int64_t(p) - 1);
    entrees.courante = Entree(p);
    entrees.suivante = Voisine(std::int64_t(p) + 1);
    return entrees;
}

std::string AjouteEntrees(const std::string &texte, const std::string &noms)
{
    std::string nouveau = texte;
    if (!texte.empty() && !FinitParFinLigne(texte))
        nouveau += FinLigne;
    // Each name on a line of its own ended by CR LF, whatever line end
    // separated it from the next: the text's lines keep theirs.
    std::string::size_type debut = 0;
    for (;;) {
        const Bornes bornes = BornesEntree(noms, debut);
        nouveau.append(noms, debut, bornes.fin == std::string::npos ? std::string::npos : bornes.fin - debut);
        nouveau += FinLigne;
        if (bornes.fin == std::string::npos)
            return nouveau;
        debut = bornes.suivante;
    }
}

void EcrisNarration(const std::string &texte, const std::string &chemin)
{
    RemplaceFichierOuLeve(chemin, texte);
}

std::string LisNarration(const std::string &chemin)
{
    std::string texte;
    // A missing file, a folder and a failed read all mean the same to the
    // user: the narration could not be opened.
    if (LisFichierEntier(chemin, texte) != Lecture::Ok)
        throw ErreurOuverture(chemin);
    return texte;
}

std::string CheminImage(const std::string &dossier, const std::string &entree)
{
    return AppendPathDelim(dossier) + entree;
}

std::string CheminNarration(const std::string &dossier, const std::string &nom)
{
    return AppendPathDelim(dossier) + nom + ".narration";
}

std::string ExtraisDossier(const std::string &chemin)
{
#ifdef _WIN32
    const auto pos = chemin.find_last_of("/\\:");
    if (pos == std::string::npos || pos == 0)
        return {};
#else
    // Here "\" and ":" are ordinary file-name characters.
    const auto pos = chemin.rfind('/');
    if (pos == std::string::npos)
        return {};
    // A file in "/" has "/" as its folder: an empty folder would send the
    // images to the process's current folder while the listing shows "/".
    if (pos == 0)
        return "/";
#endif
    return chemin.substr(0, pos);
}
