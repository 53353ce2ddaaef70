// The export to PDF: a page per entry, the picture fitted in what the comment
// leaves, the comment as text in its saved format, fonts embedded.

#include "partage/export.h"

#include <algorithm>
#include <climits>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QSaveFile>
#include <QThread>

#include "storage/erreurs.h"
#include "storage/narration.h"
#include "partage/contenu.h"
#include "partage/parcours.h"

namespace {

// Fine enough for text and pictures of 2048 pixels on A4.
constexpr int Resolution = 300;
// Room around the page and around the comment's text, in points.
constexpr qreal MargePage = 28;
constexpr qreal MargeTexte = 18;

double Echelle(QSizeF image, QSizeF place)
{
    if (image.isEmpty() || place.isEmpty())
        return 0;
    return std::min(place.width() / image.width(), place.height() / image.height());
}

QFont PoliceCommentaire(const QString &famille, const FormatAffiche &format)
{
    QFont police(famille);
    police.setStyleHint(QFont::AnyStyle);
    police.setPointSize(format.taille);
    police.setBold(format.gras);
    police.setItalic(format.italique);
    return police;
}

// The show's layout on the page: the comment in a band beneath, as high as
// its text needs up to two fifths of the page, or in a column beside, three
// tenths wide, whichever shows the picture larger; without a comment the
// picture has the page, without a picture the comment has it.
void DessinePage(QPainter &peintre, const ContenuEntree &contenu, const QString &famille)
{
    const qreal point = Resolution / 72.0;
    const QRectF page = QRectF(0, 0, peintre.device()->width(), peintre.device()->height()).adjusted(MargePage * point, MargePage * point,
                                                                                    -MargePage * point, -MargePage * point);
    const qreal marge = MargeTexte * point;
    const QFont police = PoliceCommentaire(famille, contenu.format);
    const bool avecTexte = !contenu.commentaire.trimmed().isEmpty();
    QRectF zoneImage;
    QRectF zoneTexte;
    if (contenu.image.isNull() && contenu.message.isEmpty()) {
        zoneTexte = page;
    } else if (!avecTexte) {
        zoneImage = page;
    } else {
        const QFontMetricsF mesure(police, peintre.device());
        const qreal hauteurTexte =
            mesure.boundingRect(QRectF(0, 0, std::max<qreal>(1, page.width() - 2 * marge), INT_MAX / 2),
                                Qt::TextWordWrap | Qt::TextExpandTabs, contenu.commentaire)
                .height()
            + 2 * marge;
        const qreal bande = std::min(hauteurTexte, page.height() * 2 / 5);
        const qreal colonne = page.width() * 3 / 10;
        const QRectF dessous(page.left(), page.top(), page.width(), page.height() - bande);
        const QRectF cote(page.left(), page.top(), page.width() - colonne, page.height());
        if (!contenu.image.isNull() && Echelle(contenu.image.size(), cote.size()) > Echelle(contenu.image.size(), dessous.size())) {
            zoneImage = cote;
            zoneTexte = QRectF(cote.right(), page.top(), colonne, page.height());
        } else {
            zoneImage = dessous;
            zoneTexte = QRectF(page.left(), dessous.bottom(), page.width(), bande);
        }
    }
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
    if (!zoneTexte.isEmpty() && (avecTexte || contenu.image.isNull())) {
        peintre.fillRect(zoneTexte, contenu.format.fond);
        peintre.setPen(contenu.format.texte);
        peintre.setFont(police);
        peintre.save();
        peintre.setClipRect(zoneTexte);
        peintre.drawText(zoneTexte.adjusted(marge, marge, -marge, -marge),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs, contenu.commentaire);
        peintre.restore();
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
    (void)QGuiApplication::palette();

    // Written beside the target and renamed over it once complete; dropped
    // on any failure or a cancel.
    QSaveFile fichier(QString::fromStdString(cible));
    if (!fichier.open(QIODevice::WriteOnly))
        throw ErreurCreation(cible);
    QPdfWriter ecrivain(&fichier);
    ecrivain.setResolution(Resolution);
    ecrivain.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    ecrivain.setTitle(source.titre);
    ecrivain.setCreator(QString::fromUtf8(CreateurPdf));
    QPainter peintre;
    if (!peintre.begin(&ecrivain))
        throw ErreurCreation(cible);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);

    const std::function<bool()> annule = suivi.annule ? suivi.annule : [] { return false; };
    const int fils = std::max(1, QThread::idealThreadCount());
    const std::function<ContenuEntree(int)> prepare = [&](int i) {
        return LisContenuEntree(narration, source.dossier, i + 1, QSize(CoteExport, CoteExport));
    };
    const std::function<void(int, ContenuEntree &)> consomme = [&](int i, ContenuEntree &contenu) {
        if (i > 0 && !ecrivain.newPage())
            throw ErreurEcriture();
        DessinePage(peintre, contenu, famille);
        if (suivi.progression)
            suivi.progression(contenu.position, nombre, contenu.nom);
    };
    if (!ParcoursOrdonne<ContenuEntree>(nombre, fils, fils + 1, prepare, consomme, annule))
        throw ExportAnnule();
    if (!peintre.end() || fichier.error() != QFileDevice::NoError)
        throw ErreurEcriture();
    if (annule())
        throw ExportAnnule();
    VerifieCiblePdf(cible, remplacement);
    if (!fichier.commit())
        throw ErreurEcriture();
}
