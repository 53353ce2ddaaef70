#pragma once
// What the benchmark programs share: the figures printed as ratios from one
// run, the inputs folder, child processes and peak memory.

#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

// One figure: a measured benchmark compared with its reference, both named as
// registered. The value compared is the median over repetitions of the real
// time per iteration in ms, or of a counter when `compteur` is set.
struct Figure
{
    enum Genre {
        Rapport,     // mesure / reference <= cible
        Difference,  // mesure - reference <= cible (in the value's unit)
        Plafond,     // mesure <= cible; the reference is shown beside it
        Information, // printed with its ratio, no target
        // The median of ratios measured in pairs (`rapports`, one a pair:
        // mesure / reference started side by side) <= cible. A machine whose
        // speed drifts moves both halves of a pair alike, so the ratio holds
        // where the ratio of two medians would not.
        Apparie,
    };
    Figure(std::string titre, std::string mesure, std::string reference, Genre genre, double cible = 0,
           std::string compteur = {}, std::string unite = "ms")
        : titre(std::move(titre)), mesure(std::move(mesure)), reference(std::move(reference)), genre(genre),
          cible(cible), compteur(std::move(compteur)), unite(std::move(unite))
    {
    }
    std::string titre;
    std::string mesure;
    std::string reference;
    Genre genre;
    double cible;
    std::string compteur; // empty: time in ms
    std::string unite;
    std::vector<double> rapports; // Apparie only
};

// Runs the registered benchmarks, then prints every figure with its ratio,
// one line each, and a line "<met> of <count> targets met". These lines are
// also appended to the file named by QUORVEL_BENCH_RESUME when it is set.
// Returns the process exit code: a missed target is a result, not a failure.
int LanceFigures(const std::vector<Figure> &figures);

// The inputs folder: the first argument left after Google Benchmark's flags,
// else QUORVEL_BENCH_ENTREES. Exits with a message when neither names a folder.
std::string DossierEntrees(int argc, char **argv);

// Qt's offscreen platform unless QT_QPA_PLATFORM already names one.
void PlateformeHorsEcranParDefaut();
// Points HOME and XDG_CONFIG_HOME at <entrees>/maison, so the window's
// preferences go to a throw-away folder. Call before building a TForm1.
void IsoleMaison(const std::string &entrees);

// Runs a program (searched in PATH), its standard output read into `sortie`
// when given, otherwise sent to /dev/null. `environnement` adds NAME=VALUE
// entries. Returns the wall time from spawn to exit in seconds, or a negative
// value when it could not start or did not exit with 0.
double LanceProcessus(const std::vector<std::string> &arguments, std::string *sortie = nullptr,
                      const std::vector<std::string> &environnement = {});

// Monotonic clock in nanoseconds, comparable between processes.
long long Maintenant();

// The peak resident size (VmHWM) in kB; ResetPicMemoire brings the peak back
// to the current size and reports whether the system allowed it.
long PicMemoireKo();
bool ResetPicMemoire();

// The program file of this process, to start it again in another mode.
std::string ProgrammeCourant();

// Median, lowest and highest of a list of values.
struct Statistiques
{
    double mediane = 0, minimum = 0, maximum = 0;
    int nombre = 0;
};
Statistiques Resume(std::vector<double> valeurs);
