#include "ui/jpeg.h"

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

// Warnings: only "the data ran out" counts, once the rows are being made.
void Avertit(j_common_ptr info, int niveau)
{
    Verification &v = DeLInfo(info);
    if (niveau >= 0 || !v.enDecodage)
        return;
    const int code = info->err->msg_code;
    if (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF) {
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

// Everything that holds setjmp's context lives in `v`, so nothing with a
// destructor is skipped by the jump.
void Verifie(Verification &v, std::int64_t tailleFichier)
{
    if (setjmp(v.retour) != 0)
        return;
    jpeg_create_decompress(&v.info);
    // Progressive pictures keep every coefficient while they decode: the
    // same bound as for the pictures the decoder makes.
    const std::int64_t mega = QImageReader::allocationLimit() > 0 ? QImageReader::allocationLimit() : 256;
    v.info.mem->max_memory_to_use = static_cast<long>(mega * 1024 * 1024);
    v.info.src = &v.source;
    jpeg_read_header(&v.info, TRUE);
    // The smallest Huffman code is one bit, and every block of a sequential
    // JPEG takes at least two; real pictures take tens of bytes a block. A
    // file under a byte a block is either a very flat picture, quick to go
    // through, or one whose header lies about its size.
    if (tailleFichier >= NombreBlocs(v.info)) {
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

// Notes which Huffman tables a table segment defines; false when the
// decoder would refuse it.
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
        (classe == 0 ? tablesDC : tablesAC)[numero] = true;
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
    for (int c = 0; c < nombre; ++c) {
        const int id = o[1 + 2 * c];
        const auto composante = std::find_if(composantes.begin(), composantes.end(),
                                             [id](const Composante &k) { return k.id == id; });
        if (composante == composantes.end() || std::find(vus.begin(), vus.end(), id) != vus.end())
            return false;
        vus.push_back(id);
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
            return composantes.empty() ? std::vector<Morceau>() : morceaux;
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
        // The scan's data runs to the first marker that is not a restart;
        // 0xFF 0x00 is a data byte, and 0xFF may repeat before a marker.
        for (;;) {
            if (!p.VaAuProchainFF())
                return {};
            qint64 ff = p.Position();
            p.Octet();
            int o = p.Octet();
            while (o == 0xFF) {
                ff = p.Position() - 1;
                o = p.Octet();
            }
            if (o < 0)
                return {};
            if (o == 0x00 || (o >= 0xD0 && o <= 0xD7))
                continue;
            codeSuivant = o;
            debutSuivant = ff;
            break;
        }
        if (utile)
            garde(debut, debutSuivant);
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
    jpeg_create_decompress(&v.info);
    const std::int64_t mega = QImageReader::allocationLimit() > 0 ? QImageReader::allocationLimit() : 256;
    v.info.mem->max_memory_to_use = static_cast<long>(mega * 1024 * 1024);
    v.info.src = &v.source;
    jpeg_read_header(&v.info, TRUE);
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

} // namespace

namespace {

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

void VerifieDonneesJpeg(QIODevice &source, std::int64_t tailleFichier)
{
    const std::unique_ptr<Verification> v = PrepareDecodeur(source);
    Verifie(*v, tailleFichier);
    const Verdict verdict = v->verdict;
    const std::int64_t largeur = v->info.image_width;
    const std::int64_t hauteur = v->info.image_height;
    jpeg_destroy_decompress(&v->info);

    if (verdict == Verdict::Premature)
        throw ErreurFichier("Premature end of JPEG file");
    if (verdict == Verdict::TropGrand) {
        throw ErreurFichier(QStringLiteral("Picture too large to be shown: %1 x %2 pixels")
                                    .arg(largeur)
                                    .arg(hauteur)
                                    .toStdString());
    }
}

std::unique_ptr<QIODevice> OuvreHuitiemeJpeg(QIODevice &fichier)
{
    std::vector<Morceau> morceaux = MorceauxDuHuitieme(fichier);
    if (morceaux.empty())
        return nullptr;
    return std::make_unique<LectureMorceaux>(fichier, std::move(morceaux));
}

QImage DecodeHuitiemeJpeg(QIODevice &reduit)
{
    QImage image;
    const std::unique_ptr<Verification> v = PrepareDecodeur(reduit);
    v->image = &image;
    DecodeHuitieme(*v);
    jpeg_destroy_decompress(&v->info);
    return v->verdict == Verdict::Complet ? image : QImage();
}
