#include "ui/presentation.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QTextLayout>
#include <QWheelEvent>

#include "storage/commentaire.h"
#include "storage/narration.h"
#include "image/chargement.h"
#include "image/disposition.h"
#include "image/entree.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"
#include "image/prechargement.h"

namespace {

// Room left around the comment's text, in pixels.
constexpr int Marge = 24;

// One wheel notch, in eighths of a degree.
constexpr int CranRoue = 120;

} // namespace

TPresentation::TPresentation(QWidget *parent, std::shared_ptr<const IndexNarration> narration,
                             const std::string &dossier, int position, QScreen *ecran)
    : QWidget(parent, Qt::Window), narration(std::move(narration)), dossier(dossier),
      nombre(this->narration->Nombre()), position(std::clamp(position, 1, std::max(1, nombre)))
{
    setObjectName(QStringLiteral("Presentation"));
    setWindowTitle(QStringLiteral("Palimbo"));
    // The window behind waits: its narration and folder are the show's.
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::BlankCursor);
    if (!ecran)
        ecran = QGuiApplication::primaryScreen();
    if (ecran) {
        setGeometry(ecran->geometry());
        cadre = (QSizeF(ecran->size()) * ecran->devicePixelRatio()).toSize();
    } else {
        resize(1024, 768);
        cadre = size();
    }
    prechargement = new Prechargement(this, cadre);
}

TPresentation::~TPresentation() = default;

void TPresentation::Demarre()
{
    Montre();
    showFullScreen();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void TPresentation::Avance()
{
    if (position < nombre) {
        ++position;
        Montre();
    }
}

void TPresentation::Recule()
{
    if (position > 1) {
        --position;
        Montre();
    }
}

void TPresentation::Debut()
{
    if (position != 1 && nombre >= 1) {
        position = 1;
        Montre();
    }
}

void TPresentation::Fin()
{
    if (position != nombre && nombre >= 1) {
        position = nombre;
        Montre();
    }
}

// Every error ends up as text on the screen: a dialog over a show would
// stop the story, and the next entry may well be fine.
void TPresentation::Montre()
{
    const EntreeAffichee entree = DecritEntree(*narration, dossier, position);
    prechargement->Suis(entree.voisinage);
    const EntreeLue lue =
        LisEntree(entree, [this](const std::string &chemin) { return prechargement->Charge(chemin); });
    image = lue.image;
    message = lue.MessageImage();
    commentaire = lue.TexteCommentaire();

    const FormatAffiche format = lue.Format(CouleursSysteme::Actuelles());
    police = QFont(QApplication::font().family());
    police.setStyleHint(QFont::AnyStyle);
    police.setPointSize(format.taille);
    tailleFormat = police.pointSize();
    police.setBold(format.gras);
    police.setItalic(format.italique);
    premiereLigne = 0;
    couleurTexte = format.texte;
    couleurFond = format.fond;

    Dispose();
    update();
    prechargement->PrechargeVoisins();
}

// The picture takes what the comment leaves: a band beneath, as high as the
// text needs up to two fifths of the screen, or a column beside, three tenths
// wide, whichever shows the picture larger. Without a comment the picture
// has the whole screen; without a picture the text has it.
void TPresentation::Dispose()
{
    const QRect ecran = rect();
    rectImage = QRect();
    rectCommentaire = QRect();
    imageDessinee = QImage();
    police.setPointSize(tailleFormat);
    const bool avecTexte = !commentaire.trimmed().isEmpty();
    const Disposition disposition =
        DisposeEntree(QRectF(ecran), QSizeF(image.size()), !message.isEmpty(), avecTexte, [this](qreal largeur) {
            return std::ceil(MetsEnPage(police, std::max<qreal>(1, largeur - 2 * Marge))) + 2 * Marge;
        });
    const QRect zoneImage = disposition.image.toRect();
    rectCommentaire = disposition.commentaire.toRect();
    AjusteCommentaire();
    rectMessage = zoneImage;
    if (image.isNull() || zoneImage.isEmpty())
        return;

    // Scaled once per entry, smoothly, enlarged if need be, at the screen's
    // own pixels; painting then only copies.
    const qreal ratio = devicePixelRatioF();
    const QSize place = (QSizeF(zoneImage.size()) * ratio).toSize();
    const QSize taille = image.size().scaled(place, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    imageDessinee = taille == image.size() ? image
                                           : image.scaled(taille, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    imageDessinee.setDevicePixelRatio(ratio);
    const QSize logique = (QSizeF(taille) / ratio).toSize();
    rectImage = QRect(QPoint(), logique);
    rectImage.moveCenter(zoneImage.center());
}

// A comment taller than its place is drawn smaller, down to the smallest size
// allowed; beyond that, its first lines are shown and the rest scrolls.
void TPresentation::AjusteCommentaire()
{
    rectTexte = rectCommentaire.adjusted(Marge, Marge, -Marge, -Marge);
    if (rectCommentaire.isEmpty() || rectTexte.isEmpty()) {
        miseEnPage.reset();
        nombreLignes = 0;
        CompteLignesVisibles();
        return;
    }
    const qreal largeur = rectTexte.width();
    const qreal place = rectTexte.height();
    const qreal taille = TailleAjustee(tailleFormat, PlancherEcran(tailleFormat), 1, [&](qreal essai) {
        QFont police = this->police;
        police.setPointSize(int(essai));
        return MetsEnPage(police, largeur) <= place;
    });
    police.setPointSize(int(taille));
    MetsEnPage(police, largeur);
    CompteLignesVisibles();
}

qreal TPresentation::MetsEnPage(const QFont &police, qreal largeur)
{
    // Line breaks ending the text show nothing: no room is kept for them.
    QString texte = commentaire;
    while (texte.endsWith(QLatin1Char('\n')))
        texte.chop(1);
    texte.replace(QLatin1Char('\n'), QChar::LineSeparator);
    miseEnPage = std::make_unique<QTextLayout>(texte, police, this);
    QTextOption option;
    // A word wider than the place (a web address) is broken rather than cut.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(8 * QFontMetricsF(police, this).horizontalAdvance(QLatin1Char('x')));
    miseEnPage->setTextOption(option);
    qreal hauteur = 0;
    miseEnPage->beginLayout();
    for (QTextLine ligne = miseEnPage->createLine(); ligne.isValid(); ligne = miseEnPage->createLine()) {
        ligne.setLeadingIncluded(true);
        ligne.setLineWidth(largeur);
        ligne.setPosition(QPointF(0, hauteur));
        hauteur += ligne.height();
    }
    miseEnPage->endLayout();
    nombreLignes = miseEnPage->lineCount();
    return hauteur;
}

void TPresentation::CompteLignesVisibles()
{
    if (nombreLignes == 0) {
        premiereLigne = 0;
        derniereLigne = -1;
        return;
    }
    const auto bas = [this](int i) { return miseEnPage->lineAt(i).y() + miseEnPage->lineAt(i).height(); };
    const auto haut = [this](int i) { return miseEnPage->lineAt(i).y(); };
    const qreal place = rectTexte.height();
    // No scrolling past the point where the last line shows.
    int plusLoin = nombreLignes - 1;
    while (plusLoin > 0 && bas(nombreLignes - 1) - haut(plusLoin - 1) <= place)
        --plusLoin;
    premiereLigne = std::clamp(premiereLigne, 0, plusLoin);
    derniereLigne = premiereLigne;
    while (derniereLigne + 1 < nombreLignes && bas(derniereLigne + 1) - haut(premiereLigne) <= place)
        ++derniereLigne;
}

void TPresentation::DefileCommentaire(int lignes)
{
    const int avant = premiereLigne;
    premiereLigne += lignes;
    CompteLignesVisibles();
    if (premiereLigne != avant)
        update(rectCommentaire);
}

void TPresentation::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.fillRect(rect(), Qt::black);
    if (!imageDessinee.isNull())
        peintre.drawImage(rectImage.topLeft(), imageDessinee);
    if (!message.isEmpty()) {
        peintre.setPen(Qt::white);
        QFont grande = font();
        grande.setPointSize(16);
        peintre.setFont(grande);
        peintre.drawText(rectMessage.adjusted(Marge, Marge, -Marge, -Marge),
                         Qt::AlignCenter | Qt::TextWordWrap, message);
    }
    if (!rectCommentaire.isEmpty()) {
        peintre.fillRect(rectCommentaire, couleurFond);
        peintre.setPen(couleurTexte);
        if (derniereLigne >= premiereLigne) {
            const QPointF origine(rectTexte.left(), rectTexte.top() - miseEnPage->lineAt(premiereLigne).y());
            for (int i = premiereLigne; i <= derniereLigne; ++i)
                miseEnPage->lineAt(i).draw(&peintre, origine);
        }
        // Hidden lines are marked in the margin on their side.
        peintre.setRenderHint(QPainter::Antialiasing);
        peintre.setPen(Qt::NoPen);
        peintre.setBrush(couleurTexte);
        const qreal demi = Marge / 2.0;
        const qreal x = rectTexte.right() + 1 - demi;
        if (SuiteAuDessus()) {
            const qreal y = rectCommentaire.top() + Marge / 4.0;
            peintre.drawPolygon(QPolygonF{{x - demi, y + demi}, {x + demi, y + demi}, {x, y}});
        }
        if (SuiteAuDessous()) {
            const qreal y = rectCommentaire.bottom() + 1 - Marge / 4.0;
            peintre.drawPolygon(QPolygonF{{x - demi, y - demi}, {x + demi, y - demi}, {x, y}});
        }
    }
}

void TPresentation::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Dispose();
}

void TPresentation::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Up and Ctrl+Down scroll a long comment a line, as they scroll a
    // text view in editors; they step nowhere.
    const bool ctrl = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (ctrl && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        const int sens = event->key() == Qt::Key_Down ? 1 : -1;
        Protege([this, sens] { DefileCommentaire(sens); });
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Space:
        Protege([this] { Avance(); });
        break;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Backspace:
        Protege([this] { Recule(); });
        break;
    case Qt::Key_Home:
        Protege([this] { Debut(); });
        break;
    case Qt::Key_End:
        Protege([this] { Fin(); });
        break;
    case Qt::Key_Escape:
    case Qt::Key_F5:
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TPresentation::wheelEvent(QWheelEvent *event)
{
    // Touchpads report small turns: a step per whole notch.
    roue += event->angleDelta().y();
    while (roue >= CranRoue) {
        roue -= CranRoue;
        Protege([this] { Recule(); });
    }
    while (roue <= -CranRoue) {
        roue += CranRoue;
        Protege([this] { Avance(); });
    }
    event->accept();
}

void TPresentation::closeEvent(QCloseEvent *event)
{
    // The window behind takes over once the show is off the screen, so that
    // any error it meets is shown over the window, not over the show.
    if (!termine) {
        termine = true;
        hide();
        emit Termine(position);
    }
    event->accept();
}
