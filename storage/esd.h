#pragma once
// Line reader and writer for small text files (the preferences file).
// Module state: at most one file being read and one write buffer for the whole
// program. Nothing here throws or shows anything; success is the result.
// Strings are byte strings holding UTF-8; no byte is decoded or converted.

#include <string>

// Read block size, in bytes. Test builds may make it tiny, so that every
// block boundary is crossed by short inputs.
#ifndef QUORVEL_TAILLE_MAX
#define QUORVEL_TAILLE_MAX 16384
#endif
constexpr int TailleMax = QUORVEL_TAILLE_MAX;

// Appends one line to the write buffer; lines are separated by CR LF and no
// line end follows the last one.
void Ecris1(const std::string &Ligne);

// Replaces the file with the whole write buffer, atomically (temporary file in
// the same folder, then rename): on failure the old file is intact, the result
// is false and the buffer is kept. On success the buffer is emptied.
bool FermeEcrit1(const std::string &NomFichier);

// Discards the pending lines of the write buffer, so that a save can start
// afresh after an earlier failed FermeEcrit1.
void VideEcrit1();

// Opens the file and reads its first block; only a regular file opens (a
// pipe, a socket or a device is refused at once). False: no file is open.
bool OuvreLect(const std::string &N);

// Delivers the next line: the bytes up to the next CR, with every LF and byte
// 26 dropped. False once the data is used up (S empty), or with the partial
// line when a later block read fails.
bool LisStr(std::string &S);

// Closes the file being read; true when no read failed since OuvreLect.
bool FermeLect();
