// "Vérifier la narration" on a long narration: the check of 10,000 entries
// in a folder of 20,000 files (the pictures, their comment and format files)
// against listing that folder's pictures (ListeFichiersImages), with the
// File tab's listing control reloading that folder for information; and how
// soon the check returns once its progress callback asks it to stop. The
// least any check that reads each picture's header costs is shown beside it:
// opening, reading the first 4 kB of and closing every picture, on two
// threads, with nothing else.
//
// The folder is made here, under <inputs>/verification, the first time:
// small JPEG and PNG copies of bench_entrees' pictures, one in ten named in
// the narration with another letter case than on disk.
//
// Usage: bench_verification [benchmark flags] <inputs folder made by bench_entrees>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>

#include "bench/commun.h"
#include "bench/rechargement.h"
#include "image/verification.h"
#include "storage/listing.h"

namespace fs = std::filesystem;

namespace {

constexpr int Entrees = 10000;
constexpr int AvecCommentaire = 7000;  // entries 0 .. 6999
constexpr int AvecFormatDe = 5000;     // entries 5000 .. 7999: 10,000 side files in all

std::string NomImage(int i)
{
    char nom[32];
    std::snprintf(nom, sizeof nom, "IMG_%05d.%s", i, i % 2 ? "png" : "jpg");
    return nom;
}

bool Ecris(const fs::path &chemin, const std::string &octets)
{
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f << octets;
    f.close();
    return bool(f);
}

// The folder and the narration's text; an empty text when the folder could
// not be made. A marker written last tells a complete folder from one a
// stopped run left.
std::string PrepareDossier(const std::string &entrees, const std::string &dossier)
{
    std::string texte;
    for (int i = 0; i < Entrees; ++i) {
        std::string nom = NomImage(i);
        // As a narration written on a system that ignores letter case.
        if (i % 10 == 3)
            for (std::size_t k = nom.size() - 3; k < nom.size(); ++k)
                nom[k] = char(nom[k] - 'a' + 'A');
        texte += nom + "\r\n";
    }
    const fs::path d = dossier;
    if (fs::exists(d / ".complet"))
        return texte;
    std::error_code erreur;
    fs::remove_all(d, erreur);
    fs::create_directories(d, erreur);
    for (int i = 0; i < Entrees && !erreur; ++i) {
        const std::string nom = NomImage(i);
        fs::copy_file(fs::path(entrees) / (i % 2 ? "petite.png" : "petite.jpg"), d / nom, erreur);
        if (!erreur && i < AvecCommentaire && !Ecris(d / (nom + ".txt"), "Commentaire " + std::to_string(i) + "\r\n"))
            return {};
        if (!erreur && i >= AvecFormatDe && i < AvecFormatDe + 3000
            && !Ecris(d / (nom + ".format"), "14\r\nGras\r\n0\r\n12632256\r\n"))
            return {};
    }
    if (erreur || !Ecris(d / ".complet", ""))
        return {};
    return texte;
}

void Verification(benchmark::State &state, const std::string *texte, const std::string &dossier)
{
    std::size_t remarques = 0;
    for (auto _ : state) {
        const RapportNarration rapport = VerifieNarration(*texte, dossier);
        remarques = rapport.remarques.size();
        // Every tenth entry is found only ignoring case: any other count is a
        // check that did not do its work.
        if (rapport.entrees != Entrees || remarques != std::size_t(Entrees / 10)) {
            state.SkipWithError("the check did not report the 1,000 names found ignoring case");
            break;
        }
    }
    state.counters["remarks"] = double(remarques);
}

void Listing(benchmark::State &state, const std::string &dossier)
{
    std::size_t n = 0;
    for (auto _ : state)
        n = ListeFichiersImages(dossier).size();
    state.counters["names"] = double(n);
}

void Entetes(benchmark::State &state, const std::string &dossier)
{
    std::vector<std::string> chemins;
    for (int i = 0; i < Entrees; ++i)
        chemins.push_back(dossier + "/" + NomImage(i));
    const auto Lis = [&chemins](std::size_t debut) {
        char tampon[4096];
        for (std::size_t i = debut; i < chemins.size(); i += 2) {
            const int fd = ::open(chemins[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            benchmark::DoNotOptimize(::read(fd, tampon, sizeof tampon));
            ::close(fd);
        }
    };
    for (auto _ : state) {
        std::thread autre(Lis, 1);
        Lis(0);
        autre.join();
    }
}

// The time from the callback's "stop", given halfway through the entries,
// to the check's return, in ms.
void Annulation(benchmark::State &state, const std::string *texte, const std::string &dossier)
{
    double total = 0;
    for (auto _ : state) {
        std::chrono::steady_clock::time_point arret;
        bool arrete = false;
        const RapportNarration rapport = VerifieNarration(*texte, dossier, [&](int fait, int) {
            if (fait < Entrees / 2)
                return true;
            arret = std::chrono::steady_clock::now();
            arrete = true;
            return false;
        });
        const auto fin = std::chrono::steady_clock::now();
        if (!arrete || !rapport.annule) {
            state.SkipWithError("the check did not stop");
            break;
        }
        total += std::chrono::duration<double, std::milli>(fin - arret).count();
    }
    state.counters["ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    const std::string entrees = DossierEntrees(argc, argv);
    PlateformeHorsEcranParDefaut();
    QApplication app(argc, argv);

    const std::string dossier = entrees + "/verification";
    static const std::string texte = PrepareDossier(entrees, dossier);
    if (texte.empty()) {
        std::fprintf(stderr, "bench_verification: cannot make %s\n", dossier.c_str());
        return 1;
    }

    auto regle = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7);
    };
    regle(benchmark::RegisterBenchmark("verification/10000/quorvel", Verification, &texte, dossier));
    regle(benchmark::RegisterBenchmark("verification/10000/listing", Listing, dossier));
    regle(benchmark::RegisterBenchmark("verification/10000/entetes", Entetes, dossier));
    regle(benchmark::RegisterBenchmark("verification/10000/annulation", Annulation, &texte, dossier));
    const std::string vide = dossier + "-vide";
    std::error_code erreur;
    fs::create_directories(vide, erreur);
    benchmark::RegisterBenchmark("verification/10000/filelistbox", Controle, dossier, vide)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->Repetitions(5);

    return LanceFigures({
        // The check reads each picture's header: its floor is reading them
        // and nothing else, which the listing alone is far below.
        {"Check a 10,000-entry narration in a folder of 20,000 files, against reading only each picture's "
         "first 4 kB on two threads",
         "verification/10000/quorvel", "verification/10000/entetes", Figure::Rapport, 2.0},
        {"Check of the same narration against listing its folder", "verification/10000/quorvel",
         "verification/10000/listing", Figure::Information},
        {"Check of the same narration against the listing control's reload of its folder",
         "verification/10000/quorvel", "verification/10000/filelistbox", Figure::Information},
        {"Check stopped halfway: from the answer to the return", "verification/10000/annulation", "",
         Figure::Plafond, 50.0, "ms"},
    });
}
