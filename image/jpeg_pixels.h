#pragma once
// From the coefficients of an eighth-size decode to its pixels, bit for bit
// as libjpeg makes them at an eighth: its 1 x 1 and 2 x 2 reduced inverse
// DCTs, its output range limit and its YCbCr conversion.

#include <cstdint>
#include <vector>

class QImage;

// The coefficients one component of the picture keeps.
struct CoefficientsComposante
{
    const std::int16_t *coefs = nullptr;  // 64 a block, or the DC alone
    bool toutesLesBandes = false;         // 64 a block, the 2 x 2 DCT's
    int pasBlocs = 0;                     // blocks a row of them holds
    const int *q = nullptr;               // the quantization table, natural order
};

// The component's samples at the output's size, `largeur` x `hauteur`,
// row after row. False when libjpeg's own decode must make them: values no
// encoder writes, on which libjpeg's vector code and its plain C code part.
bool PlanHuitieme(const CoefficientsComposante &composante, int largeur, int hauteur,
                  std::vector<std::uint8_t> &plan);

// The picture of one plane (grey) or three (YCbCr): 8-bit grey or 32-bit
// colour. Null when it cannot be allocated.
QImage ImageDesPlans(const std::vector<std::vector<std::uint8_t>> &plans, int largeur, int hauteur);
