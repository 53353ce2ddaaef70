/*
 * Runs the registered benchmarks, turns their repetitions into one printed verdict per Figure, and
 * supplies helpers for child processes, peak memory and the environment. LanceFigures hands a
 * RapportFigures to Google Benchmark, which fills its maps through ReportRuns; after the run the
 * stored values pass through Resume to be judged, and through Nombre and Valeur to be printed.
 * Order matters to callers: DossierEntrees expects the benchmark flags to be gone from argv, and
 * the functions that set environment variables affect only what reads them afterwards.
 */
#include "bench/commun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

extern char **environ;

namespace {

// Collects every repetition of every benchmark and shows only the median and
// the coefficient of variation (or the single run) on the console, to keep
// the output short. Not tabular: its header would come back whenever the
// counters change, which interleaved runs do all the time.
class RapportFigures : public benchmark::ConsoleReporter
{
public:
    RapportFigures() : ConsoleReporter(::isatty(1) ? OO_Color : OO_None) {}

    // The library calls this with batches of finished runs. Single runs go into the maps, while
    // aggregates only reach the console, since LanceFigures computes its own medians from the raw
    // values.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        std::vector<Run> affiches;
        for (const Run &run : runs) {
            // The function name leaves out suffixes such as "/iterations:5/repeats:7", so it
            // equals the registered name that a Figure gives.
            const std::string nom = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median" || run.aggregate_name == "cv")
                    affiches.push_back(run);
                continue;
            }
            // A benchmark run once has no median to show, so its single run is displayed instead.
            if (run.repetitions <= 1)
                affiches.push_back(run);
            // A failed repetition leaves its message and a count but no time, so it cannot distort
            // the median of the others. A later message replaces an earlier one.
            if (run.error_occurred) {
                erreurs[nom] = run.error_message;
                ++echecs[nom];
                continue;
            }
            temps[nom].push_back(run.GetAdjustedRealTime() * Facteur(run.time_unit));
            for (const auto &[cle, compteur] : run.counters)
                compteurs[nom][cle].push_back(compteur.value);
        }
        if (!affiches.empty())
            ConsoleReporter::ReportRuns(affiches);
    }

    // In ms per iteration, one value per successful repetition. LanceFigures reads these maps
    // directly once the run is over.
    std::map<std::string, std::vector<double>> temps;
    std::map<std::string, std::map<std::string, std::vector<double>>> compteurs;
    std::map<std::string, std::string> erreurs;
    std::map<std::string, int> echecs;

private:
    // Multiplier from a run's own unit to ms, so that benchmarks registered in different units can
    // be compared: 2,500,000 ns * 1e-6 = 2.5.
    static double Facteur(benchmark::TimeUnit unite)
    {
        switch (unite) {
        case benchmark::kNanosecond: return 1e-6;
        case benchmark::kMicrosecond: return 1e-3;
        case benchmark::kMillisecond: return 1.0;
        case benchmark::kSecond: return 1e3;
        }
        return 1.0;
    }
};

// Keeps about three significant digits: 123.4 gives "123", 12.34 gives "12.3", 1.234 gives "1.23".
// The size is judged without the sign, as a difference can be negative.
std::string Nombre(double v)
{
    char texte[32];
    const double a = v < 0 ? -v : v;
    std::snprintf(texte, sizeof texte, a >= 100 ? "%.0f" : a >= 10 ? "%.1f" : "%.2f", v);
    return texte;
}

std::string Valeur(const Statistiques &r, const std::string &unite)
{
    std::string t = Nombre(r.mediane) + " " + unite;
    if (r.nombre > 1)
        t += " [" + Nombre(r.minimum) + ".." + Nombre(r.maximum) + ", n=" + std::to_string(r.nombre) + "]";
    return t;
}

const char *const EnteteFigures = "Figures (medians over repetitions, [lowest..highest, n runs]):";

} // namespace

// Takes a copy because it sorts. An empty list gives nombre == 0, which callers test before
// trusting the other fields. With an even count the median is the mean of the two middle values:
// 1, 2, 4, 10 gives 3.
Statistiques Resume(std::vector<double> valeurs)
{
    Statistiques r;
    r.nombre = int(valeurs.size());
    if (valeurs.empty())
        return r;
    std::sort(valeurs.begin(), valeurs.end());
    const std::size_t n = valeurs.size();
    r.mediane = n % 2 ? valeurs[n / 2] : (valeurs[n / 2 - 1] + valeurs[n / 2]) / 2;
    r.minimum = valeurs.front();
    r.maximum = valeurs.back();
    return r;
}

int LanceFigures(const std::vector<Figure> &figures)
{
    RapportFigures rapport;
    benchmark::RunSpecifiedBenchmarks(&rapport);
    benchmark::Shutdown();

    // An empty result means that the benchmark did not run, that all its repetitions failed, or
    // that it has no such counter.
    auto valeurs = [&](const std::string &nom, const std::string &compteur) -> std::vector<double> {
        if (compteur.empty()) {
            const auto it = rapport.temps.find(nom);
            return it == rapport.temps.end() ? std::vector<double>{} : it->second;
        }
        const auto it = rapport.compteurs.find(nom);
        if (it == rapport.compteurs.end())
            return {};
        const auto jt = it->second.find(compteur);
        return jt == it->second.end() ? std::vector<double>{} : jt->second;
    };

    std::ostringstream sortie;
    int cibles = 0, tenues = 0;
    for (const Figure &f : figures) {
        const Statistiques m = Resume(valeurs(f.mesure, f.compteur));
        const Statistiques r = f.reference.empty() ? Statistiques{} : Resume(valeurs(f.reference, f.compteur));
        sortie << "  " << f.titre << ": ";
        // Happens for instance when a command-line filter leaves a benchmark out. A figure with a
        // target still counts in cibles, so a missing measurement lowers the score instead of
        // vanishing from it.
        if (m.nombre == 0 || (!f.reference.empty() && r.nombre == 0)) {
            const std::string &manque = m.nombre == 0 ? f.mesure : f.reference;
            const auto e = rapport.erreurs.find(manque);
            sortie << "not measured (" << manque << ": "
                   << (e == rapport.erreurs.end() ? "not run" : e->second) << ")\n";
            if (f.genre != Figure::Information)
                ++cibles;
            continue;
        }
        sortie << Valeur(m, f.unite);
        if (!f.reference.empty()) {
            sortie << ", reference " << f.reference << ": " << Valeur(r, f.unite);
            if (r.mediane > 0)
                sortie << ", ratio " << Nombre(m.mediane / r.mediane);
        }
        bool tenue = true;
        // Judged on f.rapports alone; the two medians printed above are only shown. Without pairs
        // the target is missed.
        if (f.genre == Figure::Apparie) {
            const Statistiques p = Resume(f.rapports);
            tenue = p.nombre > 0 && p.mediane <= f.cible;
            sortie << ", median of the ratios of " << p.nombre << " pairs " << Nombre(p.mediane) << " ["
                   << Nombre(p.minimum) << ".." << Nombre(p.maximum) << "]";
            if (p.nombre > 0) {
                // The spread: the middle half of the pairs' ratios.
                std::vector<double> tries = f.rapports;
                std::sort(tries.begin(), tries.end());
                // Integer positions of the quartiles. With 8 ratios they are 2 and 6 - 1 = 5,
                // leaving two values out on each side; without the correction for multiples of 4
                // the upper one would sit one place too high. With 7 ratios they are 1 and 5.
                sortie << ", middle half " << Nombre(tries[tries.size() / 4]) << ".."
                       << Nombre(tries[(tries.size() * 3) / 4 - (tries.size() % 4 == 0 ? 1 : 0)]);
            }
            sortie << " (target <= " << Nombre(f.cible) << ")";
        }
        switch (f.genre) {
        case Figure::Apparie:
            break;
        case Figure::Rapport:
            // A zero reference median misses the target rather than dividing by zero.
            tenue = r.mediane > 0 && m.mediane / r.mediane <= f.cible;
            sortie << " (target <= " << Nombre(f.cible) << ")";
            break;
        case Figure::Difference:
            tenue = m.mediane - r.mediane <= f.cible;
            sortie << ", difference " << Nombre(m.mediane - r.mediane) << " " << f.unite << " (target <= "
                   << Nombre(f.cible) << " " << f.unite << ")";
            break;
        case Figure::Plafond:
            tenue = m.mediane <= f.cible;
            sortie << " (target <= " << Nombre(f.cible) << " " << f.unite << ")";
            break;
        case Figure::Information:
            sortie << " (information)";
            break;
        }
        // The verdict above rests on the repetitions that succeeded, so the line also tells how
        // many did not.
        for (const std::string *nom : {&f.mesure, &f.reference}) {
            const auto e = rapport.echecs.find(*nom);
            if (e != rapport.echecs.end())
                sortie << " [" << *nom << ": " << e->second << " failed runs, " << rapport.erreurs[*nom] << "]";
        }
        if (f.genre != Figure::Information) {
            sortie << (tenue ? " ok" : " FAILS");
            ++cibles;
            tenues += tenue ? 1 : 0;
        }
        sortie << "\n";
    }
    if (cibles > 0)
        sortie << "  " << tenues << " of " << cibles << " targets met\n";
    std::printf("\n%s\n%s", EnteteFigures, sortie.str().c_str());
    std::fflush(stdout);
    // Appending lets several programs gather their figures in one file. The heading goes to
    // standard output only.
    if (const char *resume = std::getenv("QUORVEL_BENCH_RESUME")) {
        std::ofstream f(resume, std::ios::app);
        f << sortie.str();
    }
    return 0;
}

std::string DossierEntrees(int argc, char **argv)
{
    std::string dossier;
    for (int i = 1; i < argc && dossier.empty(); ++i)
        if (argv[i][0] != '-')
            dossier = argv[i];
    if (dossier.empty())
        if (const char *env = std::getenv("QUORVEL_BENCH_ENTREES"))
            dossier = env;
    struct stat st;
    // stat follows symbolic links, so a link to a folder is accepted.
    if (dossier.empty() || ::stat(dossier.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr,
                     "%s: give the inputs folder made by bench_entrees as argument "
                     "or in QUORVEL_BENCH_ENTREES\n",
                     argv[0]);
        std::exit(2);
    }
    return dossier;
}

// `arguments` must hold at least the program's name. The pointer arrays built here borrow the
// callers' strings, which therefore have to stay unchanged until the spawn.
double LanceProcessus(const std::vector<std::string> &arguments, std::string *sortie,
                      const std::vector<std::string> &environnement)
{
    std::vector<char *> args;
    for (const std::string &a : arguments)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char *> env;
    for (const std::string &e : environnement)
        env.push_back(const_cast<char *>(e.c_str()));
    for (char **e = environ; *e; ++e) {
        const char *egal = std::strchr(*e, '=');
        // The length includes the '=', so that an added "HOME=/x" replaces the inherited HOME but
        // leaves a variable such as HOMEPATH alone.
        const std::size_t n = egal ? std::size_t(egal - *e) + 1 : std::strlen(*e);
        const bool remplace = std::any_of(environnement.begin(), environnement.end(),
                                          [&](const std::string &x) { return x.compare(0, n, *e, n) == 0; });
        if (!remplace)
            env.push_back(*e);
    }
    env.push_back(nullptr);

    // Close-on-exec keeps both ends out of any other child started meanwhile; a stray copy of the
    // write end would hold back the end of file.
    int tube[2] = {-1, -1};
    if (sortie && ::pipe2(tube, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (sortie) {
        // dup2 clears close-on-exec on the child's standard output only.
        posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    const long long debut = Maintenant();
    pid_t pid = 0;
    const int erreur = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed first, or the read loop would never see the end of
    // file. Reading comes before waitpid because a child that fills the pipe blocks until someone
    // empties it. Text is appended to what `sortie` already holds.
    if (sortie) {
        ::close(tube[1]);
        if (erreur == 0) {
            char tampon[4096];
            ssize_t lu;
            while ((lu = ::read(tube[0], tampon, sizeof tampon)) > 0)
                sortie->append(tampon, std::size_t(lu));
        }
        ::close(tube[0]);
    }
    // Tested only now, so that the pipe and the file actions are released on failure too.
    if (erreur != 0)
        return -1;
    int etat = 0;
    // A signal can interrupt the wait; going on without retrying would use a status never filled
    // in and leave the child unreaped.
    while (::waitpid(pid, &etat, 0) < 0 && errno == EINTR) {
    }
    const long long fin = Maintenant();
    // A child killed by a signal counts as a failure, like a non-zero exit code.
    if (!WIFEXITED(etat) || WEXITSTATUS(etat) != 0)
        return -1;
    return double(fin - debut) * 1e-9;
}

long long Maintenant()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// strtol skips the blanks after the label and stops before the unit: "VmHWM:   5120 kB" gives
// 5120. Returns -1 when the line is absent.
long PicMemoireKo()
{
    std::ifstream f("/proc/self/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.compare(0, 6, "VmHWM:") == 0)
            return std::strtol(ligne.c_str() + 6, nullptr, 10);
    return -1;
}

// The stream buffers the write, so a refusal by the kernel may show only at the close; the state
// is read after it.
bool ResetPicMemoire()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.close();
    return bool(f);
}

// readlink adds no terminating zero, hence the explicit length. Empty on failure.
std::string ProgrammeCourant()
{
    char chemin[4096];
    const ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof chemin - 1);
    return n > 0 ? std::string(chemin, std::size_t(n)) : std::string();
}

// Call before building the QApplication, which reads the variable at construction.
void PlateformeHorsEcranParDefaut()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Overwrites both variables for this process and the children it starts later. create_directories
// throws if the folder cannot be made.
void IsoleMaison(const std::string &entrees)
{
    const std::string maison = entrees + "/maison";
    std::filesystem::create_directories(maison);
    setenv("HOME", maison.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (maison + "/.config").c_str(), 1);
}
