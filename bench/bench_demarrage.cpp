// Start-up to the first drawn window: the Quorvel program against an empty Qt
// Widgets window, each started as a fresh process, timed from just before
// the process is spawned to the first painted frame (reported by the
// bench_premier_dessin library, preloaded into both). Run it on a real
// display server, e.g. Xvfb.
//
// The programs are started in turns (one round starts each once, in an order
// that rotates), so that a drift of the machine's speed weighs on all of them
// alike, and every start waits for the machine to come to rest: a start right
// after another shares the cores with the end of the previous process (its
// window torn down by the X server, its memory given back), which slows
// whichever program comes next. The measured starts are then handed to Google
// Benchmark, one per iteration.
//
// Usage: bench_demarrage [benchmark flags] [inputs folder made by bench_entrees]
// The programs are found beside this one's build, as configured by CMake.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/commun.h"

namespace {

constexpr int Iterations = 3;
constexpr int Repetitions = 7;
constexpr std::chrono::milliseconds Repos(300);

// One start, in seconds from the spawn: to the first drawn frame, to the
// application object, to the window shown.
struct Depart
{
    double dessin = 0, application = 0, montree = 0;
};

struct Serie
{
    explicit Serie(std::vector<std::string> commande) : commande(std::move(commande)) {}
    std::vector<std::string> commande;
    std::vector<Depart> departs;
    std::size_t suivant = 0;
    std::string erreur;
};

bool Lance(const std::vector<std::string> &commande, const std::string &maison, Depart *depart)
{
    std::this_thread::sleep_for(Repos);
    std::string sortie;
    const std::vector<std::string> env = {
        "QUORVEL_BENCH_T0=" + std::to_string(Maintenant()),
        "LD_PRELOAD=" QUORVEL_PREMIER_DESSIN,
        "HOME=" + maison,
        "XDG_CONFIG_HOME=" + maison + "/.config",
        "XDG_RUNTIME_DIR=" + maison + "/runtime",
    };
    long long dessin = 0, app = 0, vue = 0;
    if (LanceProcessus(commande, &sortie, env) < 0
        || std::sscanf(sortie.c_str(), "%lld %lld %lld", &dessin, &app, &vue) != 3)
        return false;
    *depart = {double(dessin) * 1e-9, double(app) * 1e-9, double(vue) * 1e-9};
    return true;
}

void Mesure(std::map<std::string, Serie> &series, const std::string &maison)
{
    std::vector<Serie *> ordre;
    for (auto &[nom, serie] : series)
        ordre.push_back(&serie);
    // The first start of each fills the system's caches (fonts, libraries).
    Depart ignore;
    for (Serie *serie : ordre)
        Lance(serie->commande, maison, &ignore);
    for (int tour = 0; tour < Iterations * Repetitions; ++tour) {
        for (std::size_t i = 0; i < ordre.size(); ++i) {
            Serie &serie = *ordre[(i + std::size_t(tour)) % ordre.size()];
            if (!serie.erreur.empty())
                continue;
            // A start that fails for the display's sake is tried again.
            Depart depart;
            bool lance = Lance(serie.commande, maison, &depart);
            for (int essai = 1; !lance && essai < 3; ++essai)
                lance = Lance(serie.commande, maison, &depart);
            if (lance)
                serie.departs.push_back(depart);
            else
                serie.erreur = serie.commande[0] + " did not start or paint (no display?)";
        }
    }
}

// Hands the measured starts to Google Benchmark, one per iteration.
void Rejoue(benchmark::State &state, Serie *serie)
{
    double application = 0, montree = 0;
    for (auto _ : state) {
        if (!serie->erreur.empty() || serie->suivant >= serie->departs.size()) {
            state.SkipWithError(serie->erreur.empty() ? "no start left" : serie->erreur.c_str());
            break;
        }
        const Depart &depart = serie->departs[serie->suivant++];
        state.SetIterationTime(depart.dessin);
        application += depart.application * 1e3;
        montree += depart.montree * 1e3;
    }
    state.counters["application_ms"] = benchmark::Counter(application, benchmark::Counter::kAvgIterations);
    state.counters["montree_ms"] = benchmark::Counter(montree, benchmark::Counter::kAvgIterations);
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

    // Beside the figure, what the program's window costs before any of its
    // controls: an empty window of its size (a larger frame to fill and
    // send), then with its empty tab control (fonts, text, tab bar).
    std::map<std::string, Serie> series = {
        {"demarrage/fenetre_vide", Serie({QUORVEL_FENETRE_VIDE})},
        {"demarrage/fenetre_vide_1248x860", Serie({QUORVEL_FENETRE_VIDE, "1248", "860"})},
        {"demarrage/fenetre_onglets_1248x860", Serie({QUORVEL_FENETRE_VIDE, "1248", "860", "onglets"})},
        {"demarrage/quorvel", Serie({QUORVEL_PROGRAMME})},
    };
    Mesure(series, maison);
    for (auto &[nom, serie] : series)
        benchmark::RegisterBenchmark(nom.c_str(), Rejoue, &serie)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(Iterations)
            ->Repetitions(Repetitions);

    const int code = LanceFigures({
        {"Start-up to the first drawn window", "demarrage/quorvel", "demarrage/fenetre_vide", Figure::Rapport, 1.4},
        {"  an empty window of the program's size (1248 x 860)", "demarrage/fenetre_vide_1248x860",
         "demarrage/fenetre_vide", Figure::Information},
        {"  the same with the program's empty tab control", "demarrage/fenetre_onglets_1248x860",
         "demarrage/fenetre_vide", Figure::Information},
        {"  of which to the application object (process, libraries, Qt set-up)", "demarrage/quorvel",
         "demarrage/fenetre_vide", Figure::Information, 0, "application_ms"},
        {"  of which to the window shown (the window built)", "demarrage/quorvel",
         "demarrage/fenetre_vide", Figure::Information, 0, "montree_ms"},
    });
    std::error_code ignore;
    std::filesystem::remove_all(maison, ignore);
    return code;
}
