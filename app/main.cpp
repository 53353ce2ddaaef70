#include <future>

#include <QApplication>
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

// Every size of the program's icon. The format is named, not guessed:
// guessing, the reader would first look the resource up in the MIME database.
QList<QImage> ImagesIcone()
{
    QList<QImage> images;
    QImageReader lecteur(QStringLiteral(":/MAINICON"), QByteArrayLiteral("ico"));
    lecteur.setAutoDetectImageFormat(false);
    for (int i = 0, n = lecteur.imageCount(); i < n && lecteur.jumpToImage(i); ++i) {
        const QImage image = lecteur.read();
        if (!image.isNull())
            images.append(image);
    }
    return images;
}

// Start-up work that needs no window, done on a second core while this
// thread builds the window: the font database (the window's first caption
// waits for it) and the icon's pictures. Decoding the icon also loads the
// image plugins, which the style would otherwise load while painting the
// first frame. Both are safe off the GUI thread; pixmaps are made on it.
QList<QImage> PrepareDemarrage()
{
    try {
        QFontDatabase::families();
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
