// Showing one picture: the viewer's decode at display size (ChargeImageAffichee)
// and its whole load path for one entry (ChargeUneImage) against libvips'
// thumbnail into the same 640 x 772 box, with the libjpeg-turbo 1/8 floor and
// the naive full decode for information, for a 24 MP baseline JPEG, the same
// progressive, and 24 MP PNGs (opaque, transparent, palette); and the memory
// one decode adds above idle, measured in a child process.
//
// Usage: bench_image [benchmark flags] <inputs folder made by bench_entrees>
// (started again by itself as: bench_image --memoire=<way> <picture> <warm-up picture>)

#include <setjmp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <vips/vips.h>

#include <QApplication>
#include <QImage>
#include <QString>

#include "bench/commun.h"
#include "storage/preferences.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"
#include "ui/pane.h"
#include "image/chargement.h"
#include "ui/tform1.h"

namespace {

// Set by the error handler installed in main: an entry that failed to show.
bool erreurSignalee = false;

struct ErreurJpeg
{
    jpeg_error_mgr mgr;
    jmp_buf saut;
};

void SortieJpeg(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<ErreurJpeg *>(cinfo->err)->saut, 1);
}

// The floor: libjpeg-turbo's DCT-scaled decode at 1/8, no resampling.
bool DecodeHuitieme(const std::string &chemin, std::vector<unsigned char> &pixels)
{
    FILE *f = std::fopen(chemin.c_str(), "rb");
    if (!f)
        return false;
    jpeg_decompress_struct cinfo;
    ErreurJpeg erreur;
    cinfo.err = jpeg_std_error(&erreur.mgr);
    erreur.mgr.error_exit = SortieJpeg;
    if (setjmp(erreur.saut)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const std::size_t pas = std::size_t(cinfo.output_width) * cinfo.output_components;
    pixels.resize(pas * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW ligne = &pixels[pas * cinfo.output_scanline];
        jpeg_read_scanlines(&cinfo, &ligne, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return true;
}

// libvips' thumbnail into the box, pixels computed into memory.
bool VignetteVips(const std::string &chemin, std::size_t &octets)
{
    VipsImage *image = nullptr;
    if (vips_thumbnail(chemin.c_str(), &image, LargeurImage, "height", HauteurImage, nullptr) != 0) {
        vips_error_clear();
        return false;
    }
    octets = 0;
    void *memoire = vips_image_write_to_memory(image, &octets);
    g_object_unref(image);
    if (!memoire)
        return false;
    g_free(memoire);
    return true;
}

QImage Naive(const std::string &chemin)
{
    const QImage complete(QString::fromStdString(chemin));
    return complete.scaled(QSize(LargeurImage, HauteurImage), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool DansLaBoite(const QImage &image)
{
    return !image.isNull() && image.width() <= LargeurImage && image.height() <= HauteurImage;
}

// One decode by the named way; false when it failed.
bool Decode(const std::string &maniere, const std::string &chemin)
{
    if (maniere == "quorvel") {
        try {
            return DansLaBoite(ChargeImageAffichee(chemin, QSize(LargeurImage, HauteurImage)));
        } catch (const std::exception &) {
            return false;
        }
    }
    if (maniere == "vips") {
        std::size_t octets = 0;
        return VignetteVips(chemin, octets);
    }
    if (maniere == "libjpeg_1_8") {
        std::vector<unsigned char> pixels;
        return DecodeHuitieme(chemin, pixels);
    }
    if (maniere == "naive")
        return DansLaBoite(Naive(chemin));
    return false;
}

// Child mode: after a warm-up decode of a small picture of the same kind
// (libraries loaded, decoders initialised: the program at idle), how many kB
// the peak resident size grows during one decode of the picture.
int MesureMemoire(const std::string &maniere, const std::string &chemin, const std::string &petite)
{
    if (!Decode(maniere, petite) || !ResetPicMemoire())
        return 1;
    const long avant = PicMemoireKo();
    if (!Decode(maniere, chemin))
        return 1;
    const long apres = PicMemoireKo();
    std::printf("%ld\n", apres - avant);
    return 0;
}

void Temps(benchmark::State &state, const std::string &maniere, const std::string &chemin)
{
    // Failures are reported inside the loop: Google Benchmark's statistics
    // need every repetition to count the same iterations.
    for (auto _ : state)
        if (!Decode(maniere, chemin)) {
            state.SkipWithError((maniere + " could not decode " + chemin).c_str());
            break;
        }
}

void Memoire(benchmark::State &state, const std::string &maniere, const std::string &chemin,
             const std::string &petite)
{
    double ko = 0;
    for (auto _ : state) {
        std::string sortie;
        const double duree = LanceProcessus({ProgrammeCourant(), "--memoire=" + maniere, chemin, petite}, &sortie);
        if (duree < 0 || sortie.empty()) {
            state.SkipWithError((maniere + ": the memory child failed (decode, or /proc/self/clear_refs)").c_str());
            break;
        }
        ko = std::strtod(sortie.c_str(), nullptr);
    }
    state.counters["MB"] = ko / 1024.0;
}

// The viewer's whole load path for one entry: ChargeUneImage on a one-entry
// narration (file checks, decode, side files). The narration text differs
// from one call to the next, across repetitions too, so that the viewer
// cannot reuse a picture it kept.
void Entree(benchmark::State &state, TForm1 *form, const std::string &dossier, const std::string &nom)
{
    form->AppliqueDossierTravail(dossier);
    const std::string textes[2] = {nom + "\r\n", nom + "\r\n\r\n"};
    static int tour = 0;
    erreurSignalee = false;
    for (auto _ : state) {
        state.PauseTiming();
        form->MemoDefinirNarration->SetOctets(textes[tour++ % 2]);
        NarrationPos = 1;
        form->Image1->Clear();
        state.ResumeTiming();
        Protege([&] { form->ChargeUneImage(); });
        if (erreurSignalee || form->Image1->Picture().isNull()) {
            state.SkipWithError("ChargeUneImage showed no picture");
            break;
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strncmp(argv[1], "--memoire=", 10) == 0) {
        const std::string maniere = argv[1] + 10;
        if (maniere == "vips") {
            if (VIPS_INIT(argv[0]) != 0)
                return 1;
            vips_cache_set_max(0);
            return MesureMemoire(maniere, argv[2], argv[3]);
        }
        QApplication app(argc, argv);
        return MesureMemoire(maniere, argv[2], argv[3]);
    }

    benchmark::Initialize(&argc, argv);
    const std::string dossier = DossierEntrees(argc, argv);
    PlateformeHorsEcranParDefaut();
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    // Every call must do the work: no operation cache between rounds.
    vips_cache_set_max(0);
    QApplication app(argc, argv);
    IsoleMaison(dossier);
    DefinisFichierProgramme(QCoreApplication::applicationFilePath().toStdString());
    DefinisGestionnaireErreur([](const QString &) { erreurSignalee = true; });
    TForm1 form;

    struct Cas
    {
        const char *genre;
        const char *fichier;
        const char *petite;
        std::vector<std::string> manieres;
    };
    const Cas cas[] = {
        {"jpeg", "photo.jpg", "petite.jpg", {"quorvel", "vips", "libjpeg_1_8", "naive"}},
        {"progressive", "photo_progressive.jpg", "petite.jpg", {"quorvel", "vips", "libjpeg_1_8", "naive"}},
        {"png", "photo.png", "petite.png", {"quorvel", "vips", "naive"}},
        {"png_alpha", "photo_alpha.png", "petite.png", {"quorvel", "vips"}},
        {"png_palette", "photo_palette.png", "petite.png", {"quorvel", "vips"}},
    };
    for (const Cas &c : cas) {
        const std::string chemin = dossier + "/" + c.fichier;
        const std::string petite = dossier + "/" + c.petite;
        // One decode per repetition, and many repetitions, interleaved with
        // the other benchmarks' when asked: on a busy machine the median of
        // many short runs moves least. Half a second and more per decode
        // makes do with fewer.
        const bool rapide = std::string(c.genre) == "jpeg";
        for (const std::string &m : c.manieres) {
            // Files in the cache, decoders and libraries loaded.
            Decode(m, chemin);
            benchmark::RegisterBenchmark(("image/" + std::string(c.genre) + "/" + m).c_str(), Temps, m, chemin)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(rapide && m != "naive" ? 15 : 5);
        }
        // The peak barely moves between runs; the figure with a target gets
        // three. The naive way holds the full picture whatever its kind: its
        // baseline JPEG tells enough.
        for (const std::string &m : c.manieres) {
            if (m == "libjpeg_1_8" || (m == "naive" && !rapide))
                continue;
            const bool cible = (rapide || std::string(c.genre).rfind("png_", 0) == 0) && (m == "quorvel" || m == "vips");
            benchmark::RegisterBenchmark(("memoire/" + std::string(c.genre) + "/" + m).c_str(), Memoire, m, chemin,
                                         petite)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(cible ? 3 : 1);
        }
    }
    for (const Cas &c : cas) {
        const bool rapide = std::string(c.genre) == "jpeg";
        benchmark::RegisterBenchmark(("entree/" + std::string(c.genre)).c_str(), Entree, &form, dossier,
                                     std::string(c.fichier))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(rapide ? 15 : 5);
    }

    using F = Figure;
    return LanceFigures({
        {"Decode a 24 MP baseline JPEG at display size", "image/jpeg/quorvel", "image/jpeg/vips", F::Rapport, 0.85},
        {"Decode a 24 MP progressive JPEG at display size", "image/progressive/quorvel", "image/progressive/vips",
         F::Rapport, 0.4},
        {"Decode a 24 MP PNG at display size", "image/png/quorvel", "image/png/vips", F::Rapport, 1.0},
        {"Show an entry (ChargeUneImage), 24 MP baseline JPEG", "entree/jpeg", "image/jpeg/vips", F::Rapport, 0.85},
        {"Show an entry (ChargeUneImage), 24 MP progressive JPEG", "entree/progressive", "image/progressive/vips",
         F::Rapport, 0.4},
        {"Show an entry (ChargeUneImage), 24 MP PNG", "entree/png", "image/png/vips", F::Rapport, 1.0},
        {"Extra memory of a decode, baseline JPEG", "memoire/jpeg/quorvel", "memoire/jpeg/vips", F::Plafond, 10,
         "MB", "MB"},
        {"Decode a 24 MP transparent PNG at display size", "image/png_alpha/quorvel", "image/png_alpha/vips",
         F::Rapport, 1.0},
        {"Decode a 24 MP palette PNG at display size", "image/png_palette/quorvel", "image/png_palette/vips",
         F::Rapport, 1.0},
        {"Extra memory of a decode, transparent PNG", "memoire/png_alpha/quorvel", "memoire/png_alpha/vips",
         F::Plafond, 40, "MB", "MB"},
        {"Extra memory of a decode, palette PNG", "memoire/png_palette/quorvel", "memoire/png_palette/vips",
         F::Plafond, 40, "MB", "MB"},
        {"Baseline JPEG against the 1/8 DCT floor", "image/jpeg/quorvel", "image/jpeg/libjpeg_1_8", F::Information},
        {"Progressive JPEG against the 1/8 DCT floor", "image/progressive/quorvel", "image/progressive/libjpeg_1_8",
         F::Information},
        {"Naive full decode + smooth scale, baseline JPEG", "image/jpeg/naive", "image/jpeg/vips", F::Information},
        {"Naive full decode + smooth scale, progressive JPEG", "image/progressive/naive", "image/progressive/vips",
         F::Information},
        {"Naive full decode + smooth scale, PNG", "image/png/naive", "image/png/vips", F::Information},
        {"Extra memory of a decode, progressive JPEG", "memoire/progressive/quorvel", "memoire/progressive/vips",
         F::Information, 0, "MB", "MB"},
        {"Extra memory of a decode, PNG", "memoire/png/quorvel", "memoire/png/vips", F::Information, 0, "MB", "MB"},
        {"Extra memory of a decode, naive baseline JPEG", "memoire/jpeg/naive", "memoire/jpeg/vips", F::Information,
         0, "MB", "MB"},
    });
}
