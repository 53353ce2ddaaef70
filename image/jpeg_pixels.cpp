#include "image/jpeg_pixels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <QImage>

namespace {

// libjpeg's range limit after an inverse DCT: the value is masked to 10
// bits, then mapped to a sample with 128 added and clamped.
int LimiteIdct(int x)
{
    const int i = x & 1023;
    if (i < 128)
        return i + 128;
    if (i < 512)
        return 255;
    if (i < 896)
        return 0;
    return i - 896;
}

int Limite(int x)
{
    return x < 0 ? 0 : (x > 255 ? 255 : x);
}

// Whether libjpeg's vector 2 x 2 inverse DCT gives what its plain C one
// gives, which is what is done here: it takes the coefficients times their
// quantizer, the columns' results and the pixels in 16 bits, saturated or
// wrapped, where the C one masks the pixel to 10 bits. Only values no
// encoder writes go beyond those bounds; such a file goes to libjpeg.
bool DansLes16Bits(std::int64_t x)
{
    return x >= -32768 && x <= 32767;
}

// A block whose DC alone makes its pixel: libjpeg's 1 x 1 inverse DCT.
void PlanDC(const CoefficientsComposante &c, int largeur, int hauteur, std::vector<std::uint8_t> &plan)
{
    for (int y = 0; y < hauteur; ++y)
        for (int x = 0; x < largeur; ++x) {
            const int dc = c.coefs[std::size_t(y) * std::size_t(c.pasBlocs) + std::size_t(x)] * c.q[0];
            plan[std::size_t(y) * std::size_t(largeur) + std::size_t(x)] = std::uint8_t(LimiteIdct((dc + 4) >> 3));
        }
}

// libjpeg's 2 x 2 inverse DCT constants, the odd rows and columns only.
constexpr std::int64_t C7 = -5906, C5 = 6967, C3 = -10426, C1 = 29692;

// The first pass of the 2 x 2 inverse DCT over a block's columns: the two
// rows of work values. False beyond libjpeg's 16-bit bounds.
bool ColonnesIdct2x2(const std::int16_t *e, const int *q, std::int64_t travail[2][8])
{
    for (int col = 0; col < 8; ++col) {
        if (col == 2 || col == 4 || col == 6)
            continue;
        for (int ligne : {0, 8, 24, 40, 56})
            if (!DansLes16Bits(std::int64_t(e[ligne + col]) * q[ligne + col]))
                return false;
        const std::int64_t z0 = std::int64_t(e[col]) * q[col];
        const std::int64_t impair = std::int64_t(e[56 + col]) * q[56 + col] * C7
                                    + std::int64_t(e[40 + col]) * q[40 + col] * C5
                                    + std::int64_t(e[24 + col]) * q[24 + col] * C3
                                    + std::int64_t(e[8 + col]) * q[8 + col] * C1;
        const std::int64_t pair = z0 * (1 << 15);
        travail[0][col] = (pair + impair + (1 << 12)) >> 13;
        travail[1][col] = (pair - impair + (1 << 12)) >> 13;
        if (!DansLes16Bits(travail[0][col]) || !DansLes16Bits(travail[1][col]))
            return false;
    }
    return true;
}

// The 2 x 2 pixels of block (bx, by), those inside the picture.
bool BlocIdct2x2(const CoefficientsComposante &c, int bx, int by, int largeur, int hauteur,
                 std::vector<std::uint8_t> &plan)
{
    const std::int16_t *e = c.coefs + (std::size_t(by) * std::size_t(c.pasBlocs) + std::size_t(bx)) * 64;
    std::int64_t travail[2][8] = {};
    if (!ColonnesIdct2x2(e, c.q, travail))
        return false;
    for (int r = 0; r < 2; ++r) {
        const std::int64_t *w = travail[r];
        const std::int64_t pair = w[0] * (1 << 15);
        const std::int64_t impair = w[7] * C7 + w[5] * C5 + w[3] * C3 + w[1] * C1;
        const int y = 2 * by + r;
        if (y >= hauteur)
            continue;
        for (int s = 0; s < 2; ++s) {
            const int x = 2 * bx + s;
            if (x >= largeur)
                continue;
            const std::int64_t v = ((s == 0 ? pair + impair : pair - impair) + (std::int64_t(1) << 19)) >> 20;
            if (v < -512 || v > 511)
                return false;
            plan[std::size_t(y) * std::size_t(largeur) + std::size_t(x)] = std::uint8_t(LimiteIdct(int(v)));
        }
    }
    return true;
}

QImage ImageGrise(const std::vector<std::uint8_t> &plan, int largeur, int hauteur)
{
    QImage image(largeur, hauteur, QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    for (int y = 0; y < hauteur; ++y)
        std::memcpy(image.scanLine(y), plan.data() + std::size_t(y) * std::size_t(largeur), std::size_t(largeur));
    return image;
}

// libjpeg's YCbCr to RGB, in 16-bit fixed point.
QImage ImageCouleur(const std::vector<std::vector<std::uint8_t>> &plans, int largeur, int hauteur)
{
    QImage image(largeur, hauteur, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const auto fixe = [](double x) { return std::int64_t(x * 65536.0 + 0.5); };
    const std::int64_t rCr = fixe(1.40200), bCb = fixe(1.77200), gCr = -fixe(0.71414), gCb = -fixe(0.34414);
    for (int y = 0; y < hauteur; ++y) {
        auto *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < largeur; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(largeur) + std::size_t(x);
            const int lum = plans[0][i];
            const std::int64_t cb = plans[1][i] - 128, cr = plans[2][i] - 128;
            const int r = lum + int((rCr * cr + (1 << 15)) >> 16);
            const int g = lum + int((gCb * cb + (1 << 15) + gCr * cr) >> 16);
            const int b = lum + int((bCb * cb + (1 << 15)) >> 16);
            ligne[x] = qRgb(Limite(r), Limite(g), Limite(b));
        }
    }
    return image;
}

} // namespace

bool PlanHuitieme(const CoefficientsComposante &composante, int largeur, int hauteur,
                  std::vector<std::uint8_t> &plan)
{
    // libjpeg keeps its quantizers in 16 bits, signed when built with its
    // vector code: a 16-bit table's values from 32768 up are left to it.
    if (std::any_of(composante.q, composante.q + 64, [](int v) { return v > 32767; }))
        return false;
    plan.assign(std::size_t(largeur) * std::size_t(hauteur), 0);
    if (!composante.toutesLesBandes) {
        PlanDC(composante, largeur, hauteur, plan);
        return true;
    }
    for (int by = 0; 2 * by < hauteur; ++by)
        for (int bx = 0; 2 * bx < largeur; ++bx)
            if (!BlocIdct2x2(composante, bx, by, largeur, hauteur, plan))
                return false;
    return true;
}

QImage ImageDesPlans(const std::vector<std::vector<std::uint8_t>> &plans, int largeur, int hauteur)
{
    return plans.size() == 1 ? ImageGrise(plans[0], largeur, hauteur) : ImageCouleur(plans, largeur, hauteur);
}
