#pragma once
// The colours of the colour boxes as drawn: a colour value of the format
// file made a Qt colour, system colours taken from the application's palette.
// Qt GUI only, so that the window, the show and the export agree.

#include <cstdint>

#include <QColor>
#include <QPalette>

// The Qt colour of a colour value; system colours come from the palette.
QColor CouleurQt(std::int32_t couleur);
// The same, with the palette role whose colour stands for "no colour",
// "default colour" and unknown system colours (Text in the one-argument form;
// pass Base for a background).
QColor CouleurQt(std::int32_t couleur, QPalette::ColorRole roleParDefaut);
