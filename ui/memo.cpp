#include "ui/memo.h"

#include <algorithm>

#include <QTextDocument>

namespace {

// Copied as it stands: QString::fromUtf16 would take a leading U+FEFF for a
// byte-order mark and drop it.
QString VersQString(const std::u16string &texte)
{
    return QString(reinterpret_cast<const QChar *>(texte.data()), static_cast<qsizetype>(texte.size()));
}

std::u16string VersU16(QStringView texte)
{
    return std::u16string(reinterpret_cast<const char16_t *>(texte.utf16()), static_cast<std::size_t>(texte.size()));
}

// Above this length a run is compared on a copy of the whole text rather
// than character by character.
constexpr qsizetype LongueurComparaisonDirecte = 4096;

} // namespace

QString TexteOctets(const std::string &octets)
{
    // Qt's own decoder is much faster on the many short names of a listing;
    // it would drop a leading byte-order mark, though.
    if (octets.compare(0, 3, "\xEF\xBB\xBF") != 0 && EstUtf8Valide(octets))
        return QString::fromUtf8(octets.data(), static_cast<qsizetype>(octets.size()));
    return VersQString(DecodeOctets(octets));
}

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChange, this, &TMemo::NoteChangement);
}

void TMemo::SetOctets(const std::string &octets)
{
    dansSetOctets = true;
    // Even when the document does not change (the same text again): the
    // bytes may differ while they show alike.
    ++version;
    origine = octets;
    // The editor gets its paragraphs ready-made, so that the text it holds
    // can be compared with what the bytes decode to, character for character.
    const QString texte = VersQString(TexteEditeur(octets, decoupage));
    setPlainText(texte);
    affiche = document()->toRawText();
    correspond = affiche == texte;
    if (correspond)
        affiche = texte;  // shares one buffer
    pieces.clear();
    if (!affiche.isEmpty())
        pieces.push_back({true, 0, affiche.size()});
    piecesSures = true;
    dansSetOctets = false;
    intact = true;
    cacheValide = false;
    cache.clear();
}

void TMemo::NoteChangement(int position, int retires, int ajoutes)
{
    Q_UNUSED(ajoutes);
    ++version;
    if (dansSetOctets)
        return;
    intact = false;
    cacheValide = false;
    if (!piecesSures)
        return;

    qsizetype total = 0;
    for (const Piece &p : pieces)
        total += p.longueur;
    // The document sometimes counts its final paragraph end in a change; the
    // count added is taken from its length, which is exact.
    const qsizetype longueurDoc = document()->characterCount() - 1;
    if (position < 0 || position > total) {
        piecesSures = false;
        return;
    }
    const qsizetype retire = std::min<qsizetype>(retires, total - position);
    const qsizetype ajoute = longueurDoc - (total - retire);
    if (retire < 0 || ajoute < 0) {
        piecesSures = false;
        return;
    }
    if (retire == 0 && ajoute == 0)
        return;

    const qsizetype finRetrait = position + retire;
    std::vector<Piece> resultat;
    resultat.reserve(pieces.size() + 2);
    qsizetype pos = 0;
    for (const Piece &p : pieces) {
        const qsizetype fin = pos + p.longueur;
        if (pos < position)
            resultat.push_back({p.original, p.debut, std::min<qsizetype>(fin, position) - pos});
        pos = fin;
    }
    const std::size_t index = resultat.size();
    resultat.push_back({false, 0, ajoute});
    pos = 0;
    for (const Piece &p : pieces) {
        const qsizetype fin = pos + p.longueur;
        if (fin > finRetrait) {
            const qsizetype debut = std::max<qsizetype>(pos, finRetrait);
            resultat.push_back({p.original, p.original ? p.debut + (debut - pos) : 0, fin - debut});
        }
        pos = fin;
    }
    pieces = std::move(resultat);
    if (ajoute > 0)
        RepriseOriginale(index, position);
    FusionnePieces();
}

// Text put back where it was (an undone edit, a change of format only) is
// original again, so that its bytes come back as they were.
void TMemo::RepriseOriginale(std::size_t index, qsizetype position)
{
    const qsizetype n = pieces[index].longueur;
    qsizetype basse = 0;
    for (std::size_t i = index; i-- > 0;) {
        if (pieces[i].original) {
            basse = pieces[i].debut + pieces[i].longueur;
            break;
        }
    }
    qsizetype haute = affiche.size();
    for (std::size_t i = index + 1; i < pieces.size(); ++i) {
        if (pieces[i].original) {
            haute = pieces[i].debut;
            break;
        }
    }
    if (haute - basse < n)
        return;

    QString texte;
    if (n <= LongueurComparaisonDirecte) {
        texte.reserve(n);
        for (qsizetype k = 0; k < n; ++k)
            texte += document()->characterAt(static_cast<int>(position + k));
    } else {
        texte = document()->toRawText().mid(position, n);
    }
    // Just after the original run before it, or just before the one after.
    for (const qsizetype candidat : {basse, haute - n}) {
        if (QStringView(affiche).mid(candidat, n) == texte) {
            pieces[index] = {true, candidat, n};
            return;
        }
    }
}

void TMemo::FusionnePieces()
{
    std::vector<Piece> resultat;
    resultat.reserve(pieces.size());
    for (const Piece &p : pieces) {
        if (p.longueur == 0)
            continue;
        if (!resultat.empty()) {
            Piece &derniere = resultat.back();
            if (!p.original && !derniere.original) {
                derniere.longueur += p.longueur;
                continue;
            }
            if (p.original && derniere.original && derniere.debut + derniere.longueur == p.debut) {
                derniere.longueur += p.longueur;
                continue;
            }
        }
        resultat.push_back(p);
    }
    pieces = std::move(resultat);
}

std::vector<Morceau> TMemo::Morceaux(const QString &brut) const
{
    std::vector<Piece> suivies = pieces;
    qsizetype total = 0;
    for (const Piece &p : suivies)
        total += p.longueur;
    if (!piecesSures || total != brut.size()) {
        // A change the runs could not follow: what the edit left alike at
        // both ends is still original.
        const qsizetype max = std::min(affiche.size(), brut.size());
        qsizetype debut = 0;
        while (debut < max && affiche[debut] == brut[debut])
            ++debut;
        qsizetype fin = 0;
        while (fin < max - debut && affiche[affiche.size() - 1 - fin] == brut[brut.size() - 1 - fin])
            ++fin;
        suivies = {{true, 0, debut},
                   {false, 0, brut.size() - debut - fin},
                   {true, affiche.size() - fin, fin}};
    }

    std::vector<Morceau> morceaux;
    morceaux.reserve(suivies.size());
    qsizetype pos = 0;
    for (const Piece &p : suivies) {
        Morceau m;
        m.original = p.original;
        if (p.original) {
            m.debut = static_cast<std::size_t>(p.debut);
            m.longueur = static_cast<std::size_t>(p.longueur);
        } else {
            m.texte = VersU16(QStringView(brut).mid(pos, p.longueur));
        }
        morceaux.push_back(std::move(m));
        pos += p.longueur;
    }
    return morceaux;
}

std::string TMemo::Octets() const
{
    if (intact)
        return origine;
    if (!cacheValide) {
        const QString brut = document()->toRawText();
        if (brut == affiche) {
            // An edit undone, or a change of format only.
            cache = origine;
        } else if (!correspond) {
            // The editor holds the text otherwise than the bytes read: no run
            // can be traced back to its bytes.
            Morceau tout;
            tout.texte = VersU16(brut);
            cache = RecomposeOctets(std::string(), decoupage, {tout});
        } else {
            cache = RecomposeOctets(origine, decoupage, Morceaux(brut));
        }
        cacheValide = true;
    }
    return cache;
}
