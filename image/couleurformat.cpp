#include "image/couleurformat.h"

#include <array>

#include <QGuiApplication>

#include "storage/commentaire.h"

namespace {

struct RoleSysteme
{
    QPalette::ColorGroup groupe;
    QPalette::ColorRole role;
};

// The palette entry standing in for each system colour index (0 to 31).
// Index 25 is unused by the platform; it gets the default.
constexpr QPalette::ColorGroup Actif = QPalette::Active;
const std::array<RoleSysteme, 32> RolesSysteme = {{
    {Actif, QPalette::Button},                     // 0 clScrollBar
    {Actif, QPalette::Window},                     // 1 clBackground
    {Actif, QPalette::Highlight},                  // 2 clActiveCaption
    {Actif, QPalette::Mid},                        // 3 clInactiveCaption
    {Actif, QPalette::Window},                     // 4 clMenu
    {Actif, QPalette::Base},                       // 5 clWindow
    {Actif, QPalette::WindowText},                 // 6 clWindowFrame
    {Actif, QPalette::WindowText},                 // 7 clMenuText
    {Actif, QPalette::Text},                       // 8 clWindowText
    {Actif, QPalette::HighlightedText},            // 9 clCaptionText
    {Actif, QPalette::Button},                     // 10 clActiveBorder
    {Actif, QPalette::Button},                     // 11 clInactiveBorder
    {Actif, QPalette::Mid},                        // 12 clAppWorkspace
    {Actif, QPalette::Highlight},                  // 13 clHighlight
    {Actif, QPalette::HighlightedText},            // 14 clHighlightText
    {Actif, QPalette::Button},                     // 15 clBtnFace
    {Actif, QPalette::Dark},                       // 16 clBtnShadow
    {QPalette::Disabled, QPalette::Text},          // 17 clGrayText
    {Actif, QPalette::ButtonText},                 // 18 clBtnText
    {QPalette::Disabled, QPalette::WindowText},    // 19 clInactiveCaptionText
    {Actif, QPalette::Light},                      // 20 clBtnHighlight
    {Actif, QPalette::Shadow},                     // 21 cl3DDkShadow
    {Actif, QPalette::Midlight},                   // 22 cl3DLight
    {Actif, QPalette::ToolTipText},                // 23 clInfoText
    {Actif, QPalette::ToolTipBase},                // 24 clInfoBk
    {Actif, QPalette::NoRole},                     // 25 (unused)
    {Actif, QPalette::Link},                       // 26 clHotLight
    {Actif, QPalette::Highlight},                  // 27 clGradientActiveCaption
    {Actif, QPalette::Midlight},                   // 28 clGradientInactiveCaption
    {Actif, QPalette::Highlight},                  // 29 clMenuHighlight
    {Actif, QPalette::Window},                     // 30 clMenuBar
    {Actif, QPalette::Window},                     // 31 clForm
}};

// The "no colour" and "default colour" values of the platform.
constexpr std::int32_t clNone = 0x1FFFFFFF;
constexpr std::int32_t clDefault = 0x20000000;

} // namespace

CouleursSysteme::CouleursSysteme()
{
    roles.fill(Qt::black);
    roles[QPalette::Base] = Qt::white;
    roles[QPalette::Window] = Qt::white;
    systeme.fill(Qt::black);
}

CouleursSysteme CouleursSysteme::Actuelles()
{
    const QPalette palette = QGuiApplication::palette();
    CouleursSysteme c;
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        c.roles[std::size_t(role)] = palette.color(QPalette::Active, QPalette::ColorRole(role));
    for (std::size_t index = 0; index < RolesSysteme.size(); ++index) {
        const RoleSysteme &r = RolesSysteme[index];
        c.systeme[index] = r.role == QPalette::NoRole ? QColor() : palette.color(r.groupe, r.role);
    }
    return c;
}

QColor CouleursSysteme::Couleur(std::int32_t couleur, QPalette::ColorRole roleParDefaut) const
{
    const QColor parDefaut = roleParDefaut >= 0 && roleParDefaut < QPalette::NColorRoles
                                 ? roles[std::size_t(roleParDefaut)]
                                 : roles[QPalette::Text];
    if ((couleur & 0xFF000000) == 0)
        return QColor(couleur & 0xFF, (couleur >> 8) & 0xFF, (couleur >> 16) & 0xFF);
    if (EstCouleurSysteme(couleur)) {
        const std::int64_t index = static_cast<std::int64_t>(couleur) + 2147483648LL;
        if (index < static_cast<std::int64_t>(systeme.size()) && systeme[std::size_t(index)].isValid())
            return systeme[std::size_t(index)];
        // A system index the platform does not know.
        return parDefaut;
    }
    // "No colour" and "default colour" mean the control's own colour; any
    // other value with a non-zero top byte is read by its low 24 bits.
    if (couleur == clNone || couleur == clDefault)
        return parDefaut;
    return QColor(couleur & 0xFF, (couleur >> 8) & 0xFF, (couleur >> 16) & 0xFF);
}

QColor CouleurQt(std::int32_t couleur)
{
    return CouleurQt(couleur, QPalette::Text);
}

QColor CouleurQt(std::int32_t couleur, QPalette::ColorRole roleParDefaut)
{
    return CouleursSysteme::Actuelles().Couleur(couleur, roleParDefaut);
}
