#pragma once
// Shared by the fuzz targets: a private folder in memory-backed storage
// where the readers under test find their files, and a check that stops the
// run with a message (libFuzzer keeps the input that did it).

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

// A folder of this process, made once; /dev/shm keeps the writes and their
// flushes off the disk.
inline const std::string &DossierFuzz()
{
    static const std::string dossier = [] {
        std::string modele = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        modele += "/quorvel-fuzz-XXXXXX";
        if (!mkdtemp(modele.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        return modele;
    }();
    return dossier;
}

inline bool EcritFichier(const std::string &chemin, const std::string &octets)
{
    std::FILE *f = std::fopen(chemin.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(octets.data(), 1, octets.size(), f) == octets.size();
    return std::fclose(f) == 0 && ok;
}

#define EXIGE(condition)                                                                      \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (0)
