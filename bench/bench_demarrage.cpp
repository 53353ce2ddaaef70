// Start-up to the first drawn window: the Quorvel program against an empty Qt
// Widgets window, each started as a fresh process, timed from just before
// the process is spawned to the first painted frame (reported by the
// bench_premier_dessin library, preloaded into both). Run it on a real
// display server, e.g. Xvfb.
//
// Usage: bench_demarrage [benchmark flags] [inputs folder made by bench_entrees]
// The programs are found beside this one's build, as configured by CMake.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/commun.h"

namespace {

void Demarrage(benchmark::State &state, const std::string &programme, const std::string &maison)
{
    // Seconds to the first drawn frame, to the application object, to the
    // window shown.
    double application = 0, montree = 0;
    auto lance = [&]() -> double {
        std::string sortie;
        const std::vector<std::string> env = {
            "QUORVEL_BENCH_T0=" + std::to_string(Maintenant()),
            "LD_PRELOAD=" QUORVEL_PREMIER_DESSIN,
            "HOME=" + maison,
            "XDG_CONFIG_HOME=" + maison + "/.config",
            "XDG_RUNTIME_DIR=" + maison + "/runtime",
        };
        long long dessin = 0, app = 0, vue = 0;
        if (LanceProcessus({programme}, &sortie, env) < 0
            || std::sscanf(sortie.c_str(), "%lld %lld %lld", &dessin, &app, &vue) != 3)
            return -1;
        application = double(app) * 1e-9;
        montree = double(vue) * 1e-9;
        return double(dessin) * 1e-9;
    };
    // The first start fills the system's caches (fonts, libraries).
    lance();
    double totalApplication = 0, totalMontree = 0;
    for (auto _ : state) {
        // A start that fails for the display's sake is tried again.
        double secondes = lance();
        for (int essai = 1; secondes < 0 && essai < 3; ++essai)
            secondes = lance();
        if (secondes < 0) {
            state.SkipWithError((programme + " did not start or paint (no display?)").c_str());
            break;
        }
        state.SetIterationTime(secondes);
        totalApplication += application * 1e3;
        totalMontree += montree * 1e3;
    }
    state.counters["application_ms"] = benchmark::Counter(totalApplication, benchmark::Counter::kAvgIterations);
    state.counters["montree_ms"] = benchmark::Counter(totalMontree, benchmark::Counter::kAvgIterations);
}

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    // A fresh profile: no remembered folder, the profile folder is listed.
    std::string maison;
    for (int i = 1; i < argc && maison.empty(); ++i)
        if (argv[i][0] != '-')
            maison = std::string(argv[i]) + "/maison-demarrage";
    if (maison.empty())
        maison = std::filesystem::temp_directory_path() / ("quorvel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(maison + "/runtime");
    std::filesystem::permissions(maison + "/runtime", std::filesystem::perms::owner_all);

    benchmark::RegisterBenchmark("demarrage/fenetre_vide", Demarrage, std::string(QUORVEL_FENETRE_VIDE), maison)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3)
        ->Repetitions(7);
    benchmark::RegisterBenchmark("demarrage/quorvel", Demarrage, std::string(QUORVEL_PROGRAMME), maison)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3)
        ->Repetitions(7);

    const int code = LanceFigures({
        {"Start-up to the first drawn window", "demarrage/quorvel", "demarrage/fenetre_vide", Figure::Rapport, 1.4},
        {"  of which to the application object (process, libraries, Qt set-up)", "demarrage/quorvel",
         "demarrage/fenetre_vide", Figure::Information, 0, "application_ms"},
        {"  of which to the window shown (the window built)", "demarrage/quorvel",
         "demarrage/fenetre_vide", Figure::Information, 0, "montree_ms"},
    });
    std::error_code ignore;
    std::filesystem::remove_all(maison, ignore);
    return code;
}
