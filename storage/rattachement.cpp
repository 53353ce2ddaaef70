#include "storage/rattachement.h"

#include "storage/erreurs.h"
#include "storage/fichiers.h"

void RattacheCotes(const std::string &dossier, const CotesOrphelins &cotes, const std::string &image)
{
    const std::string base = AppendPathDelim(dossier);
    const std::string commentaire = base + image + ".txt";
    const std::string format = base + image + ".format";
    // Only a regular file is a side file to give: a link would have the
    // picture's saves written wherever it points, a pipe would never be read.
    if (!cotes.commentaire.empty() && !EstFichierRegulier(base + cotes.commentaire))
        throw ErreurCreation(commentaire);
    if (!cotes.format.empty() && !EstFichierRegulier(base + cotes.format))
        throw ErreurCreation(format);
    if (!cotes.commentaire.empty() && !RenommeSansEcraser(base + cotes.commentaire, commentaire))
        throw ErreurCreation(commentaire);
    if (!cotes.format.empty() && !RenommeSansEcraser(base + cotes.format, format)) {
        if (!cotes.commentaire.empty())
            RenommeSansEcraser(commentaire, base + cotes.commentaire);
        throw ErreurCreation(format);
    }
}
