#pragma once
// The program's own readers of BMP files and of plain (text) PBM files,
// where Qt's decoders draw some valid files wrong or refuse them: 16-bit
// and other bit-field layouts widened to full range, every header size,
// OS/2 headers, run-length data with its jumps, and no picture reported as
// read when its data runs out.

class QImage;
class QIODevice;

// Whether the bytes at the device's position start a BMP file ("BM").
bool EstBmp(QIODevice &source);

// Decodes a BMP file from the device's current position into 32-bit colour
// (ARGB32 when its bit fields give an alpha channel that is used, RGB32
// otherwise). Throws ErreurFichier "Premature end of BMP file" when its
// pixel data runs out, "Picture too large to be shown: W x H pixels" over
// Qt's allocation limit, and "Unable to read image data" for a header or
// data no valid file has, or a kind it does not read (embedded JPEG or PNG,
// OS/2 Huffman and 24-bit run-length data).
QImage DecodeBmp(QIODevice &source);

// Whether the bytes at the device's position start a plain PBM ("P1").
bool EstPbmTexte(QIODevice &source);

// Decodes a plain PBM file (digits 0 white and 1 black, whitespace and
// comments anywhere between them, none needed) into 32-bit colour. Throws
// ErreurFichier "Premature end of PBM file" when fewer digits than pixels
// follow, "Picture too large to be shown: W x H pixels", and "Unable to
// read image data" for a header no valid file has.
QImage DecodePbmTexte(QIODevice &source);
