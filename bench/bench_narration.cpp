// Large narrations: one step ("Suivant") to entry 100,000 of a 100,000-entry
// narration against a step to entry 2 of a 3-entry one. The pictures are
// missing, so the step is the handler's own work: reading the list editor's
// text, finding the entry, showing the missing-picture message.
//
// Usage: bench_narration [benchmark flags] <inputs folder made by bench_entrees>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QTextCursor>

#include "bench/commun.h"
#include "storage/preferences.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"
#include "ui/tform1.h"

namespace {

std::string LisFichier(const std::string &chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Steps from `depart` to the next entry, the handler alone timed. With
// `edite`, the list editor is edited (and restored) before each step, as after
// the user typed in it: its text must then be read again.
void Pas(benchmark::State &state, TForm1 *form, std::string texte, int depart, QString attendu, bool edite)
{
    form->MemoDefinirNarration->SetOctets(texte);
    texte.clear();
    for (auto _ : state) {
        NarrationPos = depart;
        if (edite) {
            QTextCursor curseur(form->MemoDefinirNarration->document());
            curseur.movePosition(QTextCursor::End);
            curseur.insertText(QStringLiteral("x"));
            curseur.deletePreviousChar();
        }
        const auto debut = std::chrono::steady_clock::now();
        Protege([&] { form->ButtonAvanceClick(); });
        const auto fin = std::chrono::steady_clock::now();
        if (NarrationPos != depart + 1 || form->LabelGauche->text() != attendu) {
            state.SkipWithError("the step did not show the next entry");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(fin - debut).count());
        // Repaints and other queued work happen between the user's clicks.
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    const std::string entrees = DossierEntrees(argc, argv);
    PlateformeHorsEcranParDefaut();
    IsoleMaison(entrees);
    QApplication app(argc, argv);
    DefinisFichierProgramme(QCoreApplication::applicationFilePath().toStdString());
    DefinisGestionnaireErreur([](const QString &) {});
    TForm1 form;
    form.show();
    // The pictures of both narrations are missing from this folder.
    form.AppliqueDossierTravail(entrees + "/vide");
    QCoreApplication::processEvents();

    const std::string grande = LisFichier(entrees + "/narration100000.narration");
    const std::string petite = LisFichier(entrees + "/narration3.narration");
    auto regle = [](benchmark::internal::Benchmark *b, int iterations) {
        b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(iterations)->Repetitions(7);
    };
    regle(benchmark::RegisterBenchmark("narration/100000", Pas, &form, grande, 99999,
                                       QStringLiteral("IMG_100000.jpg"), false),
          50);
    regle(benchmark::RegisterBenchmark("narration/3", Pas, &form, petite, 1, QStringLiteral("IMG_000002.jpg"), false),
          50);
    regle(benchmark::RegisterBenchmark("narration/100000/edited", Pas, &form, grande, 99999,
                                       QStringLiteral("IMG_100000.jpg"), true),
          5);
    regle(benchmark::RegisterBenchmark("narration/3/edited", Pas, &form, petite, 1,
                                       QStringLiteral("IMG_000002.jpg"), true),
          5);

    return LanceFigures({
        {"Step at entry 100,000 of 100,000", "narration/100000", "narration/3", Figure::Difference, 10},
        {"Step right after an edit of the list, entry 100,000 of 100,000", "narration/100000/edited",
         "narration/3/edited", Figure::Information},
    });
}
