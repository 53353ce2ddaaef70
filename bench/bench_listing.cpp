// Listing a folder's pictures: ListeFichiersImages against a plain readdir +
// suffix test + sort, on 10,000 and 100,000 files; QDir::entryList and the
// listing control's reload for information (typing a path into the folder
// field reloads it at every keystroke).
//
// Usage: bench_listing [benchmark flags] <inputs folder made by bench_entrees>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QString>
#include <QStringList>

#include "bench/commun.h"
#include "bench/rechargement.h"
#include "storage/listing.h"
#include "ui/controles.h"

namespace {

// Folds ASCII letters without asking the locale, so the bytes of accented UTF-8 names pass through
// unchanged.
char Minuscule(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The picture kinds, compared with A-Z folded only.
bool SuffixeImage(const char *nom)
{
    static const char *const suffixes[] = {".bmp", ".xpm", ".png", ".pbm", ".pgm", ".ppm", ".ico",
                                           ".icns", ".cur", ".jpg", ".jpeg", ".jpe", ".jfif"};
    const std::size_t n = std::strlen(nom);
    for (const char *s : suffixes) {
        const std::size_t k = std::strlen(s);
        // Must come before the subtraction below: n - k is unsigned and would wrap for a name
        // shorter than the suffix.
        if (n < k)
            continue;
        bool egal = true;
        // Compares the tail only: for "Photo.JPG", n is 9 and k is 4, so it starts at index 5 and
        // folds J, P, G. Just the name's side is folded, so entries in the table have to be lower
        // case.
        for (std::size_t i = 0; i < k && egal; ++i)
            egal = Minuscule(nom[n - k + i]) == s[i];
        if (egal)
            return true;
    }
    return false;
}

// The yardstick: what any program has to do to list and sort the names.
std::vector<std::string> ListeReference(const std::string &dossier)
{
    std::vector<std::string> noms;
    DIR *d = ::opendir(dossier.c_str());
    // A folder that cannot be opened gives the same empty list as one without pictures.
    if (!d)
        return noms;
    while (const dirent *e = ::readdir(d)) {
        // The dot test drops ".", ".." and hidden files. Both tests need just the name, so they
        // run before the costlier fstatat.
        if (e->d_name[0] == '.' || !SuffixeImage(e->d_name))
            continue;
        bool fichier = e->d_type == DT_REG;
        // Some file systems leave the type unknown, and a link's type says nothing of its target.
        // With flags 0, fstatat follows the link: one to a regular file is listed, a broken one is
        // not.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            fichier = ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (fichier)
            noms.emplace_back(e->d_name);
    }
    ::closedir(d);
    // The C library's compare folds A-Z only for bytes below 128 in every
    // locale; equal names keep a fixed order by their bytes.
    std::sort(noms.begin(), noms.end(), [](const std::string &a, const std::string &b) {
        const int c = ::strcasecmp(a.c_str(), b.c_str());
        // "A.png" and "a.png" compare equal without case, so the bytes decide: 'A' (65) goes
        // before 'a' (97).
        return c != 0 ? c < 0 : a < b;
    });
    return noms;
}

QStringList ListeQDir(const QString &dossier)
{
    // Split on the first call only, then reused by later rounds.
    static const QStringList filtres = QString::fromLatin1(MasqueImages).split(QLatin1Char(';'));
    return QDir(dossier).entryList(filtres, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

void Quorvel(benchmark::State &state, const std::string &dossier)
{
    // Checked outside the timed loop. A difference from ListeReference is only printed and the
    // timing goes on; an empty listing is left to the loop, which reports it as an error.
    const std::vector<std::string> noms = ListeFichiersImages(dossier);
    if (!noms.empty() && noms != ListeReference(dossier))
        std::fprintf(stderr, "bench_listing: ListeFichiersImages (%zu names) differs from the reference on %s\n",
                     noms.size(), dossier.c_str());
    for (auto _ : state) {
        if (noms.empty()) {
            state.SkipWithError("ListeFichiersImages listed nothing");
            break;
        }
        // Keeps the compiler from discarding the unused result. Freeing the returned names is part
        // of the time.
        benchmark::DoNotOptimize(ListeFichiersImages(dossier));
    }
    state.counters["names"] = double(noms.size());
}

void Reference(benchmark::State &state, const std::string &dossier)
{
    std::size_t n = 0;
    for (auto _ : state)
        n = ListeReference(dossier).size();
    state.counters["names"] = double(n);
}

void QDirListe(benchmark::State &state, const std::string &dossier)
{
    const QString d = QString::fromStdString(dossier);
    qsizetype n = 0;
    for (auto _ : state)
        n = ListeQDir(d).size();
    state.counters["names"] = double(n);
}

} // namespace

int main(int argc, char *argv[])
{
    // Initialize takes its own flags out of argv, so it has to run before DossierEntrees looks for
    // the folder.
    benchmark::Initialize(&argc, argv);
    const std::string entrees = DossierEntrees(argc, argv);
    PlateformeHorsEcranParDefaut();
    QApplication app(argc, argv);

    std::vector<Figure> figures;
    for (const char *taille : {"10000", "100000"}) {
        const std::string dossier = entrees + "/dossier" + taille;
        const std::string t = taille;
        const bool grand = t == "100000";
        // Both sides of the ratio share these settings: 20 rounds for 10,000 files, 3 for 100,000,
        // repeated 7 times.
        auto regle = [&](benchmark::internal::Benchmark *b) {
            b->Unit(benchmark::kMillisecond)->Iterations(grand ? 3 : 20)->Repetitions(7);
        };
        // RegisterBenchmark keeps its own copy of the arguments, so dossier may go out of scope
        // before the benchmark runs.
        regle(benchmark::RegisterBenchmark(("listing/" + t + "/quorvel").c_str(), Quorvel, dossier));
        regle(benchmark::RegisterBenchmark(("listing/" + t + "/readdir").c_str(), Reference, dossier));
        // About ten times slower: fewer rounds.
        benchmark::RegisterBenchmark(("listing/" + t + "/qdir").c_str(), QDirListe, dossier)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(grand ? 1 : 3)
            ->Repetitions(3);
        benchmark::RegisterBenchmark(("listing/" + t + "/filelistbox").c_str(), Controle, dossier,
                                     entrees + "/vide")
            ->Unit(benchmark::kMillisecond)
            ->Iterations(grand ? 1 : 5)
            ->Repetitions(5);
        const std::string n = grand ? "100,000" : "10,000";
        // The two paths must match the registered names exactly, so they use t ("10000"); n, with
        // its comma, is for the label only.
        figures.push_back({"List a folder of " + n + " files", "listing/" + t + "/quorvel",
                           "listing/" + t + "/readdir", Figure::Rapport, 2.0});
        figures.push_back({"QDir::entryList, " + n + " files", "listing/" + t + "/qdir",
                           "listing/" + t + "/readdir", Figure::Information});
        figures.push_back({"Listing control reload (TFileListBox::SetDirectory), " + n + " files",
                           "listing/" + t + "/filelistbox", "listing/" + t + "/readdir", Figure::Information});
    }
    return LanceFigures(figures);
}
