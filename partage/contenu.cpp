/*
 * Flattens one narration entry into the plain values an export draws: the entry model reads it
 * through a picture loader bound to the frame, and its answers are copied out.
 */
#include "partage/contenu.h"

#include "image/chargement.h"

ContenuEntree LisContenuEntree(const IndexNarration &narration, const std::string &dossier, int position,
                               QSize cadre, const CouleursSysteme &couleurs)
{
    const EntreeLue lue = LisEntree(DecritEntree(narration, dossier, position), [cadre](const std::string &chemin) {
        // Needed only to make the call: its value is dropped when the lambda returns.
        IdentiteFichier identite;
        // Upright and in sRGB, as the picture layer gives every picture.
        return ChargeImageAffichee(chemin, identite, cadre);
    });
    ContenuEntree contenu;
    contenu.position = position;
    contenu.nom = lue.entree.nom;
    contenu.manquante = lue.Manquante();
    contenu.image = lue.image;
    contenu.message = lue.MessageImage();
    contenu.commentaire = lue.TexteCommentaire();
    contenu.format = lue.Format(couleurs);
    return contenu;
}
