#pragma once
// What the parts of the JPEG reader share: the markers' codes, a forward
// reader of a device that finds the end of a scan's data without decoding
// it, and the frame, Huffman table and scan headers, each read here once for
// the filter of scans and for the eighth-size decoder.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <QtGlobal>

class QIODevice;

// The second byte of each marker the reader tells apart.
namespace Marqueur {
constexpr int Temporaire = 0x01;          // TEM, no segment
constexpr int TrameSequentielle = 0xC0;   // SOF0, the first of the frame kinds
constexpr int TrameProgressive = 0xC2;    // SOF2, progressive Huffman
constexpr int TablesHuffman = 0xC4;       // DHT
constexpr int ConditionsArithmetiques = 0xCC;  // DAC, not a frame
constexpr int Reprise0 = 0xD0;            // RST0 ... RST7, inside a scan's data
constexpr int Reprise7 = 0xD7;
constexpr int DebutImage = 0xD8;          // SOI
constexpr int FinImage = 0xD9;            // EOI
constexpr int Balayage = 0xDA;            // SOS
constexpr int Quantification = 0xDB;      // DQT
constexpr int IntervalleReprise = 0xDD;   // DRI
constexpr int Application0 = 0xE0;        // APP0 ... APP15
constexpr int Adobe = 0xEE;               // APP14, where Adobe records its colour transform
constexpr int Application15 = 0xEF;
constexpr int Commentaire = 0xFE;         // COM

inline bool EstReprise(int code)
{
    return code >= Reprise0 && code <= Reprise7;
}

// A frame marker: SOF0 to SOF15 but for DHT and DAC, which share the range.
inline bool EstTrame(int code)
{
    return (code & 0xF0) == TrameSequentielle && code != TablesHuffman && code != ConditionsArithmetiques;
}
} // namespace Marqueur

// Reads a device forwards by blocks: byte by byte, or straight to the next
// 0xFF, which is how the end of a scan's data is found without decoding it.
class Parcours
{
public:
    explicit Parcours(QIODevice &appareil);

    qint64 Position() const { return base + qint64(i); }

    // The next byte, or -1 at the end of the data.
    int Octet()
    {
        if (i == n && !Remplit())
            return -1;
        return tampon[i++];
    }

    bool Saute(qint64 nombre);

    // The code of the marker that starts here (0xFF, any fill bytes 0xFF,
    // then the code), or -1 when no marker starts here.
    int Marqueur();

    // The length of the segment that follows a marker, its two length
    // bytes left out, or -1 when it is shorter than they are or the data ends.
    int LongueurSegment();

    // The segment that follows a marker, after its two-byte length; false
    // when the data ends first.
    bool LisSegment(std::vector<std::uint8_t> &contenu);

    // Reads on to the next marker of entropy-coded data, where 0xFF 0x00
    // is a data byte and 0xFF may repeat before a code: the marker's code,
    // or -1 at the end of the data.
    int MarqueurSuivant();

private:
    // Stops on the next 0xFF byte, unread; false at the end of the data.
    bool VaAuProchainFF();
    bool Remplit();

    QIODevice &appareil;
    std::vector<unsigned char> tampon;
    std::size_t i = 0;
    std::size_t n = 0;
    qint64 base = 0;
};

// One component of a frame. `toutesLesBandes`: whether its blocks still
// give more than one pixel each at an eighth of the picture's size (a
// subsampled component), so that an eighth-size decode uses its finer
// coefficients too.
struct ComposanteTrame
{
    int id = 0;
    int h = 1, v = 1;  // sampling factors
    int quant = 0;     // quantization table
    bool toutesLesBandes = false;
};

struct Trame
{
    int hauteur = 0, largeur = 0;
    int hMax = 1, vMax = 1;
    std::vector<ComposanteTrame> composantes;
};

// A frame header (after its length) as libjpeg takes it: 8-bit samples, a
// height in the header itself, one to four components with sampling
// factors 1 to 4 and a quantization table 0 to 3. Nothing when it is not.
std::optional<Trame> LisTrame(const std::vector<std::uint8_t> &o);

// One Huffman table of a table segment. `acceptee`: whether libjpeg takes
// it when a scan uses it: the codes fit their lengths without the all-ones
// code, and a DC table's symbols are size categories up to 15.
struct DefinitionHuffman
{
    int classe = 0;  // 0 DC, 1 AC
    int numero = 0;
    std::uint8_t compte[17] = {};  // codes of each length 1 to 16
    const std::uint8_t *valeurs = nullptr;  // inside the segment read
    int nombre = 0;
    bool acceptee = false;
};

// The tables of a segment (after its length); false when libjpeg refuses
// the segment itself.
bool LisTablesHuffman(const std::vector<std::uint8_t> &o, std::vector<DefinitionHuffman> &tables);

struct ComposanteBalayage
{
    std::size_t place = 0;  // in the frame
    int tableDC = 0, tableAC = 0;
};

struct EnteteBalayage
{
    std::vector<ComposanteBalayage> composantes;
    int ss = 0, se = 0;  // the band of coefficients, in zigzag order
    int ah = 0, al = 0;  // successive approximation: the bit before and now
    bool BandeDC() const { return ss == 0; }
};

// A scan header (after its length) of a progressive frame as libjpeg takes
// it, its components found in the frame as libjpeg finds them, naming only
// Huffman tables defined and accepted so far (a DC refinement names none).
// Nothing when it is not.
std::optional<EnteteBalayage> LisBalayage(const std::vector<std::uint8_t> &o, const Trame &trame,
                                          const bool tablesDC[4], const bool tablesAC[4]);
