#include "app/demarrage.h"

#include <optional>
#include <utility>

#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "storage/casse.h"
#include "storage/narration.h"
#include "image/chargement.h"
#include "image/icone.h"
#include "ui/controles.h"
#include "ui/pane.h"
#include "ui/tform1.h"

namespace {

// The sizes of the program's icon that go with its window: those a window
// manager draws in title bars and switchers. Launchers take the larger ones
// from the installed desktop icons (the program file's own icon on Windows);
// sending 128 and 256 pixels along with the window would make it appear 8 ms
// later. Read by the program's own reader; Qt's, should that not read the
// file, with the format named, not guessed: guessing, it would first look the
// resource up in the MIME database.
QList<QImage> ImagesIcone()
{
    constexpr int TailleMaximale = 64;
    const QString nom = QStringLiteral(":/MAINICON");
    QFile fichier(nom);
    if (fichier.open(QIODevice::ReadOnly)) {
        if (std::optional<QList<QImage>> images = LisIconeIco(fichier.readAll(), TailleMaximale))
            return *images;
    }
    QList<QImage> images;
    QImageReader lecteur(nom, QByteArrayLiteral("ico"));
    lecteur.setAutoDetectImageFormat(false);
    for (int i = 0, n = lecteur.imageCount(); i < n && lecteur.jumpToImage(i); ++i) {
        // Skipped unread when the header tells the size; checked again after
        // reading for an entry whose header does not.
        if (lecteur.size().width() > TailleMaximale)
            continue;
        const QImage image = lecteur.read();
        if (!image.isNull() && image.width() <= TailleMaximale)
            images.append(image);
    }
    return images;
}

// Watches the window for its first paint, then hands the action to the event
// loop, so that it runs once that frame is out.
class GuetteurPremiereImage : public QObject
{
public:
    GuetteurPremiereImage(QWidget &fenetre, std::function<void()> action)
        : QObject(&fenetre), action(std::move(action))
    {
        fenetre.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override
    {
        if (evenement->type() == QEvent::Paint) {
            objet->removeEventFilter(this);
            QTimer::singleShot(0, objet, std::move(action));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> action;
};

// The picture the open of this narration shows first, found as the open
// finds it: entry 1 of the file's text, in the file's folder. Any failure
// gives a null image; the open then meets it again and reports it.
ImageAvance DecodeImageAvance(const std::string &fichier, QSize cadre)
{
    ImageAvance avance;
    try {
        const std::string texte = LisNarration(fichier);
        if (NombreEntrees(texte) == 0)
            return avance;
        avance.chemin = TrouveCheminCasse(CheminImage(ExtraisDossier(fichier), EntreeNarration(texte, 1)));
        // Only plain files: a named pipe could block the decode, and the
        // window waits for it.
        if (QFileInfo(QString::fromStdString(avance.chemin)).isFile())
            avance.image = ChargeImageAffichee(avance.chemin, avance.identite, cadre);
    } catch (...) {
        avance.image = QImage();
    }
    return avance;
}

} // namespace

std::unique_ptr<QTranslator> ChargeTraductionsQt()
{
    auto traduction = std::make_unique<QTranslator>();
    if (!traduction->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return traduction;
}

Demarrage::Demarrage(const std::vector<std::string> &arguments)
    : narration(arguments.size() == 2 ? arguments[1] : std::string()),
      cadreImage(TailleAppareil(QSize(LargeurImage, HauteurImage),
                                QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio()
                                                                 : 1.0)),
      icone(promesseIcone.get_future()),
      traductionPrete(promesseTraduction.get_future()),
      travail(std::async(std::launch::async, &Demarrage::Prepare, this))
{
}

Demarrage::~Demarrage()
{
    // The translation stays installed as long as it lives: take it out first.
    if (traduction)
        QCoreApplication::removeTranslator(traduction.get());
}

// Start-up work that needs no window, done on a second core while the GUI
// thread builds the window: the font database (the window's first caption
// waits for it) and the icon's pictures, Qt's French texts, then the picture
// the open of a narration given on the command line shows first. All are
// safe off the GUI thread; pixmaps are made on it, and the translation is
// handed to it to be installed there.
void Demarrage::Prepare()
{
    // Only a lack of memory throws here; the window then goes without what
    // was not made.
    try {
        QFontDatabase::families();
        promesseIcone.set_value(ImagesIcone());
    } catch (...) {
        promesseIcone.set_value({});
    }
    // Qt's texts before the picture: the open of the narration waits for
    // them, and they take a fraction of a millisecond.
    try {
        std::unique_ptr<QTranslator> fait = ChargeTraductionsQt();
        if (fait)
            fait->moveToThread(QCoreApplication::instance()->thread());
        promesseTraduction.set_value(std::move(fait));
    } catch (...) {
        promesseTraduction.set_value(nullptr);
    }
    if (!narration.empty())
        promesseImage.set_value(DecodeImageAvance(narration, cadreImage));
}

void Demarrage::PoseIcone()
{
    if (iconePosee)
        return;
    iconePosee = true;
    QIcon pixmaps;
    for (const QImage &image : icone.get())
        pixmaps.addPixmap(QPixmap::fromImage(image));
    QApplication::setWindowIcon(pixmaps);
}

void Demarrage::InstalleTraductions()
{
    if (traductionsInstallees)
        return;
    traductionsInstallees = true;
    traduction = traductionPrete.get();
    if (traduction)
        QCoreApplication::installTranslator(traduction.get());
}

void Demarrage::DonneImageAvance(TForm1 &fenetre)
{
    if (narration.empty() || imageDonnee)
        return;
    imageDonnee = true;
    fenetre.DonneImageAvance(promesseImage.get_future());
}

std::vector<std::string> ArgumentsProgramme(int argc, char *argv[])
{
    std::vector<std::string> arguments;
#ifdef _WIN32
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    for (const QString &argument : QCoreApplication::arguments())
        arguments.push_back(argument.toStdString());
#else
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i]);
#endif
    return arguments;
}

void OuvreNarrationArgument(TForm1 &fenetre, const std::vector<std::string> &arguments)
{
    if (arguments.size() != 2)
        return;
    fenetre.FileNameEditFichierOuvrir->SetFileNameOctets(arguments[1]);
    // The button's own click: the handler runs through its guard, as when
    // the user clicks.
    fenetre.ButtonChargeFichier->click();
}

void MontreFenetre(TForm1 &fenetre, Demarrage &demarrage, const std::vector<std::string> &arguments)
{
    demarrage.PoseIcone();
    if (const QScreen *ecran = fenetre.screen())
        fenetre.AjusteAEcran(ecran->availableGeometry());
    fenetre.show();
    // Nothing of this is needed for the first frame; no dialog can open
    // before it. A window built File tab first makes its other controls
    // itself once that frame is out: the rest follows, as it needs them.
    const auto suite = [&fenetre, &demarrage, arguments] {
        demarrage.InstalleTraductions();
        demarrage.DonneImageAvance(fenetre);
        OuvreNarrationArgument(fenetre, arguments);
    };
    if (fenetre.ButtonAvance)
        ApresPremiereImage(fenetre, suite);
    else
        QObject::connect(&fenetre, &TForm1::MontageTermine, &fenetre, suite, Qt::SingleShotConnection);
}

void ApresPremiereImage(QWidget &fenetre, std::function<void()> action)
{
    new GuetteurPremiereImage(fenetre, std::move(action));
}
