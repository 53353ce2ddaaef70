#include "image/jpeg_filtre.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QIODevice>

#include "image/jpeg_entetes.h"

namespace {

// A stretch of the file that the reduced JPEG keeps.
struct Morceau
{
    qint64 debut;
    qint64 longueur;
};

// Walks a file's segments and scans without decoding them and notes the
// stretches that make its reduced JPEG: every marker segment, the scans the
// eighth-size picture needs, the end-of-image marker.
class Filtre
{
public:
    explicit Filtre(QIODevice &fichier) : p(fichier) {}

    // Empty when the reduced JPEG cannot stand for the whole file.
    std::vector<Morceau> Morceaux();

private:
    int ProchainMarqueur(qint64 &debut);
    bool PasseSegment(int code, qint64 debut);
    bool LisEntete(int code, const std::vector<std::uint8_t> &contenu);
    bool PasseBalayage(const std::vector<std::uint8_t> &contenu, qint64 debut);
    void Garde(qint64 debut, qint64 fin);

    Parcours p;
    std::vector<Morceau> morceaux;
    std::optional<Trame> trame;
    // The tables defined so far, and whether libjpeg takes each: a table it
    // would refuse stands for none, and a scan that uses it sends the whole
    // file to libjpeg.
    bool tablesDC[4] = {}, tablesAC[4] = {};
    bool balayageGarde = false;
    // The marker that ended a scan's data, already read, and where it starts.
    int codeSuivant = -1;
    qint64 debutSuivant = 0;
};

std::vector<Morceau> Filtre::Morceaux()
{
    if (p.Octet() != 0xFF || p.Octet() != Marqueur::DebutImage)
        return {};
    Garde(0, 2);
    // Far more segments than any camera or encoder writes.
    for (int segments = 0; segments < 100000; ++segments) {
        qint64 debut = 0;
        const int code = ProchainMarqueur(debut);
        if (code < 0)
            return {};
        if (code == Marqueur::FinImage) {
            Garde(debut, p.Position());
            // Without any scan kept, libjpeg would find no scan at all.
            return trame && balayageGarde ? std::move(morceaux) : std::vector<Morceau>();
        }
        if (!PasseSegment(code, debut))
            return {};
    }
    return {};
}

int Filtre::ProchainMarqueur(qint64 &debut)
{
    if (codeSuivant >= 0) {
        debut = debutSuivant;
        return std::exchange(codeSuivant, -1);
    }
    debut = p.Position();
    return p.Marqueur();
}

// One marker segment, kept; a scan's data follows its header.
bool Filtre::PasseSegment(int code, qint64 debut)
{
    const bool entete =
            code == Marqueur::TrameProgressive || code == Marqueur::TablesHuffman || code == Marqueur::Balayage;
    const bool autre = code == Marqueur::Quantification || code == Marqueur::IntervalleReprise
                       || code == Marqueur::Commentaire
                       || (code >= Marqueur::Application0 && code <= Marqueur::Application15);
    // Another kind of frame, arithmetic coding, a second image, a restart
    // outside a scan, a reserved marker: the whole file.
    if (!entete && !autre)
        return false;
    if (autre) {
        const int longueur = p.LongueurSegment();
        if (longueur < 0 || !p.Saute(longueur))
            return false;
        Garde(debut, p.Position());
        return true;
    }
    std::vector<std::uint8_t> contenu;
    if (!p.LisSegment(contenu))
        return false;
    if (code == Marqueur::Balayage)
        return PasseBalayage(contenu, debut);
    if (!LisEntete(code, contenu))
        return false;
    Garde(debut, p.Position());
    return true;
}

// The frame header, once, or a table segment.
bool Filtre::LisEntete(int code, const std::vector<std::uint8_t> &contenu)
{
    if (code == Marqueur::TrameProgressive) {
        if (trame)
            return false;
        trame = LisTrame(contenu);
        return trame.has_value();
    }
    std::vector<DefinitionHuffman> tables;
    if (!LisTablesHuffman(contenu, tables))
        return false;
    for (const DefinitionHuffman &t : tables)
        (t.classe == 0 ? tablesDC : tablesAC)[t.numero] = t.acceptee;
    return true;
}

// A scan, kept when the eighth-size picture needs it: a DC scan, or any
// scan of a component that keeps all its bands. Its data runs to the first
// marker that is not a restart.
bool Filtre::PasseBalayage(const std::vector<std::uint8_t> &contenu, qint64 debut)
{
    if (!trame)
        return false;
    const std::optional<EnteteBalayage> balayage = LisBalayage(contenu, *trame, tablesDC, tablesAC);
    if (!balayage)
        return false;
    bool utile = balayage->BandeDC();
    for (const ComposanteBalayage &c : balayage->composantes)
        utile = utile || trame->composantes[c.place].toutesLesBandes;
    do {
        codeSuivant = p.MarqueurSuivant();
        if (codeSuivant < 0)
            return false;
    } while (Marqueur::EstReprise(codeSuivant));
    // From the last 0xFF before the code.
    debutSuivant = p.Position() - 2;
    if (utile)
        Garde(debut, debutSuivant);
    balayageGarde = balayageGarde || utile;
    return true;
}

void Filtre::Garde(qint64 debut, qint64 fin)
{
    if (!morceaux.empty() && morceaux.back().debut + morceaux.back().longueur == debut)
        morceaux.back().longueur += fin - debut;
    else
        morceaux.push_back({debut, fin - debut});
}

// Reads the kept stretches of a file one after the other, as one JPEG.
class LectureMorceaux : public QIODevice
{
public:
    LectureMorceaux(QIODevice &fichier, std::vector<Morceau> morceaux)
        : fichier(fichier), morceaux(std::move(morceaux))
    {
        for (const Morceau &m : this->morceaux) {
            debuts.push_back(total);
            total += m.longueur;
        }
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return total; }

protected:
    qint64 readData(char *donnees, qint64 maximum) override
    {
        qint64 position = pos();
        qint64 lus = 0;
        bool echec = false;
        while (lus < maximum && position < total && !echec) {
            // The last stretch that starts at or before the position.
            const std::size_t k =
                    std::size_t(std::upper_bound(debuts.begin(), debuts.end(), position) - debuts.begin()) - 1;
            const qint64 dans = position - debuts[k];
            const qint64 pas = std::min(maximum - lus, morceaux[k].longueur - dans);
            const qint64 n = fichier.seek(morceaux[k].debut + dans) ? fichier.read(donnees + lus, pas) : -1;
            echec = n <= 0;
            if (!echec) {
                lus += n;
                position += n;
            }
        }
        return echec && lus == 0 ? -1 : lus;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &fichier;
    std::vector<Morceau> morceaux;
    std::vector<qint64> debuts;
    qint64 total = 0;
};

} // namespace

std::unique_ptr<QIODevice> OuvreHuitiemeJpeg(QIODevice &fichier)
{
    if (!fichier.seek(0))
        return nullptr;
    std::vector<Morceau> morceaux = Filtre(fichier).Morceaux();
    if (morceaux.empty())
        return nullptr;
    return std::make_unique<LectureMorceaux>(fichier, std::move(morceaux));
}
