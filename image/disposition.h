#pragma once
// Where an entry's picture and comment go on a screen or a page, and how far
// a comment too long for its place is made smaller: one rule for the
// full-screen show and the PDF, with no painter, so that it can be checked
// by itself.

#include <functional>

#include <QRectF>
#include <QSizeF>

struct Disposition
{
    QRectF image;        // the picture's place (or its message's); empty when none
    QRectF commentaire;  // the comment's place, margins included; empty when none
};

// The comment in a band beneath, as high as its text needs up to two fifths
// of the zone, or in a column beside, three tenths of its width, whichever
// shows the picture larger; without a comment the picture has the zone,
// without a picture (nor a message in its place) the comment has it.
// `hauteurTexte` gives the comment's height at a width, margins included.
// Band and column are whole units, so that a zone in pixels gives pixels.
Disposition DisposeEntree(const QRectF &zone, const QSizeF &image, bool message, bool avecTexte,
                          const std::function<qreal(qreal largeur)> &hauteurTexte);

// The size a comment is drawn at: `taille` when it fits (`tient`) or is
// already at most `plancher`; else the largest size down to `plancher`, to
// within `pas`, at which it fits; `plancher` when even that does not. The
// search halves the range, so a long comment is laid out a few times only.
qreal TailleAjustee(qreal taille, qreal plancher, qreal pas, const std::function<bool(qreal taille)> &tient);

// The smallest sizes a comment is brought down to, by the place it is read
// in. On a screen seen from a few steps away: 60 % of its saved size to keep
// a large title large, never below 10 points. On paper held in the hand:
// 8 points. A size saved below either stays as it is.
qreal PlancherEcran(qreal taille);
qreal PlancherPapier(qreal taille);
