// Sharing a narration as a web page: the export of 100 entries of 24 MP
// JPEGs against libvips' thumbnail writing the same two sizes as JPEG (2048
// pixels on the long side and the half-size copy), both on two threads; the
// peak resident memory the whole export adds, measured in a child process;
// how soon a cancelled export returns; and a comment of 1 MB without a line
// break, in the PDF against the same comment in the web page.
//
// Usage: bench_export [benchmark flags] <inputs folder made by bench_entrees>
// (started again by itself as: bench_export --memoire=<way> <inputs folder>)

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <vips/vips.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>

#include "bench/commun.h"
#include "partage/export.h"

namespace fs = std::filesystem;

namespace {

constexpr int Entrees = 100;
constexpr int Fils = 2;
constexpr int QualiteJpeg = 88;

std::string NomPhoto(int i)
{
    char nom[32];
    std::snprintf(nom, sizeof nom, "photo%03d.jpg", i);
    return nom;
}

// The narration exported: <inputs>/export/export.narration, its entries
// links to the inputs' 24 MP baseline JPEG (a copy where links are not
// allowed), each with a comment; and a warm-up narration of two of them.
bool PrepareNarration(const std::string &entrees)
{
    const fs::path dossier = fs::path(entrees) / "export";
    std::error_code erreur;
    fs::create_directories(dossier, erreur);
    std::ofstream narration(dossier / "export.narration", std::ios::binary);
    std::ofstream chauffe(dossier / "chauffe.narration", std::ios::binary);
    for (int i = 1; i <= Entrees; ++i) {
        const fs::path photo = dossier / NomPhoto(i);
        if (!fs::exists(photo)) {
            fs::create_hard_link(fs::path(entrees) / "photo.jpg", photo, erreur);
            if (erreur && !fs::copy_file(fs::path(entrees) / "photo.jpg", photo, erreur))
                return false;
        }
        std::ofstream(dossier / (NomPhoto(i) + ".txt"), std::ios::binary)
            << "Photo " << i << " : l'\xC3\xA9t\xC3\xA9 \xC3\xA0 la mer\r\nSur deux lignes.";
        narration << NomPhoto(i) << "\r\n";
        if (i <= 2)
            chauffe << NomPhoto(i) << "\r\n";
    }
    return bool(narration) && bool(chauffe);
}

// One small picture whose comment is 1 MB of words with no line break, as
// text pasted from elsewhere comes: <inputs>/export/long.narration.
bool PrepareCommentaireLong(const std::string &entrees)
{
    const fs::path dossier = fs::path(entrees) / "export";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    if (!image.save(QString::fromStdString((dossier / "long.png").string())))
        return false;
    static const char *const mots[] = {"l'\xC3\xA9t\xC3\xA9", "\xC3\xA0", "la", "mer", "encore", "une", "phrase",
                                       "du", "r\xC3\xA9" "cit,", "sous", "le", "soleil", "Anticonstitutionnellement",
                                       "vague", "bateau", "port."};
    std::string texte;
    for (unsigned i = 0; texte.size() < 1000 * 1000; i = i * 1103515245u + 12345u) {
        texte += mots[(i >> 16) % (sizeof mots / sizeof *mots)];
        texte += ' ';
    }
    std::ofstream(dossier / "long.png.txt", std::ios::binary) << texte;
    std::ofstream narration(dossier / "long.narration", std::ios::binary);
    narration << "long.png\r\n";
    return bool(narration);
}

std::string Sorties(const std::string &entrees)
{
    return entrees + "/export-sorties";
}

void Efface(const std::string &chemin)
{
    std::error_code erreur;
    fs::remove_all(chemin, erreur);
}

// The export as the command line runs it.
void ExportePage(const std::string &entrees, const char *narration, const std::string &cible,
                 const SuiviExport &suivi = {})
{
    Efface(cible);
    ExporteWeb(LisSourceExport(entrees + "/export/" + narration), cible, Remplacement::ExportSeulement, suivi);
}

bool VignetteVips(const std::string &source, const std::string &cible, int cote)
{
    VipsImage *image = nullptr;
    if (vips_thumbnail(source.c_str(), &image, cote, "height", cote, nullptr) != 0) {
        vips_error_clear();
        return false;
    }
    const bool ok = vips_jpegsave(image, cible.c_str(), "Q", QualiteJpeg, nullptr) == 0;
    if (!ok)
        vips_error_clear();
    g_object_unref(image);
    return ok;
}

// The reference: for every picture, libvips' thumbnail at each size, read
// from the file and written as JPEG, the pictures shared between two threads.
bool ExporteVips(const std::string &entrees, int nombre, const std::string &cible)
{
    Efface(cible);
    std::error_code erreur;
    fs::create_directories(cible, erreur);
    std::atomic<int> suivante{1};
    std::atomic<bool> echec{false};
    std::vector<std::thread> fils;
    for (int f = 0; f < Fils; ++f) {
        fils.emplace_back([&] {
            for (int i = suivante++; i <= nombre && !echec; i = suivante++) {
                const std::string source = entrees + "/export/" + NomPhoto(i);
                const std::string base = cible + "/" + std::to_string(i);
                if (!VignetteVips(source, base + ".jpg", CoteExport)
                    || !VignetteVips(source, base + "-moitie.jpg", CoteExport / 2))
                    echec = true;
            }
        });
    }
    for (std::thread &t : fils)
        t.join();
    return !echec;
}

void Temps(benchmark::State &state, const std::string &maniere, const std::string &entrees)
{
    const std::string cible = Sorties(entrees) + "/" + maniere;
    for (auto _ : state) {
        try {
            if (maniere == "quorvel")
                ExportePage(entrees, "export.narration", cible);
            else if (!ExporteVips(entrees, Entrees, cible))
                throw std::runtime_error("libvips failed");
        } catch (const std::exception &e) {
            state.SkipWithError((maniere + ": " + e.what()).c_str());
            break;
        }
        state.PauseTiming();
        Efface(cible);
        state.ResumeTiming();
    }
}

// Child mode: after a warm-up export of two entries (libraries loaded, the
// threads' first allocations made: the program at idle), how many kB the
// peak resident size grows over the whole export of the hundred.
int MesureMemoire(const std::string &maniere, const std::string &entrees)
{
    const std::string cible = Sorties(entrees) + "/memoire-" + maniere;
    try {
        if (maniere == "quorvel")
            ExportePage(entrees, "chauffe.narration", cible);
        else if (!ExporteVips(entrees, 2, cible))
            return 1;
        if (!ResetPicMemoire())
            return 1;
        const long avant = PicMemoireKo();
        if (maniere == "quorvel")
            ExportePage(entrees, "export.narration", cible);
        else if (!ExporteVips(entrees, Entrees, cible))
            return 1;
        std::printf("%ld\n", PicMemoireKo() - avant);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    Efface(cible);
    return 0;
}

void Memoire(benchmark::State &state, const std::string &maniere, const std::string &entrees)
{
    double ko = 0;
    for (auto _ : state) {
        std::string sortie;
        const double duree =
            LanceProcessus({ProgrammeCourant(), "--memoire=" + maniere, entrees}, &sortie, {"QT_QPA_PLATFORM=offscreen"});
        if (duree < 0 || sortie.empty()) {
            state.SkipWithError((maniere + ": the memory child failed (export, or /proc/self/clear_refs)").c_str());
            break;
        }
        ko = std::strtod(sortie.c_str(), nullptr);
    }
    state.counters["MB"] = ko / 1024.0;
}

// A cancel asked while both threads decode and write 24 MP photos (once the
// `apres`-th entry is written): the time from the request to the export's
// return, its half-built folder removed.
void Annulation(benchmark::State &state, const std::string &entrees, int apres)
{
    const std::string cible = Sorties(entrees) + "/annulation";
    std::vector<double> latences;
    for (auto _ : state) {
        std::atomic<bool> annule{false};
        std::atomic<long long> demande{0};
        SuiviExport suivi;
        suivi.annule = [&] { return annule.load(); };
        suivi.progression = [&](int fait, int, const QString &) {
            if (fait == apres && !annule) {
                demande = Maintenant();
                annule = true;
            }
        };
        bool annulee = false;
        try {
            ExportePage(entrees, "export.narration", cible, suivi);
        } catch (const ExportAnnule &) {
            annulee = true;
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
        const double secondes = (Maintenant() - demande) / 1e9;
        if (!annulee || fs::exists(cible)) {
            state.SkipWithError("the export was not cancelled, or left its folder");
            break;
        }
        state.SetIterationTime(secondes);
        latences.push_back(secondes * 1000);
    }
    state.counters["latence_ms"] = Resume(latences).maximum;
}

// The long comment exported as the command line does, to a PDF or a page.
void CommentaireLong(benchmark::State &state, bool pdf, const std::string &entrees)
{
    const std::string cible = Sorties(entrees) + (pdf ? "/long.pdf" : "/long");
    const SourceExport source = LisSourceExport(entrees + "/export/long.narration");
    for (auto _ : state) {
        state.PauseTiming();
        Efface(cible);
        state.ResumeTiming();
        try {
            if (pdf)
                ExportePdf(source, cible, Remplacement::ExportSeulement);
            else
                ExporteWeb(source, cible, Remplacement::ExportSeulement);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    Efface(cible);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strncmp(argv[1], "--memoire=", 10) == 0) {
        const std::string maniere = argv[1] + 10;
        if (VIPS_INIT(argv[0]) != 0)
            return 1;
        vips_cache_set_max(0);
        vips_concurrency_set(1);
        QGuiApplication app(argc, argv);
        return MesureMemoire(maniere, argv[2]);
    }

    benchmark::Initialize(&argc, argv);
    const std::string entrees = DossierEntrees(argc, argv);
    PlateformeHorsEcranParDefaut();
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    // Every call does the work, each on one thread: the two threads are ours.
    vips_cache_set_max(0);
    vips_concurrency_set(1);
    QGuiApplication app(argc, argv);
    if (!PrepareNarration(entrees) || !PrepareCommentaireLong(entrees)) {
        std::fprintf(stderr, "bench_export: could not make the narration in %s/export\n", entrees.c_str());
        return 1;
    }
    Efface(Sorties(entrees));
    fs::create_directories(Sorties(entrees));

    for (const char *maniere : {"quorvel", "vips"}) {
        benchmark::RegisterBenchmark((std::string("export/") + maniere).c_str(), Temps, std::string(maniere), entrees)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3);
    }
    for (const char *maniere : {"quorvel", "vips"}) {
        benchmark::RegisterBenchmark((std::string("memoire/") + maniere).c_str(), Memoire, std::string(maniere),
                                     entrees)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(1);
    }
    // Early (the first pictures still decoding) and later (the pipeline full).
    for (const int apres : {1, 6}) {
        benchmark::RegisterBenchmark(("annulation/apres_" + std::to_string(apres)).c_str(), Annulation, entrees, apres)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3)
            ->Repetitions(3);
    }

    for (const bool pdf : {true, false}) {
        benchmark::RegisterBenchmark(pdf ? "long/pdf" : "long/web", CommentaireLong, pdf, entrees)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3);
    }

    using F = Figure;
    const int code = LanceFigures({
        {"Export 100 entries of 24 MP JPEGs to a web page", "export/quorvel", "export/vips", F::Rapport, 1.5},
        {"Extra memory over the whole export", "memoire/quorvel", "memoire/vips", F::Plafond, 200, "MB", "MB"},
        {"Cancel an export, soon after it starts (slowest of the runs)", "annulation/apres_1", "", F::Plafond, 500,
         "latence_ms"},
        {"Cancel an export under way (slowest of the runs)", "annulation/apres_6", "", F::Plafond, 500, "latence_ms"},
        {"A 1 MB comment without line breaks in the PDF, against the web page", "long/pdf", "long/web", F::Rapport,
         50},
    });
    Efface(Sorties(entrees));
    return code;
}
