#include <future>

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPixmap>

#include "app/erreur.h"
#include "storage/preferences.h"
#include "ui/garde.h"
#include "ui/tform1.h"

namespace {

// The sizes of the program's icon that go with its window: those a window
// manager draws in title bars and switchers. Launchers take the larger ones
// from the installed desktop icons (the program file's own icon on Windows);
// sending 128 and 256 pixels along with the window would make it appear 8 ms
// later. The format is named, not guessed: guessing, the reader would first
// look the resource up in the MIME database.
QList<QImage> ImagesIcone()
{
    constexpr int TailleMaximale = 64;
    QList<QImage> images;
    QImageReader lecteur(QStringLiteral(":/MAINICON"), QByteArrayLiteral("ico"));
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

// Loads every image-format plugin. The style draws group-box frames from a
// PNG resource; reading a named format, Qt first asks each plugin whether it
// also reads it, which loads them all (and their libraries). Asking here once
// is the same work, done before the first frame needs it.
void ChargeGreffonsImages()
{
    QBuffer vide;
    vide.open(QIODevice::ReadOnly);
    QImageReader(&vide, QByteArrayLiteral("png")).canRead();
}

// Start-up work that needs no window, done on a second core while this
// thread builds the window: the font database (the window's first caption
// waits for it), the image plugins and the icon's pictures. All are safe off
// the GUI thread; pixmaps are made on it.
QList<QImage> PrepareDemarrage()
{
    try {
        QFontDatabase::families();
        ChargeGreffonsImages();
        return ImagesIcone();
    } catch (...) {
        // Only a lack of memory gets here; the window then has no icon.
        return {};
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DefinisFichierProgramme(QCoreApplication::applicationFilePath().toStdString());

    std::future<QList<QImage>> preparation = std::async(std::launch::async, PrepareDemarrage);
    // The icon is the application's before any window or dialog shows: an
    // error raised while the window is built shows its dialog with it.
    bool iconePosee = false;
    const auto poseIcone = [&] {
        if (iconePosee)
            return;
        iconePosee = true;
        QIcon icone;
        for (const QImage &image : preparation.get())
            icone.addPixmap(QPixmap::fromImage(image));
        QApplication::setWindowIcon(icone);
    };
    DefinisGestionnaireErreur([&](const QString &message) {
        poseIcone();
        MontreErreur(message);
    });

    TForm1 fenetre;
    poseIcone();
    fenetre.show();
    return app.exec();
}
