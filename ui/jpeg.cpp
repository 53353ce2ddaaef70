#include "ui/jpeg.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <memory>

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

} // namespace

void VerifieDonneesJpeg(QIODevice &source, std::int64_t tailleFichier)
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
