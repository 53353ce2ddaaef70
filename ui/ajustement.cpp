// The window on a screen smaller than itself: its client area scrolls and
// the window takes the screen's available area; fitted again once the window
// manager's frame is known, and on each screen the window is moved to.

#include "ui/tform1.h"

#include <algorithm>

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The window's client area where the screen is too small for it: scrolled
// by its bars, the wheel and the focus moving to a control out of view. Keys
// stay the controls' and the window's: none scrolls it.
class DefilementFenetre : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }
};

// Before the window is shown its frame is unknown: a common title bar and
// borders stand for it.
const QMargins CadreSuppose(4, 32, 4, 4);

QMargins CadreReel(const QWidget &fenetre)
{
    const QRect dedans = fenetre.geometry();
    const QRect dehors = fenetre.frameGeometry();
    return QMargins(dedans.left() - dehors.left(), dedans.top() - dehors.top(), dehors.right() - dedans.right(),
                    dehors.bottom() - dedans.bottom());
}

QScrollArea *Defilement(TForm1 &fenetre)
{
    return fenetre.findChild<QScrollArea *>(QStringLiteral("DefilementFenetre"), Qt::FindDirectChildrenOnly);
}

// Moves the page control, at its place, into an area that scrolls and fills
// the window. The control with the focus keeps it.
QScrollArea *CreeDefilement(TForm1 &fenetre)
{
    const QPointer<QWidget> focus = fenetre.focusWidget();
    auto *defilement = new DefilementFenetre(&fenetre);
    defilement->setObjectName(QStringLiteral("DefilementFenetre"));
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setFocusPolicy(Qt::NoFocus);
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("ContenuFenetre"));
    contenu->resize(fenetre.size());
    defilement->setWidget(contenu);
    const QRect geometrie = fenetre.PageControl1->geometry();
    fenetre.PageControl1->setParent(contenu);
    fenetre.PageControl1->setGeometry(geometrie);
    fenetre.PageControl1->show();
    auto *disposition = new QVBoxLayout(&fenetre);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(defilement);
    defilement->show();
    if (focus && !focus->hasFocus() && fenetre.isActiveWindow())
        focus->setFocus(Qt::OtherFocusReason);
    return defilement;
}

// Fits the window to its screen's available area, and follows it: once
// shown, its real frame; and the screen it is on.
class AjustementEcran : public QObject
{
public:
    AjustementEcran(TForm1 &fenetre, const QRect &zone) : QObject(&fenetre), fenetre(fenetre), zone(zone)
    {
        setObjectName(QStringLiteral("AjustementEcran"));
        fenetre.installEventFilter(this);
    }

    // `premier`: the window is not shown yet, and goes to the area's top
    // left when it does not fit; later it only comes back inside the area.
    void Ajuste(const QMargins &cadreConnu, bool premier)
    {
        cadre = cadreConnu;
        const QSize place = zone.size().shrunkBy(cadre);
        QScrollArea *defilement = Defilement(fenetre);
        const QSize client = defilement ? defilement->widget()->size() : fenetre.size();
        const bool tient = client.width() <= place.width() && client.height() <= place.height();
        if (tient && !defilement)
            return;
        if (!defilement)
            defilement = CreeDefilement(fenetre);

        QSize taille = client;
        if (!tient) {
            // A bar one way takes room the other way.
            const int barre = defilement->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, defilement);
            if (taille.height() > place.height()) {
                taille.setHeight(place.height());
                taille.rwidth() += barre;
            }
            if (taille.width() > place.width()) {
                taille.setWidth(place.width());
                taille.setHeight(std::min(place.height(), taille.height() + barre));
            }
        }
        if (taille != fenetre.size())
            fenetre.resize(taille);
        // A window's position is its frame's.
        if (premier) {
            fenetre.move(zone.topLeft());
            return;
        }
        const QSize dehors = taille.grownBy(cadre);
        QPoint position = fenetre.pos();
        position.setX(std::clamp(position.x(), zone.left(), std::max(zone.left(), zone.right() + 1 - dehors.width())));
        position.setY(std::clamp(position.y(), zone.top(), std::max(zone.top(), zone.bottom() + 1 - dehors.height())));
        if (position != fenetre.pos())
            fenetre.move(position);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &fenetre)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            SuisEcran();
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
        // Some window managers frame the window without moving it as Qt
        // sees it: the frame is then known by the time it is drawn.
        case QEvent::Paint:
            if (!verificationPrevue) {
                verificationPrevue = true;
                QMetaObject::invokeMethod(this, &AjustementEcran::VerifieCadre, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Fits again when the frame differs from the one last fitted to; a
    // maximized or full-screen window is its own affair.
    void VerifieCadre()
    {
        verificationPrevue = false;
        if (!fenetre.isVisible() || fenetre.windowState() != Qt::WindowNoState)
            return;
        const QMargins reel = CadreReel(fenetre);
        if (reel != cadre)
            Ajuste(reel, false);
    }

    void SuisEcran()
    {
        QWindow *fenetreNative = fenetre.windowHandle();
        if (!fenetreNative || fenetreNative == suivie)
            return;
        suivie = fenetreNative;
        connect(fenetreNative, &QWindow::screenChanged, this, [this](QScreen *ecran) {
            if (!ecran || fenetre.windowState() != Qt::WindowNoState)
                return;
            zone = ecran->availableGeometry();
            Ajuste(fenetre.isVisible() ? CadreReel(fenetre) : cadre, false);
        });
    }

    TForm1 &fenetre;
    QRect zone;
    QMargins cadre;
    QPointer<QWindow> suivie;
    bool verificationPrevue = false;
};

} // namespace

void TForm1::AjusteAEcran(const QRect &disponible)
{
    if (findChild<QObject *>(QStringLiteral("AjustementEcran"), Qt::FindDirectChildrenOnly))
        return;
    (new AjustementEcran(*this, disponible))->Ajuste(CadreSuppose, true);
}
