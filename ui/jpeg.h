#pragma once
// A look at a JPEG's own data before it is decoded for display.

#include <cstdint>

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
