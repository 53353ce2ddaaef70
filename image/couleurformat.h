#pragma once
// The colours of the colour boxes as drawn: a colour value of the format
// file made a Qt colour, system colours taken from the application's palette.
// Qt GUI only, so that the window, the show and the export agree.

#include <array>
#include <cstdint>

#include <QColor>
#include <QPalette>

// The colours system colour values and "no colour" stand for, taken from the
// application's palette on the GUI thread, whose palette it is: work on other
// threads (an export's decodes) draws with this copy and never asks the
// application.
class CouleursSysteme
{
public:
    // Black text on white: for a copy made before any palette exists.
    CouleursSysteme();
    // The application's palette now. On the GUI thread only.
    static CouleursSysteme Actuelles();
    // The Qt colour of a colour value, with the palette role whose colour
    // stands for "no colour", "default colour" and unknown system colours.
    QColor Couleur(std::int32_t couleur, QPalette::ColorRole roleParDefaut) const;

private:
    std::array<QColor, QPalette::NColorRoles> roles;  // the active group's
    std::array<QColor, 32> systeme;                   // by system index
};

// The Qt colour of a colour value; system colours come from the palette.
// On the GUI thread only (CouleursSysteme::Actuelles).
QColor CouleurQt(std::int32_t couleur);
// The same, with the palette role whose colour stands for "no colour",
// "default colour" and unknown system colours (Text in the one-argument form;
// pass Base for a background).
QColor CouleurQt(std::int32_t couleur, QPalette::ColorRole roleParDefaut);
