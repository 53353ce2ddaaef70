#pragma once
// Stored bytes made text for display, in one place: names, comments and
// messages come from files and folders written on other machines, in UTF-8
// or in the Windows-1252 of older French text, and every view must read them
// alike.

#include <exception>
#include <string>

#include <QString>

// Stored bytes as text: UTF-8 when they are valid UTF-8, else as DecodeOctets
// reads them (Windows-1252 for older French text, only the stray bytes so in
// UTF-8 text), so that nothing shows as a replacement box; a leading
// byte-order mark is kept as U+FEFF, since it belongs to the bytes like any
// other.
QString TexteOctets(const std::string &octets);

// The same, with CR LF and lone CR made '\n': a comment as drawn.
QString TexteLignes(const std::string &octets);

// Bytes of a name or list for display, line by line as the list editor reads
// a narration: valid UTF-8 as UTF-8, any other line as Windows-1252; line
// breaks stay as they are.
QString NomAffiche(const std::string &octets);

// An error message's bytes for display. A message may join a UTF-8 folder
// and a name in another encoding: valid UTF-8 sequences are read as UTF-8
// and any other byte as Windows-1252, so that the name reads as the list
// editor shows it whatever the folder's encoding.
QString TexteMessage(const std::string &octets);

// An error's message as the error dialog words it: with a full stop added
// unless it ends with one.
QString PhraseErreur(const QString &message);
QString PhraseErreur(const std::exception &e);

// The text's first line that holds more than blanks, trimmed; "" when none.
QString PremiereLigne(const QString &texte);
