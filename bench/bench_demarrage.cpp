// Start-up to the first drawn window: Quorvel's window against an empty Qt
// Widgets window, each in a fresh process started by this program, timed from
// just before the process is spawned to the end of the first event that
// painted the window (the backing store is flushed by then). Run it on a real
// display server, e.g. under xvfb-run.
//
// Usage: bench_demarrage [benchmark flags] [inputs folder made by bench_entrees]
// (started again by itself as: bench_demarrage --enfant=vide|quorvel)

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "app/erreur.h"
#include "bench/commun.h"
#include "storage/preferences.h"
#include "ui/garde.h"
#include "ui/tform1.h"

namespace {

// Reports, once, the time since QUORVEL_BENCH_T0 when the outermost event
// during which the window received its first paint event is done.
class ApplicationMesuree : public QApplication
{
public:
    ApplicationMesuree(int &argc, char **argv, long long debut) : QApplication(argc, argv), debut(debut) {}

    QWidget *fenetre = nullptr;

    bool notify(QObject *objet, QEvent *evenement) override
    {
        if (evenement->type() == QEvent::Paint && objet == fenetre)
            peinte = true;
        ++profondeur;
        const bool resultat = QApplication::notify(objet, evenement);
        --profondeur;
        if (profondeur == 0 && peinte) {
            std::printf("%lld\n", Maintenant() - debut);
            std::fflush(stdout);
            // Only start-up is measured; tearing the window down is not.
            ::_exit(0);
        }
        return resultat;
    }

private:
    long long debut;
    bool peinte = false;
    int profondeur = 0;
};

int Enfant(int argc, char **argv, const std::string &mode)
{
    const char *t0 = std::getenv("QUORVEL_BENCH_T0");
    const long long debut = t0 ? std::atoll(t0) : Maintenant();
    ApplicationMesuree app(argc, argv, debut);
    if (mode == "vide") {
        QWidget fenetre;
        app.fenetre = &fenetre;
        fenetre.show();
        return app.exec();
    }
    // As the program's main() does.
    DefinisFichierProgramme(QCoreApplication::applicationFilePath().toStdString());
    DefinisGestionnaireErreur(MontreErreur);
    TForm1 fenetre;
    app.fenetre = &fenetre;
    fenetre.show();
    return app.exec();
}

void Demarrage(benchmark::State &state, const std::string &mode, const std::string &maison)
{
    const std::vector<std::string> arguments = {ProgrammeCourant(), "--enfant=" + mode};
    auto lance = [&]() -> double {
        std::string sortie;
        const std::vector<std::string> env = {"QUORVEL_BENCH_T0=" + std::to_string(Maintenant()), "HOME=" + maison,
                                              "XDG_CONFIG_HOME=" + maison + "/.config",
                                              "XDG_RUNTIME_DIR=" + maison + "/runtime"};
        if (LanceProcessus(arguments, &sortie, env) < 0 || sortie.empty())
            return -1;
        return std::atof(sortie.c_str()) * 1e-9;
    };
    // The first start fills the system's caches (fonts, libraries).
    lance();
    for (auto _ : state) {
        // A start that fails for the display's sake is tried again.
        double secondes = lance();
        for (int essai = 1; secondes < 0 && essai < 3; ++essai)
            secondes = lance();
        if (secondes < 0) {
            state.SkipWithError(("the " + mode + " window did not start or paint (no display?)").c_str());
            break;
        }
        state.SetIterationTime(secondes);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strncmp(argv[1], "--enfant=", 9) == 0)
        return Enfant(argc, argv, argv[1] + 9);

    benchmark::Initialize(&argc, argv);
    // A fresh profile, so that no remembered folder is listed at start-up.
    std::string maison;
    for (int i = 1; i < argc && maison.empty(); ++i)
        if (argv[i][0] != '-')
            maison = std::string(argv[i]) + "/maison-demarrage";
    if (maison.empty())
        maison = std::filesystem::temp_directory_path() / ("quorvel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(maison + "/runtime");
    std::filesystem::permissions(maison + "/runtime", std::filesystem::perms::owner_all);

    for (const char *mode : {"vide", "quorvel"})
        benchmark::RegisterBenchmark((std::string("demarrage/") + mode).c_str(), Demarrage, std::string(mode),
                                     maison)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3)
            ->Repetitions(7);

    const int code = LanceFigures({
        {"Start-up to the first drawn window", "demarrage/quorvel", "demarrage/vide", Figure::Rapport, 1.4},
    });
    std::error_code ignore;
    std::filesystem::remove_all(maison, ignore);
    return code;
}
