#pragma once
// PNG pictures drawn smaller than they are, decoded a row at a time.

#include <cstdint>

#include <QImage>
#include <QSize>

class QIODevice;

// The most one chunk other than the picture data may make a PNG reader
// allocate: far above any picture's text or colour profile, far below what a
// damaged length would claim. A larger chunk before the picture data is a
// damaged file.
constexpr std::uint32_t PlusGrandSegmentPng = 8 * 1024 * 1024;

// Decodes the PNG read from `fichier` (from its current position) straight
// to `taille`, smaller than the picture on both sides or equal on one,
// averaging each drawn pixel's area of the file in premultiplied colour as
// the rows come: the whole picture is never held. Palette, grey, 16-bit and
// transparent pictures alike; the result is 32-bit colour, premultiplied
// when the file has transparency, and carries the file's colour space
// (embedded profile, sRGB chunk, or gamma and primaries) as Qt's reader
// gives it. Null for an interlaced file, whose rows come in passes, and on
// any fault of the file: the caller then hands it to Qt's decoder, which
// reports what it finds.
QImage DecodePngReduit(QIODevice &fichier, QSize taille);

// The whole PNG read from `fichier` (from its current position) at its own
// size, by the same reader; null where that reader gives null, and for a
// picture over Qt's allocation limit, as Qt's reader.
QImage DecodePng(QIODevice &fichier);
