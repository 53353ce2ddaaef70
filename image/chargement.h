#pragma once
// Picture loading at the size of a frame the caller gives (the window's
// pane, the full-screen show's screen, an export's page).

#include <cstdint>
#include <string>

#include <QImage>
#include <QSize>

// The size at which a picture of the given size is drawn in `cadre`: never
// enlarged, scaled down with proportions kept, integer arithmetic rounding down.
QSize TailleAffichee(QSize taille, QSize cadre);

// A frame of `logique` pixels in the device pixels of a screen of that
// ratio, rounded down so the picture never spills out of it: pictures are
// decoded for it and drawn with that ratio, as sharp as the text beside
// them. The frame itself where the ratio is 1 or less.
QSize TailleAppareil(QSize logique, qreal ratio);
// The device pixel ratio to draw a picture decoded for such a frame with, so
// that it takes the logical size it takes at ratio 1: a picture smaller
// than the frame's device pixels is enlarged to it, never drawn smaller on a
// denser screen.
qreal RatioDessin(QSize decodee, QSize logique, qreal ratio);

// Loads the picture chosen by the lower-cased extension, at the size it is
// drawn in `cadre` (TailleAffichee), in 32-bit colour (premultiplied when it
// has transparency) and sRGB. Throws ErreurFichier "Unable to open file ...",
// "Unknown picture extension", or the decoder's own message.
QImage ChargeImageAffichee(const std::string &chemin, QSize cadre);

// What tells one version of a file from another, as the file system records
// it: device and file number, size, and the times of the last change to the
// content and to the file itself, to the nanosecond where the system has them.
struct IdentiteFichier
{
    std::uint64_t appareil = 0;
    std::uint64_t numero = 0;
    std::int64_t taille = -1;
    std::int64_t modification = 0;  // nanoseconds
    std::int64_t changement = 0;    // nanoseconds; 0 where the system keeps none

    bool operator==(const IdentiteFichier &autre) const;
    bool operator!=(const IdentiteFichier &autre) const { return !(*this == autre); }
};

// The first two steps of loading, with the same messages: opens the file
// ("Unable to open file ..."), then checks its extension ("Unknown picture
// extension"). Returns the identity of the file it opened.
IdentiteFichier VerifieImage(const std::string &chemin);

// The steps of VerifieImage, then the picture's header read as its decoder
// reads it, without decoding the picture: throws as VerifieImage, or with
// the decoder's own message when it cannot read the header.
void VerifieEnteteImage(const std::string &chemin);

// ChargeImageAffichee that also gives the identity of the file it decoded,
// taken when it opened it: a later VerifieImage that gives the same identity
// finds the same file.
QImage ChargeImageAffichee(const std::string &chemin, IdentiteFichier &identite, QSize cadre);
