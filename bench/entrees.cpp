// Makes the inputs of the benchmarks in one folder:
//   photo.jpg              6000 x 4000 photo-like picture, baseline JPEG, quality 90
//   photo_progressive.jpg  the same picture, progressive JPEG, quality 90
//   photo.png              the same picture, PNG
//   photo_alpha.png        the same picture with transparency, PNG
//   photo_palette.png      the same picture in a 256-colour palette, PNG
//   petite.jpg, petite.png small pictures that warm the decoders up
//   dossier10000/, dossier100000/  empty files with mixed names
//   narration100000.narration, narration3.narration, vide/ (no pictures)
//   pas/  a narration of 24 MP JPEGs (pas.narration and its photos)
// Everything is seeded, so two runs make the same bytes.
//
// Usage: bench_entrees <folder>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QVector>
#include <QString>

namespace fs = std::filesystem;

namespace {

std::uint64_t Melange(std::uint64_t x)
{
    // splitmix64: a fixed, portable hash, so the pictures do not depend on the
    // standard library's distributions.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Uniform in [-1, 1) for a lattice point of one octave.
float Valeur(std::uint64_t graine, int x, int y)
{
    const std::uint64_t h = Melange(graine ^ (std::uint64_t(std::uint32_t(x)) << 32 | std::uint32_t(y)));
    return float(h >> 40) / float(1 << 23) - 1.0f;
}

struct Generateur
{
    std::uint64_t etat;
    explicit Generateur(std::uint64_t graine) : etat(graine) {}
    std::uint64_t Suivant() { return Melange(etat++); }
    int Entier(int n) { return int(Suivant() % std::uint64_t(n)); }
};

// One octave of value noise: a lattice of `cellule` pixels, smoothly
// interpolated, added with the given amplitude.
void AjouteOctave(std::vector<float> &champ, int largeur, int hauteur, std::uint64_t graine, int cellule,
                  float amplitude)
{
    const std::uint64_t g = Melange(graine + std::uint64_t(cellule));
    const int colonnes = largeur / cellule + 2;
    std::vector<float> haut(colonnes), bas(colonnes), poids(cellule);
    for (int i = 0; i < cellule; ++i) {
        const float f = float(i) / float(cellule);
        poids[i] = f * f * (3.0f - 2.0f * f);
    }
    for (int y = 0; y < hauteur; ++y) {
        const int gy = y / cellule;
        if (y % cellule == 0) {
            for (int gx = 0; gx < colonnes; ++gx) {
                haut[gx] = Valeur(g, gx, gy);
                bas[gx] = Valeur(g, gx, gy + 1);
            }
        }
        const float fy = poids[y % cellule];
        float *ligne = &champ[std::size_t(y) * largeur];
        for (int x = 0; x < largeur; ++x) {
            const int gx = x / cellule;
            const float fx = poids[x % cellule];
            const float a = haut[gx] + (haut[gx + 1] - haut[gx]) * fx;
            const float b = bas[gx] + (bas[gx + 1] - bas[gx]) * fx;
            ligne[x] += amplitude * (a + (b - a) * fy);
        }
    }
}

// Fractal value noise ("plasma"): octaves from cells of `grande` pixels down
// to `petite`, amplitude falling with the cell size so that large shapes
// dominate, as in a photo. Octaves of 8 pixels and more are computed at a
// quarter of the size and enlarged, which keeps the 24 MP picture quick.
std::vector<float> Plasma(int largeur, int hauteur, std::uint64_t graine, int grande, int petite)
{
    auto amplitude = [](int cellule) { return std::pow(float(cellule), 0.7f); };
    float total = 0.0f;
    for (int cellule = grande; cellule >= petite; cellule /= 2)
        total += amplitude(cellule);

    const int l4 = largeur / 4 + 2, h4 = hauteur / 4 + 2;
    std::vector<float> grossier(std::size_t(l4) * h4, 0.0f);
    for (int cellule = grande; cellule >= std::max(petite, 8); cellule /= 2)
        AjouteOctave(grossier, l4, h4, graine, cellule / 4, amplitude(cellule) / total);

    std::vector<float> champ(std::size_t(largeur) * hauteur);
    for (int y = 0; y < hauteur; ++y) {
        const float *l0 = &grossier[std::size_t(y / 4) * l4];
        const float *l1 = l0 + l4;
        const float fy = float(y % 4) / 4.0f;
        float *ligne = &champ[std::size_t(y) * largeur];
        for (int x = 0; x < largeur; ++x) {
            const int gx = x / 4;
            const float fx = float(x % 4) / 4.0f;
            const float a = l0[gx] + (l0[gx + 1] - l0[gx]) * fx;
            const float b = l1[gx] + (l1[gx + 1] - l1[gx]) * fx;
            ligne[x] = a + (b - a) * fy;
        }
    }
    for (int cellule = std::min(grande, 4); cellule >= petite; cellule /= 2)
        AjouteOctave(champ, largeur, hauteur, graine, cellule, amplitude(cellule) / total);
    return champ;
}

QImage ImagePhoto(int largeur, int hauteur, std::uint64_t graine)
{
    // Luminance carries detail down to two pixels; colour varies slowly, as
    // in camera pictures.
    const std::vector<float> lum = Plasma(largeur, hauteur, graine, 1024, 2);
    const std::vector<float> cb = Plasma(largeur, hauteur, graine + 1, 2048, 64);
    const std::vector<float> cr = Plasma(largeur, hauteur, graine + 2, 2048, 64);
    QImage image(largeur, hauteur, QImage::Format_RGB32);
    Generateur bruit(graine + 3);
    for (int y = 0; y < hauteur; ++y) {
        auto *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < largeur; ++x) {
            const std::size_t i = std::size_t(y) * largeur + x;
            // Sensor noise, triangular, up to 16 levels: it sets the JPEG at about
            // 5 MB, as from a camera.
            const std::uint64_t r = bruit.Suivant();
            auto grain = [&](int decalage) {
                return float(int((r >> decalage) & 63) + int((r >> (decalage + 6)) & 63) - 63) * (16.0f / 63.0f);
            };
            const float l = 128.0f + 260.0f * lum[i];
            const float u = 150.0f * cb[i];
            const float v = 150.0f * cr[i];
            auto borne = [](float c) { return std::clamp(int(std::lround(c)), 0, 255); };
            ligne[x] = qRgb(borne(l + 1.402f * v + grain(0)),
                            borne(l - 0.344f * u - 0.714f * v + grain(12)),
                            borne(l + 1.772f * u + grain(24)));
        }
    }
    return image;
}

bool Ecris(const QImage &image, const fs::path &chemin, const char *format, bool progressif)
{
    QImageWriter writer(QString::fromStdString(chemin.string()), format);
    if (std::string(format) == "jpeg") {
        writer.setQuality(90);
        writer.setProgressiveScanWrite(progressif);
    }
    if (!writer.write(image)) {
        std::fprintf(stderr, "bench_entrees: %s: %s\n", chemin.c_str(),
                     writer.errorString().toLocal8Bit().constData());
        return false;
    }
    return true;
}

bool CreeVide(const fs::path &chemin)
{
    const int fd = ::open(chemin.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(chemin.c_str());
        return false;
    }
    return ::close(fd) == 0;
}

// A camera folder as users keep them: pictures with every case of extension,
// their comment and format side files, other documents, hidden files, names
// with accents and spaces, names that only look like pictures, and a few
// folders named like pictures. Created in a shuffled order.
bool CreeDossier(const fs::path &dossier, int nombre, std::uint64_t graine)
{
    fs::create_directories(dossier);
    static const char *const extensions[] = {"jpg", "JPG", "jpeg", "JPEG", "Jpg", "png", "PNG", "bmp",
                                             "jpe", "jfif", "ppm", "gif", "tif", "webp", "ico"};
    static const char *const prefixes[] = {"IMG_", "DSC_", "dsc", "Vacances ", "été_", "ÉTÉ ", "Photo-", "p"};
    std::vector<int> ordre(nombre);
    for (int i = 0; i < nombre; ++i)
        ordre[i] = i;
    Generateur hasard(graine);
    for (int i = nombre - 1; i > 0; --i)
        std::swap(ordre[i], ordre[hasard.Entier(i + 1)]);
    char nom[128];
    for (const int i : ordre) {
        const int genre = int(Melange(graine ^ std::uint64_t(i)) % 100);
        const char *prefixe = prefixes[i % 8];
        const char *ext = extensions[(i / 8) % 15];
        if (genre < 55)
            std::snprintf(nom, sizeof nom, "%s%06d.%s", prefixe, i, ext);
        else if (genre < 70)
            std::snprintf(nom, sizeof nom, "%s%06d.%s.txt", prefixe, i, ext);
        else if (genre < 80)
            std::snprintf(nom, sizeof nom, "%s%06d.%s.format", prefixe, i, ext);
        else if (genre < 85)
            std::snprintf(nom, sizeof nom, ".%s%06d.%s", prefixe, i, ext);
        else if (genre < 88)
            std::snprintf(nom, sizeof nom, "notes %06d.narration", i);
        else if (genre < 91)
            std::snprintf(nom, sizeof nom, "%s%06d.%sx", prefixe, i, ext);
        else if (genre < 94)
            std::snprintf(nom, sizeof nom, "%s%06d", prefixe, i);
        else if (genre < 97)
            std::snprintf(nom, sizeof nom, "%s%06d.%s.bak", prefixe, i, ext);
        else if (genre < 99)
            std::snprintf(nom, sizeof nom, "LISEZMOI-%06d.TXT", i);
        else {
            std::snprintf(nom, sizeof nom, "album%06d.jpg", i);
            fs::create_directory(dossier / nom);
            continue;
        }
        if (!CreeVide(dossier / nom))
            return false;
    }
    return true;
}

bool EcrisTexte(const fs::path &chemin, const std::string &texte)
{
    std::ofstream f(chemin, std::ios::binary);
    f << texte;
    f.close();
    return bool(f);
}

std::string Narration(int nombre, const char *modele)
{
    std::string texte;
    char ligne[64];
    for (int i = 1; i <= nombre; ++i) {
        std::snprintf(ligne, sizeof ligne, modele, i);
        texte += ligne;
        texte += "\r\n";
    }
    return texte;
}

// The picture with an alpha that varies across it, as a cut-out or a
// vignette has: opaque, transparent and everything between.
QImage AvecTransparence(const QImage &photo)
{
    QImage image = photo.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ligne[x] = (ligne[x] & 0x00ffffffu) | QRgb((x * 7 + y * 3) % 256) << 24;
    }
    return image;
}

// The picture in a fixed palette of 3-3-2 bits of red, green and blue.
QImage EnPalette(const QImage &photo)
{
    QImage image(photo.size(), QImage::Format_Indexed8);
    QVector<QRgb> couleurs(256);
    for (int i = 0; i < 256; ++i)
        couleurs[i] = qRgb((i >> 5) * 255 / 7, ((i >> 2) & 7) * 255 / 7, (i & 3) * 255 / 3);
    image.setColorTable(couleurs);
    for (int y = 0; y < image.height(); ++y) {
        const auto *source = reinterpret_cast<const QRgb *>(photo.constScanLine(y));
        uchar *ligne = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            ligne[x] = uchar((qRed(source[x]) >> 5) << 5 | (qGreen(source[x]) >> 5) << 2 | qBlue(source[x]) >> 6);
    }
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_entrees <folder>\n");
        return 2;
    }
    const fs::path dossier = argv[1];
    fs::create_directories(dossier);

    std::fprintf(stderr, "bench_entrees: pictures\n");
    const QImage photo = ImagePhoto(6000, 4000, 20091112);
    const QImage petite = ImagePhoto(64, 48, 7);
    bool ok = Ecris(photo, dossier / "photo.jpg", "jpeg", false)
        && Ecris(photo, dossier / "photo_progressive.jpg", "jpeg", true)
        && Ecris(photo, dossier / "photo.png", "png", false)
        && Ecris(AvecTransparence(photo), dossier / "photo_alpha.png", "png", false)
        && Ecris(EnPalette(photo), dossier / "photo_palette.png", "png", false)
        && Ecris(petite, dossier / "petite.jpg", "jpeg", false)
        && Ecris(petite, dossier / "petite.png", "png", false);

    std::fprintf(stderr, "bench_entrees: folders\n");
    ok = ok && CreeDossier(dossier / "dossier10000", 10000, 10000)
        && CreeDossier(dossier / "dossier100000", 100000, 100000);

    fs::create_directories(dossier / "vide");
    ok = ok && EcrisTexte(dossier / "narration100000.narration", Narration(100000, "IMG_%06d.jpg"))
        && EcrisTexte(dossier / "narration3.narration", Narration(3, "IMG_%06d.jpg"));

    // Copies under their own names: a viewer may keep decoded pictures by path.
    const int photosPas = 8;
    fs::create_directories(dossier / "pas");
    for (int i = 1; ok && i <= photosPas; ++i) {
        char nom[32];
        std::snprintf(nom, sizeof nom, "photo%02d.jpg", i);
        fs::copy_file(dossier / "photo.jpg", dossier / "pas" / nom, fs::copy_options::overwrite_existing);
    }
    ok = ok && EcrisTexte(dossier / "pas" / "pas.narration", Narration(photosPas, "photo%02d.jpg"));
    return ok ? 0 : 1;
}
