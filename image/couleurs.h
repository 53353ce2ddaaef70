#pragma once
// Pictures drawn in sRGB, the colours the screen is taken to show: the
// colours a picture's own colour space means, converted.

class QColorSpace;
class QIODevice;
class QImage;

// Converts to sRGB a picture whose colour space is another one (an embedded
// ICC profile, PNG gAMA and cHRM). A picture with no colour space, or one
// that means sRGB, is left as it is.
void ConvertisEnSrgb(QImage &image);

// The colour space of the ICC profile a JPEG embeds (its APP2 segments),
// read from the device's current position, at the file's start, up to its
// first scan. Invalid when the file has none, or a profile that is
// incomplete or that Qt cannot use.
QColorSpace EspaceCouleursJpeg(QIODevice &source);
