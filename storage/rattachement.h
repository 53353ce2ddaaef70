#pragma once
// Gives a picture the side files left behind by another one (after a
// rename, say) by renaming them; no file is ever overwritten.

#include <string>

// Renames `de` to `vers` in one step, failing when `vers` exists: nothing
// else is changed whatever happens. False on any failure, with errno set
// (EEXIST when `vers` exists).
bool RenommeSansEcraser(const std::string &de, const std::string &vers);

// The side files found beside one picture name: their names in the folder,
// "" where there is none.
struct CotesOrphelins
{
    std::string commentaire;
    std::string format;
};

// Renames the side files of `cotes` (names in `dossier`) to the side files
// of the picture named `image`: image + ".txt", image + ".format". Each
// rename is whole or not at all and never replaces a file; when the second
// fails, the first is undone, so the files stay as they were.
// A side file that is not a regular file (a symbolic link, a pipe) is not
// renamed, nor is the other one.
// Throws ErreurFichier "Unable to create file ..." naming the side file that
// could not be made.
void RattacheCotes(const std::string &dossier, const CotesOrphelins &cotes, const std::string &image);
