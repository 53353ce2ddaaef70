/*
 * Reads a JPEG's structure without decoding its picture: a buffered forward reader supplies bytes,
 * markers and segments, and separate parsers turn a segment's bytes into frame, Huffman table and
 * scan descriptions. The parsers expect the two length bytes already removed and check sizes
 * before indexing. A scan header can be parsed only after its frame, because component ids are
 * resolved against it, and with the tables accepted so far. Malformed input is reported through
 * the return value.
 */
#include "image/jpeg_entetes.h"

#include <algorithm>
#include <cstring>

#include <QIODevice>

Parcours::Parcours(QIODevice &appareil) : appareil(appareil), tampon(std::size_t(1) << 16) {}

// Skips by reading block after block, without seeking; a count of zero or less succeeds without
// moving.
bool Parcours::Saute(qint64 nombre)
{
    while (nombre > 0) {
        if (i == n && !Remplit())
            return false;
        const std::size_t pas = std::size_t(std::min<qint64>(nombre, qint64(n - i)));
        i += pas;
        nombre -= qint64(pas);
    }
    return true;
}

int Parcours::Marqueur()
{
    // This byte is consumed even when it is not 0xFF, so a failed call cannot be repeated at the
    // same place.
    if (Octet() != 0xFF)
        return -1;
    int code = Octet();
    while (code == 0xFF)
        code = Octet();
    return code;
}

int Parcours::LongueurSegment()
{
    const int fort = Octet();
    const int faible = Octet();
    // A missing high byte is -1 and makes the combined value negative, so the second test catches
    // it. Bytes 0x00 0x11 give 17, hence 15 bytes of content.
    if (faible < 0 || (fort << 8 | faible) < 2)
        return -1;
    return (fort << 8 | faible) - 2;
}

bool Parcours::LisSegment(std::vector<std::uint8_t> &contenu)
{
    const int longueur = LongueurSegment();
    if (longueur < 0)
        return false;
    // Two length bytes bound this allocation to 65533 bytes.
    contenu.resize(std::size_t(longueur));
    for (std::uint8_t &o : contenu) {
        const int lu = Octet();
        if (lu < 0)
            return false;
        o = std::uint8_t(lu);
    }
    return true;
}

int Parcours::MarqueurSuivant()
{
    for (;;) {
        if (!VaAuProchainFF())
            return -1;
        // The search stops with the 0xFF unread, so it is stepped over here.
        ++i;
        int code = Octet();
        while (code == 0xFF)
            code = Octet();
        if (code != 0)
            return code;
    }
}

bool Parcours::VaAuProchainFF()
{
    for (;;) {
        if (i == n && !Remplit())
            return false;
        const void *ff = std::memchr(tampon.data() + i, 0xFF, n - i);
        if (ff) {
            i = std::size_t(static_cast<const unsigned char *>(ff) - tampon.data());
            return true;
        }
        i = n;
    }
}

bool Parcours::Remplit()
{
    // Uses the old block's size, so it must precede the reset; Position() then stays right even
    // when the read fails.
    base += qint64(n);
    i = n = 0;
    const qint64 lus = appareil.read(reinterpret_cast<char *>(tampon.data()), qint64(tampon.size()));
    if (lus <= 0)
        return false;
    n = std::size_t(lus);
    return true;
}

std::optional<Trame> LisTrame(const std::vector<std::uint8_t> &o)
{
    if (o.size() < 6 || o[0] != 8)
        return std::nullopt;
    Trame trame;
    trame.hauteur = o[1] << 8 | o[2];
    trame.largeur = o[3] << 8 | o[4];
    const int nombre = o[5];
    if (trame.hauteur == 0 || trame.largeur == 0 || nombre < 1 || nombre > 4
        || o.size() != std::size_t(6 + 3 * nombre))
        return std::nullopt;
    for (int c = 0; c < nombre; ++c) {
        ComposanteTrame composante;
        composante.id = o[6 + 3 * c];
        composante.h = o[7 + 3 * c] >> 4;
        composante.v = o[7 + 3 * c] & 15;
        composante.quant = o[8 + 3 * c];
        if (composante.h < 1 || composante.h > 4 || composante.v < 1 || composante.v > 4 || composante.quant > 3)
            return std::nullopt;
        trame.hMax = std::max(trame.hMax, composante.h);
        trame.vMax = std::max(trame.vMax, composante.v);
        trame.composantes.push_back(composante);
    }
    // Needs the final maxima, hence a second pass. In 4:2:0, chroma 1x1 under maxima of 2 gives 2
    // % 2 == 0, true; luma 2x2 gives 2 % 4 == 2, false.
    for (ComposanteTrame &c : trame.composantes)
        c.toutesLesBandes = trame.hMax % (2 * c.h) == 0 && trame.vMax % (2 * c.v) == 0;
    return trame;
}

namespace {

// Whether libjpeg takes a table of these code counts and symbols.
bool TableAcceptee(int classe, const std::uint8_t compte[17], const std::uint8_t *valeurs, int nombre)
{
    // The codes of each length leave the all-ones code of that length unused.
    int code = 0;
    // After the addition, code is the first unused code of length l. Two 1-bit codes reach 2 and
    // are refused; one 1-bit and one 2-bit code reach 3, below 4, and pass.
    for (int l = 1; l <= 16; ++l) {
        code += compte[l];
        if (code >= (1 << l))
            return false;
        code <<= 1;
    }
    return classe != 0 || std::all_of(valeurs, valeurs + nombre, [](std::uint8_t s) { return s <= 15; });
}

} // namespace

bool LisTablesHuffman(const std::vector<std::uint8_t> &o, std::vector<DefinitionHuffman> &tables)
{
    tables.clear();
    std::size_t k = 0;
    while (k < o.size()) {
        if (k + 17 > o.size())
            return false;
        DefinitionHuffman t;
        t.classe = o[k] >> 4;
        t.numero = o[k] & 15;
        for (int l = 1; l <= 16; ++l) {
            t.compte[l] = o[k + std::size_t(l)];
            t.nombre += t.compte[l];
        }
        if (t.classe > 1 || t.numero > 3 || t.nombre > 256 || k + 17 + std::size_t(t.nombre) > o.size())
            return false;
        // Points into o, so the tables must be used before that segment buffer is refilled or
        // destroyed.
        t.valeurs = o.data() + k + 17;
        t.acceptee = TableAcceptee(t.classe, t.compte, t.valeurs, t.nombre);
        tables.push_back(t);
        k += 17 + std::size_t(t.nombre);
    }
    return true;
}

namespace {

// The scan's components in the frame, as libjpeg finds them: it files the
// scan's n-th component at position n, but looks a component up as free at
// its position in the frame, so a scan naming the components in some other
// orders (1, 3, 2) is refused there. A component named twice is refused.
bool TrouveComposantes(const std::vector<std::uint8_t> &o, const Trame &trame, EnteteBalayage &balayage)
{
    const std::size_t nombre = trame.composantes.size();
    std::vector<bool> pris(nombre, false);
    std::vector<int> vus;
    for (std::size_t c = 0; c < std::size_t(o[0]); ++c) {
        const int id = o[1 + 2 * c];
        std::size_t place = 0;
        while (place < nombre && (trame.composantes[place].id != id || pris[place]))
            ++place;
        if (place == nombre || std::find(vus.begin(), vus.end(), id) != vus.end())
            return false;
        // Marks the scan position, not place. For 1, 3, 2, the 3 marks position 1, where component
        // 2 sits, so the 2 finds nothing free.
        if (c < nombre)
            pris[c] = true;
        vus.push_back(id);
        balayage.composantes.push_back({place, o[2 + 2 * c] >> 4, o[2 + 2 * c] & 15});
    }
    return true;
}

} // namespace

std::optional<EnteteBalayage> LisBalayage(const std::vector<std::uint8_t> &o, const Trame &trame,
                                          const bool tablesDC[4], const bool tablesAC[4])
{
    if (o.empty())
        return std::nullopt;
    const int nombre = o[0];
    if (nombre < 1 || nombre > 4 || o.size() != std::size_t(4 + 2 * nombre))
        return std::nullopt;
    EnteteBalayage balayage;
    balayage.ss = o[1 + 2 * nombre];
    balayage.se = o[2 + 2 * nombre];
    balayage.ah = o[3 + 2 * nombre] >> 4;
    balayage.al = o[3 + 2 * nombre] & 15;
    const bool dc = balayage.BandeDC();
    // Only a DC scan may interleave components; an AC band belongs to one.
    if (dc ? balayage.se != 0 : (nombre != 1 || balayage.se < balayage.ss || balayage.se > 63))
        return std::nullopt;
    // A refinement adds exactly one bit: ah 2 requires al 1.
    if (balayage.al > 13 || (balayage.ah != 0 && balayage.al != balayage.ah - 1))
        return std::nullopt;
    if (!TrouveComposantes(o, trame, balayage))
        return std::nullopt;
    // Table numbers are nibbles up to 15, so their range is tested before the four-entry arrays
    // are indexed.
    for (const ComposanteBalayage &c : balayage.composantes) {
        // A DC refinement carries raw bits and needs no table.
        if (dc && balayage.ah == 0 && (c.tableDC > 3 || !tablesDC[c.tableDC]))
            return std::nullopt;
        if (!dc && (c.tableAC > 3 || !tablesAC[c.tableAC]))
            return std::nullopt;
    }
    return balayage;
}
