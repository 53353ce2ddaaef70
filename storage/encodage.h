#pragma once
// Stored text bytes and the text an editor shows for them. Bytes that are
// valid UTF-8 are read as UTF-8; any other text is read as Windows-1252, the
// encoding of older French text. Every byte of either reading maps to one
// character and back, so what the user did not edit can be written back
// exactly as it was read.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What one encoding decision covers: the whole text (a comment), or each line
// on its own (a narration, where each line is a file name that may come from
// another machine than its neighbours).
enum class Decoupage { TexteEntier, ParLigne };

bool EstUtf8Valide(std::string_view octets);

// The bytes as text: UTF-8 when they are valid UTF-8, else Windows-1252.
// Nothing is dropped or replaced: a byte-order mark stays as U+FEFF, line
// breaks stay as they are.
std::u16string DecodeOctets(std::string_view octets);

// The text an editor holds for the bytes: decoded as DecodeOctets does, for
// the whole text or line by line (lines end at CR or LF), with every
// paragraph break as one U+2029: CR LF, a lone CR, a lone LF, and the
// characters that start a paragraph in the editor (U+2029, U+FDD0, U+FDD1).
std::u16string TexteEditeur(const std::string &octets, Decoupage decoupage);

// A part of an edited text, in order: either a run of the text TexteEditeur
// gave (start and length in its UTF-16 units; runs in increasing order), or
// text the user put in.
struct Morceau
{
    bool original = false;
    std::size_t debut = 0;
    std::size_t longueur = 0;
    std::u16string texte;  // for a part that is not original
};

// The bytes of an edited text. An original run gives back its own bytes. Text
// put in is encoded in the encoding of the line (ParLigne) or of the whole
// text (TexteEntier) it joins, its paragraph and line separators (U+2029,
// U+2028) as CR LF; when that encoding is Windows-1252 and cannot hold one of
// its characters, the whole line or text becomes UTF-8, its original runs
// converted to the same characters. A line or text with nothing put in keeps
// its bytes.
std::string RecomposeOctets(const std::string &origine, Decoupage decoupage,
                            const std::vector<Morceau> &morceaux);
