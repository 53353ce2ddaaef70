#include "partage/contenu.h"

#include <algorithm>
#include <exception>
#include <optional>

#include <QColorSpace>
#include <QPalette>

#include "storage/commentaire.h"
#include "storage/encodage.h"
#include "storage/entiers.h"
#include "storage/fichiers.h"
#include "storage/narration.h"
#include "image/chargement.h"
#include "image/couleurs.h"

namespace {

constexpr int PlusPetiteTaille = 1;
constexpr int PlusGrandeTaille = 1000;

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
    const std::int32_t taille = EntierTexte(format.taille).value_or(12);
    affiche.taille = std::clamp<std::int32_t>(taille, PlusPetiteTaille, PlusGrandeTaille);
    const int style = IndexStyle(format.style);
    affiche.gras = style == 1 || style == 3;
    affiche.italique = style == 2 || style == 3;
    affiche.texte = CouleurQt(format.police, QPalette::Text);
    affiche.fond = CouleurQt(format.fond, QPalette::Base);
    return affiche;
}

// A picture with an embedded profile other than sRGB is converted, so that
// a browser or a PDF reader that ignores profiles still shows its colours.
QImage EnSrgb(QImage image)
{
    const QColorSpace espace = image.colorSpace();
    if (espace.isValid() && espace != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace::SRgb);
    return image;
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

ContenuEntree LisContenuEntree(const std::string &dossier, const std::string &entree, int position,
                               QSize cadre)
{
    ContenuEntree contenu;
    contenu.position = position;
    contenu.entree = entree;
    contenu.nom = TexteAffiche(entree);
    const std::string chemin = CheminImage(dossier, entree);
    FormatCommentaire format;
    if (!FileExistsUTF8(chemin)) {
        // The viewer's three lines, in the default format.
        contenu.manquante = true;
        contenu.commentaire = TexteAffiche("Manque le fichier de l'image\r\n\"" + chemin
                                           + "\".\r\nModifier la narration ou ajouter le fichier de l'image.\r\n");
        contenu.format = FormatDessine(format);
        return contenu;
    }
    try {
        IdentiteFichier identite;
        contenu.image = EnSrgb(ChargeImageAffichee(chemin, identite, cadre));
    } catch (const std::exception &e) {
        contenu.message = PhraseErreur(e.what()) + QStringLiteral("\n\"") + TexteAffiche(chemin) + QLatin1Char('"');
    }
    try {
        if (const std::optional<FormatCommentaire> lu = LisFormat(chemin))
            format = *lu;
        contenu.commentaire = TexteAffiche(LisCommentaire(chemin).value_or(std::string()));
    } catch (const std::exception &e) {
        format = FormatCommentaire();
        contenu.commentaire = PhraseErreur(e.what());
    }
    contenu.format = FormatDessine(format);
    return contenu;
}
