#pragma once
// The entropy-coded data of a scan, read as libjpeg reads it: Huffman codes
// and raw bits, zeros once a marker is met, restart markers between
// intervals. Defined here, inline: the eighth-size decoder takes a code or a
// bit at a time in its innermost loops.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "image/jpeg_entetes.h"

struct TableHuffman
{
    bool definie = false;
    std::uint16_t rapide[512] = {};  // 9 bits ahead: length << 8 | symbol, 0 when longer
    int maxCode[18] = {};
    int decalage[17] = {};
    std::uint8_t valeurs[256] = {};
};

// The decoding tables of a table libjpeg accepts (DefinitionHuffman::acceptee).
inline void ConstruisTable(TableHuffman &t, const DefinitionHuffman &d)
{
    t = TableHuffman();
    std::copy(d.valeurs, d.valeurs + d.nombre, t.valeurs);
    int code = 0, k = 0;
    for (int l = 1; l <= 16; ++l) {
        t.decalage[l] = k - code;
        for (int i = 0; i < d.compte[l]; ++i, ++k, ++code) {
            if (l <= 9) {
                const int premier = code << (9 - l);
                for (int j = 0; j < 1 << (9 - l); ++j)
                    t.rapide[premier + j] = std::uint16_t(l << 8 | t.valeurs[k]);
            }
        }
        t.maxCode[l] = d.compte[l] ? code - 1 : -1;
        code <<= 1;
    }
    t.maxCode[17] = 0x7FFFFFFF;
    t.definie = true;
}

class DonneesBalayage
{
public:
    explicit DonneesBalayage(Parcours &p) : p(p) {}

    // Bits were taken past the end of the data: as libjpeg does, the rest
    // of the restart interval is left as it is.
    bool Insuffisant() const { return insuffisant; }
    // The data ran out at the end-of-image marker: the picture is left to
    // the whole file's decode, which says so.
    bool FinPrematuree() const { return finPrematuree; }

    // The next marker: the one met inside a scan's data, or the one that
    // starts here; -1 when none does.
    int ProchainMarqueur()
    {
        if (marqueur >= 0)
            return std::exchange(marqueur, -1);
        return p.Marqueur();
    }

    // The data of a scan starts.
    void Demarre()
    {
        Vide();
        marqueur = -1;
        insuffisant = false;
    }

    int Bits(int n)
    {
        if (n == 0)
            return 0;
        if (nBits < n)
            Remplit();
        const int valeur = int(acc >> (64 - n));
        Consomme(n);
        return valeur;
    }

    int Bit() { return Bits(1); }

    // A value of `s` bits, as the codes give signed values.
    int Recoit(int s)
    {
        if (s == 0 || s > 16)
            return 0;
        const int v = Bits(s);
        return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
    }

    int Symbole(const TableHuffman &t)
    {
        if (nBits < 17)
            Remplit();
        const int rapide = t.rapide[acc >> 55];
        if (rapide) {
            Consomme(rapide >> 8);
            return rapide & 0xFF;
        }
        for (int l = 10; l <= 16; ++l) {
            const int code = int(acc >> (64 - l));
            if (code <= t.maxCode[l]) {
                Consomme(l);
                return t.valeurs[(code + t.decalage[l]) & 0xFF];
            }
        }
        // A code no table has: libjpeg warns and reads a 0, having taken one
        // bit more than the longest code.
        Consomme(17);
        return 0;
    }

    // At a restart: the bits left are padding, and the marker is read.
    void Reprend()
    {
        Vide();
        if (marqueur < 0) {
            const int code = p.MarqueurSuivant();
            marqueur = code < 0 ? Marqueur::FinImage : code;
        }
        if (Marqueur::EstReprise(marqueur)) {
            marqueur = -1;
            insuffisant = false;
        }
    }

    // What is left of the data up to the next marker is padding. Restarts
    // left in the padding are skipped; one met within the data stays, for
    // the file to be refused. False when the data ends first.
    bool Termine()
    {
        Vide();
        if (marqueur >= 0)
            return true;
        do {
            marqueur = p.MarqueurSuivant();
            if (marqueur < 0)
                return false;
        } while (Marqueur::EstReprise(marqueur));
        return true;
    }

private:
    void Vide()
    {
        acc = 0;
        nBits = 0;
        reels = 0;
    }

    void Remplit()
    {
        while (nBits <= 56) {
            int o = 0;
            if (marqueur < 0) {
                o = p.Octet();
                if (o == 0xFF) {
                    int suivant = p.Octet();
                    while (suivant == 0xFF)
                        suivant = p.Octet();
                    if (suivant != 0) {
                        marqueur = suivant < 0 ? Marqueur::FinImage : suivant;
                        o = 0;
                    }
                } else if (o < 0) {
                    marqueur = Marqueur::FinImage;
                    o = 0;
                }
            }
            // Past a marker the data reads as zeros, as in libjpeg.
            if (marqueur < 0)
                reels = nBits + 8;
            acc |= std::uint64_t(o) << (56 - nBits);
            nBits += 8;
        }
    }

    void Consomme(int n)
    {
        acc <<= n;
        nBits -= n;
        if (n > reels) {
            finPrematuree = finPrematuree || (!insuffisant && marqueur == Marqueur::FinImage);
            insuffisant = true;
        }
        reels = std::max(0, reels - n);
    }

    Parcours &p;
    std::uint64_t acc = 0;
    int nBits = 0;
    int reels = 0;      // of the bits ahead, those read from the data, before any zeros past a marker
    int marqueur = -1;  // a marker met inside the data, not yet used
    bool insuffisant = false;
    bool finPrematuree = false;
};
