#pragma once
// The eighth-size decode of a reduced progressive JPEG (OuvreHuitiemeJpeg,
// image/jpeg_filtre.h). libjpeg decodes a progressive file into a
// coefficient buffer of the whole picture, 72 MB for 24 megapixels, which
// takes longer to allocate and clear than the kept scans take to decode.

class QImage;
class QIODevice;

// Decodes such a device at an eighth of each side, to the pixels libjpeg
// makes of the whole file there: 32-bit colour, or 8-bit grey for a grey
// file. Grey, 4:4:4 and 4:2:0 pictures keep one value a block (and the
// coefficients of 4:2:0 colour), a few bytes a pixel drawn; other layouts go
// through libjpeg, which holds every coefficient of the picture. Null on any
// fault, data that runs out before the end-of-image marker included, and
// for colour spaces other than grey, YCbCr and RGB. Reads from the device's
// current position.
QImage DecodeHuitiemeJpeg(QIODevice &reduit);
