#pragma once
// Picture loading for the image area.

#include <string>

#include <QImage>
#include <QSize>

constexpr int LargeurImage = 640;
constexpr int HauteurImage = 772;

// The size at which a picture of the given size is drawn in the area: never
// enlarged, scaled down with proportions kept, integer arithmetic rounding down.
QSize TailleAffichee(QSize taille);

// Loads the picture chosen by the lower-cased extension, decoded at the size
// it will be drawn. Throws ErreurFichier "Unable to open file ...",
// "Unknown picture extension", or the decoder's own message.
QImage ChargeImageAffichee(const std::string &chemin);
