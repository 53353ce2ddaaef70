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
        pieces.push_back({true, 0, affiche.size(), QString()});
    piecesSures = true;
    dansSetOctets = false;
    intact = true;
    cacheValide = false;
    cache.clear();
    emit OctetsChanges();
}

void TMemo::NoteChangement(int position, int retires, int ajoutes)
{
    Q_UNUSED(ajoutes);
    ++version;
    if (dansSetOctets)
        return;
    emit OctetsChanges();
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
    qsizetype debutChange = position;
    qsizetype retire = std::min<qsizetype>(retires, total - position);
    qsizetype ajoute = longueurDoc - (total - retire);
    if (retire < 0 || ajoute < 0) {
        piecesSures = false;
        return;
    }
    QString insere = TexteDocument(debutChange, ajoute);
    // An insertion at the very start is reported as the whole first
    // paragraph replaced (a paste, a drop, an input method): what the
    // change left alike at both ends is not the user's, and keeps its bytes.
    const qsizetype commun = std::min(retire, ajoute);
    if (commun > 0) {
        const QString avant = TexteSuivi(debutChange, retire);
        qsizetype debut = 0;
        while (debut < commun && avant[debut] == insere[debut])
            ++debut;
        qsizetype fin = 0;
        while (fin < commun - debut && avant[retire - 1 - fin] == insere[ajoute - 1 - fin])
            ++fin;
        debutChange += debut;
        retire -= debut + fin;
        ajoute -= debut + fin;
        insere = insere.mid(debut, ajoute);
    }
    if (retire == 0 && ajoute == 0)
        return;

    const qsizetype finRetrait = debutChange + retire;
    std::vector<Piece> resultat;
    resultat.reserve(pieces.size() + 2);
    qsizetype pos = 0;
    for (const Piece &p : pieces) {
        const qsizetype fin = pos + p.longueur;
        if (pos < debutChange) {
            const qsizetype garde = std::min<qsizetype>(fin, debutChange) - pos;
            resultat.push_back({p.original, p.debut, garde, garde == p.longueur ? p.texte : p.texte.left(garde)});
        }
        pos = fin;
    }
    const std::size_t index = resultat.size();
    resultat.push_back({false, 0, ajoute, insere});
    pos = 0;
    for (const Piece &p : pieces) {
        const qsizetype fin = pos + p.longueur;
        if (fin > finRetrait) {
            const qsizetype debut = std::max<qsizetype>(pos, finRetrait);
            if (p.original)
                resultat.push_back({true, p.debut + (debut - pos), fin - debut, QString()});
            else
                resultat.push_back({false, 0, fin - debut, debut == pos ? p.texte : p.texte.mid(debut - pos)});
        }
        pos = fin;
    }
    pieces = std::move(resultat);
    if (ajoute > 0)
        RepriseOriginale(index);
    FusionnePieces();
}

// The document's text from `position`.
QString TMemo::TexteDocument(qsizetype position, qsizetype longueur) const
{
    // Above this length the whole text is copied once rather than read
    // character by character.
    if (longueur > LongueurComparaisonDirecte)
        return document()->toRawText().mid(position, longueur);
    QString texte;
    texte.reserve(longueur);
    for (qsizetype k = 0; k < longueur; ++k)
        texte += document()->characterAt(static_cast<int>(position + k));
    return texte;
}

// The text the runs stand for, from `position`: the document's text before
// the change being noted.
QString TMemo::TexteSuivi(qsizetype position, qsizetype longueur) const
{
    QString texte;
    texte.reserve(longueur);
    qsizetype pos = 0;
    for (const Piece &p : pieces) {
        const qsizetype fin = pos + p.longueur;
        const qsizetype debut = std::max(pos, position);
        const qsizetype jusqua = std::min(fin, position + longueur);
        if (debut < jusqua) {
            const QStringView source = p.original ? QStringView(affiche).mid(p.debut, p.longueur) : QStringView(p.texte);
            texte += source.mid(debut - pos, jusqua - debut);
        }
        if (fin >= position + longueur)
            break;
        pos = fin;
    }
    return texte;
}

// Text put back where it was (an undone edit) is original again, so that its
// bytes come back as they were.
void TMemo::RepriseOriginale(std::size_t index)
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

    // Just after the original run before it, or just before the one after.
    for (const qsizetype candidat : {basse, haute - n}) {
        if (QStringView(affiche).mid(candidat, n) == pieces[index].texte) {
            pieces[index] = {true, candidat, n, QString()};
            return;
        }
    }
}

void TMemo::FusionnePieces()
{
    std::vector<Piece> resultat;
    resultat.reserve(pieces.size());
    for (Piece &p : pieces) {
        if (p.longueur == 0)
            continue;
        if (!resultat.empty()) {
            Piece &derniere = resultat.back();
            if (!p.original && !derniere.original) {
                derniere.longueur += p.longueur;
                derniere.texte += p.texte;
                continue;
            }
            if (p.original && derniere.original && derniere.debut + derniere.longueur == p.debut) {
                derniere.longueur += p.longueur;
                continue;
            }
        }
        resultat.push_back(std::move(p));
    }
    pieces = std::move(resultat);
}

std::vector<Morceau> TMemo::Morceaux(const QString &brut) const
{
    std::vector<Piece> suivies = pieces;
    qsizetype total = 0;
    bool suivi = piecesSures;
    for (const Piece &p : suivies) {
        // Text put in is checked against the document, as a last guard.
        if (suivi && !p.original)
            suivi = QStringView(brut).mid(total, p.longueur) == p.texte;
        total += p.longueur;
    }
    if (!suivi || total != brut.size()) {
        // A change the runs could not follow: what the edit left alike at
        // both ends is still original.
        const qsizetype max = std::min(affiche.size(), brut.size());
        qsizetype debut = 0;
        while (debut < max && affiche[debut] == brut[debut])
            ++debut;
        qsizetype fin = 0;
        while (fin < max - debut && affiche[affiche.size() - 1 - fin] == brut[brut.size() - 1 - fin])
            ++fin;
        suivies = {{true, 0, debut, QString()},
                   {false, 0, brut.size() - debut - fin, QString()},
                   {true, affiche.size() - fin, fin, QString()}};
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

// The runs as the changes were followed, without copying the document's
// text: only text put in is read from the document, as a last guard. False
// when the runs do not add up to the document. `commeAffiche`: the text is
// the one SetOctets showed (an edit undone, or a change of format only).
bool TMemo::MorceauxSuivis(std::vector<Morceau> &morceaux, bool &commeAffiche) const
{
    qsizetype total = 0;
    for (const Piece &p : pieces)
        total += p.longueur;
    if (total != document()->characterCount() - 1)
        return false;
    commeAffiche = total == affiche.size();
    morceaux.reserve(pieces.size());
    qsizetype pos = 0;
    for (const Piece &p : pieces) {
        Morceau m;
        m.original = p.original;
        const QStringView ici = commeAffiche ? QStringView(affiche).mid(pos, p.longueur) : QStringView();
        if (p.original) {
            m.debut = static_cast<std::size_t>(p.debut);
            m.longueur = static_cast<std::size_t>(p.longueur);
            if (commeAffiche && p.debut != pos)
                commeAffiche = QStringView(affiche).mid(p.debut, p.longueur) == ici;
        } else {
            const QString texte = TexteDocument(pos, p.longueur);
            if (texte != p.texte)
                return false;
            commeAffiche = commeAffiche && texte == ici;
            m.texte = VersU16(texte);
        }
        morceaux.push_back(std::move(m));
        pos += p.longueur;
    }
    return true;
}

std::string TMemo::Octets() const
{
    if (intact)
        return origine;
    if (!cacheValide) {
        std::vector<Morceau> morceaux;
        bool commeAffiche = false;
        if (correspond && piecesSures && MorceauxSuivis(morceaux, commeAffiche)) {
            cache = commeAffiche ? origine : RecomposeOctets(origine, decoupage, morceaux);
        } else {
            const QString brut = document()->toRawText();
            if (brut == affiche) {
                // An edit undone, or a change of format only.
                cache = origine;
            } else if (!correspond) {
                // The editor holds the text otherwise than the bytes read: no
                // run can be traced back to its bytes.
                Morceau tout;
                tout.texte = VersU16(brut);
                cache = RecomposeOctets(std::string(), decoupage, {tout});
            } else {
                cache = RecomposeOctets(origine, decoupage, Morceaux(brut));
            }
        }
        cacheValide = true;
    }
    return cache;
}
