/*
 * Holds the file code common to both platforms: error texts, temporary names and thin wrappers.
 * Both readers run on LisParBlocs, one gathering the blocks into a string, the other handing them
 * to its caller. RemplaceFichier takes its temporary names from here, and its result becomes an
 * exception in RemplaceFichierOuLeve.
 */
#include "storage/fichiers.h"

#include "storage/erreurs.h"
#include "storage/fichiers_systeme.h"

#include <cstdio>
#include <utility>

ErreurFichier ErreurCreation(const std::string &chemin)
{
    return ErreurFichier("Unable to create file \"" + chemin + "\"");
}

ErreurFichier ErreurOuverture(const std::string &chemin)
{
    return ErreurFichier("Unable to open file \"" + chemin + "\"");
}

ErreurFichier ErreurEcriture()
{
    return ErreurFichier("Stream write error");
}

std::string AppendPathDelim(const std::string &dossier)
{
    // An empty folder stays empty: a lone delimiter would name the root.
    if (dossier.empty() || dossier.back() == DelimiteurChemin)
        return dossier;
    return dossier + DelimiteurChemin;
}

// Cannot collide with a user's file by accident; hidden, so that a listing
// taken meanwhile does not show it. The target's name is shortened so that a
// long name still leaves room.
std::string NomTemporaire(const std::string &nom, unsigned essai, unsigned long processus,
                          unsigned long long instant)
{
    static unsigned compteur = 0;
    // Two saves within the same clock tick still get different names.
    ++compteur;
    char suffixe[64];
    // At most 52 characters with 64-bit longs and 32-bit ints: 4 dots and 16+8+8+16 hex digits.
    std::snprintf(suffixe, sizeof suffixe, ".%lx.%x.%x.%llx", processus, compteur, essai, instant);
    return ".~" + nom.substr(0, 100) + suffixe;
}

Lecture LisFichierEntier(const std::string &chemin, std::string &contenu)
{
    std::string lu;
    const Lecture lecture = LisParBlocs(chemin, false, [&lu](std::string_view bloc) {
        lu.append(bloc);
        return true;
    });
    // A read that fails midway leaves the caller's string untouched.
    if (lecture == Lecture::Ok)
        contenu = std::move(lu);
    return lecture;
}

Lecture LisFichierCote(const std::string &chemin, const std::function<bool(std::string_view)> &recoit)
{
    return LisParBlocs(chemin, true, recoit);
}

void RemplaceFichierOuLeve(const std::string &chemin, const std::string &octets)
{
    switch (RemplaceFichier(chemin, octets)) {
    case Ecriture::Ok:
        return;
    case Ecriture::CreationImpossible:
        // Also covers a failed final rename.
        throw ErreurCreation(chemin);
    case Ecriture::EcritureIncomplete:
        throw ErreurEcriture();
    }
}
