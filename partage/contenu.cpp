#include "partage/contenu.h"

#include <exception>

#include <QPalette>

#include "storage/commentaire.h"
#include "storage/encodage.h"
#include "image/chargement.h"
#include "image/couleurformat.h"
#include "image/entree.h"

namespace {

// An error's message as the error dialog words it: with a full stop.
QString PhraseErreur(const char *quoi)
{
    QString message = QString::fromUtf8(quoi);
    if (!message.isEmpty() && !message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    return message;
}

FormatAffiche FormatDessine(const FormatCommentaire &format)
{
    FormatAffiche affiche;
    affiche.taille = TailleDessinee(TailleFormat(format.taille));
    const int style = IndexStyle(format.style);
    affiche.gras = style == 1 || style == 3;
    affiche.italique = style == 2 || style == 3;
    affiche.texte = CouleurQt(format.police, QPalette::Text);
    affiche.fond = CouleurQt(format.fond, QPalette::Base);
    return affiche;
}

} // namespace

QString TexteAffiche(const std::string &octets)
{
    QString texte = QString::fromStdU16String(DecodeOctets(octets));
    texte.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texte.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texte;
}

QString PremiereLigne(const QString &texte)
{
    for (const QString &ligne : texte.split(QLatin1Char('\n'))) {
        const QString nette = ligne.trimmed();
        if (!nette.isEmpty())
            return nette;
    }
    return {};
}

ContenuEntree LisContenuEntree(const IndexNarration &narration, const std::string &dossier, int position,
                               QSize cadre)
{
    const EntreeAffichee entree = DecritEntree(narration, dossier, position);
    ContenuEntree contenu;
    contenu.position = position;
    contenu.nom = entree.nom;
    if (!entree.existe) {
        contenu.manquante = true;
        contenu.commentaire = TexteAffiche(LignesImageManquante(entree.chemin));
        contenu.format = FormatDessine(FormatCommentaire());
        return contenu;
    }
    try {
        IdentiteFichier identite;
        // Upright and in sRGB, as the picture layer gives every picture.
        contenu.image = ChargeImageAffichee(entree.chemin, identite, cadre);
    } catch (const std::exception &e) {
        contenu.message =
            PhraseErreur(e.what()) + QStringLiteral("\n\"") + NomAffiche(entree.chemin) + QLatin1Char('"');
    }
    FormatCommentaire format;
    try {
        format = LisFormatEntree(entree.chemin);
        contenu.commentaire = TexteAffiche(LisCommentaireEntree(entree.chemin));
    } catch (const std::exception &e) {
        format = FormatCommentaire();
        contenu.commentaire = PhraseErreur(e.what());
    }
    contenu.format = FormatDessine(format);
    return contenu;
}
