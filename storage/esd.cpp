#include "storage/esd.h"

#include "storage/fichiers.h"

#include <cstdint>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace {

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;
constexpr unsigned char SUB = 26;  // Ctrl-Z, dropped when reading

#ifdef _WIN32
const PoigneeFichier AucunePoignee = INVALID_HANDLE_VALUE;
#else
constexpr PoigneeFichier AucunePoignee = -1;
#endif

// The module's state: one file being read, one write buffer.
unsigned char Buff[TailleMax] = {};
std::int32_t NivRempl = 0;  // valid bytes in Buff, -1 after a failed read
std::int32_t PtLect = 0;    // 1-based index of the last byte examined
PoigneeFichier FLect = AucunePoignee;
bool ErreurLect = true;
std::string Tampon1;
bool Tamp1Vide = true;

void FermeFichier(PoigneeFichier &h)
{
    if (h == AucunePoignee)
        return;
#ifdef _WIN32
    CloseHandle(h);
#else
    close(h);
#endif
    h = AucunePoignee;
}

// Reads the next block into Buff: the count read (0 at the end of the file)
// or -1 on failure. The system may hand over less than asked without being at
// the end, so this asks again until the block is full or the data ends; a
// block shorter than TailleMax must mean the end of the data.
std::int32_t LitBloc()
{
    std::int32_t total = 0;
    while (total < TailleMax) {
#ifdef _WIN32
        DWORD n = 0;
        if (!ReadFile(FLect, Buff + total, static_cast<DWORD>(TailleMax - total), &n, nullptr))
            return total > 0 ? total : -1;
#else
        const ssize_t n = read(FLect, Buff + total, static_cast<size_t>(TailleMax - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return total > 0 ? total : -1;
        }
#endif
        if (n == 0)
            break;
        total += static_cast<std::int32_t>(n);
    }
    return total;
}

} // namespace

void Ecris1(const std::string &Ligne)
{
    if (Tamp1Vide) {
        Tampon1 = Ligne;
        Tamp1Vide = false;
    } else {
        Tampon1 += "\r\n";
        Tampon1 += Ligne;
    }
}

bool FermeEcrit1(const std::string &NomFichier)
{
    if (RemplaceFichier(NomFichier, Tampon1) != Ecriture::Ok)
        return false;
    Tampon1.clear();
    Tamp1Vide = true;
    return true;
}

void VideEcrit1()
{
    Tampon1.clear();
    Tamp1Vide = true;
}

bool OuvreLect(const std::string &N)
{
    // Callers never open twice, but a stray handle must not leak if one does.
    FermeFichier(FLect);
    FLect = OuvreFichierRegulier(N);
    ErreurLect = false;
    if (FLect == AucunePoignee)
        return false;
    NivRempl = LitBloc();
    PtLect = 0;
    if (NivRempl < 0) {
        FermeFichier(FLect);
        return false;
    }
    return true;
}

bool LisStr(std::string &S)
{
    std::string ligne;
    // Past the end, every call answers the same; stopping here keeps PtLect
    // from growing without bound.
    if (PtLect > NivRempl + 1) {
        S.clear();
        return false;
    }
    for (;;) {
        ++PtLect;
        if (PtLect > NivRempl && NivRempl == TailleMax) {
            NivRempl = LitBloc();
            if (NivRempl < 0)
                ErreurLect = true;
            PtLect = 1;
        }
        if (PtLect > NivRempl)
            break;
        // Take the run up to the next CR in one go instead of byte by byte.
        const unsigned char *debut = Buff + PtLect - 1;
        const unsigned char *fin = Buff + NivRempl;
        const unsigned char *p = debut;
        while (p < fin && *p != CR)
            ++p;
        for (const unsigned char *q = debut; q < p; ++q)
            if (*q != LF && *q != SUB)
                ligne += static_cast<char>(*q);
        PtLect = static_cast<std::int32_t>(p - Buff) + 1;  // the CR, or one past the data
        if (p < fin)
            break;
        // No CR in this block: PtLect now points one past the data, as after
        // the byte-by-byte loop; step back so the next turn examines it.
        --PtLect;
    }
    S = std::move(ligne);
    return NivRempl + 1 >= PtLect;
}

bool FermeLect()
{
    FermeFichier(FLect);
    return !ErreurLect;
}
