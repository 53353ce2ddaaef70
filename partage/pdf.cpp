// The export to PDF: a page per entry, the picture fitted in what the comment
// leaves, the comment as text in its saved format, fonts embedded.

#include "partage/export.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <QCryptographicHash>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QThread>

#include "storage/erreurs.h"
#include "storage/narration.h"
#include "image/disposition.h"
#include "partage/contenu.h"
#include "partage/parcours.h"

namespace {

// Fine enough for text and pictures of 2048 pixels on A4.
constexpr int Resolution = 300;
// Room around the page and around the comment's text, in points.
constexpr qreal MargePage = 28;
constexpr qreal MargeTexte = 18;

QFont PoliceCommentaire(const QString &famille, const FormatAffiche &format, qreal points)
{
    QFont police(famille);
    police.setStyleHint(QFont::AnyStyle);
    police.setPointSizeF(points);
    police.setBold(format.gras);
    police.setItalic(format.italique);
    return police;
}

// The comment in lines of the width it is given, a paragraph per line
// break. Each line is drawn on its own, so that a comment too long for its
// page goes on to the next one; the glyphs stay text in the PDF.
struct TexteEnLignes
{
    QFont police;
    std::vector<std::unique_ptr<QTextLayout>> paragraphes;
    std::vector<QTextLine> lignes;
    std::vector<int> debuts;  // where each line starts in the text
    qreal hauteur = 0;
    bool motCoupe = false;    // a word wider than the line was broken
    int suite = -1;           // where the lines stopped in the text; -1 when at its end
};

constexpr qreal SansLimite = std::numeric_limits<qreal>::infinity();

// Lays out the text from `debut` on. Past `hauteurMax` the lines are of no
// use to whoever asks (it does not fit, or the page is full): laying out
// stops after the line that crosses it, so that the work is bounded by the
// place, not by the text.
std::unique_ptr<TexteEnLignes> MetEnLignes(const QString &texte, int debut, const QFont &police, qreal largeur,
                                           QPaintDevice *appareil, qreal hauteurMax = SansLimite)
{
    auto mis = std::make_unique<TexteEnLignes>();
    mis->police = police;
    QTextOption option(Qt::AlignLeft);
    // A word wider than the line is broken rather than cut at the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(8 * QFontMetricsF(police, appareil).horizontalAdvance(QLatin1Char(' ')));
    for (int position = debut;;) {
        const int saut = int(texte.indexOf(QLatin1Char('\n'), position));
        const int fin = saut < 0 ? int(texte.size()) : saut;
        const QString paragraphe = texte.mid(position, fin - position);
        auto disposition = std::make_unique<QTextLayout>(paragraphe, police, appareil);
        disposition->setTextOption(option);
        // Made once for the paragraph, when a line first ends within it.
        std::optional<QTextBoundaryFinder> coupures;
        int arret = -1;
        disposition->beginLayout();
        for (QTextLine ligne = disposition->createLine(); ligne.isValid(); ligne = disposition->createLine()) {
            ligne.setLeadingIncluded(true);
            ligne.setLineWidth(largeur);
            ligne.setPosition(QPointF());
            mis->lignes.push_back(ligne);
            mis->debuts.push_back(position + ligne.textStart());
            mis->hauteur += ligne.height();
            // A line that ends where the text allows no break (within a
            // word, before its comma) was broken for want of room.
            const int finLigne = ligne.textStart() + ligne.textLength();
            if (finLigne > 0 && finLigne < paragraphe.size()) {
                if (!coupures)
                    coupures.emplace(QTextBoundaryFinder::Line, paragraphe);
                coupures->setPosition(finLigne);
                if (!coupures->isAtBoundary())
                    mis->motCoupe = true;
            }
            if (mis->hauteur > hauteurMax) {
                arret = position + finLigne;
                break;
            }
        }
        disposition->endLayout();
        mis->paragraphes.push_back(std::move(disposition));
        if (arret >= 0) {
            // The next line starts where this one ended, or with the next
            // paragraph.
            mis->suite = arret < fin ? arret : saut < 0 ? -1 : saut + 1;
            return mis;
        }
        if (saut < 0)
            return mis;
        position = saut + 1;
    }
}

// The comment at its saved size when it fits its place, else at the largest
// size down to the legible minimum that fits, with no word broken; at that
// minimum when none does, the rest then going on to the following pages.
// Each size tried lays out no more than the place holds.
std::unique_ptr<TexteEnLignes> AjusteTexte(const QString &texte, const QString &famille, const FormatAffiche &format,
                                           QSizeF place, QPaintDevice *appareil)
{
    const qreal largeur = std::max<qreal>(1, place.width());
    const auto metEnLignes = [&](qreal taille) {
        return MetEnLignes(texte, 0, PoliceCommentaire(famille, format, taille), largeur, appareil, place.height());
    };
    const qreal saisie = format.taille;
    const qreal taille = TailleAjustee(saisie, PlancherPapier(saisie), 0.1, [&](qreal essai) {
        const std::unique_ptr<TexteEnLignes> mis = metEnLignes(essai);
        return mis->suite < 0 && mis->hauteur <= place.height() && !mis->motCoupe;
    });
    return metEnLignes(taille);
}

// The PDF on its way to its file. The PDF engine does not look at what its
// writes return: a full disk would go unseen and a truncated file be kept.
// Here every write is checked and counted, and the bytes are summed for the
// fingerprint, whose place is found as it goes by.
class SortiePdf : public QIODevice
{
public:
    explicit SortiePdf(QSaveFile &fichier) : fichier(fichier), balise(BaliseEmpreintePdf)
    {
        open(QIODevice::WriteOnly);
    }

    bool isSequential() const override { return true; }

    // Writes the fingerprint in its place, then checks that every byte
    // reached the file. False on any write error.
    bool Termine()
    {
        if (echec || place < 0 || !fichier.flush() || fichier.size() != ecrits)
            return false;
        const QByteArray empreinte = somme.result().toHex();
        if (!fichier.seek(place) || fichier.write(empreinte) != empreinte.size() || !fichier.flush())
            return false;
        return fichier.error() == QFileDevice::NoError && fichier.size() == ecrits;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *donnees, qint64 longueur) override
    {
        if (echec)
            return -1;
        if (fichier.write(donnees, longueur) != longueur || fichier.error() != QFileDevice::NoError) {
            echec = true;
            return -1;
        }
        somme.addData(QByteArrayView(donnees, longueur));
        if (place < 0) {
            // The tag may straddle two writes.
            const QByteArray vu = queue + QByteArray::fromRawData(donnees, qsizetype(longueur));
            const qsizetype i = vu.indexOf(balise);
            if (i >= 0)
                place = ecrits - queue.size() + i + balise.size();
            else
                queue = vu.right(balise.size() - 1);
        }
        ecrits += longueur;
        return longueur;
    }

private:
    QSaveFile &fichier;
    const QByteArray balise;
    QCryptographicHash somme{QCryptographicHash::Sha256};
    QByteArray queue;
    qint64 ecrits = 0;
    qint64 place = -1;
    bool echec = false;
};

// Draws the lines from `premiere` on that fit in `zone`, at least one so
// that every page moves on; gives the first line left for the next page.
std::size_t DessineLignes(QPainter &peintre, const TexteEnLignes &mis, std::size_t premiere, const QRectF &zone)
{
    qreal y = zone.top();
    std::size_t i = premiere;
    for (; i < mis.lignes.size(); ++i) {
        const qreal hauteur = mis.lignes[i].height();
        if (i > premiere && y + hauteur > zone.bottom())
            break;
        mis.lignes[i].draw(&peintre, QPointF(zone.left(), y));
        y += hauteur;
    }
    return i;
}

// The show's layout on the page: the comment in a band beneath, as high as
// its text needs up to two fifths of the page, or in a column beside, three
// tenths wide, whichever shows the picture larger; without a comment the
// picture has the page, without a picture the comment has it. A comment
// longer than its place goes on over whole pages of its own, in its colours.
void DessinePages(QPdfWriter &ecrivain, QPainter &peintre, const ContenuEntree &contenu, const QString &famille)
{
    const qreal point = Resolution / 72.0;
    const QRectF page = QRectF(0, 0, peintre.device()->width(), peintre.device()->height()).adjusted(MargePage * point, MargePage * point,
                                                                                    -MargePage * point, -MargePage * point);
    const qreal marge = MargeTexte * point;
    const bool avecTexte = !contenu.commentaire.trimmed().isEmpty();
    // The band is at most two fifths of the page: the text below it is not
    // laid out.
    const qreal bandeMax = std::floor(page.height() * 2 / 5);
    const Disposition disposition = DisposeEntree(
        page, QSizeF(contenu.image.size()), !contenu.message.isEmpty(), avecTexte, [&](qreal largeur) {
            return MetEnLignes(contenu.commentaire, 0, PoliceCommentaire(famille, contenu.format, contenu.format.taille),
                               std::max<qreal>(1, largeur - 2 * marge), peintre.device(), bandeMax - 2 * marge)
                       ->hauteur
                   + 2 * marge;
        });
    const QRectF zoneImage = disposition.image;
    const QRectF zoneTexte = disposition.commentaire;
    if (!contenu.image.isNull() && !zoneImage.isEmpty()) {
        const QSizeF taille = QSizeF(contenu.image.size()).scaled(zoneImage.size(), Qt::KeepAspectRatio);
        QRectF cadre(QPointF(), taille);
        cadre.moveCenter(zoneImage.center());
        peintre.drawImage(cadre, contenu.image);
    } else if (!contenu.message.isEmpty()) {
        QFont grande(famille);
        grande.setPointSize(16);
        peintre.setFont(grande);
        peintre.setPen(Qt::black);
        peintre.drawText(zoneImage.adjusted(marge, marge, -marge, -marge), Qt::AlignCenter | Qt::TextWordWrap,
                         contenu.message);
    }
    if (zoneTexte.isEmpty() || !(avecTexte || contenu.image.isNull()))
        return;
    const QRectF interieur = zoneTexte.adjusted(marge, marge, -marge, -marge);
    std::unique_ptr<TexteEnLignes> mis =
        AjusteTexte(contenu.commentaire, famille, contenu.format, interieur.size(), peintre.device());
    peintre.setPen(contenu.format.texte);
    peintre.fillRect(zoneTexte, contenu.format.fond);
    std::size_t ligne = DessineLignes(peintre, *mis, 0, interieur);
    if (ligne == mis->lignes.size() && mis->suite < 0)
        return;
    // What is left has whole pages, in the same font and colours: its lines
    // made once for the pages' width, which is not the first place's.
    const int reste = ligne < mis->lignes.size() ? mis->debuts[ligne] : mis->suite;
    const QRectF suite = page.adjusted(marge, marge, -marge, -marge);
    mis = MetEnLignes(contenu.commentaire, reste, mis->police, suite.width(), peintre.device());
    for (ligne = 0; ligne < mis->lignes.size();) {
        if (!ecrivain.newPage())
            throw ErreurEcriture();
        peintre.fillRect(page, contenu.format.fond);
        ligne = DessineLignes(peintre, *mis, ligne, suite);
    }
}

} // namespace

void ExportePdf(const SourceExport &source, const std::string &cible, Remplacement remplacement,
                const SuiviExport &suivi)
{
    VerifieCiblePdf(cible, remplacement);
    const IndexNarration narration(source.texte);
    const int nombre = narration.Nombre();
    if (nombre < 1)
        throw ErreurFichier(MessageNarrationVide);
    const QString famille = QGuiApplication::font().family();

    // Written beside the target and renamed over it once complete; dropped
    // on any failure or a cancel.
    QSaveFile fichier(QString::fromStdString(cible));
    if (!fichier.open(QIODevice::WriteOnly))
        throw ErreurCreation(cible);
    SortiePdf sortie(fichier);
    QPdfWriter ecrivain(&sortie);
    ecrivain.setResolution(Resolution);
    ecrivain.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    ecrivain.setTitle(source.titre);
    ecrivain.setCreator(QString::fromUtf8(CreateurPdf));
    ecrivain.setDocumentXmpMetadata(MetadonneesPdf(source.titre));
    QPainter peintre;
    if (!peintre.begin(&ecrivain))
        throw ErreurCreation(cible);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);

    const std::function<bool()> annule = suivi.annule ? suivi.annule : [] { return false; };
    const int fils = std::max(1, QThread::idealThreadCount());
    const std::function<ContenuEntree(int)> prepare = [&](int i) {
        return LisContenuEntree(narration, source.dossier, i + 1, QSize(CoteExport, CoteExport), source.couleurs);
    };
    const std::function<void(int, ContenuEntree &)> consomme = [&](int i, ContenuEntree &contenu) {
        if (i > 0 && !ecrivain.newPage())
            throw ErreurEcriture();
        DessinePages(ecrivain, peintre, contenu, famille);
        if (suivi.progression)
            suivi.progression(contenu.position, nombre, contenu.nom);
    };
    if (!ParcoursOrdonne<ContenuEntree>(nombre, fils, fils + 1, prepare, consomme, annule))
        throw ExportAnnule();
    if (!peintre.end() || !sortie.Termine())
        throw ErreurEcriture();
    if (annule())
        throw ExportAnnule();
    VerifieCiblePdf(cible, remplacement);
    if (!fichier.commit())
        throw ErreurEcriture();
}
