/*
 * Builds the errors for pictures that cannot be shown and compares a decode's byte count with Qt's
 * allocation limit.
 */
#include "image/erreurs_image.h"

#include <string>

#include <QCoreApplication>
#include <QImageReader>

ErreurFichier ErreurImageTropGrande(std::int64_t largeur, std::int64_t hauteur)
{
    return ErreurFichier("Picture too large to be shown: " + std::to_string(largeur) + " x "
                         + std::to_string(hauteur) + " pixels");
}

ErreurFichier ErreurDonneesIllisibles()
{
    return ErreurFichier(QCoreApplication::translate("QImageReader", "Unable to read image data").toStdString());
}

bool DepasseLimiteQt(std::int64_t octets)
{
    // Qt's limit is in megabytes, widened before multiplying: 256 gives 268435456 bytes.
    const std::int64_t limite = std::int64_t(QImageReader::allocationLimit()) * 1024 * 1024;
    return limite > 0 && octets > limite;
}
