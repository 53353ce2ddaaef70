#pragma once
// The filter of a progressive JPEG's scans: a progressive JPEG drawn at an
// eighth of each side or less needs, of its picture data, only the scans
// that carry the coefficients an eighth-size decode uses: the first
// coefficient of every block, and all of those of a subsampled component
// whose blocks still give more than one pixel each. The other scans, most of
// the file, are never decoded.

#include <memory>

class QIODevice;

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
