#pragma once
// The Fusion style's group-box frame, put into the pixmap cache before the
// window's first frame, under the key QPixmap::load gives a file, read by
// the program's own PNG reader. Loaded by the style itself, the file's
// format is guessed, and guessing loads every image-format plugin and their
// libraries (TIFF, WebP, MNG...) on the first frame. Should a Qt version
// build its key otherwise, the style loads the file itself, as it would
// without this; a test fails then, so that this goes or follows.

#include <QString>

// The key QPixmap::load gives the frame's file; "" when Qt has no such file.
QString CleCadreGroupe();
// Puts the frame under that key, unless it is there already.
void GardeCadreGroupe();
