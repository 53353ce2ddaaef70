// Stepping through 24 MP photos at a person's pace: from the click on
// "Suivant" to the next entry shown, after the previous entry was shown and
// the program idled for a moment, against the fastest whole-process JPEG
// decode to that size, `djpeg -scale 1/8`; and the memory that stepping,
// background decoding included, adds above the idle window, measured in a
// child process. The same step in the full-screen show, on a 1920 x 1080
// screen, against `djpeg -scale 1/4`, the whole-process decode nearest to
// that size. Stepping as fast as the window takes it (a key held down), ten
// steps in a row, against the same djpeg runs. And the cost of a step of its
// own (small pictures, already decoded), in the window and in the show, to
// the last entry of 100,000 against entry 2 of 3, and of the step right
// after an edit of the list editor.
//
// The step at a person's pace is also measured at a scale factor of 2.
//
// Usage: bench_pas [benchmark flags] <inputs folder made by bench_entrees>
// (started again by itself as: bench_pas --memoire <inputs folder>, and
// bench_pas --facteur-2 <inputs folder> with QT_SCALE_FACTOR=2)

#include "sonde.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "bench/commun.h"
#include "storage/narration.h"
#include "storage/preferences.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"
#include "ui/pane.h"
#include "image/chargement.h"
#include "ui/presentation.h"
#include "ui/tform1.h"

namespace {

bool erreurSignalee = false;

std::string LisFichier(const std::string &chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Whether the entry at `position` is on screen: its name under a picture that
// is not the one shown before.
bool Montree(TForm1 *form, int position, qint64 avant)
{
    const QString nom = QString::fromStdString(form->Narration()->Entree(position));
    const QImage &image = form->Image1->Picture();
    return NarrationPos == position && form->LabelGauche->text() == nom && !image.isNull()
        && image.cacheKey() != avant;
}

// Processes events until the entry is shown; false after `limite` ms.
bool AttendsMontree(TForm1 *form, int position, qint64 avant, int limite)
{
    QElapsedTimer chrono;
    chrono.start();
    while (!Montree(form, position, avant)) {
        if (erreurSignalee || chrono.elapsed() > limite)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The user looks at the entry: pending work runs, then the program idles.
void Regarde(int ms)
{
    QCoreApplication::processEvents();
    if (ms > 0)
        QTest::qWait(ms);
}

// One step from the click on "Suivant" to the next entry shown, the user
// having looked at the entry before for `pause` ms; in ms, or negative with
// `erreur` set.
double PasSuivant(TForm1 *form, int pause, const char **erreur)
{
    const int nombre = form->Narration()->Nombre();
    if (NarrationPos < 1 || NarrationPos >= nombre) {
        const qint64 avant = form->Image1->Picture().cacheKey();
        form->ButtonDebut->click();
        if (!AttendsMontree(form, 1, avant, 5000)) {
            *erreur = "\"Début\" did not show the first entry";
            return -1;
        }
    }
    Regarde(pause);
    const int position = NarrationPos + 1;
    const qint64 avant = form->Image1->Picture().cacheKey();
    const auto debut = std::chrono::steady_clock::now();
    form->ButtonAvance->click();
    const bool montree = AttendsMontree(form, position, avant, 5000);
    const auto fin = std::chrono::steady_clock::now();
    if (!montree) {
        *erreur = "\"Suivant\" did not show the next entry";
        return -1;
    }
    return std::chrono::duration<double, std::milli>(fin - debut).count();
}

void Suivant(benchmark::State &state, TForm1 *form, int pause)
{
    erreurSignalee = false;
    for (auto _ : state) {
        const char *erreur = nullptr;
        const double ms = PasSuivant(form, pause, &erreur);
        if (ms < 0) {
            state.SkipWithError(erreur);
            break;
        }
        state.SetIterationTime(ms / 1000);
    }
}

// The steps of pas/suivant at a scale factor of 2 (the pane's picture
// decoded for 1280 x 1544 device pixels), measured in a child process started
// with QT_SCALE_FACTOR=2, since the factor is fixed for a process.
constexpr int PasFacteur2 = 7 * 3;

// Child mode: that many steps at a person's pace, one time in ms a line.
int MesurePasFacteur2(TForm1 &form)
{
    if (form.devicePixelRatioF() != 2) {
        std::fprintf(stderr, "bench_pas: device pixel ratio %g, not 2\n", form.devicePixelRatioF());
        return 1;
    }
    for (int i = 0; i < PasFacteur2; ++i) {
        const char *erreur = nullptr;
        const double ms = PasSuivant(&form, 300, &erreur);
        const QImage &image = form.Image1->Picture();
        if (ms < 0 || image.devicePixelRatio() != 2) {
            std::fprintf(stderr, "bench_pas: %s\n", erreur ? erreur : "the picture is not at device pixels");
            return 1;
        }
        std::printf("%.3f\n", ms);
    }
    return 0;
}

// Hands the child's times out one an iteration, as pas/suivant measures its
// own, so that both figures are the same statistic.
void SuivantFacteur2(benchmark::State &state, const std::string &entrees)
{
    static std::vector<double> durees;
    static std::size_t suivante = 0;
    for (auto _ : state) {
        if (suivante == durees.size()) {
            std::string sortie;
            if (LanceProcessus({ProgrammeCourant(), "--facteur-2", entrees}, &sortie, {"QT_SCALE_FACTOR=2"}) < 0) {
                state.SkipWithError("the child at a scale factor of 2 failed");
                break;
            }
            durees.clear();
            suivante = 0;
            for (const char *p = sortie.c_str(); *p;) {
                char *fin = nullptr;
                const double ms = std::strtod(p, &fin);
                if (fin == p)
                    break;
                durees.push_back(ms);
                p = fin;
            }
            if (durees.empty()) {
                state.SkipWithError("the child at a scale factor of 2 printed no time");
                break;
            }
        }
        state.SetIterationTime(durees[suivante++] / 1000);
    }
}

// The show's counterpart of Montree: the entry's picture is in the show,
// and the paint it asked for has been done.
bool AttendsMontreePleinEcran(TPresentation *show, int position, qint64 avant, int limite)
{
    QElapsedTimer chrono;
    chrono.start();
    while (!(show->Position() == position && !show->Picture().isNull() && show->Picture().cacheKey() != avant)) {
        if (erreurSignalee || !SondeTests::Message(*show).isEmpty() || chrono.elapsed() > limite)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    return true;
}

// From Page Down to the next entry on the screen, in the show opened by
// "Présenter" at the first entry, the user looking at each for `pause` ms.
void PleinEcran(benchmark::State &state, TForm1 *form, int pause)
{
    erreurSignalee = false;
    const int nombre = form->Narration()->Nombre();
    form->ButtonDebut->click();
    form->ButtonPresenter->click();
    TPresentation *show = form->findChild<TPresentation *>();
    if (!show || !show->isVisible()) {
        state.SkipWithError("\"Présenter\" did not open the show");
        return;
    }
    if (show->size() != QSize(1920, 1080)) {
        // The figure is named for that screen; another would measure another decode.
        state.SkipWithError("the show's screen is not 1920 x 1080 (run on the offscreen platform)");
        QTest::keyClick(show, Qt::Key_Escape);
        return;
    }
    for (auto _ : state) {
        if (show->Position() >= nombre) {
            const qint64 avant = show->Picture().cacheKey();
            QTest::keyClick(show, Qt::Key_Home);
            if (!AttendsMontreePleinEcran(show, 1, avant, 5000)) {
                state.SkipWithError("Home did not show the first entry");
                break;
            }
        }
        Regarde(pause);
        const int position = show->Position() + 1;
        const qint64 avant = show->Picture().cacheKey();
        const auto debut = std::chrono::steady_clock::now();
        QTest::keyClick(show, Qt::Key_PageDown);
        const bool montree = AttendsMontreePleinEcran(show, position, avant, 5000);
        const auto fin = std::chrono::steady_clock::now();
        if (!montree) {
            state.SkipWithError("Page Down did not show the next entry");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(fin - debut).count());
    }
    QTest::keyClick(show, Qt::Key_Escape);
    Regarde(0);
}

// Ten steps with "Suivant" as fast as the window takes them, each as soon
// as the previous entry is on the screen, from the first entry shown and
// looked at: the time per step. The photos are used twice over, so that
// ten steps fit.
void Tenu(benchmark::State &state, TForm1 *form, const std::string &entrees)
{
    erreurSignalee = false;
    const std::string liste = LisFichier(entrees + "/pas/pas.narration");
    form->MemoDefinirNarration->SetOctets(liste + liste);
    constexpr int Pas = 10;
    for (auto _ : state) {
        const qint64 cle = form->Image1->Picture().cacheKey();
        form->ButtonDebut->click();
        if (!AttendsMontree(form, 1, cle, 5000)) {
            state.SkipWithError("\"Début\" did not show the first entry");
            break;
        }
        Regarde(1000);
        const auto debut = std::chrono::steady_clock::now();
        bool montree = true;
        for (int k = 1; montree && k <= Pas; ++k) {
            const qint64 avant = form->Image1->Picture().cacheKey();
            form->ButtonAvance->click();
            montree = AttendsMontree(form, 1 + k, avant, 5000);
        }
        const auto fin = std::chrono::steady_clock::now();
        if (!montree) {
            state.SkipWithError("\"Suivant\" did not show the next entry");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(fin - debut).count() / Pas);
    }
    form->MemoDefinirNarration->SetOctets(liste);
    Regarde(0);
}

// A narration of `nombre` entries naming two small pictures, which are held
// decoded after the first steps: a step then costs what it does besides
// decoding, which must not grow with the narration.
void DonneNarrationPetite(TForm1 *form, const std::string &entrees, int nombre)
{
    std::string liste;
    for (int i = 0; i < nombre; ++i)
        liste += i % 2 ? "petite.png\r\n" : "petite.jpg\r\n";
    form->AppliqueDossierTravail(entrees);
    form->MemoDefinirNarration->SetOctets(liste);
}

void RemetNarrationPhotos(TForm1 *form, const std::string &entrees)
{
    form->AppliqueDossierTravail(entrees + "/pas");
    form->MemoDefinirNarration->SetOctets(LisFichier(entrees + "/pas/pas.narration"));
    NarrationPos = 0;
    Regarde(0);
}

// The entry a step of its own arrives at: 2 of 3, or the last of many.
int EntreeVisee(int nombre)
{
    return nombre <= 3 ? 2 : nombre;
}

// A click on "Suivant" (what ButtonAvanceClick runs, through its guard) to
// the entry EntreeVisee(nombre), each time from the entry before it, to
// which "Précédent" goes back untimed.
void PasSeul(benchmark::State &state, TForm1 *form, const std::string &entrees, int nombre)
{
    erreurSignalee = false;
    DonneNarrationPetite(form, entrees, nombre);
    const int visee = EntreeVisee(nombre);
    NarrationPos = visee - 2;
    // The benchmark before may have left the button disabled at its last
    // entry; the rule sets it again at the first step.
    form->ButtonAvance->setEnabled(true);
    form->ButtonAvance->click();
    form->ButtonAvance->click();
    form->ButtonRecule->click();
    Regarde(200);
    for (auto _ : state) {
        const auto debut = std::chrono::steady_clock::now();
        form->ButtonAvance->click();
        QCoreApplication::processEvents();
        const auto fin = std::chrono::steady_clock::now();
        if (erreurSignalee || NarrationPos != visee) {
            state.SkipWithError("\"Suivant\" did not step");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(fin - debut).count());
        form->ButtonRecule->click();
        QCoreApplication::processEvents();
    }
    RemetNarrationPhotos(form, entrees);
}

// The same in the full-screen show: Page Down to entry 2 of 3 and to entry
// 100,000 of 100,000, drawn, each time from the entry before it, to which
// Page Up goes back untimed. The two shows are open side by side and take
// turns, so that each iteration gives a pair measured a moment apart: the
// show's own step (a picture scaled to the screen and drawn) costs a hundred
// times the difference looked for, and the machine drifts more than that
// between two benchmarks. Counters: the median of each and of the pairs'
// differences, in ms.
void PasSeulPleinEcran(benchmark::State &state, TForm1 *form, const std::string &entrees)
{
    erreurSignalee = false;
    const auto narration = [](int nombre) {
        std::string liste;
        for (int i = 0; i < nombre; ++i)
            liste += i % 2 ? "petite.png\r\n" : "petite.jpg\r\n";
        return std::make_shared<const IndexNarration>(std::move(liste));
    };
    struct Show
    {
        TPresentation *show;
        int visee;
        std::vector<double> durees;
    };
    Show shows[] = {{new TPresentation(form, narration(3), entrees, 1, form->screen()), 2, {}},
                    {new TPresentation(form, narration(100000), entrees, 99999, form->screen()), 100000, {}}};
    for (Show &s : shows) {
        s.show->Demarre();
        QTest::keyClick(s.show, Qt::Key_PageDown);
        QTest::keyClick(s.show, Qt::Key_PageUp);
    }
    Regarde(200);
    std::vector<double> ecarts;
    bool tour = false;
    for (auto _ : state) {
        double duree[2] = {0, 0};
        tour = !tour;
        for (int k = 0; k < 2; ++k) {
            const int i = tour ? k : 1 - k;
            Show &s = shows[i];
            const auto debut = std::chrono::steady_clock::now();
            QTest::keyClick(s.show, Qt::Key_PageDown);
            QCoreApplication::processEvents();
            const auto fin = std::chrono::steady_clock::now();
            if (erreurSignalee || s.show->Position() != s.visee || s.show->Picture().isNull()) {
                state.SkipWithError("Page Down did not step");
                break;
            }
            duree[i] = std::chrono::duration<double, std::milli>(fin - debut).count();
            s.durees.push_back(duree[i]);
            QTest::keyClick(s.show, Qt::Key_PageUp);
            QCoreApplication::processEvents();
        }
        ecarts.push_back(duree[1] - duree[0]);
        state.SetIterationTime((duree[0] + duree[1]) / 2000);
    }
    for (Show &s : shows)
        s.show->close();
    Regarde(0);
    state.counters["court_ms"] = Resume(shows[0].durees).mediane;
    state.counters["long_ms"] = Resume(shows[1].durees).mediane;
    state.counters["ecart_ms"] = Resume(ecarts).mediane;
}

// A click on "Suivant" right after one character was typed at the end of
// the list editor's text of 100,000 entries: the step reads the edited text
// and finds its entries again, once.
void PasApresEdition(benchmark::State &state, TForm1 *form, const std::string &entrees)
{
    constexpr int Nombre = 100000;
    erreurSignalee = false;
    DonneNarrationPetite(form, entrees, Nombre);
    NarrationPos = Nombre - 2;
    form->ButtonAvance->setEnabled(true);
    form->ButtonAvance->click();
    Regarde(200);
    TMemo *editeur = form->MemoDefinirNarration;
    QTextCursor fin(editeur->document());
    fin.movePosition(QTextCursor::End);
    for (auto _ : state) {
        // Typed at the end: a character, then taken back, so that the list
        // keeps its entries from one iteration to the next.
        fin.insertText(QStringLiteral("x"));
        const auto debut = std::chrono::steady_clock::now();
        form->ButtonRecule->click();
        QCoreApplication::processEvents();
        const auto arret = std::chrono::steady_clock::now();
        if (erreurSignalee || NarrationPos != Nombre - 2) {
            state.SkipWithError("\"Précédent\" did not step");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(arret - debut).count());
        fin.deletePreviousChar();
        form->ButtonAvance->click();
        QCoreApplication::processEvents();
    }
    RemetNarrationPhotos(form, entrees);
}

// Reading the same text once, as opening it does: the file's bytes and their
// entries. The median of a few runs, in ms.
double LectureNarration(const std::string &entrees)
{
    std::string liste;
    for (int i = 0; i < 100000; ++i)
        liste += i % 2 ? "petite.png\r\n" : "petite.jpg\r\n";
    const std::string chemin = entrees + "/petite_100000.narration";
    EcrisNarration(liste, chemin);
    std::vector<double> durees;
    for (int fois = 0; fois < 21; ++fois) {
        const auto debut = std::chrono::steady_clock::now();
        const IndexNarration index(LisNarration(chemin));
        benchmark::DoNotOptimize(index.Nombre());
        const auto fin = std::chrono::steady_clock::now();
        durees.push_back(std::chrono::duration<double, std::milli>(fin - debut).count());
    }
    return Resume(durees).mediane;
}

void Djpeg(benchmark::State &state, const std::string &photo, const char *echelle)
{
    const std::vector<std::string> commande = {"djpeg", "-scale", echelle, photo};
    LanceProcessus(commande);
    for (auto _ : state) {
        const double secondes = LanceProcessus(commande);
        if (secondes < 0) {
            state.SkipWithError("djpeg could not decode the photo (is libjpeg-turbo-progs installed?)");
            break;
        }
        state.SetIterationTime(secondes);
    }
}

// The window as the user has it before stepping: the narration of 24 MP
// photos in the list editor, its folder as the working folder.
void Prepare(TForm1 &form, const std::string &entrees)
{
    form.show();
    form.AppliqueDossierTravail(entrees + "/pas");
    form.MemoDefinirNarration->SetOctets(LisFichier(entrees + "/pas/pas.narration"));
    Regarde(0);
}

// The offscreen platform's screen is 800 x 800 unless told otherwise; the
// show is measured on a common full-HD screen.
void EcranPleineHD(const std::string &entrees)
{
    const char *plateforme = std::getenv("QT_QPA_PLATFORM");
    if (!plateforme || std::strcmp(plateforme, "offscreen") != 0)
        return;
    const std::string configuration = entrees + "/ecran_1920x1080.json";
    std::ofstream(configuration)
        << "{\"screens\": [{\"name\": \"Ecran\", \"x\": 0, \"y\": 0, \"width\": 1920, \"height\": 1080,"
           " \"logicalDpi\": 96, \"logicalBpi\": 96, \"dpr\": 1}]}\n";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + configuration).c_str(), 1);
}

// Child mode: how many kB the peak resident size grows, above the idle
// window, while the user steps through three entries at a person's pace,
// the neighbours being decoded in the background meanwhile.
int MesureMemoire(TForm1 &form, const std::string &entrees)
{
    Prepare(form, entrees);
    // The decoder's libraries are loaded, as after the first picture.
    ChargeImageAffichee(entrees + "/petite.jpg", QSize(LargeurImage, HauteurImage));
    if (!ResetPicMemoire())
        return 1;
    const long avant = PicMemoireKo();
    for (int position = 1; position <= 3; ++position) {
        const qint64 cle = form.Image1->Picture().cacheKey();
        form.ButtonAvance->click();
        if (!AttendsMontree(&form, position, cle, 5000))
            return 1;
        Regarde(1000);
    }
    std::printf("%ld\n", PicMemoireKo() - avant);
    return 0;
}

void Memoire(benchmark::State &state, const std::string &entrees)
{
    double ko = 0;
    for (auto _ : state) {
        std::string sortie;
        if (LanceProcessus({ProgrammeCourant(), "--memoire", entrees}, &sortie) < 0 || sortie.empty()) {
            state.SkipWithError("the memory child failed (stepping, or /proc/self/clear_refs)");
            break;
        }
        ko = std::strtod(sortie.c_str(), nullptr);
    }
    state.counters["MB"] = ko / 1024.0;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool memoire = argc == 3 && std::strcmp(argv[1], "--memoire") == 0;
    const bool facteur2 = argc == 3 && std::strcmp(argv[1], "--facteur-2") == 0;
    const bool enfant = memoire || facteur2;
    if (!enfant)
        benchmark::Initialize(&argc, argv);
    const std::string entrees = enfant ? std::string(argv[2]) : DossierEntrees(argc, argv);
    PlateformeHorsEcranParDefaut();
    EcranPleineHD(entrees);
    IsoleMaison(entrees);
    QApplication app(argc, argv);
    DefinisFichierProgramme(QCoreApplication::applicationFilePath().toStdString());
    DefinisGestionnaireErreur([](const QString &) { erreurSignalee = true; });
    TForm1 form;
    if (memoire)
        return MesureMemoire(form, entrees);
    Prepare(form, entrees);
    if (facteur2)
        return MesurePasFacteur2(form);

    benchmark::RegisterBenchmark("pas/djpeg_1_8", Djpeg, entrees + "/photo.jpg", "1/8")
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("pas/suivant", Suivant, &form, 300)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(7)
        ->Repetitions(3);
    benchmark::RegisterBenchmark("pas/suivant_facteur_2", SuivantFacteur2, entrees)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(PasFacteur2 / 3)
        ->Repetitions(3);
    benchmark::RegisterBenchmark("pas/suivant_sans_pause", Suivant, &form, 0)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(7)
        ->Repetitions(3);

    benchmark::RegisterBenchmark("pas/tenu", Tenu, &form, entrees)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(5);
    for (const int nombre : {3, 100000}) {
        const std::string n = std::to_string(nombre);
        benchmark::RegisterBenchmark(("pas/seul_" + n).c_str(), PasSeul, &form, entrees, nombre)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(200)
            ->Repetitions(5);
    }
    benchmark::RegisterBenchmark("pas/plein_ecran_seul", PasSeulPleinEcran, &form, entrees)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(100)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("pas/apres_edition_100000", PasApresEdition, &form, entrees)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20)
        ->Repetitions(5);

    benchmark::RegisterBenchmark("pas/djpeg_1_4", Djpeg, entrees + "/photo.jpg", "1/4")
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("pas/plein_ecran", PleinEcran, &form, 300)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(7)
        ->Repetitions(3);
    benchmark::RegisterBenchmark("pas/plein_ecran_sans_pause", PleinEcran, &form, 0)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(7)
        ->Repetitions(3);

    benchmark::RegisterBenchmark("memoire/pas", Memoire, entrees)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3);

    const double lecture = LectureNarration(entrees);
    return LanceFigures({
        {"Step to the next 24 MP JPEG at a person's pace", "pas/suivant", "pas/djpeg_1_8", Figure::Rapport, 0.3},
        {"Step to the next 24 MP JPEG at a person's pace, at a scale factor of 2 (picture at 1280 x 1544 device "
         "pixels; same target)", "pas/suivant_facteur_2", "pas/djpeg_1_8", Figure::Rapport, 0.3},
        {"Step to the next 24 MP JPEG without a pause", "pas/suivant_sans_pause", "pas/djpeg_1_8",
         Figure::Information},
        {"Ten steps through 24 MP JPEGs as fast as they come (a key held down), per step", "pas/tenu",
         "pas/djpeg_1_8", Figure::Rapport, 0.6},
        {"A click on \"Suivant\" besides decoding: to entry 100,000 of 100,000 against 2 of 3, difference",
         "pas/seul_100000", "pas/seul_3", Figure::Difference, 0.1},
        {"A step of the full-screen show besides decoding: to entry 2 of 3", "pas/plein_ecran_seul", "",
         Figure::Information, 0, "court_ms"},
        {"A step of the full-screen show besides decoding: to entry 100,000 of 100,000", "pas/plein_ecran_seul", "",
         Figure::Information, 0, "long_ms"},
        {"A step of the full-screen show besides decoding: 100,000 of 100,000 over 2 of 3, median of paired "
         "differences", "pas/plein_ecran_seul", "", Figure::Plafond, 0.1, "ecart_ms"},
        {"A step right after a one-character edit of 100,000 entries, over the same step without it (target: "
         "reading that text once, file and entries, " + std::to_string(lecture) + " ms)",
         "pas/apres_edition_100000", "pas/seul_100000", Figure::Difference, lecture},
        {"Step to the next 24 MP JPEG full screen (1920 x 1080) at a person's pace", "pas/plein_ecran",
         "pas/djpeg_1_4", Figure::Rapport, 0.3},
        {"Step to the next 24 MP JPEG full screen without a pause", "pas/plein_ecran_sans_pause", "pas/djpeg_1_4",
         Figure::Information},
        {"Extra memory while stepping through 24 MP JPEGs", "memoire/pas", "", Figure::Plafond, 10, "MB", "MB"},
    });
}
