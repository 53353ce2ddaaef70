#pragma once
// The messages of a picture that cannot be shown, each built in one place,
// and Qt's limit on the memory of a decoded picture, which decides one.

#include <cstdint>

#include "storage/erreurs.h"

// "Picture too large to be shown: <width> x <height> pixels"
ErreurFichier ErreurImageTropGrande(std::int64_t largeur, std::int64_t hauteur);

// What Qt's readers say of a file whose data they cannot read (a PNG cut
// short among them), in the language they say it in.
ErreurFichier ErreurDonneesIllisibles();

// Whether a decode needing that many bytes is over Qt's allocation limit
// (QImageReader::allocationLimit), which Qt's readers refuse; never when the
// limit is off.
bool DepasseLimiteQt(std::int64_t octets);
