#pragma once
// A look at a JPEG's own data before it is decoded for display, and the
// eighth-size decode of progressive files from the few scans it needs.

#include <cstdint>
#include <memory>

class QImage;
class QIODevice;

// Throws ErreurFichier "Premature end of JPEG file" when the file is far too
// small for the size its frame header claims and the decoder, asked to go
// through the rows, reports that its data ran out before the last one: the
// decoder would otherwise fill the missing rows with grey and succeed, at
// the cost of the claimed size. Throws "Picture too large to be shown" when
// going through them would need more memory than a picture may take. Any
// other fault is left to the decoder that shows the picture. Reads from the
// device's current position; the caller seeks back.
void VerifieDonneesJpeg(QIODevice &source, std::int64_t tailleFichier);

// Whether the decoder, going through every row of the picture, runs out of
// data before its end-of-image marker: a file cut short, or one cut and then
// closed with the marker. Data that runs out at a restart marker is damage
// inside the file, and the rows after it still decode: that is not counted.
// Reads from the device's current position.
bool DonneesJpegEpuisees(QIODevice &source);

// A progressive JPEG drawn at an eighth of each side or less needs, of its
// picture data, only the scans that carry the coefficients an eighth-size
// decode uses: the first coefficient of every block, and all of those of a
// subsampled component whose blocks still give more than one pixel each.
// The other scans, most of the file, are never decoded.
//
// Returns a device that reads `fichier` as a JPEG of its marker segments
// and those scans alone, ending at its end-of-image marker, and that decodes
// at an eighth of each side to the same pixels as the whole file. Returns
// null when the file is not a progressive Huffman JPEG or when anything in
// the layout of its segments and scans, read without decoding them, is not
// as a whole, sound file has it (cut before its end-of-image marker, a
// segment or scan header a decoder would refuse, bytes between segments):
// the whole file then goes to the decoder, which reports what it finds.
// Reads `fichier` from its start; the device reads through `fichier`, which
// must outlive it.
std::unique_ptr<QIODevice> OuvreHuitiemeJpeg(QIODevice &fichier);

// Decodes such a device at an eighth of each side, to the pixels libjpeg
// makes of the whole file there: 32-bit colour, or 8-bit grey for a grey
// file. Grey, 4:4:4 and 4:2:0 pictures keep one value a block (and the
// coefficients of 4:2:0 colour), a few bytes a pixel drawn; other layouts go
// through libjpeg, which holds every coefficient of the picture. Null on any
// fault, data that runs out before the end-of-image marker included, and
// for colour spaces other than grey, YCbCr and RGB. Reads from
// the device's current position.
QImage DecodeHuitiemeJpeg(QIODevice &reduit);
