#include "storage/listing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "storage/fichiers.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <strings.h>
#include <sys/stat.h>
#endif

const char *const MasqueImages =
    "*.bmp;*.xpm;*.png;*.pbm;*.pgm;*.ppm;*.ico;*.icns;*.cur;*.jpg;*.jpeg;*.jpe;*.jfif";

namespace {

inline unsigned char Plie(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline bool MemeLettre(char a, char b)
{
    return Plie(static_cast<unsigned char>(a)) == Plie(static_cast<unsigned char>(b));
}

// Whole-name match: '*' any run of characters, anything else itself.
// Backtracks only to the last '*', which is enough for a linear-ish match.
bool CorrespondMotif(std::string_view nom, std::string_view motif)
{
    std::size_t n = 0, m = 0;
    std::size_t etoile = std::string_view::npos, reprise = 0;
    while (n < nom.size()) {
        if (m < motif.size() && motif[m] == '*') {
            etoile = m++;
            reprise = n;
        } else if (m < motif.size() && MemeLettre(motif[m], nom[n])) {
            ++m;
            ++n;
        } else if (etoile != std::string_view::npos) {
            m = etoile + 1;
            n = ++reprise;
        } else {
            return false;
        }
    }
    while (m < motif.size() && motif[m] == '*')
        ++m;
    return m == motif.size();
}

// The mask cut once into its patterns; "*" followed by a literal, the usual
// form, is tested as a suffix.
class Masque
{
public:
    explicit Masque(std::string_view masque)
    {
        std::size_t debut = 0;
        for (;;) {
            const auto fin = masque.find(';', debut);
            const std::string_view motif =
                masque.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
            const bool suffixe = !motif.empty() && motif.front() == '*' &&
                                 motif.find('*', 1) == std::string_view::npos;
            motifs.push_back({motif, suffixe});
            if (fin == std::string_view::npos)
                break;
            debut = fin + 1;
        }
    }

    bool Correspond(std::string_view nom) const
    {
        for (const auto &[motif, suffixe] : motifs) {
            if (suffixe) {
                const std::string_view fin = motif.substr(1);
                if (nom.size() >= fin.size() &&
                    std::equal(fin.begin(), fin.end(), nom.end() - static_cast<std::ptrdiff_t>(fin.size()),
                               MemeLettre))
                    return true;
            } else if (CorrespondMotif(nom, motif)) {
                return true;
            }
        }
        return false;
    }

private:
    struct Motif
    {
        std::string_view texte;
        bool suffixe;
    };
    std::vector<Motif> motifs;
};

// Letter case ignored (A-Z only), then the bytes themselves, so that names
// differing only in case still come in one fixed order.
#ifdef _WIN32
bool AvantDansListe(const std::string &a, const std::string &b)
{
    const std::size_t n = std::min(a.size(), b.size());
    int brut = 0;  // sign of the first difference in the bytes themselves
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x == y)
            continue;
        if (Plie(x) != Plie(y))
            return Plie(x) < Plie(y);
        if (brut == 0)
            brut = x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return brut < 0;
}
#else
// The C library's compare in the "C" locale folds exactly A-Z and is much
// faster than a loop of our own; the "C" locale is fixed so that the user's
// locale (which the GUI toolkit installs) cannot change the order. File names
// hold no NUL, so the C strings are the whole names.
bool AvantDansListe(const std::string &a, const std::string &b)
{
    static const locale_t localeC = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const int c = localeC ? strcasecmp_l(a.c_str(), b.c_str(), localeC) : 0;
    if (c != 0)
        return c < 0;
    if (!localeC) {
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const unsigned char x = Plie(static_cast<unsigned char>(a[i]));
            const unsigned char y = Plie(static_cast<unsigned char>(b[i]));
            if (x != y)
                return x < y;
        }
        if (a.size() != b.size())
            return a.size() < b.size();
    }
    return a < b;
}
#endif

} // namespace

bool CorrespondAuMasque(const std::string &nom, const std::string &masque)
{
    return Masque(masque).Correspond(nom);
}

std::vector<std::string> ListeFichiersImages(const std::string &dossier)
{
    const Masque masque(MasqueImages);
    std::vector<std::string> noms;

#ifdef _WIN32
    // An empty folder means the root of the current drive.
    const std::filesystem::path racine = dossier.empty() ? std::filesystem::path(L"\\")
                                                         : std::filesystem::path(VersLarge(dossier));
    std::error_code erreur;
    std::filesystem::directory_iterator it(racine, erreur);
    if (erreur)
        return {};
    // A failed step ends the iteration and leaves the reason in erreur.
    for (const std::filesystem::directory_iterator fin; it != fin; it.increment(erreur)) {
        const std::string nom = DepuisLarge(it->path().filename().wstring());
        if (!masque.Correspond(nom))
            continue;
        const DWORD attr = GetFileAttributesW(it->path().c_str());
        if (attr == INVALID_FILE_ATTRIBUTES ||
            (attr & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
            continue;
        noms.push_back(nom);
    }
    if (erreur)
        return {};
#else
    DIR *d = opendir(dossier.empty() ? "/" : dossier.c_str());
    if (!d)
        return {};
    const int fd = dirfd(d);
    bool echec = false;
    for (;;) {
        // readdir() tells the end from a failure only through errno.
        errno = 0;
        const dirent *e = readdir(d);
        if (!e) {
            echec = errno != 0;
            break;
        }
        const char *nom = e->d_name;
        // Hidden files, "." and ".." alike.
        if (nom[0] == '.')
            continue;
        // The mask first: it is cheaper than any stat and discards most names.
        if (!masque.Correspond(std::string_view(nom, std::strlen(nom))))
            continue;
        bool fichier = e->d_type == DT_REG;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            // A link counts as what it points to.
            struct stat st;
            fichier = fstatat(fd, nom, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (fichier)
            noms.emplace_back(nom);
    }
    closedir(d);
    if (echec)
        return {};
#endif

    std::sort(noms.begin(), noms.end(), AvantDansListe);
    return noms;
}
