#include "storage/narration.h"

#include <cstdint>
#include <utility>

#include "storage/erreurs.h"
#include "storage/fichiers.h"

namespace {

const std::string FinLigne = "\r\n";

bool FinitParFinLigne(const std::string &texte)
{
    return texte.size() >= 2 && texte.compare(texte.size() - 2, 2, FinLigne) == 0;
}

} // namespace

int NombreEntrees(const std::string &texte)
{
    if (texte.empty())
        return 0;
    int k = 0;
    for (auto pos = texte.find(FinLigne); pos != std::string::npos; pos = texte.find(FinLigne, pos + 2))
        ++k;
    return FinitParFinLigne(texte) ? k : k + 1;
}

std::string EntreeNarration(const std::string &texte, int p)
{
    return TrouveEntreesAutour(texte, p).courante;
}

EntreesAutour TrouveEntreesAutour(const std::string &texte, int p)
{
    // The viewer asks at every step, and a narration may hold a hundred
    // thousand entries: the walk stops at p + 1. Entry k exists exactly when
    // it starts before the end of the text, so a final CR LF starts none.
    // Positions are widened so that p - 1 and p + 1 never overflow.
    const std::int64_t position = p;
    EntreesAutour entrees;
    std::string::size_type debut = 0;
    for (std::int64_t k = 1; k <= position + 1 && debut < texte.size(); ++k) {
        const std::string::size_type fin = texte.find(FinLigne, debut);
        const std::string::size_type longueur = fin == std::string::npos ? fin : fin - debut;
        if (k == position - 1)
            entrees.precedente = texte.substr(debut, longueur);
        else if (k == position)
            entrees.courante = texte.substr(debut, longueur);
        else if (k == position + 1)
            entrees.suivante = texte.substr(debut, longueur);
        if (fin == std::string::npos)
            break;
        debut = fin + FinLigne.size();
    }
    return entrees;
}

IndexNarration::IndexNarration(std::string leTexte) : texte(std::move(leTexte))
{
    // Entry k exists exactly when it starts before the end of the text.
    std::string::size_type debut = 0;
    while (debut < texte.size()) {
        debuts.push_back(debut);
        const std::string::size_type fin = texte.find(FinLigne, debut);
        if (fin == std::string::npos)
            break;
        debut = fin + FinLigne.size();
    }
}

std::string IndexNarration::Entree(int p) const
{
    if (p < 1 || p > Nombre())
        return std::string();
    const std::size_t debut = debuts[static_cast<std::size_t>(p - 1)];
    const std::string::size_type fin = texte.find(FinLigne, debut);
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
    nouveau += noms;
    nouveau += FinLigne;
    return nouveau;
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
