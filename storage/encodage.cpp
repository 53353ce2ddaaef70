#include "storage/encodage.h"

#include <array>

namespace {

// Windows-1252 from 0x80 to 0x9F. The five bytes the code page leaves
// undefined map to the control characters of the same value, so that every
// byte still reads and writes back as itself.
constexpr std::array<char16_t, 32> Cp1252Haut = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t DepuisCp1252(unsigned char octet)
{
    return (octet >= 0x80 && octet < 0xA0) ? Cp1252Haut[octet - 0x80] : char16_t(octet);
}

// The Windows-1252 byte of a character, or -1 when the code page has none.
int VersCp1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (std::size_t i = 0; i < Cp1252Haut.size(); ++i) {
        if (Cp1252Haut[i] == c)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

// Length of the valid UTF-8 sequence at `i`, 0 when there is none.
std::size_t LongueurUtf8(std::string_view o, std::size_t i)
{
    const auto octet = [&](std::size_t k) { return static_cast<unsigned char>(o[k]); };
    const unsigned char a = octet(i);
    if (a < 0x80)
        return 1;
    const auto suite = [&](std::size_t k, unsigned char min, unsigned char max) {
        return i + k < o.size() && octet(i + k) >= min && octet(i + k) <= max;
    };
    if (a >= 0xC2 && a <= 0xDF)
        return suite(1, 0x80, 0xBF) ? 2 : 0;
    if (a >= 0xE0 && a <= 0xEF) {
        // No overlong forms, no surrogates.
        const unsigned char min = a == 0xE0 ? 0xA0 : 0x80;
        const unsigned char max = a == 0xED ? 0x9F : 0xBF;
        return suite(1, min, max) && suite(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (a >= 0xF0 && a <= 0xF4) {
        // Nothing past U+10FFFF.
        const unsigned char min = a == 0xF0 ? 0x90 : 0x80;
        const unsigned char max = a == 0xF4 ? 0x8F : 0xBF;
        return suite(1, min, max) && suite(2, 0x80, 0xBF) && suite(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

char32_t CaractereUtf8(std::string_view o, std::size_t i, std::size_t n)
{
    const auto octet = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(o[i + k])); };
    switch (n) {
    case 1:
        return octet(0);
    case 2:
        return ((octet(0) & 0x1F) << 6) | (octet(1) & 0x3F);
    case 3:
        return ((octet(0) & 0x0F) << 12) | ((octet(1) & 0x3F) << 6) | (octet(2) & 0x3F);
    default:
        return ((octet(0) & 0x07) << 18) | ((octet(1) & 0x3F) << 12) | ((octet(2) & 0x3F) << 6) |
               (octet(3) & 0x3F);
    }
}

void AjouteUtf16(std::u16string &texte, char32_t c)
{
    if (c < 0x10000) {
        texte += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        texte += static_cast<char16_t>(0xD800 + (c >> 10));
        texte += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

void AjouteUtf8(std::string &octets, char32_t c)
{
    if (c < 0x80) {
        octets += static_cast<char>(c);
    } else if (c < 0x800) {
        octets += static_cast<char>(0xC0 | (c >> 6));
        octets += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        octets += static_cast<char>(0xE0 | (c >> 12));
        octets += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        octets += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        octets += static_cast<char>(0xF0 | (c >> 18));
        octets += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        octets += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        octets += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The characters of UTF-16 text; a lone surrogate, which no encoding can
// hold, reads as U+FFFD.
template <typename F>
void PourChaqueCaractere(std::u16string_view texte, F f)
{
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const char32_t c = texte[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < texte.size() && texte[i + 1] >= 0xDC00 && texte[i + 1] <= 0xDFFF) {
            f(0x10000 + ((c - 0xD800) << 10) + (texte[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            f(0xFFFD);
        } else {
            f(c);
        }
    }
}

bool EstSautEditeur(char32_t c)
{
    return c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// How a text (or a line of names) reads as a whole.
enum class Codage {
    Utf8,         // valid UTF-8
    Windows1252,  // every byte a Windows-1252 character
    Mixte,        // UTF-8 characters, and the bytes no UTF-8 character holds as Windows-1252
};

// The reading a person would give the bytes: valid UTF-8 is UTF-8. Bytes
// that are not: UTF-8 with stray bytes when its characters outnumber those
// bytes (a UTF-8 text where one Latin-1 word was pasted), else older text
// throughout, where a pair of accents may happen to form a UTF-8 character
// ("\xC9\xA0", an "É" before a no-break space) and is still read as two.
Codage CodageLecture(std::string_view o)
{
    std::size_t horsUtf8 = 0;
    std::size_t caracteresUtf8 = 0;
    for (std::size_t i = 0; i < o.size();) {
        const std::size_t n = LongueurUtf8(o, i);
        if (n == 0) {
            ++horsUtf8;
            ++i;
        } else {
            caracteresUtf8 += n > 1;
            i += n;
        }
    }
    if (horsUtf8 == 0)
        return Codage::Utf8;
    return caracteresUtf8 > horsUtf8 ? Codage::Mixte : Codage::Windows1252;
}

// One character of the editor's text with the bytes it comes from.
struct Unite
{
    std::size_t debut = 0;
    std::size_t fin = 0;
    char32_t caractere = 0;  // U+2029 for every paragraph break
    bool sautOctets = false;  // CR, LF or CR LF: a line end of the bytes
    Codage codage = Codage::Utf8;  // of the text or line it was read in
    bool cp1252 = false;  // one byte read as Windows-1252

    std::size_t Longueur16() const { return caractere >= 0x10000 ? 2 : 1; }
};

// Walks the bytes character by character, as TexteEditeur reads them.
class Parcours
{
public:
    Parcours(std::string_view octets, Decoupage decoupage) : o(octets), decoupage(decoupage)
    {
        if (decoupage == Decoupage::TexteEntier)
            codage = CodageLecture(o);
    }

    // Goes on from `debut`, the start of a line.
    void Place(std::size_t debut)
    {
        pos = debut;
        finLigne = debut;
    }

    bool Suivante(Unite &u)
    {
        if (pos >= o.size())
            return false;
        if (decoupage == Decoupage::ParLigne && pos >= finLigne) {
            auto fin = o.find_first_of("\r\n", pos);
            finLigne = fin == std::string_view::npos ? o.size() : fin;
            codage = CodageLecture(o.substr(pos, finLigne - pos));
            if (finLigne == pos)
                finLigne = pos + 1;  // a line end: decided again after it
        }
        u.debut = pos;
        u.codage = codage;
        u.sautOctets = false;
        u.cp1252 = false;
        const char octet = o[pos];
        std::size_t n = 0;
        if (octet == '\r' || octet == '\n') {
            pos += (octet == '\r' && pos + 1 < o.size() && o[pos + 1] == '\n') ? 2 : 1;
            u.caractere = 0x2029;
            u.sautOctets = true;
        } else if (codage != Codage::Windows1252 && (n = LongueurUtf8(o, pos)) > 0) {
            u.caractere = CaractereUtf8(o, pos, n);
            pos += n;
        } else {
            u.caractere = DepuisCp1252(static_cast<unsigned char>(octet));
            u.cp1252 = true;
            ++pos;
        }
        if (EstSautEditeur(u.caractere))
            u.caractere = 0x2029;
        u.fin = pos;
        return true;
    }

private:
    std::string_view o;
    Decoupage decoupage;
    Codage codage = Codage::Utf8;
    std::size_t pos = 0;
    std::size_t finLigne = 0;
};

// What RecomposeOctets assembles: bytes of the original with their encoding,
// a line end, or text put in.
struct Element
{
    enum Sorte { Original, SautOriginal, Nouveau, SautNouveau } sorte;
    std::size_t debut = 0;
    std::size_t fin = 0;
    Codage codage = Codage::Utf8;
    bool cp1252 = false;  // bytes read one by one as Windows-1252
    std::u16string_view texte;  // into the caller's Morceau
};

bool TientEnCp1252(std::u16string_view texte)
{
    bool tient = true;
    PourChaqueCaractere(texte, [&](char32_t c) { tient = tient && VersCp1252(c) >= 0; });
    return tient;
}

// Whether the bytes read as these characters (the editor's text, each
// paragraph break as U+2029).
bool SeRelitComme(std::string_view octets, const std::u32string &texte)
{
    Parcours parcours(octets, Decoupage::TexteEntier);
    Unite u;
    std::size_t i = 0;
    while (parcours.Suivante(u)) {
        if (i >= texte.size() || texte[i] != u.caractere)
            return false;
        ++i;
    }
    return i == texte.size();
}

// The line of the bytes starting at `debut` when it ends with a line end:
// where the next one starts, and its length in the editor's text (line end
// included), as Parcours reads it line by line. False for the last line
// when no line end follows it.
bool LigneEntiere(std::string_view o, std::size_t debut, std::size_t &suivante, std::size_t &longueur16)
{
    // One pass finds the line end and whether the line is all ASCII, the
    // usual file name, where each byte is one character.
    unsigned char haut = 0;
    std::size_t fin = debut;
    while (fin < o.size() && o[fin] != '\r' && o[fin] != '\n')
        haut |= static_cast<unsigned char>(o[fin++]);
    if (fin == o.size())
        return false;
    suivante = fin + ((o[fin] == '\r' && fin + 1 < o.size() && o[fin + 1] == '\n') ? 2 : 1);
    longueur16 = 1 + (fin - debut);
    if (haut < 0x80)
        return true;
    const std::string_view ligne = o.substr(debut, fin - debut);
    const bool cp1252 = CodageLecture(ligne) == Codage::Windows1252;
    longueur16 = 1;
    for (std::size_t i = 0; i < ligne.size();) {
        const std::size_t n = cp1252 ? 0 : LongueurUtf8(ligne, i);
        longueur16 += n == 4 ? 2 : 1;
        i += n > 0 ? n : 1;
    }
    return true;
}

bool EnDebutDeLigne(std::string_view o, std::size_t i)
{
    return i == 0 || o[i - 1] == '\r' || o[i - 1] == '\n';
}

// Builds the bytes of an edited text group by group: the whole text, or each
// line, is one encoding decision. Its buffers serve every group, so a long
// list costs no allocation per line.
class Assemblage
{
public:
    Assemblage(std::string_view origine, Decoupage decoupage, std::string &sortie)
        : origine(origine), decoupage(decoupage), sortie(sortie)
    {
    }

    bool EnDebutDeGroupe() const { return decoupage == Decoupage::ParLigne && elements.empty(); }

    void AjouteOriginal(const Unite &u)
    {
        if (u.sautOctets) {
            Ajoute({Element::SautOriginal, u.debut, u.fin, u.codage, false, {}});
            return;
        }
        if (!elements.empty() && elements.back().sorte == Element::Original && elements.back().fin == u.debut &&
            elements.back().codage == u.codage && elements.back().cp1252 == u.cp1252) {
            elements.back().fin = u.fin;
            return;
        }
        Ajoute({Element::Original, u.debut, u.fin, u.codage, u.cp1252, {}});
    }

    void AjouteNouveau(std::u16string_view texte)
    {
        std::size_t debut = 0;
        for (std::size_t i = 0; i <= texte.size(); ++i) {
            const bool fin = i == texte.size();
            if (!fin && texte[i] != u'\u2029' && texte[i] != u'\u2028')
                continue;
            if (i > debut)
                Ajoute({Element::Nouveau, 0, 0, Codage::Utf8, false, texte.substr(debut, i - debut)});
            if (!fin)
                Ajoute({Element::SautNouveau, 0, 0, Codage::Utf8, false, {}});
            debut = i + 1;
        }
    }

    // Whole lines of the original, as they are: a group of their own each,
    // which rereads as it read (see EmetGroupe).
    void AjouteLignes(std::size_t debut, std::size_t fin) { sortie.append(origine, debut, fin - debut); }

    // The last byte written, for the lone CR before a lone LF.
    char Dernier() const { return sortie.empty() ? '\0' : sortie.back(); }

    void Termine() { EmetGroupe(); }

private:
    void Ajoute(const Element &e)
    {
        elements.push_back(e);
        if (decoupage == Decoupage::ParLigne && (e.sorte == Element::SautOriginal || e.sorte == Element::SautNouveau))
            EmetGroupe();
    }

    // Writes the elements after `sortie`'s bytes into `groupe`, with the
    // characters they stand for in `lu`. `tapeCp1252`: text put in as
    // Windows-1252, else UTF-8; `versUtf8`: the bytes read as Windows-1252
    // are written as the same characters in UTF-8.
    void EcritGroupe(bool tapeCp1252, bool versUtf8)
    {
        groupe.clear();
        lu.clear();
        const auto dernier = [&]() { return groupe.empty() ? Dernier() : groupe.back(); };
        for (const Element &e : elements) {
            switch (e.sorte) {
            case Element::SautOriginal:
                // A lone CR then a lone LF would read as one CR LF: the
                // second of the two breaks the user sees gets its CR.
                if (origine[e.debut] == '\n' && dernier() == '\r')
                    groupe += '\r';
                groupe.append(origine, e.debut, e.fin - e.debut);
                lu += U'\u2029';
                break;
            case Element::SautNouveau:
                groupe += "\r\n";
                lu += U'\u2029';
                break;
            case Element::Original:
                for (std::size_t k = e.debut; k < e.fin;) {
                    std::size_t n = 1;
                    char32_t c;
                    if (e.cp1252) {
                        c = DepuisCp1252(static_cast<unsigned char>(origine[k]));
                        if (versUtf8)
                            AjouteUtf8(groupe, c);
                        else
                            groupe += origine[k];
                    } else {
                        n = LongueurUtf8(origine, k);
                        c = CaractereUtf8(origine, k, n);
                        groupe.append(origine, k, n);
                    }
                    lu += EstSautEditeur(c) ? U'\u2029' : c;
                    k += n;
                }
                break;
            case Element::Nouveau:
                PourChaqueCaractere(e.texte, [&](char32_t c) {
                    if (tapeCp1252)
                        groupe += static_cast<char>(VersCp1252(c));
                    else
                        AjouteUtf8(groupe, c);
                    lu += EstSautEditeur(c) ? U'\u2029' : c;
                });
                break;
            }
        }
    }

    // Writes the elements gathered, one encoding decision, and starts the
    // next group.
    void EmetGroupe()
    {
        bool nouveau = false;
        bool cp1252 = false;
        bool autre = false;
        bool tient = true;
        for (const Element &e : elements) {
            if (e.sorte == Element::Nouveau) {
                nouveau = true;
                tient = tient && TientEnCp1252(e.texte);
            } else if (e.sorte == Element::Original) {
                (e.codage == Codage::Windows1252 ? cp1252 : autre) = true;
            }
        }
        // Text put in keeps the encoding of older text it joins when that
        // can hold it; joining UTF-8 (with stray bytes or not), or with
        // nothing of its own, it is UTF-8. Older text that cannot hold it
        // becomes UTF-8 whole. Every byte the user did not edit stays as it
        // was.
        const bool ancien = nouveau && cp1252 && !autre;
        bool ecrit = false;
        if (!ancien || tient) {
            EcritGroupe(ancien, false);
            // What reopens must be what the user saw. An edit can make the
            // kept bytes read otherwise: a deletion leaves "\xC9\xA0" (older
            // text's "É" and no-break space) as all that is not ASCII, which
            // is then valid UTF-8 ("ɠ"); few UTF-8 characters are left among
            // stray bytes; a typed byte completes a stray lead byte. Only
            // then is the text written in UTF-8, its Windows-1252 characters
            // converted, as that reading is the one that cannot be mistaken.
            // A whole line left as it was always rereads alike, which is why
            // AjouteLignes needs no such check.
            ecrit = SeRelitComme(groupe, lu);
        }
        if (!ecrit)
            EcritGroupe(false, true);
        sortie += groupe;
        elements.clear();
    }

    std::string_view origine;
    Decoupage decoupage;
    std::string &sortie;
    std::vector<Element> elements;  // of the group being gathered
    std::string groupe;
    std::u32string lu;
};

} // namespace

bool EstUtf8Valide(std::string_view octets)
{
    for (std::size_t i = 0; i < octets.size();) {
        const std::size_t n = LongueurUtf8(octets, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::u16string DecodeOctets(std::string_view octets)
{
    std::u16string texte;
    texte.reserve(octets.size());
    const Codage codage = CodageLecture(octets);
    for (std::size_t i = 0; i < octets.size();) {
        const std::size_t n = codage == Codage::Windows1252 ? 0 : LongueurUtf8(octets, i);
        if (n > 0) {
            AjouteUtf16(texte, CaractereUtf8(octets, i, n));
            i += n;
        } else {
            texte += DepuisCp1252(static_cast<unsigned char>(octets[i]));
            ++i;
        }
    }
    return texte;
}

std::u16string TexteEditeur(const std::string &octets, Decoupage decoupage)
{
    std::u16string texte;
    texte.reserve(octets.size());
    Parcours parcours(octets, decoupage);
    Unite u;
    while (parcours.Suivante(u))
        AjouteUtf16(texte, u.caractere);
    return texte;
}

std::string RecomposeOctets(const std::string &origine, Decoupage decoupage, const std::vector<Morceau> &morceaux)
{
    std::size_t taille = origine.size() + 16;
    for (const Morceau &m : morceaux)
        taille += 3 * m.texte.size();
    std::string sortie;
    sortie.reserve(taille);
    Assemblage assemblage(origine, decoupage, sortie);
    Parcours parcours(origine, decoupage);
    Unite u;
    bool reste = parcours.Suivante(u);
    std::size_t position = 0;  // in the editor's text, at the start of u
    // In a list of names, whole lines are passed over or copied at once:
    // after a small edit of a long list, nearly all of it is such lines.
    // Lines from u that end before `limite` in the editor's text: the byte
    // after them, position moved past them.
    const auto lignesEntieres = [&](std::size_t limite) {
        std::size_t bout = u.debut;
        std::size_t suivante = 0;
        std::size_t longueur16 = 0;
        while (LigneEntiere(origine, bout, suivante, longueur16) && position + longueur16 <= limite) {
            position += longueur16;
            bout = suivante;
        }
        return bout;
    };
    const auto repart = [&](std::size_t bout) {
        parcours.Place(bout);
        reste = parcours.Suivante(u);
    };
    const bool parLigne = decoupage == Decoupage::ParLigne;
    for (const Morceau &m : morceaux) {
        if (!m.original) {
            assemblage.AjouteNouveau(m.texte);
            continue;
        }
        // A run never starts or ends inside a character in an ordinary edit;
        // should it do so, the cut character counts as removed.
        while (reste && position < m.debut) {
            if (parLigne && EnDebutDeLigne(origine, u.debut)) {
                const std::size_t bout = lignesEntieres(m.debut);
                if (bout != u.debut) {
                    repart(bout);
                    continue;
                }
            }
            position += u.Longueur16();
            reste = parcours.Suivante(u);
        }
        const std::size_t fin = m.debut + m.longueur;
        while (reste && position + u.Longueur16() <= fin) {
            // Lines that start a group and are kept whole are their own
            // bytes; an empty LF line after a lone CR is not (see
            // EcritGroupe), nor is a last line text may still join.
            if (assemblage.EnDebutDeGroupe() && EnDebutDeLigne(origine, u.debut) &&
                !(origine[u.debut] == '\n' && assemblage.Dernier() == '\r')) {
                const std::size_t debut = u.debut;
                const std::size_t bout = lignesEntieres(fin);
                if (bout != debut) {
                    assemblage.AjouteLignes(debut, bout);
                    repart(bout);
                    continue;
                }
            }
            assemblage.AjouteOriginal(u);
            position += u.Longueur16();
            reste = parcours.Suivante(u);
        }
    }
    assemblage.Termine();
    return sortie;
}
