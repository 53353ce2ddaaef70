// Picture loading through the viewer's own function, as a step does it: the
// bytes under one of the picture kinds' extensions (chosen by the first
// byte). Either a picture comes back, drawn at most at the pane's size and
// at the size the file's own header gives, or a message does; the run's
// -rss_limit_mb bounds the memory a lying header may cost.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <QImage>
#include <QImageReader>

#include "application.h"
#include "commun.h"
#include "image/chargement.h"
#include "ui/pane.h"

namespace {

const char *const Extensions[] = {"jpg", "png", "bmp", "ppm", "pgm", "pbm", "xpm", "ico", "cur", "icns"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille)
{
    if (taille < 1)
        return 0;
    const char *extension = Extensions[donnees[0] % (sizeof Extensions / sizeof *Extensions)];
    const std::string chemin = DossierFuzz() + "/image." + extension;
    EXIGE(EcritFichier(chemin, std::string(reinterpret_cast<const char *>(donnees + 1), taille - 1)));

    QImage image;
    try {
        image = ChargeImageAffichee(chemin, QSize(LargeurImage, HauteurImage));
    } catch (const std::runtime_error &e) {
        EXIGE(e.what()[0] != '\0');
        return 0;
    }
    EXIGE(!image.isNull());
    EXIGE(image.width() >= 1 && image.height() >= 1);
    EXIGE(image.width() <= LargeurImage && image.height() <= HauteurImage);
    return 0;
}
