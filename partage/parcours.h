#pragma once
// Work on the entries of a narration spread over the cores, its results taken
// in order: the pictures decode side by side while one thread writes the
// result, which must follow the narration's order.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Runs prepare(i) for every i in [0, nombre) on `fils` threads, and hands
// each result to consomme(i, result) on the calling thread, in the order of
// i. At most `avance` results wait to be consumed, so the memory used does
// not grow with `nombre`. `arret` is asked (from any thread) before each
// prepare and while the calling thread waits: once it says yes, nothing more
// is prepared, the threads are joined and the result is false. An exception
// from prepare comes out of this call when its turn comes; one from consomme
// at once, in both cases after the threads are joined. True when every
// result was consumed.
template<typename T>
bool ParcoursOrdonne(int nombre, int fils, int avance, const std::function<T(int)> &prepare,
                     const std::function<void(int, T &)> &consomme, const std::function<bool()> &arret)
{
    struct Case
    {
        std::optional<T> valeur;
        std::exception_ptr erreur;
        bool prete = false;
    };
    // Slots from `premiere` on, in a ring of `avance` places.
    avance = std::max(1, avance);
    std::vector<Case> cases(static_cast<std::size_t>(avance));
    std::mutex verrou;
    std::condition_variable signal;
    int suivante = 0;   // next to prepare
    int premiere = 0;   // next to consume
    bool fin = false;

    const auto travaille = [&] {
        for (;;) {
            int i;
            {
                std::unique_lock<std::mutex> garde(verrou);
                signal.wait(garde, [&] { return fin || suivante >= nombre || suivante < premiere + avance; });
                if (fin || suivante >= nombre)
                    return;
                i = suivante++;
            }
            Case faite;
            try {
                if (!arret())
                    faite.valeur.emplace(prepare(i));
            } catch (...) {
                faite.erreur = std::current_exception();
            }
            faite.prete = true;
            {
                const std::lock_guard<std::mutex> garde(verrou);
                cases[static_cast<std::size_t>(i % avance)] = std::move(faite);
            }
            signal.notify_all();
        }
    };

    // The threads are joined however this call ends.
    struct Fils
    {
        std::vector<std::thread> liste;
        std::mutex &verrou;
        std::condition_variable &signal;
        bool &fin;
        ~Fils()
        {
            {
                const std::lock_guard<std::mutex> garde(verrou);
                fin = true;
            }
            signal.notify_all();
            for (std::thread &t : liste)
                t.join();
        }
    } ouvriers{{}, verrou, signal, fin};
    for (int n = 0; n < std::max(1, fils); ++n)
        ouvriers.liste.emplace_back(travaille);

    for (int i = 0; i < nombre; ++i) {
        Case faite;
        {
            std::unique_lock<std::mutex> garde(verrou);
            Case &place = cases[static_cast<std::size_t>(i % avance)];
            // A time bound on the wait, so that a stop asked while every
            // thread is deep in a decode is seen at once.
            while (!place.prete) {
                if (arret())
                    return false;
                signal.wait_for(garde, std::chrono::milliseconds(20));
            }
            faite = std::move(place);
            place = Case();
            premiere = i + 1;
        }
        signal.notify_all();
        if (faite.erreur)
            std::rethrow_exception(faite.erreur);
        if (!faite.valeur)
            return false;
        consomme(i, *faite.valeur);
        if (arret())
            return false;
    }
    return true;
}
