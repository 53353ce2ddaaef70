#pragma once
// The messages of a picture that cannot be shown, each built in one place.

#include <cstdint>

#include "storage/erreurs.h"

// "Picture too large to be shown: <width> x <height> pixels"
ErreurFichier ErreurImageTropGrande(std::int64_t largeur, std::int64_t hauteur);
