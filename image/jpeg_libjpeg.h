#pragma once
// What the JPEG reader asks of libjpeg, through an error manager of its own:
// the checks of a load (a look at the header, and the one verdict that a
// file's data ran out) and libjpeg's eighth-size decode, for the layouts the
// eighth-size decoder leaves to it.

#include <cstdint>
#include <memory>

class QFile;
class QImage;
class QIODevice;

// The bound Qt's readers put on a picture's memory, in bytes.
std::int64_t OctetsPermisJpeg();

// libjpeg's decode of a reduced progressive JPEG at an eighth of each side,
// with the settings of Qt's decoder (slow integer DCT, the same
// upsampling), in 32-bit colour or 8-bit grey. Null on any fault, data that
// runs out before the end-of-image marker included, and for colour spaces
// other than grey, YCbCr and RGB. Reads from the device's current position.
QImage DecodeHuitiemeParLibjpeg(QIODevice &reduit);

// The checks of one JPEG's load, and the one place that decides that its
// data ran out: the message "Premature end of JPEG file" comes from here
// alone. libjpeg makes up whatever a file cut short lacks (grey rows) and
// reports success; the checks cost nothing on a sound file.
class ControleJpeg
{
public:
    explicit ControleJpeg(QFile &fichier);
    ~ControleJpeg();
    ControleJpeg(const ControleJpeg &) = delete;
    ControleJpeg &operator=(const ControleJpeg &) = delete;

    // Before any decode, a look at the header. Throws ErreurFichier
    // "Picture too large to be shown" when going through the rows would need
    // more memory than a picture may take, and "Premature end of JPEG file"
    // when the file is far too small for the size its frame header claims
    // and libjpeg, going through the rows, runs out of data: the decoder
    // would otherwise fill them with grey at the cost of the claimed size.
    // Any other fault is left to the decoder. Leaves the file at its start.
    void VerifieEntete();

    // The device Qt's decoder reads the whole file through. It notes a read
    // past the end of the file, and from this call on, the warnings that
    // Qt's decoder passes on as messages on this thread (libjpeg's, among
    // them that the data ran out). A complete file ends at its end-of-image
    // marker and the decoder reads no further, so whatever follows it (the
    // video of a phone's motion photo, for one) is never read nor judged.
    QIODevice &Source();

    // After Qt's decoder made a picture: throws "Premature end of JPEG
    // file" when the decoder asked for bytes past the end of the file, or
    // when, after a warning, libjpeg going through the rows runs out of data
    // before the end-of-image marker (a file cut, then closed again with the
    // marker). Data that runs out at a restart marker is damage inside the
    // file, and the rows after it still decode: the picture stands.
    void VerifieFin();

private:
    struct Suivi;
    QFile &fichier;
    std::unique_ptr<Suivi> suivi;
};
