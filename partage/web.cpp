// The export to a static web page: index.html, its pictures in images/ under
// generated names, and the marker that tells a later export it may replace
// the folder.

#include "partage/export.h"

#include <algorithm>
#include <optional>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPalette>
#include <QTemporaryDir>
#include <QThread>

#include "storage/erreurs.h"
#include "storage/narration.h"
#include "partage/contenu.h"
#include "partage/parcours.h"

namespace {

// Turns a narration into a self-contained HTML show, built in a hidden temporary folder and put in
// place only when whole. Each entry goes through two steps: a preparation that reads it and writes
// its picture files, then a consumption that appends its HTML section and its name to two shared
// buffers. Those buffers rely on entries being consumed one at a time and in order, because an
// entry's position is at once its anchor, its rank in the list and its index in the script. The
// page is assembled from the buffers last, with its style and script inline. Errors and cancels
// travel as exceptions, and unwinding removes the temporary folder.
constexpr int QualiteJpeg = 88;

// What one view needs once its pictures are written.
struct VueWeb
{
    // The picture is dropped once written, so that a view waiting for its turn holds only text,
    // names and sizes.
    ContenuEntree contenu;  // without its picture
    // Empty is also how SectionHtml knows to show the message or the comment alone.
    QString grande;         // file name in images/, "" when no picture
    QSize tailleGrande;
    QString moyenne;        // the half-size copy, "" when the picture is small
    QSize tailleMoyenne;
};

// Text for HTML content and attribute values. Control characters other than
// tab and line break have no place in HTML text: they show as the
// replacement character, as a browser would show them.
QString EchappeHtml(const QString &texte)
{
    // The extra eighth leaves room for the entities, so that ordinary text seldom makes the string
    // grow again. For instance a<b & c becomes a&lt;b &amp; c.
    QString echappe;
    echappe.reserve(texte.size() + texte.size() / 8);
    for (const QChar c : texte) {
        switch (c.unicode()) {
        case '&': echappe += QLatin1String("&amp;"); break;
        case '<': echappe += QLatin1String("&lt;"); break;
        case '>': echappe += QLatin1String("&gt;"); break;
        case '"': echappe += QLatin1String("&quot;"); break;
        case '\'': echappe += QLatin1String("&#39;"); break;
        case '\t':
        case '\n': echappe += c; break;
        default:
            // Covers 0x00 to 0x1F, carriage return included, and 0x7F to 0x9F. The loop goes by
            // UTF-16 units: the two halves of a character beyond 0xFFFF are far above these ranges
            // and pass through side by side, unchanged.
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
                echappe += QChar(0xFFFD);
            else
                echappe += c;
        }
    }
    return echappe;
}

// Plain digits whatever the locale, with no thousands separator, as anchors and attributes need.
// Giving a string also lets numbers join text in a single arg() call with several arguments, which
// replaces all its markers in one pass.
QString Nombre(qint64 n)
{
    return QString::number(n);
}

void EcrisFichier(const QString &chemin, const QByteArray &octets)
{
    // An existing file is emptied first. Writes are buffered, so a full disk may show only at the
    // flush or the close: each stage is checked, and a short write counts as a failure.
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ErreurCreation(chemin.toStdString());
    if (fichier.write(octets) != octets.size() || !fichier.flush())
        throw ErreurEcriture();
    fichier.close();
    if (fichier.error() != QFileDevice::NoError)
        throw ErreurEcriture();
}

// The format follows the extension PrepareVue chose: PNG for .png, JPEG for anything else. The
// quality sets the loss in JPEG; in PNG it only affects compression, the pixels staying exact.
void EcrisImage(const QImage &image, const QString &chemin)
{
    QImageWriter ecrivain(chemin, chemin.endsWith(QLatin1String(".png")) ? "png" : "jpeg");
    ecrivain.setQuality(QualiteJpeg);
    if (!ecrivain.write(image)) {
        // A device error means the file itself could not be used, so the path is reported; other
        // failures are reported as write errors.
        if (ecrivain.error() == QImageWriter::DeviceError)
            throw ErreurCreation(chemin.toStdString());
        throw ErreurEcriture();
    }
}

// Writes the entry's picture at most CoteExport on its long side (the
// decode's size) and, when that is more than half of it, a copy at half the
// size for small windows. Pictures with transparency keep it in PNG. A
// cancel is seen between the decode and each write, so that it does not wait
// for pictures nobody will see.
VueWeb PrepareVue(const IndexNarration &narration, const std::string &dossier, const CouleursSysteme &couleurs,
                  const QString &images, int position, int chiffres, const std::function<bool()> &annule)
{
    VueWeb vue;
    vue.contenu = LisContenuEntree(narration, dossier, position, QSize(CoteExport, CoteExport), couleurs);
    if (annule())
        throw ExportAnnule();
    QImage image = std::move(vue.contenu.image);
    // A moved-from image has no promised content; assigning an empty one makes sure the view keeps
    // no pixels.
    vue.contenu.image = QImage();
    // An entry without a picture is still a view: its names stay empty and its message or comment
    // is shown instead.
    if (image.isNull())
        return vue;
    // Padded with zeros so that files sort in show order: position 7 with 4 digits gives 0007.jpg,
    // and 0007-moitie.jpg for its half-size copy. The position being unique, no two entries write
    // the same file.
    const QString base = QStringLiteral("%1").arg(position, chiffres, 10, QLatin1Char('0'));
    const QString extension = image.hasAlphaChannel() ? QStringLiteral(".png") : QStringLiteral(".jpg");
    vue.grande = base + extension;
    vue.tailleGrande = image.size();
    EcrisImage(image, images + QLatin1Char('/') + vue.grande);
    if (annule())
        throw ExportAnnule();
    if (std::max(image.width(), image.height()) > CoteExport / 2) {
        // Each side is halved and rounded, so 1501 x 1000 gives 751 x 500, and is kept to at least
        // one pixel for very thin pictures. The ratio is already in this size, hence the scaling
        // that ignores it.
        const QSize moitie = (image.size() / 2).expandedTo(QSize(1, 1));
        const QImage petite = image.scaled(moitie, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Stops here rather than let the page name a copy that has no pixels.
        if (petite.isNull())
            throw ErreurEcriture();
        vue.moyenne = base + QStringLiteral("-moitie") + extension;
        vue.tailleMoyenne = petite.size();
        EcrisImage(petite, images + QLatin1Char('/') + vue.moyenne);
    }
    return vue;
}

// Works with or without the script. Without it the views follow one another, each as tall as the
// window, and the anchors scroll to them. The script adds the class js to the root element, which
// hides every view but the active one. The comment sits beneath the picture, or beside it at 30%
// of the width once the window is at least 4:3.
const char *const Style = R"(html,body{margin:0;height:100%;background:#000;color:#eee;font-family:sans-serif}
body{display:flex;flex-direction:column}
header{flex:none;display:flex;align-items:center;gap:1em;padding:.3em .8em;background:#222}
header h1{flex:1;margin:0;font-size:1.1em;font-weight:normal;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
a{color:#9cf}
details.liste{position:relative}
details.liste summary{cursor:pointer}
details.liste ol{position:absolute;right:0;z-index:2;margin:.3em 0 0;padding:.5em .8em;max-height:70vh;max-width:80vw;overflow:auto;background:#222;border:1px solid #555}
details.liste li{list-style-position:inside;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
main{flex:1;min-height:0}
.vue{display:flex;flex-direction:column;height:100vh;box-sizing:border-box}
html.js .vue{display:none;height:100%}
html.js .vue.active{display:flex}
.vue h2{flex:none;display:flex;gap:1em;align-items:baseline;margin:0;padding:.2em .8em;font-size:1em;font-weight:normal;background:#111}
.vue h2 .nom{flex:1;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.vue h2 .pas{flex:none;font-size:.9em}
.corps{flex:1;min-height:0;display:flex;flex-direction:column}
.image{flex:1;min-height:0;min-width:0;display:flex;align-items:center;justify-content:center}
.image img{display:block;max-width:100%;max-height:100%;width:auto;height:auto}
.message{color:#fff;font-size:16pt;text-align:center;padding:24px;white-space:pre-wrap;overflow-wrap:anywhere}
.commentaire{flex:none;max-height:40%;overflow:auto;margin:0;padding:24px;box-sizing:border-box;white-space:pre-wrap;overflow-wrap:anywhere}
.seul .commentaire{flex:1;max-height:none}
@media (min-aspect-ratio:4/3){.corps{flex-direction:row}.commentaire{width:30%;max-height:none}.seul .commentaire{width:auto}}
)";

// The address's hash holds the current view: keys, swipes and links only change it, and the
// hashchange handler does the showing, so the browser's back button works too. Views are found by
// index, p showing vues[p - 1], so sections must come in order of position. A hash that is not a
// plain number in range, such as 3x or 03, shows the first view. A swipe must pass 50 pixels and
// be more than twice as wide as high: 80 across and 30 down turns the view, 80 and 45 does not.
const char *const Script = R"((function () {
  var vues = document.querySelectorAll('section.vue');
  var n = vues.length, courante = 0;
  var titre = document.querySelector('header h1').textContent;
  document.documentElement.classList.add('js');
  function positionDemandee() {
    var h = location.hash.slice(1), p = parseInt(h, 10);
    return String(p) === h && p >= 1 && p <= n ? p : 1;
  }
  function montre(p) {
    if (courante) vues[courante - 1].classList.remove('active');
    courante = p;
    vues[p - 1].classList.add('active');
    document.title = vues[p - 1].getAttribute('data-nom') + ' \u2013 ' + titre;
    window.scrollTo(0, 0);
  }
  function va(p) {
    p = Math.max(1, Math.min(n, p));
    if (p !== courante) location.hash = '#' + p;
  }
  window.addEventListener('hashchange', function () { montre(positionDemandee()); });
  document.addEventListener('keydown', function (e) {
    if (e.altKey || e.ctrlKey || e.metaKey || !n) return;
    var t = e.target && e.target.tagName;
    // Space and Enter keep their meaning on a link or the list's heading.
    if ((e.key === ' ' || e.key === 'Enter') && (t === 'A' || t === 'SUMMARY' || t === 'BUTTON')) return;
    switch (e.key) {
    case 'ArrowRight': case 'ArrowDown': case 'PageDown': va(courante + 1); break;
    case 'ArrowLeft': case 'ArrowUp': case 'PageUp': va(courante - 1); break;
    case ' ': case 'Spacebar': va(courante + (e.shiftKey ? -1 : 1)); break;
    case 'Home': va(1); break;
    case 'End': va(n); break;
    default: return;
    }
    e.preventDefault();
  });
  var x0 = null, y0 = 0;
  document.addEventListener('touchstart', function (e) {
    if (e.touches.length === 1) { x0 = e.touches[0].clientX; y0 = e.touches[0].clientY; } else x0 = null;
  }, {passive: true});
  document.addEventListener('touchend', function (e) {
    if (x0 === null) return;
    var t = e.changedTouches[0], dx = t.clientX - x0, dy = t.clientY - y0;
    x0 = null;
    if (Math.abs(dx) > 50 && Math.abs(dx) > 2 * Math.abs(dy)) va(courante + (dx < 0 ? 1 : -1));
  });
  document.querySelectorAll('details.liste a').forEach(function (a) {
    a.addEventListener('click', function () { a.closest('details').open = false; });
  });
  if (n) montre(positionDemandee());
})();
)";

// The comment in the browser's own sans-serif face, as the program's is the
// system's.
QString StyleCommentaire(const FormatAffiche &format)
{
    // The size is in points, as in the program. Bold and italic are added only when set, while
    // both colours are always written, since the page's own are light on black.
    QString style = QStringLiteral("font-size:%1pt").arg(Nombre(format.taille));
    if (format.gras)
        style += QStringLiteral(";font-weight:bold");
    if (format.italique)
        style += QStringLiteral(";font-style:italic");
    style += QStringLiteral(";color:%1;background-color:%2")
                 .arg(format.texte.name(QColor::HexRgb), format.fond.name(QColor::HexRgb));
    return style;
}

// Builds one view from what PrepareVue left. Every text taken from the entry is escaped before it
// enters the markup.
QString SectionHtml(const VueWeb &vue, int nombre)
{
    const ContenuEntree &c = vue.contenu;
    const QString nom = EchappeHtml(c.nom);
    const int p = c.position;
    const bool avecImage = !vue.grande.isEmpty();
    const bool avecTexte = !c.commentaire.trimmed().isEmpty();
    // With neither picture nor message the comment takes the whole view, through the class seul in
    // the style.
    const bool seul = !avecImage && c.message.isEmpty();
    QString html;
    // The id is the target of the #position links. Both values go in one arg() call, so that a
    // name containing %1 is kept as it is and not taken for a marker.
    html += QStringLiteral("<section class=\"vue\" id=\"%1\" data-nom=\"%2\" aria-label=\"%2\">\n").arg(Nombre(p), nom);
    html += QStringLiteral("<h2><span class=\"nom\">%1</span><span class=\"pas\">").arg(nom);
    // The first view has no link back and, below, the last has none forward, so no link leaves the
    // range 1 to nombre.
    if (p > 1)
        html += QStringLiteral("<a href=\"#%1\" rel=\"prev\">Précédente</a> · ").arg(Nombre(p - 1));
    html += QStringLiteral("%1 / %2").arg(Nombre(p), Nombre(nombre));
    if (p < nombre)
        html += QStringLiteral(" · <a href=\"#%1\" rel=\"next\">Suivante</a>").arg(Nombre(p + 1));
    html += QStringLiteral("</span></h2>\n");
    html += seul ? QStringLiteral("<div class=\"corps seul\">\n") : QStringLiteral("<div class=\"corps\">\n");
    if (avecImage) {
        // The alternative text is the comment's first line, or the entry's name when that is
        // empty.
        const QString alt = PremiereLigne(c.commentaire);
        html += QStringLiteral("<div class=\"image\"><img src=\"images/%1\"").arg(vue.grande);
        if (!vue.moyenne.isEmpty()) {
            // Lets the browser choose by window and pixel density. With copies 800 and 1600 wide,
            // the picture is announced as the window's width up to 1600 pixels and 1600 beyond, so
            // a 700-pixel window at density 1 can load the smaller one.
            const int largeur = vue.tailleGrande.width();
            html += QStringLiteral(" srcset=\"images/%1 %2w, images/%3 %4w\" sizes=\"(max-width: %4px) 100vw, %4px\"")
                        .arg(vue.moyenne, Nombre(vue.tailleMoyenne.width()), vue.grande, Nombre(largeur));
        }
        // The size gives the browser the proportions before the file arrives; the style then fits
        // the picture to its place.
        html += QStringLiteral(" width=\"%1\" height=\"%2\" alt=\"%3\"></div>\n")
                    .arg(Nombre(vue.tailleGrande.width()), Nombre(vue.tailleGrande.height()),
                         EchappeHtml(alt.isEmpty() ? c.nom : alt));
    } else if (!c.message.isEmpty()) {
        html += QStringLiteral("<div class=\"image\"><p class=\"message\">%1</p></div>\n").arg(EchappeHtml(c.message));
    }
    // A view with nothing at all still gets an empty paragraph, which fills it with the comment's
    // background colour.
    if (avecTexte || seul) {
        html += QStringLiteral("<p class=\"commentaire\" style=\"%1\">%2</p>\n")
                    .arg(EchappeHtml(StyleCommentaire(c.format)), EchappeHtml(c.commentaire));
    }
    html += QStringLiteral("</div>\n</section>\n");
    return html;
}

// The page around the views: the title, the list of every entry to jump
// from, then the views and the script that steps through them.
QString PageHtml(const QString &titre, const std::vector<QString> &noms, const QString &vues)
{
    // Only the title is escaped here: noms and vues must arrive already escaped, as ExporteWeb's
    // consumption step makes them.
    const QString t = EchappeHtml(titre);
    QString page = QStringLiteral("<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                                  "<meta name=\"generator\" content=\"Palimbo (Quorvel)\">\n"
                                  "<title>%1</title>\n<style>\n%2</style>\n</head>\n<body>\n"
                                  "<header><h1>%1</h1>\n"
                                  "<details class=\"liste\"><summary>Toutes les images</summary><ol>\n")
                       .arg(t, QString::fromUtf8(Style));
    // The rank in noms gives the anchor, so names must be in the same order as the sections: index
    // 0 links to #1.
    for (std::size_t i = 0; i < noms.size(); ++i)
        page += QStringLiteral("<li><a href=\"#%1\">%2</a></li>\n").arg(Nombre(qint64(i) + 1), noms[i]);
    page += QStringLiteral("</ol></details></header>\n<main>\n");
    // Appended rather than passed through arg(), so that percent signs in the entries' text are
    // never read as markers.
    page += vues;
    page += QStringLiteral("</main>\n<script>\n%1</script>\n</body>\n</html>\n").arg(QString::fromUtf8(Script));
    return page;
}

} // namespace

// Thrown by both exports when the narration has no entry.
const char *const MessageNarrationVide = "La narration ne contient aucune image : rien à exporter.";

SourceExport LisSourceExport(const std::string &fichierNarration)
{
    SourceExport source;
    source.texte = LisNarration(fichierNarration);
    source.dossier = ExtraisDossier(fichierNarration);
    QString nom = QFileInfo(QString::fromStdString(fichierNarration)).fileName();
    // The title is the file's name without its extension, ete.narration giving ete. The sizeof
    // counts the closing zero, hence the 1 taken off: 10 characters go. Another extension is kept
    // in the title.
    if (nom.endsWith(QLatin1String(".narration")))
        nom.chop(int(sizeof ".narration") - 1);
    source.titre = nom;
    // Taken once for the whole export, so that all entries are prepared with the same system
    // colours.
    source.couleurs = CouleursSysteme::Actuelles();
    return source;
}

void ExporteWeb(const SourceExport &source, const std::string &cible, Remplacement remplacement,
                const SuiviExport &suivi)
{
    // Checked before any work, so that a refused target costs nothing.
    VerifieCibleWeb(cible, remplacement);
    const IndexNarration narration(source.texte);
    const int nombre = narration.Nombre();
    if (nombre < 1)
        throw ErreurFichier(MessageNarrationVide);
    const QFileInfo info(LieuCibleWeb(cible));

    // Built beside the target, so that the final rename stays on one file
    // system; removed with all it holds unless it took the target's place.
    QTemporaryDir construction(info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".export-XXXXXX")));
    if (!construction.isValid())
        throw ErreurCreation(cible);
    const QString images = construction.filePath(QStringLiteral("images"));
    if (!QDir().mkdir(images))
        throw ErreurCreation(images.toStdString());

    // At least four digits, more when the count needs them: 12 entries give 0001 to 0012, 12345
    // entries give five digits each.
    const int chiffres = std::max(4, int(Nombre(nombre).size()));
    const std::function<bool()> annule = suivi.annule ? suivi.annule : [] { return false; };
    const int fils = std::max(1, QThread::idealThreadCount());
    QString vues;
    std::vector<QString> noms;
    noms.reserve(std::size_t(nombre));
    // Indexes count from 0 and positions from 1. Each call writes only files named after its own
    // position and leaves vues and noms alone, so calls do not get in each other's way.
    const std::function<VueWeb(int)> prepare = [&](int i) {
        return PrepareVue(narration, source.dossier, source.couleurs, images, i + 1, chiffres, annule);
    };
    // Appends to vues and noms without a lock, which is right only if calls come one by one, in
    // order of index.
    const std::function<void(int, VueWeb &)> consomme = [&](int, VueWeb &vue) {
        vues += SectionHtml(vue, nombre);
        noms.push_back(EchappeHtml(vue.contenu.nom));
        if (suivi.progression)
            suivi.progression(vue.contenu.position, nombre, vue.contenu.nom);
    };
    if (!ParcoursOrdonne<VueWeb>(nombre, fils, 2 * fils, prepare, consomme, annule))
        throw ExportAnnule();

    // Encoded in UTF-8, as the page's meta tag declares. It is written after the pictures, once
    // every section is known.
    EcrisFichier(construction.filePath(QStringLiteral("index.html")), PageHtml(source.titre, noms, vues).toUtf8());
    EcrisFichier(construction.filePath(QString::fromLatin1(NomMarqueurWeb)), QByteArray(ContenuMarqueurWeb));
    // A temporary folder is private; the page is meant to be shared.
    QFile::setPermissions(construction.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                   | QFile::ExeOther);
    // The last chance to cancel: beyond this point the target may change.
    if (annule())
        throw ExportAnnule();
    // Checked again: the target may have changed while the pictures were written.
    VerifieCibleWeb(cible, remplacement);
    // Comes last because the folder must already hold its pictures, page, marker and permissions
    // when it takes the target's place.
    PlaceDossier(construction.path().toStdString(), cible);
}
