#include "image/jpeg_libjpeg.h"

#include <atomic>
#include <mutex>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QIODevice>

#include <jerror.h>
#include <jpeglib.h>

#include "image/erreurs_image.h"
#include "storage/erreurs.h"

namespace {

// What libjpeg found, as our error manager tells it.
enum class Verdict { Inconnu, Complet, Epuise, TropGrand };

// libjpeg's state for one decode: its error manager jumps back to the
// caller instead of ending the process, and its source reads the device by
// blocks.
struct Decompression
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

Decompression &DeLInfo(j_common_ptr info)
{
    return *reinterpret_cast<Decompression *>(reinterpret_cast<char *>(info) - offsetof(Decompression, info));
}

void QuitteSurErreur(j_common_ptr info)
{
    Decompression &d = DeLInfo(info);
    const int code = info->err->msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)
        d.verdict = Verdict::TropGrand;
    std::longjmp(d.retour, 1);
}

// The verdict that the data ran out: libjpeg's warning that it did, before
// the end-of-image marker, once the rows are being made. Data that runs out
// at a restart marker is an interval damaged inside the file, which the
// decoder leaves as it is and goes on with the next one; the picture is
// still shown.
void Avertit(j_common_ptr info, int niveau)
{
    Decompression &d = DeLInfo(info);
    if (niveau >= 0 || !d.enDecodage)
        return;
    const int code = info->err->msg_code;
    const int marqueur = reinterpret_cast<j_decompress_ptr>(info)->unread_marker;
    if ((code == JWRN_HIT_MARKER && marqueur == JPEG_EOI) || code == JWRN_JPEG_EOF) {
        d.verdict = Verdict::Epuise;
        std::longjmp(d.retour, 1);
    }
}

void Silence(j_common_ptr) {}

void InitialiseSource(j_decompress_ptr) {}

boolean RemplitTampon(j_decompress_ptr info)
{
    Decompression &d = DeLInfo(reinterpret_cast<j_common_ptr>(info));
    qint64 lus = d.appareil->read(reinterpret_cast<char *>(d.tampon), sizeof d.tampon);
    if (lus <= 0) {
        // As libjpeg's own file source does: say so, then end the data.
        WARNMS(info, JWRN_JPEG_EOF);
        d.tampon[0] = 0xFF;
        d.tampon[1] = JPEG_EOI;
        lus = 2;
    }
    d.source.next_input_byte = d.tampon;
    d.source.bytes_in_buffer = static_cast<size_t>(lus);
    return TRUE;
}

void SauteDonnees(j_decompress_ptr info, long nombre)
{
    Decompression &d = DeLInfo(reinterpret_cast<j_common_ptr>(info));
    if (nombre <= 0)
        return;
    if (static_cast<size_t>(nombre) <= d.source.bytes_in_buffer) {
        d.source.next_input_byte += nombre;
        d.source.bytes_in_buffer -= static_cast<size_t>(nombre);
        return;
    }
    const qint64 reste = nombre - static_cast<qint64>(d.source.bytes_in_buffer);
    d.source.bytes_in_buffer = 0;
    if (!d.appareil->seek(d.appareil->pos() + reste))
        d.appareil->seek(d.appareil->size());
}

void TermineSource(j_decompress_ptr) {}

// The state of a decode reading `source` from its current position.
std::unique_ptr<Decompression> PrepareDecompression(QIODevice &source)
{
    auto d = std::make_unique<Decompression>();
    d->appareil = &source;
    d->info.err = jpeg_std_error(&d->erreurs);
    d->erreurs.error_exit = QuitteSurErreur;
    d->erreurs.emit_message = Avertit;
    d->erreurs.output_message = Silence;
    d->source.init_source = InitialiseSource;
    d->source.fill_input_buffer = RemplitTampon;
    d->source.skip_input_data = SauteDonnees;
    d->source.resync_to_restart = jpeg_resync_to_restart;
    d->source.term_source = TermineSource;
    d->source.next_input_byte = nullptr;
    d->source.bytes_in_buffer = 0;
    return d;
}

// Starts a decompression of `d`'s device and reads its header; a fault
// jumps back to the caller's setjmp. Progressive pictures keep every
// coefficient while they decode: the same bound as for the pictures the
// decoder makes.
void LisEntete(Decompression &d)
{
    jpeg_create_decompress(&d.info);
    d.info.mem->max_memory_to_use = static_cast<long>(OctetsPermisJpeg());
    d.info.src = &d.source;
    jpeg_read_header(&d.info, TRUE);
}

// The 8 x 8 blocks of every component that the frame header announces.
std::int64_t NombreBlocs(const jpeg_decompress_struct &info)
{
    std::int64_t blocs = 0;
    for (int i = 0; i < info.num_components; ++i)
        blocs += std::int64_t(info.comp_info[i].width_in_blocks) * info.comp_info[i].height_in_blocks;
    return blocs;
}

// Goes through the rows, the data alone looked at: the smallest reduced
// scale and one row. Everything that holds setjmp's context lives in `d`,
// so nothing with a destructor is skipped by the jump. With a size of -1
// every file is gone through.
void ParcoursLignes(Decompression &d, std::int64_t tailleFichier)
{
    if (setjmp(d.retour) != 0)
        return;
    LisEntete(d);
    // The smallest Huffman code is one bit, and every block of a sequential
    // JPEG takes at least two; real pictures take tens of bytes a block. A
    // file under a byte a block is either a very flat picture, quick to go
    // through, or one whose header lies about its size.
    if (tailleFichier >= 0 && tailleFichier >= NombreBlocs(d.info)) {
        d.verdict = Verdict::Complet;
        return;
    }
    d.info.scale_num = 1;
    d.info.scale_denom = 8;
    d.info.dct_method = JDCT_IFAST;
    d.info.do_fancy_upsampling = FALSE;
    d.info.buffered_image = FALSE;
    d.enDecodage = true;
    jpeg_start_decompress(&d.info);
    const size_t largeur = size_t(d.info.output_width) * size_t(d.info.output_components);
    JSAMPARRAY ligne = (*d.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d.info), JPOOL_IMAGE,
                                                   JDIMENSION(largeur), 1);
    while (d.info.output_scanline < d.info.output_height)
        jpeg_read_scanlines(&d.info, ligne, 1);
    d.verdict = Verdict::Complet;
}

// What going through the rows finds, with the size the header claims.
struct Constat
{
    Verdict verdict;
    std::int64_t largeur, hauteur;
};

Constat Constate(QIODevice &source, std::int64_t tailleFichier)
{
    const std::unique_ptr<Decompression> d = PrepareDecompression(source);
    ParcoursLignes(*d, tailleFichier);
    const Constat constat{d->verdict, d->info.image_width, d->info.image_height};
    jpeg_destroy_decompress(&d->info);
    return constat;
}

// The eighth-size picture, as Qt's decoder makes it. libjpeg estimates the
// coefficients of scans it never saw from the neighbouring blocks, and since
// version 2.1 that estimate moves the block averages too; the scans left
// out are left out on purpose, so it is turned off and the picture is that
// of the whole file. Data that runs out before the end-of-image marker
// leaves the picture to the whole file's decode, which says so.
void DecodeHuitieme(Decompression &d)
{
    if (setjmp(d.retour) != 0)
        return;
    LisEntete(d);
    const bool gris = d.info.jpeg_color_space == JCS_GRAYSCALE && d.info.num_components == 1;
    const bool couleur = (d.info.jpeg_color_space == JCS_YCbCr || d.info.jpeg_color_space == JCS_RGB)
                         && d.info.num_components == 3;
    if (!gris && !couleur)
        return;
    d.info.out_color_space = gris ? JCS_GRAYSCALE : JCS_RGB;
    d.info.scale_num = 1;
    d.info.scale_denom = 8;
    d.info.dct_method = JDCT_ISLOW;
    d.info.do_block_smoothing = FALSE;
    d.enDecodage = true;
    jpeg_start_decompress(&d.info);
    const int largeur = int(d.info.output_width);
    *d.image = QImage(largeur, int(d.info.output_height), gris ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (d.image->isNull())
        return;
    JSAMPARRAY ligne = (*d.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d.info), JPOOL_IMAGE,
                                                   JDIMENSION(largeur * d.info.output_components), 1);
    while (d.info.output_scanline < d.info.output_height) {
        const int y = int(d.info.output_scanline);
        jpeg_read_scanlines(&d.info, ligne, 1);
        if (gris) {
            std::memcpy(d.image->scanLine(y), ligne[0], std::size_t(largeur));
            continue;
        }
        auto *sortie = reinterpret_cast<QRgb *>(d.image->scanLine(y));
        const JSAMPLE *rvb = ligne[0];
        for (int x = 0; x < largeur; ++x, rvb += 3)
            sortie[x] = qRgb(rvb[0], rvb[1], rvb[2]);
    }
    jpeg_finish_decompress(&d.info);
    d.verdict = Verdict::Complet;
}

// Notes whether the file's decoder asked for more than the file holds. The
// file streams through: a decode never holds the whole file.
class LectureSurveillee : public QIODevice
{
public:
    explicit LectureSurveillee(QFile &fichier) : fichier(fichier)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool FinDepassee() const { return finDepassee; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return fichier.size(); }
    bool seek(qint64 position) override { return QIODevice::seek(position) && fichier.seek(position); }

protected:
    qint64 readData(char *donnees, qint64 maximum) override
    {
        const qint64 lus = fichier.read(donnees, maximum);
        if (lus <= 0 && maximum > 0)
            finDepassee = true;
        return lus;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile &fichier;
    bool finDepassee = false;
};

// Qt's JPEG decoder passes libjpeg's warnings on as warning messages alone,
// and only the first of a file: data that ran out is one, and fills the
// rest of the picture with grey. Qt offers no other way to learn of them,
// nor a name for where they come from that it commits to: any warning while
// a JPEG decodes on this thread is noted, and the file then gets a look of
// our own, which decides. The handler goes in once, at the first decode:
// the program, its tools and the test runner put theirs in before anything
// decodes, and every message goes on to the handler it replaced.
class AvertissementsJpeg
{
public:
    AvertissementsJpeg()
    {
        static std::once_flag installe;
        std::call_once(installe, [] { suivant.store(qInstallMessageHandler(Note)); });
        ecoute = &averti;
    }
    ~AvertissementsJpeg() { ecoute = nullptr; }
    AvertissementsJpeg(const AvertissementsJpeg &) = delete;
    AvertissementsJpeg &operator=(const AvertissementsJpeg &) = delete;

    bool Averti() const { return averti; }

private:
    static void Note(QtMsgType type, const QMessageLogContext &contexte, const QString &message)
    {
        if (ecoute && type == QtWarningMsg)
            *ecoute = true;
        // A handler installed over this one that passes messages back down
        // would otherwise go round for ever.
        static thread_local bool transmet = false;
        const QtMessageHandler apres = suivant.load();
        if (transmet || !apres)
            return;
        transmet = true;
        apres(type, contexte, message);
        transmet = false;
    }

    bool averti = false;
    static thread_local bool *ecoute;
    static std::atomic<QtMessageHandler> suivant;
};

thread_local bool *AvertissementsJpeg::ecoute = nullptr;
std::atomic<QtMessageHandler> AvertissementsJpeg::suivant{nullptr};

// The one place where a JPEG's data found to run out becomes the message.
void Conclus(Verdict verdict)
{
    if (verdict == Verdict::Epuise)
        throw ErreurFichier("Premature end of JPEG file");
}

} // namespace

std::int64_t OctetsPermisJpeg()
{
    const std::int64_t mega = QImageReader::allocationLimit() > 0 ? QImageReader::allocationLimit() : 256;
    return mega * 1024 * 1024;
}

QImage DecodeHuitiemeParLibjpeg(QIODevice &reduit)
{
    QImage image;
    const std::unique_ptr<Decompression> d = PrepareDecompression(reduit);
    d->image = &image;
    DecodeHuitieme(*d);
    jpeg_destroy_decompress(&d->info);
    return d->verdict == Verdict::Complet ? image : QImage();
}

struct ControleJpeg::Suivi
{
    explicit Suivi(QFile &fichier) : lecture(fichier) {}

    LectureSurveillee lecture;
    std::optional<AvertissementsJpeg> avertissements;
};

ControleJpeg::ControleJpeg(QFile &fichier) : fichier(fichier), suivi(std::make_unique<Suivi>(fichier)) {}

ControleJpeg::~ControleJpeg() = default;

void ControleJpeg::VerifieEntete()
{
    fichier.seek(0);
    const Constat constat = Constate(fichier, fichier.size());
    fichier.seek(0);
    if (constat.verdict == Verdict::TropGrand)
        throw ErreurImageTropGrande(constat.largeur, constat.hauteur);
    Conclus(constat.verdict);
}

QIODevice &ControleJpeg::Source()
{
    if (!suivi->avertissements)
        suivi->avertissements.emplace();
    return suivi->lecture;
}

void ControleJpeg::VerifieFin()
{
    // A read past the end is the data running out, seen directly; a warning
    // is only a sign, and libjpeg going through the rows decides.
    if (suivi->lecture.FinDepassee())
        Conclus(Verdict::Epuise);
    else if (suivi->avertissements && suivi->avertissements->Averti() && fichier.seek(0))
        Conclus(Constate(fichier, -1).verdict);
}
