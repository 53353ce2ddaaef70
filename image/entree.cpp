/*
 * Turns a narration position into what is shown: paths and neighbours first, then the picture,
 * format and comment, then the drawn text and colours. DecritEntree resolves the paths without
 * reading the picture or side files; LisEntree takes its result and stores each failure in the
 * EntreeLue instead of raising it. The EntreeLue methods later turn those stored errors into text.
 */
#include "image/entree.h"

#include <algorithm>
#include <optional>

#include <QPalette>

#include "storage/casse.h"
#include "storage/entiers.h"
#include "storage/fichiers.h"
#include "storage/narration.h"
#include "image/couleurformat.h"

namespace {

// The image path of an entry, or "" when there is nothing to decode.
std::string CheminVoisin(const IndexNarration &narration, const std::string &dossier, std::int64_t position)
{
    // The range is checked in 64 bits before the position is narrowed to int for Entree.
    if (position < 1 || position > narration.Nombre())
        return std::string();
    const std::string entree = narration.Entree(int(position));
    return entree.empty() ? std::string() : TrouveCheminCasse(CheminImage(dossier, entree));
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
    // Widened before the addition, so that a position close to the int limits cannot overflow;
    // CheminVoisin then gives "" outside the entries.
    v.apresSuivant = CheminVoisin(narration, dossier, std::int64_t(position) + 2);
    v.avantPrecedent = CheminVoisin(narration, dossier, std::int64_t(position) - 2);
    return e;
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
    // Bounds are not applied here: a text read as 5000 stays 5000, and TailleDessinee brings it
    // down to 1000.
    return EntierTexte(taille).value_or(12);
}

int TailleDessinee(std::int32_t taille)
{
    return std::clamp<std::int32_t>(taille, PlusPetiteTaille, PlusGrandeTaille);
}

void AppliqueStylePolice(QFont &police, int indexStyle)
{
    // Both flags are set on every call, so a style the font had before is cleared.
    police.setBold(indexStyle == 1 || indexStyle == 3);
    police.setItalic(indexStyle == 2 || indexStyle == 3);
}

FormatAffiche FormatDessine(const FormatCommentaire &format, const CouleursSysteme &couleurs)
{
    FormatAffiche affiche;
    affiche.taille = TailleDessinee(TailleFormat(format.taille));
    const int style = IndexStyle(format.style);
    affiche.gras = style == 1 || style == 3;
    affiche.italique = style == 2 || style == 3;
    affiche.texte = couleurs.Couleur(format.police, QPalette::Text);
    affiche.fond = couleurs.Couleur(format.fond, QPalette::Base);
    return affiche;
}

namespace {

QString PhraseDe(const std::exception_ptr &erreur)
{
    // An exception_ptr can only be read by throwing it again. It must not be null, which the
    // callers check first.
    try {
        std::rethrow_exception(erreur);
    } catch (const std::exception &e) {
        return PhraseErreur(e);
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

} // namespace

QString EntreeLue::MessageImage() const
{
    if (!erreurImage)
        return QString();
    return PhraseDe(erreurImage) + QStringLiteral("\n\"") + TexteMessage(entree.chemin) + QLatin1Char('"');
}

QString EntreeLue::TexteCommentaire() const
{
    const std::exception_ptr erreur = ErreurCotes();
    return erreur ? PhraseDe(erreur) : TexteLignes(commentaire);
}

FormatAffiche EntreeLue::Format(const CouleursSysteme &couleurs) const
{
    // Tests the same error as TexteCommentaire, so an error phrase is drawn in the default format
    // even when the format was read and only the comment failed.
    return FormatDessine(ErreurCotes() ? FormatCommentaire() : format, couleurs);
}

EntreeLue LisEntree(const EntreeAffichee &entree, const ChargeurImage &charge)
{
    EntreeLue lue;
    lue.entree = entree;
    // A missing picture is no error: `erreurImage` stays null, the notice becomes the comment, and
    // no side file is read.
    if (!entree.existe) {
        lue.commentaire = LignesImageManquante(entree.chemin);
        return lue;
    }
    try {
        lue.image = charge(entree.chemin);
    } catch (...) {
        // A failed decode does not end the reading: the format and comment are still read. A
        // failed format does end it, before the comment.
        lue.erreurImage = std::current_exception();
    }
    // Named after the entry, as the viewer saves them: where the narration
    // names a picture only found in another letter case, its own side files
    // come first.
    try {
        lue.format = LisFormatEntree(entree.cotes);
    } catch (...) {
        lue.format = FormatCommentaire();
        lue.erreurFormat = std::current_exception();
        return lue;
    }
    try {
        lue.commentaire = LisCommentaireEntree(entree.cotes);
    } catch (...) {
        lue.erreurCommentaire = std::current_exception();
    }
    return lue;
}
