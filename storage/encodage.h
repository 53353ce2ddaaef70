#pragma once
// Stored text bytes and the text an editor shows for them. Bytes that are
// valid UTF-8 are read as UTF-8. Other text is read as a person would: UTF-8
// with a few stray bytes (more UTF-8 characters than bytes that are not) as
// UTF-8 with each stray byte as Windows-1252, and anything else as
// Windows-1252 throughout, the encoding of older French text. Every byte of
// these readings maps to one character and back, so what the user did not
// edit can be written back exactly as it was read.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What one encoding decision covers: the whole text (a comment), or each line
// on its own (a narration, where each line is a file name that may come from
// another machine than its neighbours).
enum class Decoupage { TexteEntier, ParLigne };

bool EstUtf8Valide(std::string_view octets);

// The bytes as text, read as described above. Nothing is dropped or
// replaced: a byte-order mark stays as U+FEFF, line breaks stay as they are.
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
// put in is encoded in Windows-1252 when the line (ParLigne) or the whole
// text (TexteEntier) it joins was read so, else in UTF-8; its paragraph and
// line separators (U+2029, U+2028) as CR LF. When Windows-1252 cannot hold
// one of its characters, the whole line or text becomes UTF-8, its original
// runs converted to the same characters. The bytes always read back as the
// edited text: where the runs kept as they were would read otherwise (an
// older text's two accents left alone form a UTF-8 character), that line or
// text is written in UTF-8 the same way.
std::string RecomposeOctets(const std::string &origine, Decoupage decoupage,
                            const std::vector<Morceau> &morceaux);
