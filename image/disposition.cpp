/*
 * Computes, from sizes alone, where a picture and its comment go in a zone, and how far a
 * comment's font shrinks. The layout compares the picture's scale above a band and beside a
 * column, while the size search depends on the caller's fit test.
 */
#include "image/disposition.h"

#include <algorithm>
#include <cmath>

namespace {

double Echelle(QSizeF image, QSizeF place)
{
    if (image.isEmpty() || place.isEmpty())
        return 0;
    return std::min(place.width() / image.width(), place.height() / image.height());
}

} // namespace

Disposition DisposeEntree(const QRectF &zone, const QSizeF &image, bool message, bool avecTexte,
                          const std::function<qreal(qreal largeur)> &hauteurTexte)
{
    Disposition d;
    if (image.isEmpty() && !message) {
        d.commentaire = zone;
        return d;
    }
    if (!avecTexte) {
        d.image = zone;
        return d;
    }
    const qreal bande = std::min(hauteurTexte(zone.width()), std::floor(zone.height() * 2 / 5));
    const qreal colonne = std::floor(zone.width() * 3 / 10);
    const QRectF dessous(zone.left(), zone.top(), zone.width(), zone.height() - bande);
    const QRectF cote(zone.left(), zone.top(), zone.width() - colonne, zone.height());
    // In a 1000 x 500 zone whose text needs 200 or more, a 400 x 400 picture scales to 1.25 beside
    // the column and 0.75 above the band, so the column wins. A tie keeps the band.
    if (!image.isEmpty() && Echelle(image, cote.size()) > Echelle(image, dessous.size())) {
        d.image = cote;
        d.commentaire = QRectF(cote.left() + cote.width(), zone.top(), colonne, zone.height());
    } else {
        d.image = dessous;
        d.commentaire = QRectF(zone.left(), dessous.top() + dessous.height(), zone.width(), bande);
    }
    return d;
}

qreal TailleAjustee(qreal taille, qreal plancher, qreal pas, const std::function<bool(qreal taille)> &tient)
{
    if (taille <= plancher || tient(taille))
        return taille;
    if (!tient(plancher))
        return plancher;
    // `bas` fits and `haut` does not.
    qreal bas = plancher, haut = taille;
    // Each try is a whole number of steps above `bas`, at least one, so the range shrinks: 10 to
    // 20 by 1 tries 15 first. `pas` must be positive.
    while (haut - bas > pas) {
        const qreal milieu = bas + pas * std::max<qreal>(1, std::floor((haut - bas) / pas / 2));
        if (milieu >= haut)
            break;
        if (tient(milieu))
            bas = milieu;
        else
            haut = milieu;
    }
    return bas;
}

qreal PlancherEcran(qreal taille)
{
    return std::min(taille, std::max<qreal>(10, std::ceil(taille * 6 / 10)));
}

qreal PlancherPapier(qreal taille)
{
    return std::min<qreal>(taille, 8);
}
