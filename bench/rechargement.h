#pragma once
// The File tab's listing control reloading a folder, timed for the listing
// and check benchmarks alike.

#include <string>

#include <QString>

#include <benchmark/benchmark.h>

#include "ui/controles.h"

inline void Controle(benchmark::State &state, const std::string &dossier, const std::string &vide)
{
    TFileListBox liste(nullptr);
    const QString d = QString::fromStdString(dossier);
    const QString autre = QString::fromStdString(vide);
    for (auto _ : state) {
        // The control reloads only for another folder; emptying it is not timed.
        state.PauseTiming();
        liste.SetDirectory(autre);
        state.ResumeTiming();
        liste.SetDirectory(d);
    }
    state.counters["names"] = double(liste.count());
}
