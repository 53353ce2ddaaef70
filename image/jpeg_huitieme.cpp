#include "image/jpeg_huitieme.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <QImage>
#include <QIODevice>

#include <jpeglib.h>

#include "image/jpeg_donnees.h"
#include "image/jpeg_entetes.h"
#include "image/jpeg_libjpeg.h"
#include "image/jpeg_pixels.h"

namespace {

// Zigzag order to natural order.
const int Naturel[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
    // Past the end, for a corrupt run length: as libjpeg does, land on 63.
    63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

struct ComposanteDecodee
{
    int id = 0, h = 1, v = 1, quant = 0;
    bool toutesLesBandes = false;
    int largeurBlocs = 0, hauteurBlocs = 0;  // of the component alone
    int pasBlocs = 0, lignesBlocs = 0;       // padded to whole MCUs
    std::vector<std::int16_t> coefs;         // 64 a block, or 1 (DC) a block
    int predDC = 0;
    // The quantization table as it stood at the component's first scan,
    // which is the one libjpeg keeps.
    bool tableTenue = false;
    int q[64] = {};
};

// The scan being decoded.
struct BalayageEnCours
{
    int nombre = 0;
    ComposanteDecodee *dans[4] = {};
    int tablesDC[4] = {}, tablesAC[4] = {};
    int ss = 0, se = 0, ah = 0, al = 0;
    int reste = 0;  // MCUs left in the restart interval
};

// Decodes the scans of a reduced file. A block whose DC alone makes its
// pixel keeps that one value, and only the components whose blocks give
// 2 x 2 pixels (the colour of a 4:2:0 picture) keep all their coefficients.
class DecodeurHuitieme
{
public:
    explicit DecodeurHuitieme(QIODevice &source) : p(source), donnees(p) {}

    // The picture, or null when this file needs libjpeg (or is faulty).
    QImage Decode();

private:
    bool LisSegment(int code, const std::vector<std::uint8_t> &contenu);
    bool PrendsTrame(const std::vector<std::uint8_t> &o);
    bool DisposeComposantes();
    bool PrendsTables(const std::vector<std::uint8_t> &o);
    bool LisQuantification(const std::vector<std::uint8_t> &o);
    bool DecodeBalayage(const std::vector<std::uint8_t> &o);
    bool PrepareBalayage(const std::vector<std::uint8_t> &o);
    void DemarreDonnees();
    void ParcoursBlocs();
    void AvanceIntervalle();
    void RepartAZero();
    void DecodeBloc(int i, int bx, int by);
    void DecodeDC(ComposanteDecodee &c, std::int16_t *coefs, int table);
    void DecodeAC(std::int16_t *coefs, const TableHuffman &t);
    void AffineAC(std::int16_t *coefs, const TableHuffman &t);
    QImage Sortie();

    Parcours p;
    DonneesBalayage donnees;
    std::optional<Trame> trame;
    int mcuX = 0, mcuY = 0;
    std::vector<ComposanteDecodee> comps;
    int quant[4][64] = {};
    bool quantDefinie[4] = {};
    TableHuffman dc[4], ac[4];
    int intervalle = 0;
    bool adobe = false;
    int eobrun = 0;
    BalayageEnCours courant;
};

bool DecodeurHuitieme::PrendsTrame(const std::vector<std::uint8_t> &o)
{
    if (trame)
        return false;
    trame = LisTrame(o);
    if (!trame)
        return false;
    const std::vector<ComposanteTrame> &composantes = trame->composantes;
    if (composantes.size() != 1 && composantes.size() != 3)
        return false;
    // libjpeg refuses sides over 65500 pixels.
    if (trame->largeur > JPEG_MAX_DIMENSION || trame->hauteur > JPEG_MAX_DIMENSION)
        return false;
    // libjpeg reads three components named R, G and B as RGB, and renames a
    // component named as another before it.
    if (composantes.size() == 3 && composantes[0].id == 'R' && composantes[1].id == 'G' && composantes[2].id == 'B')
        return false;
    for (std::size_t i = 0; i < composantes.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (composantes[i].id == composantes[j].id)
                return false;
    return DisposeComposantes();
}

// Each component's blocks, within the memory a picture may take. Only the
// layouts where every component gives the output's own resolution: grey,
// 4:4:4 and 4:2:0. The others need libjpeg's upsampling.
bool DecodeurHuitieme::DisposeComposantes()
{
    const int hMax = trame->hMax, vMax = trame->vMax;
    mcuX = (trame->largeur + 8 * hMax - 1) / (8 * hMax);
    mcuY = (trame->hauteur + 8 * vMax - 1) / (8 * vMax);
    std::int64_t octets = 0;
    for (const ComposanteTrame &t : trame->composantes) {
        ComposanteDecodee c;
        c.id = t.id;
        c.h = t.h;
        c.v = t.v;
        c.quant = t.quant;
        c.toutesLesBandes = t.toutesLesBandes;
        const int taille = c.toutesLesBandes ? 2 : 1;
        if (taille * c.h != hMax || taille * c.v != vMax)
            return false;
        c.largeurBlocs = int((std::int64_t(trame->largeur) * c.h + 8 * hMax - 1) / (8 * hMax));
        c.hauteurBlocs = int((std::int64_t(trame->hauteur) * c.v + 8 * vMax - 1) / (8 * vMax));
        c.pasBlocs = mcuX * c.h;
        c.lignesBlocs = mcuY * c.v;
        octets += std::int64_t(c.pasBlocs) * c.lignesBlocs * (c.toutesLesBandes ? 64 : 1) * 2;
        comps.push_back(std::move(c));
    }
    if (octets > OctetsPermisJpeg())
        return false;
    for (ComposanteDecodee &c : comps)
        c.coefs.assign(std::size_t(c.pasBlocs) * std::size_t(c.lignesBlocs) * (c.toutesLesBandes ? 64 : 1), 0);
    return true;
}

// A table libjpeg would refuse once a scan uses it is refused here at once:
// the file goes to libjpeg.
bool DecodeurHuitieme::PrendsTables(const std::vector<std::uint8_t> &o)
{
    std::vector<DefinitionHuffman> tables;
    if (!LisTablesHuffman(o, tables))
        return false;
    for (const DefinitionHuffman &t : tables) {
        if (!t.acceptee)
            return false;
        ConstruisTable(t.classe == 0 ? dc[t.numero] : ac[t.numero], t);
    }
    return true;
}

bool DecodeurHuitieme::LisQuantification(const std::vector<std::uint8_t> &o)
{
    std::size_t k = 0;
    while (k < o.size()) {
        const int precision = o[k] >> 4, numero = o[k] & 15;
        const std::size_t taille = precision ? 128 : 64;
        if (precision > 1 || numero > 3 || k + 1 + taille > o.size())
            return false;
        for (int i = 0; i < 64; ++i) {
            const std::size_t j = k + 1 + (precision ? 2 * std::size_t(i) : std::size_t(i));
            quant[numero][Naturel[i]] = precision ? (o[j] << 8 | o[j + 1]) : o[j];
        }
        quantDefinie[numero] = true;
        k += 1 + taille;
    }
    return true;
}

bool DecodeurHuitieme::DecodeBalayage(const std::vector<std::uint8_t> &o)
{
    if (!PrepareBalayage(o))
        return false;
    DemarreDonnees();
    ParcoursBlocs();
    return donnees.Termine();
}

// The scan's header, and the quantization tables of its components as they
// stand at their first scan.
bool DecodeurHuitieme::PrepareBalayage(const std::vector<std::uint8_t> &o)
{
    if (!trame)
        return false;
    bool tablesDC[4], tablesAC[4];
    for (int i = 0; i < 4; ++i) {
        tablesDC[i] = dc[i].definie;
        tablesAC[i] = ac[i].definie;
    }
    const std::optional<EnteteBalayage> entete = LisBalayage(o, *trame, tablesDC, tablesAC);
    if (!entete || (!entete->BandeDC() && !comps[entete->composantes[0].place].toutesLesBandes))
        return false;
    courant = BalayageEnCours();
    courant.nombre = int(entete->composantes.size());
    for (int i = 0; i < courant.nombre; ++i) {
        const ComposanteBalayage &b = entete->composantes[std::size_t(i)];
        ComposanteDecodee &c = comps[b.place];
        if (!c.tableTenue) {
            if (!quantDefinie[c.quant])
                return false;
            std::copy(quant[c.quant], quant[c.quant] + 64, c.q);
            c.tableTenue = true;
        }
        courant.dans[i] = &c;
        courant.tablesDC[i] = b.tableDC;
        courant.tablesAC[i] = b.tableAC;
    }
    courant.ss = entete->ss;
    courant.se = entete->se;
    courant.ah = entete->ah;
    courant.al = entete->al;
    return true;
}

void DecodeurHuitieme::DemarreDonnees()
{
    donnees.Demarre();
    eobrun = 0;
    for (int i = 0; i < courant.nombre; ++i)
        courant.dans[i]->predDC = 0;
    courant.reste = intervalle;
}

// A scan of one component goes through its own blocks; a scan of several,
// through the MCUs of the frame.
void DecodeurHuitieme::ParcoursBlocs()
{
    if (courant.nombre == 1) {
        const ComposanteDecodee &c = *courant.dans[0];
        for (int by = 0; by < c.hauteurBlocs; ++by)
            for (int bx = 0; bx < c.largeurBlocs; ++bx) {
                AvanceIntervalle();
                if (!donnees.Insuffisant())
                    DecodeBloc(0, bx, by);
            }
        return;
    }
    for (int my = 0; my < mcuY; ++my)
        for (int mx = 0; mx < mcuX; ++mx) {
            AvanceIntervalle();
            if (donnees.Insuffisant())
                continue;
            for (int i = 0; i < courant.nombre; ++i) {
                const ComposanteDecodee &c = *courant.dans[i];
                for (int v = 0; v < c.v; ++v)
                    for (int h = 0; h < c.h; ++h)
                        DecodeBloc(i, mx * c.h + h, my * c.v + v);
            }
        }
}

// Before each MCU: a restart where the interval ends.
void DecodeurHuitieme::AvanceIntervalle()
{
    if (intervalle == 0)
        return;
    if (courant.reste == 0) {
        RepartAZero();
        courant.reste = intervalle;
    }
    --courant.reste;
}

// At a restart every prediction starts again.
void DecodeurHuitieme::RepartAZero()
{
    donnees.Reprend();
    for (ComposanteDecodee &c : comps)
        c.predDC = 0;
    eobrun = 0;
}

void DecodeurHuitieme::DecodeBloc(int i, int bx, int by)
{
    ComposanteDecodee &c = *courant.dans[i];
    const std::size_t index = std::size_t(by) * std::size_t(c.pasBlocs) + std::size_t(bx);
    std::int16_t *coefs = c.coefs.data() + index * (c.toutesLesBandes ? 64 : 1);
    if (courant.ss == 0)
        DecodeDC(c, coefs, courant.tablesDC[i]);
    else if (courant.ah == 0)
        DecodeAC(coefs, ac[courant.tablesAC[i]]);
    else
        AffineAC(coefs, ac[courant.tablesAC[i]]);
}

// The DC coefficient, or one more bit of it; a refinement needs no table.
void DecodeurHuitieme::DecodeDC(ComposanteDecodee &c, std::int16_t *coefs, int table)
{
    if (courant.ah == 0) {
        const int s = donnees.Symbole(dc[table]);
        // Wraps rather than overflows on corrupt data.
        c.predDC = int(unsigned(c.predDC) + unsigned(donnees.Recoit(s)));
        coefs[0] = std::int16_t(unsigned(c.predDC) << courant.al);
    } else if (donnees.Bit()) {
        coefs[0] = std::int16_t(coefs[0] | (1 << courant.al));
    }
}

// The first pass over a band of finer coefficients, with its runs of blocks
// that have none.
void DecodeurHuitieme::DecodeAC(std::int16_t *coefs, const TableHuffman &t)
{
    if (eobrun > 0) {
        --eobrun;
        return;
    }
    for (int k = courant.ss; k <= courant.se; ++k) {
        const int symbole = donnees.Symbole(t);
        const int r = symbole >> 4, s = symbole & 15;
        if (s) {
            k += r;
            coefs[Naturel[k]] = std::int16_t(unsigned(donnees.Recoit(s)) << courant.al);
        } else if (r == 15) {
            k += 15;
        } else {
            eobrun = 1 << r;
            if (r)
                eobrun += donnees.Bits(r);
            --eobrun;
            break;
        }
    }
}

// Refinement: one more bit of the coefficients already non-zero, and the
// new ones, of magnitude 1 at this bit.
void DecodeurHuitieme::AffineAC(std::int16_t *coefs, const TableHuffman &t)
{
    const int p1 = 1 << courant.al, m1 = -1 * (1 << courant.al);
    const int se = courant.se;
    int k = courant.ss;
    if (eobrun == 0) {
        for (; k <= se; ++k) {
            const int symbole = donnees.Symbole(t);
            int r = symbole >> 4, s = symbole & 15;
            if (s) {
                s = donnees.Bit() ? p1 : m1;
            } else if (r != 15) {
                eobrun = 1 << r;
                if (r)
                    eobrun += donnees.Bits(r);
                break;
            }
            do {
                std::int16_t &coef = coefs[Naturel[k]];
                if (coef != 0) {
                    if (donnees.Bit() && (coef & p1) == 0)
                        coef = std::int16_t(coef + (coef >= 0 ? p1 : m1));
                } else if (--r < 0) {
                    break;
                }
                ++k;
            } while (k <= se);
            if (s)
                coefs[Naturel[k]] = std::int16_t(s);
        }
    }
    if (eobrun > 0) {
        for (; k <= se; ++k) {
            std::int16_t &coef = coefs[Naturel[k]];
            if (coef != 0 && donnees.Bit() && (coef & p1) == 0)
                coef = std::int16_t(coef + (coef >= 0 ? p1 : m1));
        }
        --eobrun;
    }
}

bool DecodeurHuitieme::LisSegment(int code, const std::vector<std::uint8_t> &contenu)
{
    switch (code) {
    case Marqueur::TrameProgressive:
        return PrendsTrame(contenu);
    case Marqueur::TablesHuffman:
        return PrendsTables(contenu);
    case Marqueur::Quantification:
        return LisQuantification(contenu);
    case Marqueur::IntervalleReprise:
        if (contenu.size() != 2)
            return false;
        intervalle = contenu[0] << 8 | contenu[1];
        return true;
    case Marqueur::Balayage:
        return DecodeBalayage(contenu) && !donnees.FinPrematuree();
    case Marqueur::Adobe:
        adobe = adobe || (contenu.size() >= 5 && std::memcmp(contenu.data(), "Adobe", 5) == 0);
        return true;
    default:
        // Any other kind of frame is libjpeg's.
        return !Marqueur::EstTrame(code);
    }
}

QImage DecodeurHuitieme::Decode()
{
    if (p.Octet() != 0xFF || p.Octet() != Marqueur::DebutImage)
        return {};
    std::vector<std::uint8_t> contenu;
    for (;;) {
        const int code = donnees.ProchainMarqueur();
        if (code == Marqueur::FinImage)
            break;
        if (code < 0 || (code >= Marqueur::Reprise0 && code <= Marqueur::DebutImage) || code == Marqueur::Temporaire)
            return {};
        if (!p.LisSegment(contenu) || !LisSegment(code, contenu))
            return {};
    }
    // An Adobe marker can say RGB, or leave the colours untransformed: libjpeg's.
    if (comps.empty() || adobe)
        return {};
    for (const ComposanteDecodee &c : comps)
        if (!c.tableTenue)
            return {};
    return Sortie();
}

QImage DecodeurHuitieme::Sortie()
{
    const int l = (trame->largeur + 7) / 8, h = (trame->hauteur + 7) / 8;
    // Each component's samples at the output's resolution.
    std::vector<std::vector<std::uint8_t>> plans(comps.size());
    for (std::size_t i = 0; i < comps.size(); ++i) {
        const ComposanteDecodee &c = comps[i];
        const CoefficientsComposante coefficients{c.coefs.data(), c.toutesLesBandes, c.pasBlocs, c.q};
        if (!PlanHuitieme(coefficients, l, h, plans[i]))
            return {};
    }
    return ImageDesPlans(plans, l, h);
}

} // namespace

QImage DecodeHuitiemeJpeg(QIODevice &reduit)
{
    const qint64 debut = reduit.pos();
    {
        DecodeurHuitieme decodeur(reduit);
        QImage image = decodeur.Decode();
        if (!image.isNull())
            return image;
    }
    // Another layout, or a fault: libjpeg decodes it, or says what it is.
    if (!reduit.seek(debut))
        return {};
    return DecodeHuitiemeParLibjpeg(reduit);
}
