#pragma once
// Helpers of the export tests: the narration they export, made by
// fixture.py as users' files come.

#include <QString>

// The narration's title and its five entries: 1 "vue un.png" (3000 x 1500,
// red | blue, a Windows-1252 comment, bold 20 pt red on yellow), 2
// "a#b%c?.jpg" (cjpeg, 1300 x 240, UTF-8 comment), 3 missing, 4 not a
// picture, 5 a name that is not UTF-8 (ImageMagick's red, 1280 x 960, white
// italic 14 pt on navy).
extern const char *const TitreFixture;

// Writes the narration into `dossier` and gives its file's path; fails the
// running test (empty result) when the script cannot run.
QString EcrisFixture(const QString &dossier);

// Removes the folder and all it holds, names that are not UTF-8 included
// (QDir cannot name them).
void EffaceDossier(const QString &dossier);
