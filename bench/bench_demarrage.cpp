// Start-up to the first drawn window: the Quorvel program against an empty Qt
// Widgets window of its size holding its empty tab control, each started as
// a fresh process, timed from just before the process is spawned to the
// first painted frame (reported by the bench_premier_dessin library,
// preloaded into both). Run it on a real display server, e.g. Xvfb.
//
// Then start-up with a narration of 24 MP JPEGs on the command line, to the
// first frame that holds the picture of its first entry, against that same
// yardstick plus one display-size decode of that picture in this process,
// paired start by start within a round: each figure is the median of the
// ratios of at least 20 such pairs.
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
// Without an inputs folder the start-ups with a narration are left out.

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

#include <QCoreApplication>

#include "bench/commun.h"
#include "storage/fichiers.h"
#include "storage/narration.h"
#include "image/chargement.h"
#include "ui/pane.h"

namespace {

// Rounds: each starts every program once, so each gives one pair of the
// program and its yardstick, started side by side.
constexpr int Tours = 21;
constexpr std::chrono::milliseconds Repos(300);

// One start, in seconds from the spawn: to the moment measured (the first
// drawn frame, or the one that holds the picture awaited), to the
// application object, to the window shown, to its first frame.
struct Depart
{
    double dessin = 0, application = 0, montree = 0, premiere = 0;
};

// A program started again and again, or (with no command) a decode in this
// process, timed once per round.
struct Serie
{
    Serie(std::vector<std::string> commande, std::string attendu = {})
        : commande(std::move(commande)), attendu(std::move(attendu))
    {
    }
    std::vector<std::string> commande;
    // The object name of the widget whose first paint is the moment measured;
    // empty for the first frame of a window.
    std::string attendu;
    std::vector<Depart> departs;
    std::size_t suivant = 0;
    std::string erreur;
};

bool Lance(const Serie &serie, const std::string &maison, Depart *depart)
{
    std::this_thread::sleep_for(Repos);
    std::string sortie;
    const std::vector<std::string> env = {
        "QUORVEL_BENCH_T0=" + std::to_string(Maintenant()),
        "QUORVEL_BENCH_ATTEND=" + serie.attendu,
        "LD_PRELOAD=" QUORVEL_PREMIER_DESSIN,
        "HOME=" + maison,
        "XDG_CONFIG_HOME=" + maison + "/.config",
        "XDG_RUNTIME_DIR=" + maison + "/runtime",
    };
    long long dessin = 0, app = 0, vue = 0, premiere = 0;
    if (LanceProcessus(serie.commande, &sortie, env) < 0
        || std::sscanf(sortie.c_str(), "%lld %lld %lld %lld", &dessin, &app, &vue, &premiere) != 4)
        return false;
    *depart = {double(dessin) * 1e-9, double(app) * 1e-9, double(vue) * 1e-9, double(premiere) * 1e-9};
    return true;
}

// The viewer's decode of the picture at display size, in this process.
bool Decode(const std::string &image, Depart *depart)
{
    std::this_thread::sleep_for(Repos);
    const long long debut = Maintenant();
    try {
        IdentiteFichier identite;
        if (ChargeImageAffichee(image, identite, QSize(LargeurImage, HauteurImage)).isNull())
            return false;
    } catch (...) {
        return false;
    }
    depart->dessin = double(Maintenant() - debut) * 1e-9;
    return true;
}

void Mesure(std::map<std::string, Serie> &series, const std::string &maison, const std::string &image)
{
    std::vector<Serie *> ordre;
    for (auto &[nom, serie] : series)
        ordre.push_back(&serie);
    const auto lance = [&](const Serie &serie, Depart *depart) {
        return serie.commande.empty() ? Decode(image, depart) : Lance(serie, maison, depart);
    };
    // The first start of each fills the system's caches (fonts, libraries,
    // the picture's file).
    Depart ignore;
    for (Serie *serie : ordre)
        lance(*serie, &ignore);
    for (int tour = 0; tour < Tours; ++tour) {
        for (std::size_t i = 0; i < ordre.size(); ++i) {
            Serie &serie = *ordre[(i + std::size_t(tour)) % ordre.size()];
            if (!serie.erreur.empty())
                continue;
            // A start that fails for the display's sake is tried again.
            Depart depart;
            bool fait = lance(serie, &depart);
            for (int essai = 1; !fait && essai < 3; ++essai)
                fait = lance(serie, &depart);
            if (fait)
                serie.departs.push_back(depart);
            else if (serie.commande.empty())
                serie.erreur = image + " could not be decoded";
            else
                serie.erreur = serie.commande[0] + " did not start or paint (no display?)";
        }
    }
}

// A series whose every time is the sum of two others' in the same round.
Serie Somme(const Serie &a, const Serie &b)
{
    Serie somme({});
    somme.erreur = !a.erreur.empty() ? a.erreur : b.erreur;
    for (std::size_t i = 0; i < a.departs.size() && i < b.departs.size(); ++i)
        somme.departs.push_back({a.departs[i].dessin + b.departs[i].dessin});
    return somme;
}

// The ratio of each round's start of one series to the same round's of
// another.
std::vector<double> Rapports(const Serie &mesure, const Serie &reference)
{
    std::vector<double> rapports;
    if (!mesure.erreur.empty() || !reference.erreur.empty())
        return rapports;
    for (std::size_t i = 0; i < mesure.departs.size() && i < reference.departs.size(); ++i)
        if (reference.departs[i].dessin > 0)
            rapports.push_back(mesure.departs[i].dessin / reference.departs[i].dessin);
    return rapports;
}

// Hands the measured starts to Google Benchmark, one per iteration.
void Rejoue(benchmark::State &state, Serie *serie)
{
    double application = 0, montree = 0, premiere = 0;
    for (auto _ : state) {
        if (!serie->erreur.empty() || serie->suivant >= serie->departs.size()) {
            state.SkipWithError(serie->erreur.empty() ? "no start left" : serie->erreur.c_str());
            break;
        }
        const Depart &depart = serie->departs[serie->suivant++];
        state.SetIterationTime(depart.dessin);
        application += depart.application * 1e3;
        montree += depart.montree * 1e3;
        premiere += depart.premiere * 1e3;
    }
    state.counters["application_ms"] = benchmark::Counter(application, benchmark::Counter::kAvgIterations);
    state.counters["montree_ms"] = benchmark::Counter(montree, benchmark::Counter::kAvgIterations);
    state.counters["premiere_ms"] = benchmark::Counter(premiere, benchmark::Counter::kAvgIterations);
}

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    // The decoders' plugins are found as the program finds them.
    QCoreApplication application(argc, argv);
    // A fresh profile: no remembered folder, the profile folder is listed.
    std::string entrees, maison;
    for (int i = 1; i < argc && entrees.empty(); ++i)
        if (argv[i][0] != '-')
            entrees = argv[i];
    if (!entrees.empty())
        maison = entrees + "/maison-demarrage";
    else
        maison = std::filesystem::temp_directory_path() / ("quorvel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(maison + "/runtime");
    std::filesystem::permissions(maison + "/runtime", std::filesystem::perms::owner_all);

    // The yardstick: what every start of the program draws at least, an
    // empty window of its size with its empty tab control (fonts, text, tab
    // bar). Beside it, for information, the bare empty windows.
    std::map<std::string, Serie> series = {
        {"demarrage/fenetre_vide", Serie({QUORVEL_FENETRE_VIDE})},
        {"demarrage/fenetre_vide_1248x860", Serie({QUORVEL_FENETRE_VIDE, "1248", "860"})},
        {"demarrage/fenetre_onglets_1248x860", Serie({QUORVEL_FENETRE_VIDE, "1248", "860", "onglets"})},
        {"demarrage/quorvel", Serie({QUORVEL_PROGRAMME})},
    };
    // Entry 1 of the narration of 24 MP JPEGs, drawn.
    const std::string narration = entrees + "/pas/pas.narration";
    std::string image;
    if (!entrees.empty()) {
        std::string texte;
        if (LisFichierEntier(narration, texte) == Lecture::Ok && NombreEntrees(texte) > 0)
            image = CheminImage(ExtraisDossier(narration), EntreeNarration(texte, 1));
    }
    const bool avecImage = !image.empty();
    if (avecImage) {
        series.emplace("demarrage/quorvel_narration", Serie({QUORVEL_PROGRAMME, narration}, "Image1"));
        series.emplace("demarrage/decodage", Serie({}));
    }
    Mesure(series, maison, image);
    if (avecImage)
        series.emplace("demarrage/onglets_et_decodage",
                       Somme(series.at("demarrage/fenetre_onglets_1248x860"), series.at("demarrage/decodage")));
    for (auto &[nom, serie] : series)
        benchmark::RegisterBenchmark(nom.c_str(), Rejoue, &serie)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(Tours);

    std::vector<Figure> figures = {
        {"Start-up to the first drawn window", "demarrage/quorvel", "demarrage/fenetre_onglets_1248x860",
         Figure::Apparie, 1.10},
        {"  the same against an empty window of Qt's default size", "demarrage/quorvel", "demarrage/fenetre_vide",
         Figure::Information},
        {"  an empty window of the program's size (1248 x 860)", "demarrage/fenetre_vide_1248x860",
         "demarrage/fenetre_vide", Figure::Information},
        {"  the same with the program's empty tab control", "demarrage/fenetre_onglets_1248x860",
         "demarrage/fenetre_vide", Figure::Information},
        {"  of which to the application object (process, libraries, Qt set-up)", "demarrage/quorvel",
         "demarrage/fenetre_onglets_1248x860", Figure::Information, 0, "application_ms"},
        {"  of which to the window shown (the window built)", "demarrage/quorvel",
         "demarrage/fenetre_onglets_1248x860", Figure::Information, 0, "montree_ms"},
    };
    figures[0].rapports = Rapports(series.at("demarrage/quorvel"), series.at("demarrage/fenetre_onglets_1248x860"));
    if (avecImage) {
        // Two cores: the decode overlaps the window's start-up at best; a
        // third would be needed to hide more of it.
        figures.push_back({"Start-up with a narration to its first 24 MP JPEG drawn",
                           "demarrage/quorvel_narration", "demarrage/onglets_et_decodage", Figure::Apparie, 1.00});
        figures.back().rapports =
            Rapports(series.at("demarrage/quorvel_narration"), series.at("demarrage/onglets_et_decodage"));
        figures.push_back({"  the yardstick's decode of that picture at display size", "demarrage/decodage",
                           "demarrage/onglets_et_decodage", Figure::Information});
        figures.push_back({"  of which to the first drawn window", "demarrage/quorvel_narration",
                           "demarrage/fenetre_onglets_1248x860", Figure::Information, 0, "premiere_ms"});
    }
    const int code = LanceFigures(figures);
    std::error_code ignore;
    std::filesystem::remove_all(maison, ignore);
    return code;
}
