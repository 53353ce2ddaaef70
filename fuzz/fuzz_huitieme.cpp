// The eighth-size decode of progressive JPEGs: the bytes are a JPEG file.
// When OuvreHuitiemeJpeg takes it, the reduced file it reads is no longer
// than the file, runs from a start-of-image to an end-of-image marker, and
// DecodeHuitiemeJpeg makes of it, pixel for pixel, what libjpeg itself makes
// of it at an eighth with the same settings, or both fail; where libjpeg's
// data runs out before the end-of-image marker, ours gives no picture, so
// that the whole file is decoded and says so. And libjpeg makes
// of the reduced file what it makes of the whole one. Where libjpeg finds a
// restart marker out of turn it recovers by guesses of its own (see
// Comparable), and only the absence of crashes, undefined behaviour and
// unbounded memory is checked there; the run's -rss_limit_mb bounds memory.

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <jerror.h>
#include <jpeglib.h>

#include "commun.h"
#include "image/jpeg_filtre.h"
#include "image/jpeg_huitieme.h"

namespace {

enum class Issue { Image, Echec, Memoire, AutreCouleur };
const char *const Noms[] = {"a picture", "fails", "out of memory", "another colour space"};

// libjpeg's decode at an eighth, as image/jpeg_libjpeg.cpp sets it up for the layouts
// it hands over: slow integer DCT, block smoothing off (it would move the
// block averages from the scans left out), fancy upsampling as by default.
struct Reference
{
    jpeg_decompress_struct info;
    jpeg_error_mgr erreurs;
    std::jmp_buf retour;
    bool memoire = false;
    bool finPrematuree = false;  // the data ran out at the end-of-image marker
    std::vector<int> avertissements;
    char message[JMSG_LENGTH_MAX] = {};
    char avertissement[JMSG_LENGTH_MAX] = {};  // the first
};

Reference &DeLInfo(j_common_ptr info)
{
    return *reinterpret_cast<Reference *>(reinterpret_cast<char *>(info) - offsetof(Reference, info));
}

void Sort(j_common_ptr info)
{
    Reference &r = DeLInfo(info);
    const int code = info->err->msg_code;
    r.memoire = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE;
    (*info->err->format_message)(info, r.message);
    std::longjmp(r.retour, 1);
}

void Note(j_common_ptr info, int niveau)
{
    Reference &r = DeLInfo(info);
    if (niveau >= 0)
        return;
    if (r.avertissements.empty())
        (*info->err->format_message)(info, r.avertissement);
    const int code = info->err->msg_code;
    r.avertissements.push_back(code);
    const int marqueur = reinterpret_cast<j_decompress_ptr>(info)->unread_marker;
    r.finPrematuree =
            r.finPrematuree || (code == JWRN_HIT_MARKER && marqueur == JPEG_EOI) || code == JWRN_JPEG_EOF;
}

void Tait(j_common_ptr) {}

// Everything the jump may skip lives in `r` or is plain data.
Issue DecodeReference(Reference &r, const QByteArray &octets, QImage &image)
{
    if (setjmp(r.retour) != 0)
        return r.memoire ? Issue::Memoire : Issue::Echec;
    jpeg_create_decompress(&r.info);
    const std::int64_t mega = QImageReader::allocationLimit() > 0 ? QImageReader::allocationLimit() : 256;
    r.info.mem->max_memory_to_use = static_cast<long>(mega * 1024 * 1024);
    jpeg_mem_src(&r.info, reinterpret_cast<const unsigned char *>(octets.constData()),
                 static_cast<unsigned long>(octets.size()));
    jpeg_read_header(&r.info, TRUE);
    const bool gris = r.info.jpeg_color_space == JCS_GRAYSCALE && r.info.num_components == 1;
    const bool couleur = (r.info.jpeg_color_space == JCS_YCbCr || r.info.jpeg_color_space == JCS_RGB)
                         && r.info.num_components == 3;
    if (!gris && !couleur)
        return Issue::AutreCouleur;
    r.info.out_color_space = gris ? JCS_GRAYSCALE : JCS_RGB;
    r.info.scale_num = 1;
    r.info.scale_denom = 8;
    r.info.dct_method = JDCT_ISLOW;
    r.info.do_block_smoothing = FALSE;
    r.info.do_fancy_upsampling = TRUE;
    jpeg_start_decompress(&r.info);
    const int largeur = int(r.info.output_width);
    image = QImage(largeur, int(r.info.output_height), gris ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        return Issue::Memoire;
    JSAMPARRAY ligne = (*r.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&r.info), JPOOL_IMAGE,
                                                   JDIMENSION(largeur * r.info.output_components), 1);
    while (r.info.output_scanline < r.info.output_height) {
        const int y = int(r.info.output_scanline);
        jpeg_read_scanlines(&r.info, ligne, 1);
        if (gris) {
            std::memcpy(image.scanLine(y), ligne[0], std::size_t(largeur));
            continue;
        }
        auto *sortie = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < largeur; ++x)
            sortie[x] = qRgb(ligne[0][3 * x], ligne[0][3 * x + 1], ligne[0][3 * x + 2]);
    }
    jpeg_finish_decompress(&r.info);
    return Issue::Image;
}

struct Resultat
{
    Issue issue;
    QImage image;
    std::vector<int> avertissements;
    bool finPrematuree;
    std::string message;  // libjpeg's, when it fails
    std::string avertissement;
};

Resultat Decode(const QByteArray &octets)
{
    auto r = std::make_unique<Reference>();
    r->info.err = jpeg_std_error(&r->erreurs);
    r->erreurs.error_exit = Sort;
    r->erreurs.emit_message = Note;
    r->erreurs.output_message = Tait;
    QImage image;
    const Issue issue = DecodeReference(*r, octets, image);
    jpeg_destroy_decompress(&r->info);
    return {issue, issue == Issue::Image ? image : QImage(), std::move(r->avertissements),
            r->finPrematuree, r->message, r->avertissement};
}

// Whether our decoder is held to libjpeg's pixels: always, damaged data
// included (bad codes, data that runs out), but for libjpeg's guesses where
// a restart marker is not the one expected, which skip or hold back data by
// rules of its own; those pictures only have to decode safely.
bool Comparable(const Resultat &r)
{
    return std::none_of(r.avertissements.begin(), r.avertissements.end(),
                        [](int code) { return code == JWRN_MUST_RESYNC; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille)
{
    QByteArray octets(reinterpret_cast<const char *>(donnees), qsizetype(taille));
    QBuffer fichier(&octets);
    EXIGE(fichier.open(QIODevice::ReadOnly));
    const std::unique_ptr<QIODevice> reduit = OuvreHuitiemeJpeg(fichier);
    if (!reduit)
        return 0;

    EXIGE(reduit->seek(0));
    const QByteArray reduits = reduit->readAll();
    EXIGE(reduits.size() == reduit->size());
    EXIGE(reduits.size() <= octets.size());
    EXIGE(reduits.startsWith("\xFF\xD8") && reduits.endsWith("\xFF\xD9"));

    // Ours, through the device as the viewer reads it.
    EXIGE(reduit->seek(0));
    const QImage notre = DecodeHuitiemeJpeg(*reduit);
    const Resultat reference = Decode(reduits);
    // What a broken property is about, said before it stops the run.
#define EXIGE_DECODE(condition)                                                                            \
    do {                                                                                                   \
        if (!(condition))                                                                                  \
            std::fprintf(stderr, "libjpeg: %s, %zu warnings (first \"%s\"), \"%s\"; ours: %s\n",             \
                         Noms[int(reference.issue)], reference.avertissements.size(),                        \
                         reference.avertissement.c_str(),                                                    \
                         reference.message.c_str(), notre.isNull() ? "null" : "a picture");                  \
        EXIGE(condition);                                                                                  \
    } while (0)

    if (Comparable(reference)) {
        switch (reference.issue) {
        case Issue::Image:
            if (reference.finPrematuree) {
                EXIGE_DECODE(notre.isNull());
                break;
            }
            EXIGE_DECODE(notre == reference.image);
            EXIGE_DECODE(notre.format() == reference.image.format());
            break;
        case Issue::Echec:
        case Issue::AutreCouleur:
            EXIGE_DECODE(notre.isNull());
            break;
        case Issue::Memoire:
            // Ours holds far less than libjpeg's buffer of every coefficient.
            break;
        }
    }

    // The reduced file stands for the whole one.
    const Resultat entier = Decode(octets);
    if (Comparable(entier) && entier.issue != Issue::Memoire) {
        if (reference.issue != entier.issue)
            std::fprintf(stderr, "whole file: %s, \"%s\"\n", Noms[int(entier.issue)], entier.message.c_str());
        EXIGE_DECODE(reference.issue == entier.issue);
        if (entier.issue == Issue::Image)
            EXIGE_DECODE(reference.image == entier.image);
    }
    return 0;
}
