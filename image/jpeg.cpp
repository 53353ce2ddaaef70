#include "image/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <QImage>
#include <QImageReader>
#include <QIODevice>
#include <QString>

#include <jerror.h>
#include <jpeglib.h>

#include "storage/erreurs.h"

namespace {

enum class Verdict { Inconnu, Complet, Premature, TropGrand };

// libjpeg's state for one check: its error handler jumps back to the check
// instead of ending the process, and its source reads the device by blocks.
struct Verification
{
    jpeg_decompress_struct info;
    jpeg_error_mgr erreurs;
    jpeg_source_mgr source;
    std::jmp_buf retour;
    QIODevice *appareil = nullptr;
    bool enDecodage = false;
    Verdict verdict = Verdict::Inconnu;
    QImage *image = nullptr;  // owned by the caller: nothing with a destructor between the jumps
    JOCTET tampon[4096];
};

Verification &DeLInfo(j_common_ptr info)
{
    return *reinterpret_cast<Verification *>(reinterpret_cast<char *>(info)
                                             - offsetof(Verification, info));
}

void QuitteSurErreur(j_common_ptr info)
{
    Verification &v = DeLInfo(info);
    const int code = info->err->msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)
        v.verdict = Verdict::TropGrand;
    std::longjmp(v.retour, 1);
}

// Warnings: only "the data ran out before the end-of-image marker" counts,
// once the rows are being made. Data that runs out at a restart marker is an
// interval damaged inside the file, which the decoder leaves as it is and
// goes on with the next one; the picture is still shown.
void Avertit(j_common_ptr info, int niveau)
{
    Verification &v = DeLInfo(info);
    if (niveau >= 0 || !v.enDecodage)
        return;
    const int code = info->err->msg_code;
    const int marqueur = reinterpret_cast<j_decompress_ptr>(info)->unread_marker;
    if ((code == JWRN_HIT_MARKER && marqueur == JPEG_EOI) || code == JWRN_JPEG_EOF) {
        v.verdict = Verdict::Premature;
        std::longjmp(v.retour, 1);
    }
}

void Silence(j_common_ptr) {}

void InitialiseSource(j_decompress_ptr) {}

boolean RemplitTampon(j_decompress_ptr info)
{
    Verification &v = DeLInfo(reinterpret_cast<j_common_ptr>(info));
    qint64 lus = v.appareil->read(reinterpret_cast<char *>(v.tampon), sizeof v.tampon);
    if (lus <= 0) {
        // As libjpeg's own file source does: say so, then end the data.
        WARNMS(info, JWRN_JPEG_EOF);
        v.tampon[0] = 0xFF;
        v.tampon[1] = JPEG_EOI;
        lus = 2;
    }
    v.source.next_input_byte = v.tampon;
    v.source.bytes_in_buffer = static_cast<size_t>(lus);
    return TRUE;
}

void SauteDonnees(j_decompress_ptr info, long nombre)
{
    Verification &v = DeLInfo(reinterpret_cast<j_common_ptr>(info));
    if (nombre <= 0)
        return;
    if (static_cast<size_t>(nombre) <= v.source.bytes_in_buffer) {
        v.source.next_input_byte += nombre;
        v.source.bytes_in_buffer -= static_cast<size_t>(nombre);
        return;
    }
    const qint64 reste = nombre - static_cast<qint64>(v.source.bytes_in_buffer);
    v.source.bytes_in_buffer = 0;
    if (!v.appareil->seek(v.appareil->pos() + reste))
        v.appareil->seek(v.appareil->size());
}

void TermineSource(j_decompress_ptr) {}

// The 8 x 8 blocks of every component that the frame header announces.
std::int64_t NombreBlocs(const jpeg_decompress_struct &info)
{
    std::int64_t blocs = 0;
    for (int i = 0; i < info.num_components; ++i)
        blocs += std::int64_t(info.comp_info[i].width_in_blocks) * info.comp_info[i].height_in_blocks;
    return blocs;
}

// The bound Qt's readers put on a picture's memory, in bytes.
std::int64_t OctetsPermis()
{
    const std::int64_t mega = QImageReader::allocationLimit() > 0 ? QImageReader::allocationLimit() : 256;
    return mega * 1024 * 1024;
}

// Starts a decompression of `v`'s device and reads its header; a fault
// jumps back to the caller's setjmp. Progressive pictures keep every
// coefficient while they decode: the same bound as for the pictures the
// decoder makes.
void LisEntete(Verification &v)
{
    jpeg_create_decompress(&v.info);
    v.info.mem->max_memory_to_use = static_cast<long>(OctetsPermis());
    v.info.src = &v.source;
    jpeg_read_header(&v.info, TRUE);
}

// Everything that holds setjmp's context lives in `v`, so nothing with a
// destructor is skipped by the jump. With a size of -1 every file is gone
// through.
void Verifie(Verification &v, std::int64_t tailleFichier)
{
    if (setjmp(v.retour) != 0)
        return;
    LisEntete(v);
    // The smallest Huffman code is one bit, and every block of a sequential
    // JPEG takes at least two; real pictures take tens of bytes a block. A
    // file under a byte a block is either a very flat picture, quick to go
    // through, or one whose header lies about its size.
    if (tailleFichier >= 0 && tailleFichier >= NombreBlocs(v.info)) {
        v.verdict = Verdict::Complet;
        return;
    }
    // Only the data is looked at: the smallest reduced scale and one row.
    v.info.scale_num = 1;
    v.info.scale_denom = 8;
    v.info.dct_method = JDCT_IFAST;
    v.info.do_fancy_upsampling = FALSE;
    v.info.buffered_image = FALSE;
    v.enDecodage = true;
    jpeg_start_decompress(&v.info);
    const size_t largeur = size_t(v.info.output_width) * size_t(v.info.output_components);
    JSAMPARRAY ligne = (*v.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&v.info), JPOOL_IMAGE,
                                                   JDIMENSION(largeur), 1);
    while (v.info.output_scanline < v.info.output_height)
        jpeg_read_scanlines(&v.info, ligne, 1);
    v.verdict = Verdict::Complet;
}

// A stretch of the file that the reduced JPEG keeps.
struct Morceau
{
    qint64 debut;
    qint64 longueur;
};

// Reads a device forwards by blocks: byte by byte, or straight to the next
// 0xFF, which is how the end of a scan's data is found without decoding it.
class Parcours
{
public:
    explicit Parcours(QIODevice &appareil) : appareil(appareil), tampon(std::size_t(1) << 16) {}

    qint64 Position() const { return base + qint64(i); }

    // The next byte, or -1 at the end of the data.
    int Octet()
    {
        if (i == n && !Remplit())
            return -1;
        return tampon[i++];
    }

    bool Saute(qint64 nombre)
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

    // Stops on the next 0xFF byte, unread; false at the end of the data.
    bool VaAuProchainFF()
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

    // Reads on to the next marker of entropy-coded data, where 0xFF 0x00
    // is a data byte and 0xFF may repeat before a code: the marker's code,
    // or -1 at the end of the data.
    int MarqueurSuivant()
    {
        for (;;) {
            if (!VaAuProchainFF())
                return -1;
            ++i;
            int code = Octet();
            while (code == 0xFF)
                code = Octet();
            if (code != 0)
                return code;
        }
    }

private:
    bool Remplit()
    {
        base += qint64(n);
        i = n = 0;
        const qint64 lus = appareil.read(reinterpret_cast<char *>(tampon.data()), qint64(tampon.size()));
        if (lus <= 0)
            return false;
        n = std::size_t(lus);
        return true;
    }

    QIODevice &appareil;
    std::vector<unsigned char> tampon;
    std::size_t i = 0;
    std::size_t n = 0;
    qint64 base = 0;
};

// One component of the frame, and whether its blocks still give more than
// one pixel each at an eighth of the picture's size: libjpeg then decodes a
// subsampled component with a larger reduced DCT, which reads its first
// coefficients beyond the DC, so every scan of it is kept.
struct Composante
{
    int id;
    bool toutesLesBandes;
};

// A progressive frame header (after its length) the decoder takes: 8-bit
// samples, a height in the header itself, one to four components.
bool LisTrame(const std::vector<int> &o, std::vector<Composante> &composantes)
{
    if (o.size() < 6 || o[0] != 8)
        return false;
    const int hauteur = o[1] << 8 | o[2];
    const int largeur = o[3] << 8 | o[4];
    const int nombre = o[5];
    if (hauteur == 0 || largeur == 0 || nombre < 1 || nombre > 4 || o.size() != std::size_t(6 + 3 * nombre))
        return false;
    int hMax = 1, vMax = 1;
    for (int c = 0; c < nombre; ++c) {
        const int h = o[7 + 3 * c] >> 4, v = o[7 + 3 * c] & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4 || o[8 + 3 * c] > 3)
            return false;
        hMax = std::max(hMax, h);
        vMax = std::max(vMax, v);
    }
    for (int c = 0; c < nombre; ++c) {
        const int h = o[7 + 3 * c] >> 4, v = o[7 + 3 * c] & 15;
        composantes.push_back({o[6 + 3 * c], hMax % (2 * h) == 0 && vMax % (2 * v) == 0});
    }
    return true;
}

// Notes which Huffman tables a table segment defines, and whether the
// decoder takes each when a scan uses it: the codes fit their lengths
// without the all-ones code, and a DC table's symbols are size categories
// up to 15. False when the decoder refuses the segment itself.
bool LisTables(const std::vector<int> &o, bool tablesDC[4], bool tablesAC[4])
{
    std::size_t k = 0;
    while (k < o.size()) {
        if (k + 17 > o.size())
            return false;
        const int classe = o[k] >> 4, numero = o[k] & 15;
        if (classe > 1 || numero > 3)
            return false;
        int codes = 0;
        for (int l = 1; l <= 16; ++l)
            codes += o[k + std::size_t(l)];
        if (codes > 256 || k + 17 + std::size_t(codes) > o.size())
            return false;
        bool valide = true;
        int code = 0;
        for (int l = 1; l <= 16; ++l) {
            code += o[k + std::size_t(l)];
            valide = valide && code < (1 << l);
            code <<= 1;
        }
        if (classe == 0)
            valide = valide && std::all_of(o.begin() + std::ptrdiff_t(k + 17), o.begin() + std::ptrdiff_t(k + 17 + std::size_t(codes)),
                                           [](int s) { return s <= 15; });
        // A table the decoder would refuse stands for none: a scan that
        // uses it sends the whole file to the decoder.
        (classe == 0 ? tablesDC : tablesAC)[numero] = valide;
        k += 17 + std::size_t(codes);
    }
    return true;
}

// A scan header (after its length) the decoder takes, and whether the
// eighth-size picture needs the scan: a DC scan, or any scan of a
// component that keeps all its bands.
bool LisBalayage(const std::vector<int> &o, const std::vector<Composante> &composantes, const bool tablesDC[4],
                 const bool tablesAC[4], bool &utile)
{
    if (o.empty())
        return false;
    const int nombre = o[0];
    if (nombre < 1 || nombre > 4 || o.size() != std::size_t(4 + 2 * nombre))
        return false;
    const int ss = o[1 + 2 * nombre], se = o[2 + 2 * nombre];
    const int ah = o[3 + 2 * nombre] >> 4, al = o[3 + 2 * nombre] & 15;
    const bool dc = ss == 0;
    if (dc ? se != 0 : (nombre != 1 || se < ss || se > 63))
        return false;
    if (al > 13 || (ah != 0 && al != ah - 1))
        return false;
    utile = dc;
    std::vector<int> vus;
    // libjpeg files the scan's n-th component at position n, but looks a
    // component up as free at its position in the frame: a scan naming the
    // components in some other orders (1, 3, 2) is refused there, and so
    // it goes to libjpeg whole.
    std::vector<bool> pris(composantes.size(), false);
    for (int c = 0; c < nombre; ++c) {
        const int id = o[1 + 2 * c];
        std::size_t place = 0;
        while (place < composantes.size() && (composantes[place].id != id || pris[place]))
            ++place;
        if (place == composantes.size() || std::find(vus.begin(), vus.end(), id) != vus.end())
            return false;
        if (std::size_t(c) < pris.size())
            pris[std::size_t(c)] = true;
        vus.push_back(id);
        const Composante *composante = &composantes[place];
        const int dcTable = o[2 + 2 * c] >> 4, acTable = o[2 + 2 * c] & 15;
        // A DC refinement carries raw bits and needs no table.
        if (dc && ah == 0 && (dcTable > 3 || !tablesDC[dcTable]))
            return false;
        if (!dc && (acTable > 3 || !tablesAC[acTable]))
            return false;
        utile = utile || composante->toutesLesBandes;
    }
    return true;
}

// The stretches of the file that make its reduced JPEG: every marker
// segment, the scans the eighth-size picture needs, the end-of-image
// marker. Empty when the reduced JPEG cannot stand for the whole file.
std::vector<Morceau> MorceauxDuHuitieme(QIODevice &fichier)
{
    std::vector<Morceau> morceaux;
    const auto garde = [&morceaux](qint64 debut, qint64 fin) {
        if (!morceaux.empty() && morceaux.back().debut + morceaux.back().longueur == debut)
            morceaux.back().longueur += fin - debut;
        else
            morceaux.push_back({debut, fin - debut});
    };
    if (!fichier.seek(0))
        return {};
    Parcours p(fichier);
    if (p.Octet() != 0xFF || p.Octet() != 0xD8)
        return {};
    garde(0, 2);

    std::vector<Composante> composantes;
    bool tablesDC[4] = {}, tablesAC[4] = {};
    bool balayageGarde = false;
    // The marker that ended a scan's data, already read.
    int codeSuivant = -1;
    qint64 debutSuivant = 0;
    // Far more segments than any camera or encoder writes.
    for (int segments = 0; segments < 100000; ++segments) {
        qint64 debut = debutSuivant;
        int code = codeSuivant;
        codeSuivant = -1;
        if (code < 0) {
            debut = p.Position();
            if (p.Octet() != 0xFF)
                return {};
            do
                code = p.Octet();
            while (code == 0xFF);
            if (code < 0)
                return {};
        }
        if (code == 0xD9) {
            garde(debut, p.Position());
            // Without any scan kept, libjpeg would find no scan at all.
            return composantes.empty() || !balayageGarde ? std::vector<Morceau>() : morceaux;
        }
        const bool entete = code == 0xC2 || code == 0xC4 || code == 0xDA;
        const bool autre = code == 0xDB || code == 0xDD || code == 0xFE || (code >= 0xE0 && code <= 0xEF);
        // Another kind of frame, arithmetic coding, a second image, a
        // restart outside a scan, a reserved marker: the whole file.
        if (!entete && !autre)
            return {};
        const int fort = p.Octet();
        const int faible = p.Octet();
        if (faible < 0 || (fort << 8 | faible) < 2)
            return {};
        const int longueur = (fort << 8 | faible) - 2;
        if (autre) {
            if (!p.Saute(longueur))
                return {};
            garde(debut, p.Position());
            continue;
        }
        std::vector<int> contenu(std::size_t(longueur), 0);
        for (int &o : contenu) {
            o = p.Octet();
            if (o < 0)
                return {};
        }
        if (code == 0xC2) {
            if (!composantes.empty() || !LisTrame(contenu, composantes))
                return {};
            garde(debut, p.Position());
            continue;
        }
        if (code == 0xC4) {
            if (!LisTables(contenu, tablesDC, tablesAC))
                return {};
            garde(debut, p.Position());
            continue;
        }
        bool utile = false;
        if (composantes.empty() || !LisBalayage(contenu, composantes, tablesDC, tablesAC, utile))
            return {};
        // The scan's data runs to the first marker that is not a restart.
        do {
            codeSuivant = p.MarqueurSuivant();
            if (codeSuivant < 0)
                return {};
        } while (codeSuivant >= 0xD0 && codeSuivant <= 0xD7);
        // From the last 0xFF before the code.
        debutSuivant = p.Position() - 2;
        if (utile)
            garde(debut, debutSuivant);
        balayageGarde = balayageGarde || utile;
    }
    return {};
}

// Reads the kept stretches of a file one after the other, as one JPEG.
class LectureMorceaux : public QIODevice
{
public:
    LectureMorceaux(QIODevice &fichier, std::vector<Morceau> morceaux)
        : fichier(fichier), morceaux(std::move(morceaux))
    {
        for (const Morceau &m : this->morceaux) {
            debuts.push_back(total);
            total += m.longueur;
        }
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return total; }

protected:
    qint64 readData(char *donnees, qint64 maximum) override
    {
        qint64 position = pos();
        qint64 lus = 0;
        bool echec = false;
        while (lus < maximum && position < total && !echec) {
            // The last stretch that starts at or before the position.
            const std::size_t k =
                    std::size_t(std::upper_bound(debuts.begin(), debuts.end(), position) - debuts.begin()) - 1;
            const qint64 dans = position - debuts[k];
            const qint64 pas = std::min(maximum - lus, morceaux[k].longueur - dans);
            const qint64 n = fichier.seek(morceaux[k].debut + dans) ? fichier.read(donnees + lus, pas) : -1;
            echec = n <= 0;
            if (!echec) {
                lus += n;
                position += n;
            }
        }
        return echec && lus == 0 ? -1 : lus;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &fichier;
    std::vector<Morceau> morceaux;
    std::vector<qint64> debuts;
    qint64 total = 0;
};


// The eighth-size picture of a reduced progressive JPEG, as Qt's decoder
// makes it (slow integer DCT, the same upsampling), in 32-bit colour or
// grey. libjpeg estimates the coefficients of scans it never saw from the
// neighbouring blocks, and since version 2.1 that estimate moves the block
// averages too; the scans left out are left out on purpose, so it is turned
// off and the picture is that of the whole file. Colour spaces other than
// grey, YCbCr and RGB are left to Qt's decoder.
void DecodeHuitieme(Verification &v)
{
    if (setjmp(v.retour) != 0)
        return;
    LisEntete(v);
    const bool gris = v.info.jpeg_color_space == JCS_GRAYSCALE && v.info.num_components == 1;
    const bool couleur = (v.info.jpeg_color_space == JCS_YCbCr || v.info.jpeg_color_space == JCS_RGB)
                         && v.info.num_components == 3;
    if (!gris && !couleur)
        return;
    v.info.out_color_space = gris ? JCS_GRAYSCALE : JCS_RGB;
    v.info.scale_num = 1;
    v.info.scale_denom = 8;
    v.info.dct_method = JDCT_ISLOW;
    v.info.do_block_smoothing = FALSE;
    // Data that runs out before the end-of-image marker leaves the picture
    // to the whole file's decode, which says so.
    v.enDecodage = true;
    jpeg_start_decompress(&v.info);
    const int largeur = int(v.info.output_width);
    const int hauteur = int(v.info.output_height);
    *v.image = QImage(largeur, hauteur, gris ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (v.image->isNull())
        return;
    JSAMPARRAY ligne = (*v.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&v.info), JPOOL_IMAGE,
                                                   JDIMENSION(largeur * v.info.output_components), 1);
    while (v.info.output_scanline < v.info.output_height) {
        const int y = int(v.info.output_scanline);
        jpeg_read_scanlines(&v.info, ligne, 1);
        if (gris) {
            std::memcpy(v.image->scanLine(y), ligne[0], std::size_t(largeur));
            continue;
        }
        auto *sortie = reinterpret_cast<QRgb *>(v.image->scanLine(y));
        const JSAMPLE *rvb = ligne[0];
        for (int x = 0; x < largeur; ++x, rvb += 3)
            sortie[x] = qRgb(rvb[0], rvb[1], rvb[2]);
    }
    jpeg_finish_decompress(&v.info);
    v.verdict = Verdict::Complet;
}

// The decoder's state, reading `source` from its current position.
std::unique_ptr<Verification> PrepareDecodeur(QIODevice &source)
{
    auto v = std::make_unique<Verification>();
    v->appareil = &source;
    v->info.err = jpeg_std_error(&v->erreurs);
    v->erreurs.error_exit = QuitteSurErreur;
    v->erreurs.emit_message = Avertit;
    v->erreurs.output_message = Silence;
    v->source.init_source = InitialiseSource;
    v->source.fill_input_buffer = RemplitTampon;
    v->source.skip_input_data = SauteDonnees;
    v->source.resync_to_restart = jpeg_resync_to_restart;
    v->source.term_source = TermineSource;
    v->source.next_input_byte = nullptr;
    v->source.bytes_in_buffer = 0;
    return v;
}

} // namespace

namespace {

// What Verifie finds, with the size the header claims.
struct Constat
{
    Verdict verdict;
    std::int64_t largeur, hauteur;
};

Constat Constate(QIODevice &source, std::int64_t tailleFichier)
{
    const std::unique_ptr<Verification> v = PrepareDecodeur(source);
    Verifie(*v, tailleFichier);
    const Constat constat{v->verdict, v->info.image_width, v->info.image_height};
    jpeg_destroy_decompress(&v->info);
    return constat;
}

} // namespace

void VerifieDonneesJpeg(QIODevice &source, std::int64_t tailleFichier)
{
    const Constat constat = Constate(source, tailleFichier);
    if (constat.verdict == Verdict::Premature)
        throw ErreurFichier("Premature end of JPEG file");
    if (constat.verdict == Verdict::TropGrand) {
        throw ErreurFichier(QStringLiteral("Picture too large to be shown: %1 x %2 pixels")
                                    .arg(constat.largeur)
                                    .arg(constat.hauteur)
                                    .toStdString());
    }
}

bool DonneesJpegEpuisees(QIODevice &source)
{
    return Constate(source, -1).verdict == Verdict::Premature;
}

std::unique_ptr<QIODevice> OuvreHuitiemeJpeg(QIODevice &fichier)
{
    std::vector<Morceau> morceaux = MorceauxDuHuitieme(fichier);
    if (morceaux.empty())
        return nullptr;
    return std::make_unique<LectureMorceaux>(fichier, std::move(morceaux));
}

namespace {

// ---------------------------------------------------------------------------
// The eighth-size picture decoded here, from the scans of the reduced file:
// libjpeg decodes a progressive file into a coefficient buffer of the whole
// picture, 72 MB for 24 megapixels, which takes longer to allocate and clear
// than the scans take to decode. Here a block whose DC alone makes its pixel
// keeps that one value, and only the components whose blocks give 2 x 2
// pixels (the colour of a 4:2:0 picture) keep all their coefficients. Every
// step gives, bit for bit, what libjpeg gives at an eighth: its 1 x 1 and
// 2 x 2 reduced DCTs, its output range limit and its YCbCr conversion.

// Zigzag order to natural order.
const int Naturel[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
    // Past the end, for a corrupt run length: as libjpeg does, land on 63.
    63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// libjpeg's range limit after an inverse DCT: the value is masked to 10
// bits, then mapped to a sample with 128 added and clamped.
int LimiteIdct(int x)
{
    const int i = x & 1023;
    if (i < 128)
        return i + 128;
    if (i < 512)
        return 255;
    if (i < 896)
        return 0;
    return i - 896;
}

int Limite(int x)
{
    return x < 0 ? 0 : (x > 255 ? 255 : x);
}

struct TableHuffman
{
    bool definie = false;
    std::uint16_t rapide[512] = {};  // 9 bits ahead: length << 8 | symbol, 0 when longer
    int maxCode[18] = {};
    int decalage[17] = {};
    std::uint8_t valeurs[256] = {};
};

bool ConstruisTable(TableHuffman &t, const std::uint8_t compte[17], const std::uint8_t *valeurs, int nombre)
{
    t = TableHuffman();
    std::copy(valeurs, valeurs + nombre, t.valeurs);
    int code = 0, k = 0;
    for (int l = 1; l <= 16; ++l) {
        t.decalage[l] = k - code;
        for (int i = 0; i < compte[l]; ++i, ++k, ++code) {
            if (code >= (1 << l))
                return false;
            if (l <= 9) {
                const int premier = code << (9 - l);
                for (int j = 0; j < 1 << (9 - l); ++j)
                    t.rapide[premier + j] = std::uint16_t(l << 8 | t.valeurs[k]);
            }
        }
        // As in libjpeg, the codes of a length must leave the all-ones code
        // unused; a table that does not is refused.
        if (code >= (1 << l))
            return false;
        t.maxCode[l] = compte[l] ? code - 1 : -1;
        code <<= 1;
    }
    t.maxCode[17] = 0x7FFFFFFF;
    t.definie = true;
    return true;
}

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

class DecodeurHuitieme
{
public:
    explicit DecodeurHuitieme(QIODevice &source) : p(source) {}

    // The picture, or null when this file needs libjpeg (or is faulty).
    QImage Decode();

private:
    int ProchainMarqueur();
    bool LisSegment(std::vector<std::uint8_t> &contenu);
    bool LisTrameDecodee(const std::vector<std::uint8_t> &o);
    bool LisTablesHuffman(const std::vector<std::uint8_t> &o);
    bool LisQuantification(const std::vector<std::uint8_t> &o);
    bool DecodeBalayage(const std::vector<std::uint8_t> &o);
    QImage Sortie();

    // Bits of the scan data.
    void Remplit();
    int Bits(int n);
    int Bit() { return Bits(1); }
    int Recoit(int s);
    int Symbole(const TableHuffman &t);
    void Consomme(int n);
    void RepartAZero();

    Parcours p;
    std::uint64_t acc = 0;
    int nBits = 0;
    int reels = 0;      // of the bits ahead, those read from the data, before any zeros past a marker
    int marqueur = -1;  // a marker met inside the data, not yet used
    // Bits were taken past the end of the data: as libjpeg does, the rest
    // of the restart interval is left as it is.
    bool insuffisant = false;
    // The data ran out at the end-of-image marker: the picture is left to the
    // whole file's decode, which says so.
    bool finPrematuree = false;

    int largeur = 0, hauteur = 0;
    int hMax = 1, vMax = 1, mcuX = 0, mcuY = 0;
    std::vector<ComposanteDecodee> comps;
    int quant[4][64] = {};
    bool quantDefinie[4] = {};
    TableHuffman dc[4], ac[4];
    int intervalle = 0;
    bool adobe = false;
    int eobrun = 0;
};

void DecodeurHuitieme::Remplit()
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
                    marqueur = suivant < 0 ? 0xD9 : suivant;
                    o = 0;
                }
            } else if (o < 0) {
                marqueur = 0xD9;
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

int DecodeurHuitieme::Bits(int n)
{
    if (n == 0)
        return 0;
    if (nBits < n)
        Remplit();
    const int valeur = int(acc >> (64 - n));
    Consomme(n);
    return valeur;
}

void DecodeurHuitieme::Consomme(int n)
{
    acc <<= n;
    nBits -= n;
    if (n > reels) {
        finPrematuree = finPrematuree || (!insuffisant && marqueur == 0xD9);
        insuffisant = true;
    }
    reels = std::max(0, reels - n);
}

int DecodeurHuitieme::Recoit(int s)
{
    if (s == 0)
        return 0;
    if (s > 16)
        return 0;
    const int v = Bits(s);
    return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

int DecodeurHuitieme::Symbole(const TableHuffman &t)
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

// At a restart: the bits left are padding, the marker is read, and every
// prediction starts again.
void DecodeurHuitieme::RepartAZero()
{
    acc = 0;
    nBits = 0;
    reels = 0;
    if (marqueur < 0) {
        const int code = p.MarqueurSuivant();
        marqueur = code < 0 ? 0xD9 : code;
    }
    if (marqueur >= 0xD0 && marqueur <= 0xD7) {
        marqueur = -1;
        insuffisant = false;
    }
    for (ComposanteDecodee &c : comps)
        c.predDC = 0;
    eobrun = 0;
}

int DecodeurHuitieme::ProchainMarqueur()
{
    if (marqueur >= 0) {
        const int m = marqueur;
        marqueur = -1;
        return m;
    }
    if (p.Octet() != 0xFF)
        return -1;
    int code = p.Octet();
    while (code == 0xFF)
        code = p.Octet();
    return code;
}

bool DecodeurHuitieme::LisSegment(std::vector<std::uint8_t> &contenu)
{
    const int fort = p.Octet(), faible = p.Octet();
    if (faible < 0 || (fort << 8 | faible) < 2)
        return false;
    contenu.resize(std::size_t((fort << 8 | faible) - 2));
    for (std::uint8_t &o : contenu) {
        const int lu = p.Octet();
        if (lu < 0)
            return false;
        o = std::uint8_t(lu);
    }
    return true;
}

bool DecodeurHuitieme::LisTrameDecodee(const std::vector<std::uint8_t> &o)
{
    if (!comps.empty() || o.size() < 6)
        return false;
    hauteur = o[1] << 8 | o[2];
    largeur = o[3] << 8 | o[4];
    const int nombre = o[5];
    if (o.size() != std::size_t(6 + 3 * nombre) || (nombre != 1 && nombre != 3) || largeur == 0 || hauteur == 0)
        return false;
    // libjpeg refuses sides over 65500 pixels.
    if (largeur > JPEG_MAX_DIMENSION || hauteur > JPEG_MAX_DIMENSION)
        return false;
    comps.resize(std::size_t(nombre));
    for (int i = 0; i < nombre; ++i) {
        ComposanteDecodee &c = comps[std::size_t(i)];
        c.id = o[6 + 3 * i];
        c.h = o[7 + 3 * i] >> 4;
        c.v = o[7 + 3 * i] & 15;
        c.quant = o[8 + 3 * i] & 3;
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
            return false;
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    // libjpeg reads three components named R, G and B as RGB.
    if (nombre == 3 && comps[0].id == 'R' && comps[1].id == 'G' && comps[2].id == 'B')
        return false;
    mcuX = (largeur + 8 * hMax - 1) / (8 * hMax);
    mcuY = (hauteur + 8 * vMax - 1) / (8 * vMax);
    std::int64_t octets = 0;
    for (ComposanteDecodee &c : comps) {
        c.toutesLesBandes = hMax % (2 * c.h) == 0 && vMax % (2 * c.v) == 0;
        const int taille = c.toutesLesBandes ? 2 : 1;
        // Only the layouts where every component gives the output's own
        // resolution: grey, 4:4:4 and 4:2:0. The others need libjpeg's
        // upsampling.
        if (taille * c.h != hMax || taille * c.v != vMax)
            return false;
        c.largeurBlocs = int((std::int64_t(largeur) * c.h + 8 * hMax - 1) / (8 * hMax));
        c.hauteurBlocs = int((std::int64_t(hauteur) * c.v + 8 * vMax - 1) / (8 * vMax));
        c.pasBlocs = mcuX * c.h;
        c.lignesBlocs = mcuY * c.v;
        octets += std::int64_t(c.pasBlocs) * c.lignesBlocs * (c.toutesLesBandes ? 64 : 1) * 2;
    }
    if (octets > OctetsPermis())
        return false;
    for (ComposanteDecodee &c : comps)
        c.coefs.assign(std::size_t(c.pasBlocs) * std::size_t(c.lignesBlocs) * (c.toutesLesBandes ? 64 : 1), 0);
    return true;
}

bool DecodeurHuitieme::LisTablesHuffman(const std::vector<std::uint8_t> &o)
{
    std::size_t k = 0;
    while (k < o.size()) {
        if (k + 17 > o.size())
            return false;
        const int classe = o[k] >> 4, numero = o[k] & 15;
        std::uint8_t compte[17] = {};
        int nombre = 0;
        for (int l = 1; l <= 16; ++l) {
            compte[l] = o[k + std::size_t(l)];
            nombre += compte[l];
        }
        if (classe > 1 || numero > 3 || nombre > 256 || k + 17 + std::size_t(nombre) > o.size())
            return false;
        // libjpeg refuses a DC table with a size category above 15 once a
        // scan uses it; refused here at once, the file goes to libjpeg.
        if (classe == 0 && std::any_of(o.begin() + std::ptrdiff_t(k + 17), o.begin() + std::ptrdiff_t(k + 17 + std::size_t(nombre)),
                                       [](std::uint8_t s) { return s > 15; }))
            return false;
        if (!ConstruisTable(classe == 0 ? dc[numero] : ac[numero], compte, o.data() + k + 17, nombre))
            return false;
        k += 17 + std::size_t(nombre);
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
    if (comps.empty() || o.empty())
        return false;
    const int nombre = o[0];
    if (nombre < 1 || nombre > 4 || o.size() != std::size_t(4 + 2 * nombre))
        return false;
    std::vector<ComposanteDecodee *> dans;
    std::vector<int> tablesDC, tablesAC;
    for (int i = 0; i < nombre; ++i) {
        const int id = o[1 + 2 * i];
        auto c = std::find_if(comps.begin(), comps.end(), [id](const ComposanteDecodee &k) { return k.id == id; });
        if (c == comps.end())
            return false;
        if (!c->tableTenue) {
            if (!quantDefinie[c->quant])
                return false;
            std::copy(quant[c->quant], quant[c->quant] + 64, c->q);
            c->tableTenue = true;
        }
        dans.push_back(&*c);
        tablesDC.push_back(o[2 + 2 * i] >> 4);
        tablesAC.push_back(o[2 + 2 * i] & 15);
    }
    const int ss = o[1 + 2 * nombre], se = o[2 + 2 * nombre];
    const int ah = o[3 + 2 * nombre] >> 4, al = o[3 + 2 * nombre] & 15;
    const bool bandeDC = ss == 0;
    if (bandeDC ? se != 0 : (nombre != 1 || se < ss || se > 63 || !dans[0]->toutesLesBandes))
        return false;
    if (al > 13)
        return false;
    for (int i = 0; i < nombre; ++i) {
        if (bandeDC && ah == 0 && (tablesDC[std::size_t(i)] > 3 || !dc[tablesDC[std::size_t(i)]].definie))
            return false;
        if (!bandeDC && (tablesAC[std::size_t(i)] > 3 || !ac[tablesAC[std::size_t(i)]].definie))
            return false;
    }

    acc = 0;
    nBits = 0;
    reels = 0;
    marqueur = -1;
    insuffisant = false;
    eobrun = 0;
    for (ComposanteDecodee *c : dans)
        c->predDC = 0;

    // One block of the scan.
    const auto bloc = [&](int i, int bx, int by) {
        ComposanteDecodee &c = *dans[std::size_t(i)];
        const std::size_t index = std::size_t(by) * std::size_t(c.pasBlocs) + std::size_t(bx);
        std::int16_t *coefs = c.coefs.data() + index * (c.toutesLesBandes ? 64 : 1);
        if (bandeDC) {
            if (ah == 0) {
                const int s = Symbole(dc[tablesDC[std::size_t(i)]]);
                // Wraps rather than overflows on corrupt data.
                c.predDC = int(unsigned(c.predDC) + unsigned(Recoit(s)));
                coefs[0] = std::int16_t(unsigned(c.predDC) << al);
            } else if (Bit()) {
                coefs[0] = std::int16_t(coefs[0] | (1 << al));
            }
            return;
        }
        const TableHuffman &t = ac[tablesAC[std::size_t(i)]];
        if (ah == 0) {
            if (eobrun > 0) {
                --eobrun;
                return;
            }
            for (int k = ss; k <= se; ++k) {
                const int symbole = Symbole(t);
                const int r = symbole >> 4, s = symbole & 15;
                if (s) {
                    k += r;
                    coefs[Naturel[k]] = std::int16_t(unsigned(Recoit(s)) << al);
                } else if (r == 15) {
                    k += 15;
                } else {
                    eobrun = 1 << r;
                    if (r)
                        eobrun += Bits(r);
                    --eobrun;
                    break;
                }
            }
            return;
        }
        // Refinement: one more bit of the coefficients already non-zero,
        // and the new ones, of magnitude 1 at this bit.
        const int p1 = 1 << al, m1 = -1 * (1 << al);
        int k = ss;
        if (eobrun == 0) {
            for (; k <= se; ++k) {
                const int symbole = Symbole(t);
                int r = symbole >> 4, s = symbole & 15;
                if (s) {
                    s = Bit() ? p1 : m1;
                } else if (r != 15) {
                    eobrun = 1 << r;
                    if (r)
                        eobrun += Bits(r);
                    break;
                }
                do {
                    std::int16_t &coef = coefs[Naturel[k]];
                    if (coef != 0) {
                        if (Bit() && (coef & p1) == 0)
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
                if (coef != 0 && Bit() && (coef & p1) == 0)
                    coef = std::int16_t(coef + (coef >= 0 ? p1 : m1));
            }
            --eobrun;
        }
    };

    int reste = intervalle;
    const auto avantMcu = [&]() {
        if (intervalle == 0)
            return;
        if (reste == 0) {
            RepartAZero();
            reste = intervalle;
        }
        --reste;
    };
    if (nombre == 1) {
        const ComposanteDecodee &c = *dans[0];
        for (int by = 0; by < c.hauteurBlocs; ++by)
            for (int bx = 0; bx < c.largeurBlocs; ++bx) {
                avantMcu();
                if (!insuffisant)
                    bloc(0, bx, by);
            }
    } else {
        for (int my = 0; my < mcuY; ++my)
            for (int mx = 0; mx < mcuX; ++mx) {
                avantMcu();
                if (insuffisant)
                    continue;
                for (int i = 0; i < nombre; ++i) {
                    const ComposanteDecodee &c = *dans[std::size_t(i)];
                    for (int v = 0; v < c.v; ++v)
                        for (int h = 0; h < c.h; ++h)
                            bloc(i, mx * c.h + h, my * c.v + v);
                }
            }
    }
    // What is left of the data up to the next marker is padding.
    acc = 0;
    nBits = 0;
    reels = 0;
    // Restarts left in the padding are skipped; one met within the data
    // stays, for the file to be refused.
    if (marqueur < 0) {
        do {
            marqueur = p.MarqueurSuivant();
            if (marqueur < 0)
                return false;
        } while (marqueur >= 0xD0 && marqueur <= 0xD7);
    }
    return true;
}

QImage DecodeurHuitieme::Decode()
{
    if (p.Octet() != 0xFF || p.Octet() != 0xD8)
        return {};
    std::vector<std::uint8_t> contenu;
    for (;;) {
        const int code = ProchainMarqueur();
        if (code == 0xD9)
            break;
        if (code < 0 || (code >= 0xD0 && code <= 0xD8) || code == 0x01)
            return {};
        if (!LisSegment(contenu))
            return {};
        if (code == 0xC2) {
            if (!LisTrameDecodee(contenu))
                return {};
        } else if (code == 0xC4) {
            if (!LisTablesHuffman(contenu))
                return {};
        } else if (code == 0xDB) {
            if (!LisQuantification(contenu))
                return {};
        } else if (code == 0xDD) {
            if (contenu.size() != 2)
                return {};
            intervalle = contenu[0] << 8 | contenu[1];
        } else if (code == 0xDA) {
            if (!DecodeBalayage(contenu) || finPrematuree)
                return {};
        } else if (code == 0xEE) {
            adobe = adobe || (contenu.size() >= 5 && std::memcmp(contenu.data(), "Adobe", 5) == 0);
        } else if ((code & 0xF0) == 0xC0 && code != 0xC4 && code != 0xCC) {
            return {};
        }
    }
    // An Adobe marker can say RGB, or leave the colours untransformed: libjpeg's.
    if (comps.empty() || adobe)
        return {};
    for (const ComposanteDecodee &c : comps)
        if (!c.tableTenue)
            return {};
    return Sortie();
}

// Whether libjpeg's vector 2 x 2 inverse DCT gives what its plain C one
// gives, which is what is done here: it takes the coefficients times their
// quantizer, the columns' results and the pixels in 16 bits, saturated or
// wrapped, where the C one masks the pixel to 10 bits. Only values no
// encoder writes go beyond those bounds; such a file goes to libjpeg.
bool DansLes16Bits(std::int64_t x)
{
    return x >= -32768 && x <= 32767;
}

QImage DecodeurHuitieme::Sortie()
{
    const int l = (largeur + 7) / 8, h = (hauteur + 7) / 8;
    // Each component's samples at the output's resolution.
    std::vector<std::vector<std::uint8_t>> plans;
    for (const ComposanteDecodee &c : comps) {
        const int *q = c.q;
        // libjpeg keeps its quantizers in 16 bits, signed when built with
        // its vector code: a 16-bit table's values from 32768 up are left
        // to it.
        if (std::any_of(q, q + 64, [](int v) { return v > 32767; }))
            return {};
        std::vector<std::uint8_t> plan(std::size_t(l) * std::size_t(h));
        if (!c.toutesLesBandes) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < l; ++x) {
                    const int dcval = c.coefs[std::size_t(y) * std::size_t(c.pasBlocs) + std::size_t(x)] * q[0];
                    plan[std::size_t(y) * std::size_t(l) + std::size_t(x)] = std::uint8_t(LimiteIdct((dcval + 4) >> 3));
                }
        } else {
            // libjpeg's 2 x 2 inverse DCT: the odd rows and columns only.
            const std::int64_t c7 = -5906, c5 = 6967, c3 = -10426, c1 = 29692;
            for (int by = 0; 2 * by < h; ++by)
                for (int bx = 0; 2 * bx < l; ++bx) {
                    const std::int16_t *e = c.coefs.data() + (std::size_t(by) * std::size_t(c.pasBlocs) + std::size_t(bx)) * 64;
                    std::int64_t travail[2][8] = {};
                    for (int col = 0; col < 8; ++col) {
                        if (col == 2 || col == 4 || col == 6)
                            continue;
                        for (int ligne : {0, 8, 24, 40, 56})
                            if (!DansLes16Bits(std::int64_t(e[ligne + col]) * q[ligne + col]))
                                return {};
                        const std::int64_t z0 = std::int64_t(e[col]) * q[col];
                        const std::int64_t impair = std::int64_t(e[56 + col]) * q[56 + col] * c7
                                                    + std::int64_t(e[40 + col]) * q[40 + col] * c5
                                                    + std::int64_t(e[24 + col]) * q[24 + col] * c3
                                                    + std::int64_t(e[8 + col]) * q[8 + col] * c1;
                        const std::int64_t pair = z0 * (1 << 15);
                        travail[0][col] = (pair + impair + (1 << 12)) >> 13;
                        travail[1][col] = (pair - impair + (1 << 12)) >> 13;
                        if (!DansLes16Bits(travail[0][col]) || !DansLes16Bits(travail[1][col]))
                            return {};
                    }
                    for (int r = 0; r < 2; ++r) {
                        const std::int64_t *w = travail[r];
                        const std::int64_t pair = w[0] * (1 << 15);
                        const std::int64_t impair = w[7] * c7 + w[5] * c5 + w[3] * c3 + w[1] * c1;
                        const int y = 2 * by + r;
                        if (y >= h)
                            continue;
                        for (int s = 0; s < 2; ++s) {
                            const int x = 2 * bx + s;
                            if (x >= l)
                                continue;
                            const std::int64_t v = ((s == 0 ? pair + impair : pair - impair) + (std::int64_t(1) << 19)) >> 20;
                            if (v < -512 || v > 511)
                                return {};
                            plan[std::size_t(y) * std::size_t(l) + std::size_t(x)] = std::uint8_t(LimiteIdct(int(v)));
                        }
                    }
                }
        }
        plans.push_back(std::move(plan));
    }

    if (comps.size() == 1) {
        QImage image(l, h, QImage::Format_Grayscale8);
        if (image.isNull())
            return {};
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y), plans[0].data() + std::size_t(y) * std::size_t(l), std::size_t(l));
        return image;
    }
    QImage image(l, h, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // libjpeg's YCbCr to RGB, in 16-bit fixed point.
    const auto fixe = [](double x) { return std::int64_t(x * 65536.0 + 0.5); };
    const std::int64_t rCr = fixe(1.40200), bCb = fixe(1.77200), gCr = -fixe(0.71414), gCb = -fixe(0.34414);
    for (int y = 0; y < h; ++y) {
        auto *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < l; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(l) + std::size_t(x);
            const int lum = plans[0][i];
            const std::int64_t cb = plans[1][i] - 128, cr = plans[2][i] - 128;
            const int r = lum + int((rCr * cr + (1 << 15)) >> 16);
            const int g = lum + int((gCb * cb + (1 << 15) + gCr * cr) >> 16);
            const int b = lum + int((bCb * cb + (1 << 15)) >> 16);
            ligne[x] = qRgb(Limite(r), Limite(g), Limite(b));
        }
    }
    return image;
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
    QImage image;
    const std::unique_ptr<Verification> v = PrepareDecodeur(reduit);
    v->image = &image;
    DecodeHuitieme(*v);
    jpeg_destroy_decompress(&v->info);
    return v->verdict == Verdict::Complet ? image : QImage();
}
