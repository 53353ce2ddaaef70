#include "image/erreurs_image.h"

#include <string>

ErreurFichier ErreurImageTropGrande(std::int64_t largeur, std::int64_t hauteur)
{
    return ErreurFichier("Picture too large to be shown: " + std::to_string(largeur) + " x "
                         + std::to_string(hauteur) + " pixels");
}
