#include "image/miniatures.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <string_view>

#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <png.h>

#include <QCryptographicHash>
#include <QMetaObject>
#include <QThreadPool>

#include "image/chargement.h"
#include "image/texte.h"
#include "storage/erreurs.h"
#include "storage/fichiers.h"

namespace {

// The folder of this program's failures: named after the program and the
// version of its decoders, so that better decoders try the pictures again.
const char *const DossierEchecs = "fail/quorvel-1";
const char *const Logiciel = "Palimbo";
// The decoder's message of a failure, in a namespace of our own.
const char *const CleErreur = "X-Quorvel::Error";

// Larger cache entries are not thumbnails; refusing them bounds what a
// hostile file in the cache can cost.
constexpr std::int64_t OctetsEntreeMax = 16 << 20;
constexpr png_alloc_size_t OctetsTexteMax = 1 << 20;

const char *NomDossier(TailleMiniature taille)
{
    switch (taille) {
    case TailleMiniature::Normale: return "normal";
    case TailleMiniature::Grande: return "large";
    case TailleMiniature::TresGrande: return "x-large";
    case TailleMiniature::Immense: return "xx-large";
    }
    return "normal";
}

// What g_filename_to_uri leaves unescaped in a path; every other byte,
// including each byte of a non-ASCII name, becomes %XX.
bool GardeDansUri(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && std::strchr("!$&'()*+,-./:=@_~", c) != nullptr;
}

std::string SansDelimiteurFinal(std::string dossier)
{
    while (dossier.size() > 1 && (dossier.back() == '/' || dossier.back() == DelimiteurChemin))
        dossier.pop_back();
    return dossier;
}

bool EstAbsolu(const std::string &chemin)
{
#ifdef _WIN32
    return chemin.size() >= 3 && chemin[1] == ':' && (chemin[2] == '\\' || chemin[2] == '/');
#else
    return !chemin.empty() && chemin[0] == '/';
#endif
}

std::string Md5(const std::string &uri)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex().toStdString();
}

// The file's modification time in whole seconds since 1970, as the
// standard's Thumb::MTime gives it; false when there is no such file.
bool SecondesModification(const std::string &chemin, std::int64_t &secondes)
{
#ifdef _WIN32
    struct _stat64 etat;
    if (_wstat64(VersLarge(chemin).c_str(), &etat) != 0)
        return false;
    secondes = std::int64_t(etat.st_mtime);
#else
    struct stat etat;
    if (::stat(chemin.c_str(), &etat) != 0)
        return false;
    secondes = std::int64_t(etat.st_mtim.tv_sec);
#endif
    return true;
}

// The same time from the identity of the file a decode read, so that the
// entry names the version decoded even if the file changed since.
std::int64_t SecondesIdentite(const IdentiteFichier &identite)
{
    std::int64_t ns = identite.modification;
#ifdef _WIN32
    // FILETIME counts from 1601.
    ns -= std::int64_t(11644473600) * 1000000000;
#endif
    return ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000);
}

bool EstRegulier(const std::string &chemin)
{
#ifdef _WIN32
    struct _stat64 etat;
    return _wstat64(VersLarge(chemin).c_str(), &etat) == 0 && (etat.st_mode & _S_IFREG);
#else
    struct stat etat;
    return ::stat(chemin.c_str(), &etat) == 0 && S_ISREG(etat.st_mode);
#endif
}

// Creates the folder and those above it that are missing, private to the
// user as the standard asks (the folders that exist are left as they are).
bool CreeDossiers(const std::string &dossier)
{
    if (DirectoryExistsUTF8(dossier))
        return true;
    for (std::size_t fin = 1; fin <= dossier.size(); ++fin) {
        if (fin < dossier.size() && dossier[fin] != '/' && dossier[fin] != DelimiteurChemin)
            continue;
        const std::string partie = dossier.substr(0, fin);
#ifdef _WIN32
        if (partie.size() <= 3 && partie.size() >= 2 && partie[1] == ':')
            continue;
        if (_wmkdir(VersLarge(partie).c_str()) != 0 && errno != EEXIST)
            return false;
#else
        if (::mkdir(partie.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
#endif
    }
    return DirectoryExistsUTF8(dossier);
}

// Writes the bytes beside `cible` under a temporary name, private to the
// user, then renames it over `cible`: a reader sees the old entry or the new
// one, never half of one. Not synced to disk: a lost entry only costs a
// decode, and a sync per thumbnail would cost more than the decode.
bool EcrisEntree(const std::string &cible, const std::string &octets)
{
    const std::string dossier = cible.substr(0, cible.find_last_of('/'));
    if (!CreeDossiers(dossier))
        return false;
#ifdef _WIN32
    std::string temporaire;
    int fd = -1;
    for (int essai = 0; essai < 100 && fd < 0; ++essai) {
        temporaire = cible + "." + std::to_string(GetCurrentThreadId()) + "-" + std::to_string(essai);
        fd = _wopen(VersLarge(temporaire).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    }
    if (fd < 0)
        return false;
    bool ok = _write(fd, octets.data(), unsigned(octets.size())) == int(octets.size());
    ok = _close(fd) == 0 && ok;
    ok = ok && MoveFileExW(VersLarge(temporaire).c_str(), VersLarge(cible).c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ok)
        _wunlink(VersLarge(temporaire).c_str());
    return ok;
#else
    std::string modele = cible + ".XXXXXX";
    // mkstemp creates the file 0600 and never opens one already there.
    const int fd = ::mkostemp(modele.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    for (std::size_t fait = 0; ok && fait < octets.size();) {
        const ssize_t n = ::write(fd, octets.data() + fait, octets.size() - fait);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        fait += ok ? std::size_t(n) : 0;
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(modele.c_str(), cible.c_str()) == 0;
    if (!ok)
        ::unlink(modele.c_str());
    return ok;
#endif
}

// ---- PNG with text keys, by libpng: Qt's writer stores long texts as
// compressed zTXt chunks, where the standard shows tEXt.

[[noreturn]] void ErreurPng(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void AvertissementPng(png_structp, png_const_charp) {}

void EcritPourPng(png_structp png, png_bytep donnees, png_size_t longueur)
{
    try {
        static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(donnees), longueur);
    } catch (const std::exception &) {
        png_error(png, "Write Error");
    }
}

void VidePourPng(png_structp) {}

struct SourcePng
{
    const unsigned char *octets;
    std::size_t taille;
    std::size_t position;
};

void LisPourPng(png_structp png, png_bytep donnees, png_size_t longueur)
{
    auto *source = static_cast<SourcePng *>(png_get_io_ptr(png));
    if (longueur > source->taille - source->position)
        png_error(png, "Read Error");
    std::memcpy(donnees, source->octets + source->position, longueur);
    source->position += longueur;
}

// The functions that set a jump hold nothing that a jump would leave
// undestroyed: their callers own every C++ object.
bool EncodePng(png_structp png, png_infop info, std::string *sortie, png_uint_32 largeur, png_uint_32 hauteur,
               int genre, png_textp textes, int nombreTextes, png_bytepp lignes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, sortie, EcritPourPng, VidePourPng);
    png_set_IHDR(png, info, largeur, hauteur, 8, genre, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_text(png, info, textes, nombreTextes);
    png_write_info(png, info);
    png_write_image(png, lignes);
    png_write_end(png, nullptr);
    return true;
}

bool LisEntetePng(png_structp png, png_infop info, SourcePng *source, png_uint_32 cote, bool *alpha)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, LisPourPng);
    png_set_user_limits(png, cote, cote);
    png_set_chunk_malloc_max(png, OctetsTexteMax);
    png_read_info(png, info);
    *alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_bit_depth(png, info) == 8 && png_get_channels(png, info) == 4;
}

bool LisPixelsPng(png_structp png, png_infop info, png_bytepp lignes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, lignes);
    png_read_end(png, info);
    return true;
}

struct Texte
{
    std::string cle;
    std::string valeur;
    bool utf8 = false;  // iTXt; tEXt holds Latin-1 only
};

// The PNG of the picture (8-bit RGB, or RGBA when it has transparency) with
// those texts; empty on failure.
std::string EnPng(const QImage &image, const std::vector<Texte> &textes)
{
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (pixels.isNull())
        return {};
    std::vector<png_bytep> lignes(std::size_t(pixels.height()));
    for (int y = 0; y < pixels.height(); ++y)
        lignes[std::size_t(y)] = const_cast<png_bytep>(pixels.constScanLine(y));
    std::vector<png_text> chunks(textes.size());
    for (std::size_t i = 0; i < textes.size(); ++i) {
        png_text &t = chunks[i];
        std::memset(&t, 0, sizeof t);
        t.compression = textes[i].utf8 ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
        t.key = const_cast<char *>(textes[i].cle.c_str());
        t.text = const_cast<char *>(textes[i].valeur.c_str());
        t.text_length = textes[i].utf8 ? 0 : textes[i].valeur.size();
        t.itxt_length = textes[i].utf8 ? textes[i].valeur.size() : 0;
        t.lang = nullptr;
        t.lang_key = nullptr;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErreurPng, AvertissementPng);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::string sortie;
    sortie.reserve(std::size_t(pixels.sizeInBytes()) / 2 + 1024);
    const bool ok = info
        && EncodePng(png, info, &sortie, png_uint_32(pixels.width()), png_uint_32(pixels.height()),
                     alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, chunks.data(), int(chunks.size()),
                     lignes.data());
    png_destroy_write_struct(&png, &info);
    return ok ? sortie : std::string();
}

// A cache entry read: its picture and its texts. `cote` bounds both sides.
struct Entree
{
    QImage image;
    std::vector<std::pair<std::string, std::string>> textes;

    const std::string *Valeur(std::string_view cle) const
    {
        for (const auto &[c, v] : textes)
            if (c == cle)
                return &v;
        return nullptr;
    }
};

void AjouteTextes(png_structp png, png_infop info, Entree &entree)
{
    png_textp textes = nullptr;
    int nombre = 0;
    png_get_text(png, info, &textes, &nombre);
    entree.textes.clear();
    for (int i = 0; i < nombre; ++i)
        entree.textes.emplace_back(textes[i].key, std::string(textes[i].text, textes[i].compression > 0
                                                                                 ? textes[i].itxt_length
                                                                                 : textes[i].text_length));
}

// Whether the texts read so far name that file and time; a key not read yet
// (texts may follow the picture data) is not a mismatch until the end.
bool Concorde(const Entree &entree, const std::string &uri, const std::string &mtime, bool fin)
{
    const std::string *u = entree.Valeur("Thumb::URI");
    const std::string *m = entree.Valeur("Thumb::MTime");
    if ((u && *u != uri) || (m && *m != mtime))
        return false;
    return !fin || (u && m);
}

bool LisEntree(const std::string &chemin, int cote, const std::string &uri, const std::string &mtime,
               Entree &entree)
{
    std::string octets;
    bool tropGrand = false;
    const Lecture lecture = LisFichierCote(chemin, [&](std::string_view bloc) {
        if (std::int64_t(octets.size() + bloc.size()) > OctetsEntreeMax) {
            tropGrand = true;
            return false;
        }
        octets.append(bloc);
        return true;
    });
    if (lecture != Lecture::Ok || tropGrand || octets.size() < 8
        || png_sig_cmp(reinterpret_cast<png_const_bytep>(octets.data()), 0, 8) != 0)
        return false;

    SourcePng source{reinterpret_cast<const unsigned char *>(octets.data()), octets.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErreurPng, AvertissementPng);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool alpha = false;
    bool ok = info && LisEntetePng(png, info, &source, png_uint_32(cote), &alpha);
    if (ok) {
        AjouteTextes(png, info, entree);
        ok = Concorde(entree, uri, mtime, false);
    }
    if (ok) {
        const int largeur = int(png_get_image_width(png, info));
        const int hauteur = int(png_get_image_height(png, info));
        entree.image = QImage(largeur, hauteur, QImage::Format_RGBA8888);
        ok = !entree.image.isNull();
        std::vector<png_bytep> lignes(ok ? std::size_t(hauteur) : 0);
        for (int y = 0; ok && y < hauteur; ++y)
            lignes[std::size_t(y)] = entree.image.scanLine(y);
        ok = ok && LisPixelsPng(png, info, lignes.data());
    }
    if (ok) {
        AjouteTextes(png, info, entree);
        ok = Concorde(entree, uri, mtime, true);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return false;
    // The decoders' layouts: premultiplied where there is transparency.
    entree.image.convertTo(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return !entree.image.isNull();
}

std::vector<Texte> TextesStandard(const std::string &uri, std::int64_t mtime, std::int64_t taille)
{
    std::vector<Texte> textes = {{"Thumb::URI", uri}, {"Thumb::MTime", std::to_string(mtime)}};
    if (taille >= 0)
        textes.push_back({"Thumb::Size", std::to_string(taille)});
    textes.push_back({"Software", Logiciel});
    return textes;
}

// Records that the picture cannot be shown, with the decoder's message,
// unless the failure is not the file's: a regular file that could not be
// opened (rights, a disk error) may open tomorrow with the same time.
void EnregistreEchec(const std::string &chemin, const std::string &uri, const std::string &message)
{
    std::int64_t mtime = 0;
    if (!SecondesModification(chemin, mtime))
        return;
    if (message == ErreurOuverture(chemin).what() && EstRegulier(chemin))
        return;
    std::vector<Texte> textes = TextesStandard(uri, mtime, -1);
    textes.push_back({CleErreur, TexteMessage(message).toStdString(), true});
    QImage vide(1, 1, QImage::Format_ARGB32);
    vide.fill(Qt::transparent);
    const std::string png = EnPng(vide, textes);
    if (!png.empty())
        EcrisEntree(CheminEchec(uri), png);
}

} // namespace

TailleMiniature TaillePour(int pixels)
{
    for (const TailleMiniature t : {TailleMiniature::Normale, TailleMiniature::Grande, TailleMiniature::TresGrande})
        if (pixels <= int(t))
            return t;
    return TailleMiniature::Immense;
}

std::string DossierMiniatures()
{
    // A relative XDG_CACHE_HOME is invalid and ignored, as the desktop does.
    const std::string cache = GetEnvironmentVariableUTF8("XDG_CACHE_HOME");
    if (EstAbsolu(cache))
        return SansDelimiteurFinal(cache) + "/thumbnails";
#ifdef _WIN32
    const std::string maison = GetEnvironmentVariableUTF8("USERPROFILE");
#else
    const std::string maison = GetEnvironmentVariableUTF8("HOME");
#endif
    return SansDelimiteurFinal(maison) + "/.cache/thumbnails";
}

std::string UriFichier(const std::string &chemin)
{
    std::string absolu = chemin;
#ifdef _WIN32
    std::replace(absolu.begin(), absolu.end(), '\\', '/');
    if (EstAbsolu(chemin))
        absolu.insert(0, "/");
#else
    if (!EstAbsolu(absolu)) {
        std::string courant(4096, '\0');
        if (::getcwd(courant.data(), courant.size()))
            absolu = AppendPathDelim(courant.c_str()) + absolu;
    }
#endif
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    uri.reserve(uri.size() + absolu.size() * 3);
    for (const char c : absolu) {
        const auto octet = static_cast<unsigned char>(c);
        if (GardeDansUri(octet)) {
            uri += c;
        } else {
            uri += '%';
            uri += hex[octet >> 4];
            uri += hex[octet & 15];
        }
    }
    return uri;
}

std::string CheminMiniature(const std::string &uri, TailleMiniature taille)
{
    return DossierMiniatures() + "/" + NomDossier(taille) + "/" + Md5(uri) + ".png";
}

std::string CheminEchec(const std::string &uri)
{
    return DossierMiniatures() + "/" + DossierEchecs + "/" + Md5(uri) + ".png";
}

Miniature LisMiniature(const std::string &chemin, TailleMiniature taille)
{
    std::int64_t secondes = 0;
    if (!SecondesModification(chemin, secondes))
        return {};
    const std::string uri = UriFichier(chemin);
    const std::string mtime = std::to_string(secondes);
    Entree entree;
    if (LisEntree(CheminMiniature(uri, taille), int(taille), uri, mtime, entree))
        return {entree.image, {}};
    // The failure entry is one pixel; its side bound only refuses others.
    Entree echec;
    if (LisEntree(CheminEchec(uri), 1, uri, mtime, echec)) {
        const std::string *message = echec.Valeur(CleErreur);
        if (message && !message->empty())
            return {{}, QString::fromUtf8(message->data(), qsizetype(message->size()))};
    }
    return {};
}

Miniature FaisMiniature(const std::string &chemin, TailleMiniature taille)
{
    const std::string uri = UriFichier(chemin);
    try {
        IdentiteFichier identite;
        const QImage image = ChargeImageAffichee(chemin, identite, QSize(int(taille), int(taille)));
        const std::string png = EnPng(image, TextesStandard(uri, SecondesIdentite(identite), identite.taille));
        if (!png.empty())
            EcrisEntree(CheminMiniature(uri, taille), png);
        return {image, {}};
    } catch (const ErreurFichier &e) {
        EnregistreEchec(chemin, uri, e.what());
        return {{}, TexteMessage(e.what())};
    } catch (const std::exception &e) {
        // Not the picture's fault (memory ran out): not recorded.
        return {{}, TexteMessage(e.what())};
    }
}

// ---- The factory

struct FabriqueMiniatures::Etat
{
    QThreadPool pool;
    std::mutex verrou;
    std::condition_variable inactif;
    std::deque<std::string> file;   // the next to begin first
    std::set<std::string> enCours;  // begun, not yet told
    std::set<std::string> dits;     // told since the last Abandonne
    int actifs = 0;                 // workers running
    int generation = 0;             // Abandonne's count
};

FabriqueMiniatures::FabriqueMiniatures(QObject *parent, TailleMiniature taille, int fils)
    : QObject(parent), taille(taille), etat(new Etat)
{
    qRegisterMetaType<Miniature>();
    etat->pool.setMaxThreadCount(std::max(1, fils));
}

FabriqueMiniatures::~FabriqueMiniatures()
{
    {
        std::lock_guard<std::mutex> garde(etat->verrou);
        etat->file.clear();
    }
    etat->pool.waitForDone();
    delete etat;
}

void FabriqueMiniatures::Demande(const std::vector<std::string> &chemins)
{
    std::lock_guard<std::mutex> garde(etat->verrou);
    std::vector<std::string> nouveaux;
    std::set<std::string> vus;
    for (const std::string &chemin : chemins) {
        if (!vus.insert(chemin).second || etat->enCours.count(chemin) || etat->dits.count(chemin))
            continue;
        // Asked again while queued: it moves ahead with the others.
        const auto place = std::find(etat->file.begin(), etat->file.end(), chemin);
        if (place != etat->file.end())
            etat->file.erase(place);
        nouveaux.push_back(chemin);
    }
    etat->file.insert(etat->file.begin(), nouveaux.begin(), nouveaux.end());

    // Each worker takes the head of the queue when it is free, so that what
    // is asked meanwhile goes first.
    const int voulus = std::min(etat->pool.maxThreadCount(), int(etat->file.size()) + etat->actifs);
    for (; etat->actifs < voulus; ++etat->actifs)
        etat->pool.start([this] { Travaille(); });
}

void FabriqueMiniatures::Travaille()
{
    Etat *const e = etat;
    for (;;) {
        std::string chemin;
        int generation = 0;
        {
            std::lock_guard<std::mutex> garde(e->verrou);
            if (e->file.empty()) {
                --e->actifs;
                e->inactif.notify_all();
                return;
            }
            chemin = std::move(e->file.front());
            e->file.pop_front();
            e->enCours.insert(chemin);
            generation = e->generation;
        }
        Miniature miniature;
        try {
            miniature = LisMiniature(chemin, taille);
            if (miniature.image.isNull() && miniature.erreur.isEmpty())
                miniature = FaisMiniature(chemin, taille);
        } catch (const std::exception &ex) {
            miniature = {{}, TexteMessage(ex.what())};
        }
        {
            std::lock_guard<std::mutex> garde(e->verrou);
            e->enCours.erase(chemin);
            // Made for a view that has since dropped everything: told, but
            // made again if asked again.
            if (generation == e->generation)
                e->dits.insert(chemin);
        }
        // Told on the owner's thread; dropped if the owner is gone by then.
        QMetaObject::invokeMethod(
            this, [this, octets = QByteArray::fromStdString(chemin), miniature] { emit Prete(octets, miniature); },
            Qt::QueuedConnection);
    }
}

void FabriqueMiniatures::Abandonne()
{
    std::lock_guard<std::mutex> garde(etat->verrou);
    etat->file.clear();
    // The view that dropped the queue has dropped what it was told too:
    // what it asks again is told again.
    etat->dits.clear();
    ++etat->generation;
}

bool FabriqueMiniatures::AttendsInactif(int delaiMs)
{
    std::unique_lock<std::mutex> garde(etat->verrou);
    const auto fini = [this] { return etat->file.empty() && etat->actifs == 0; };
    if (delaiMs < 0) {
        etat->inactif.wait(garde, fini);
        return true;
    }
    return etat->inactif.wait_for(garde, std::chrono::milliseconds(delaiMs), fini);
}
