// The contact sheet's thumbnails: 500 photos of 24 MP (JPEG, and a PNG
// every hundred) made at the large size (256) into an empty cache by
// FabriqueMiniatures on two threads, against vipsthumbnail making the same
// size as PNG on both cores (two processes of one thread each, half the
// photos each); and the first screen of a warm cache, 24 thumbnails read back.
// For information, the floor of the JPEGs: libjpeg-turbo's decode at an
// eighth (which walks all the entropy-coded data but keeps only each
// block's DC value), no resampling, nothing written, on two threads.
//
// QUORVEL_BENCH_MINIATURES=<n> takes n photos instead of 500 (the figures
// say how many).
//
// Usage: bench_miniatures [benchmark flags] <inputs folder made by bench_entrees>

#include <setjmp.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include <QEventLoop>
#include <QGuiApplication>

#include "bench/commun.h"
#include "image/miniatures.h"

namespace fs = std::filesystem;

namespace {

constexpr int Fils = 2;
constexpr int PremierEcran = 24;
constexpr TailleMiniature Taille = TailleMiniature::Grande;

int NombrePhotos()
{
    const char *n = std::getenv("QUORVEL_BENCH_MINIATURES");
    const int nombre = n ? std::atoi(n) : 500;
    return nombre > 0 ? nombre : 500;
}

// <inputs>/miniatures/photos: links to the inputs' 24 MP baseline JPEG and
// PNG (copies where links are not allowed) under names of their own, as a
// camera folder; each name is its own cache entry. Made once.
std::vector<std::string> PreparePhotos(const std::string &entrees, int nombre)
{
    const fs::path dossier = fs::path(entrees) / "miniatures" / "photos";
    std::error_code erreur;
    fs::create_directories(dossier, erreur);
    std::vector<std::string> chemins;
    for (int i = 0; i < nombre; ++i) {
        const bool png = i % 100 == 50;
        char nom[32];
        std::snprintf(nom, sizeof nom, "photo%03d.%s", i, png ? "png" : "jpg");
        const fs::path photo = dossier / nom;
        if (!fs::exists(photo)) {
            const fs::path source = fs::path(entrees) / (png ? "photo.png" : "photo.jpg");
            fs::create_hard_link(source, photo, erreur);
            if (erreur && !fs::copy_file(source, photo, erreur))
                return {};
        }
        chemins.push_back(photo.string());
    }
    return chemins;
}

// Points the thumbnail cache at an empty folder.
void CacheVide(const fs::path &cache)
{
    std::error_code erreur;
    fs::remove_all(cache, erreur);
    fs::create_directories(cache, erreur);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
}

// Asks the factory for every path and runs the event loop until each is
// told; false when one came without a picture.
bool Fabrique(const std::vector<std::string> &chemins)
{
    FabriqueMiniatures fabrique(nullptr, Taille, Fils);
    QEventLoop boucle;
    std::size_t dites = 0;
    bool toutes = true;
    QObject::connect(&fabrique, &FabriqueMiniatures::Prete, &boucle,
                     [&](const QByteArray &, const Miniature &miniature) {
                         toutes = toutes && !miniature.image.isNull();
                         if (++dites == chemins.size())
                             boucle.quit();
                     });
    fabrique.Demande(chemins);
    boucle.exec();
    return toutes;
}

void Quorvel(benchmark::State &state, const std::vector<std::string> &chemins, const fs::path &cache)
{
    for (auto _ : state) {
        state.PauseTiming();
        CacheVide(cache);
        state.ResumeTiming();
        if (!Fabrique(chemins)) {
            state.SkipWithError("a thumbnail could not be made");
            break;
        }
    }
}

void Vipsthumbnail(benchmark::State &state, const std::vector<std::string> &chemins, const fs::path &sortie)
{
    // Alternate photos, so that each process gets its share of the PNGs.
    std::vector<std::string> commandes[Fils];
    for (auto &c : commandes)
        c = {"vipsthumbnail", "--size=256", "-o", (sortie / "%s.png").string()};
    for (std::size_t i = 0; i < chemins.size(); ++i)
        commandes[i % Fils].push_back(chemins[i]);
    // One thread per process: the two processes take the two cores.
    const std::vector<std::string> environnement = {"VIPS_CONCURRENCY=1"};
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code erreur;
        fs::remove_all(sortie, erreur);
        fs::create_directories(sortie, erreur);
        state.ResumeTiming();
        double durees[Fils] = {};
        std::vector<std::thread> processus;
        for (int f = 0; f < Fils; ++f)
            processus.emplace_back(
                [&, f] { durees[f] = LanceProcessus(commandes[f], nullptr, environnement); });
        for (std::thread &p : processus)
            p.join();
        if (durees[0] < 0 || durees[1] < 0) {
            state.SkipWithError("vipsthumbnail failed (scripts/setup.sh --bench installs libvips-tools)");
            break;
        }
    }
}

struct ErreurJpeg
{
    jpeg_error_mgr mgr;
    jmp_buf saut;
};

void SortieJpeg(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<ErreurJpeg *>(cinfo->err)->saut, 1);
}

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

void PlancherJpeg(benchmark::State &state, const std::vector<std::string> &chemins)
{
    std::vector<std::string> jpegs;
    for (const std::string &c : chemins)
        if (c.size() > 4 && c.compare(c.size() - 4, 4, ".jpg") == 0)
            jpegs.push_back(c);
    for (auto _ : state) {
        std::atomic<std::size_t> suivant{0};
        std::atomic<bool> echec{false};
        std::vector<std::thread> fils;
        for (int f = 0; f < Fils; ++f)
            fils.emplace_back([&] {
                std::vector<unsigned char> pixels;
                for (std::size_t i; (i = suivant++) < jpegs.size();)
                    if (!DecodeHuitieme(jpegs[i], pixels))
                        echec = true;
            });
        for (std::thread &f : fils)
            f.join();
        if (echec) {
            state.SkipWithError("libjpeg could not decode a photo");
            break;
        }
    }
}

void PremierEcranChaud(benchmark::State &state, const std::vector<std::string> &chemins, const fs::path &cache)
{
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::vector<std::string> ecran(chemins.begin(), chemins.begin() + std::min<std::size_t>(PremierEcran, chemins.size()));
    for (auto _ : state)
        if (!Fabrique(ecran)) {
            state.SkipWithError("a thumbnail was missing from the cache");
            break;
        }
}

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    const std::string entrees = DossierEntrees(argc, argv);
    PlateformeHorsEcranParDefaut();
    QGuiApplication app(argc, argv);

    const int nombre = NombrePhotos();
    const std::vector<std::string> chemins = PreparePhotos(entrees, nombre);
    if (chemins.empty()) {
        std::fprintf(stderr, "bench_miniatures: cannot make the photos in %s/miniatures\n", entrees.c_str());
        return 1;
    }
    const fs::path travail = fs::path(entrees) / "miniatures";
    // The warm cache: every thumbnail made once, read back by each run.
    const fs::path chaud = travail / "cache-chaud";
    CacheVide(chaud);
    Fabrique(chemins);

    benchmark::RegisterBenchmark("miniatures/froid/quorvel", Quorvel, chemins, travail / "cache-froid")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3);
    benchmark::RegisterBenchmark("miniatures/froid/vipsthumbnail", Vipsthumbnail, chemins, travail / "vips")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3);
    benchmark::RegisterBenchmark("miniatures/froid/libjpeg_1_8", PlancherJpeg, chemins)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3);
    benchmark::RegisterBenchmark("miniatures/chaud/quorvel", PremierEcranChaud, chemins, chaud)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(15);

    const std::string combien = std::to_string(chemins.size()) + " photos of 24 MP" +
        (nombre == 500 ? "" : " (scaled from 500)");
    const std::string ecran = std::to_string(std::min<std::size_t>(PremierEcran, chemins.size()));
    using F = Figure;
    return LanceFigures({
        {"Thumbnails (256) of " + combien + ", empty cache, 2 threads", "miniatures/froid/quorvel",
         "miniatures/froid/vipsthumbnail", F::Rapport, 0.6},
        {"The JPEGs alone decoded at 1/8 by libjpeg-turbo (the floor), 2 threads", "miniatures/froid/libjpeg_1_8",
         "miniatures/froid/vipsthumbnail", F::Information},
        {"First screen from a warm cache, " + ecran + " thumbnails", "miniatures/chaud/quorvel", "", F::Plafond, 150},
    });
}
