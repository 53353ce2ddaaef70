// A long run of the viewer on the offscreen platform, as a user who keeps
// stepping would drive it: a 2,000-entry narration mixing large JPEGs, PNGs,
// missing and undecodable pictures, stepped with "Suivant" as fast as the
// window takes it (back to "Début" at the end), with a comment saved every
// few steps; then a 100,000-entry narration opened with "Ouvrir la
// narration" and stepped from first to last and back. Every error goes to
// a handler that answers it as OK would, and is checked against the entry
// that should raise it. The resident memory is sampled every second.
//
//   endurance [seconds, default 600] [entries of the long narration, default 100000]
//
// Prints the memory curve (start, at one minute, peak, end) and exits with
// 1 when the memory grew by more than 10 MB after the first minute, when an
// error was missing or unexpected, or when the long narration was not
// stepped through.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

#include "storage/narration.h"
#include "storage/preferences.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"
#include "ui/tform1.h"

namespace {

enum class Sorte { Photo, Png, Absente, Illisible };

struct Image
{
    std::string nom;
    Sorte sorte;
};

double MemoireMo()
{
    long pages = 0, residentes = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &residentes) != 2)
            residentes = 0;
        std::fclose(f);
    }
    return double(residentes) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A photo-like picture: smooth gradients and some noise, so that JPEG files
// have the size of a camera's.
QImage Photo(QSize taille, int graine)
{
    QImage image(taille, QImage::Format_RGB32);
    QRandomGenerator alea{quint32(graine)};
    for (int y = 0; y < taille.height(); ++y) {
        QRgb *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < taille.width(); ++x) {
            const int bruit = int(alea.bounded(24));
            ligne[x] = qRgb((x * 255 / taille.width() + graine * 40 + bruit) % 256,
                            (y * 255 / taille.height() + bruit) % 256, ((x + y) / 16 + graine * 15) % 256);
        }
    }
    return image;
}

bool Ecris(const QString &chemin, const QByteArray &octets)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

// The pictures, in the folder: a few of each kind, used over and over.
std::vector<Image> FaisImages(const QString &dossier)
{
    std::vector<Image> images;
    for (int i = 0; i < 6; ++i) {
        const QString nom = QStringLiteral("photo%1.jpg").arg(i);
        Photo(QSize(4000 + 16 * i, 3000), i).save(dossier + '/' + nom, "jpeg", 88);
        images.push_back({nom.toStdString(), Sorte::Photo});
    }
    for (int i = 0; i < 6; ++i) {
        const QString nom = QStringLiteral("dessin%1.png").arg(i);
        Photo(QSize(1600, 1200 - 8 * i), 10 + i).save(dossier + '/' + nom, "png");
        images.push_back({nom.toStdString(), Sorte::Png});
    }
    for (int i = 0; i < 4; ++i)
        images.push_back({QStringLiteral("absente%1.jpg").arg(i).toStdString(), Sorte::Absente});
    Ecris(dossier + "/abimee.jpg", "ceci n'est pas une image");
    images.push_back({"abimee.jpg", Sorte::Illisible});
    Ecris(dossier + "/fausse.png", "\x89PNG\r\n\x1a\n rien de plus");
    images.push_back({"fausse.png", Sorte::Illisible});
    QFile entiere(dossier + "/photo0.jpg");
    entiere.open(QIODevice::ReadOnly);
    const QByteArray octets = entiere.readAll();
    Ecris(dossier + "/coupee.jpg", octets.left(octets.size() / 2));
    images.push_back({"coupee.jpg", Sorte::Illisible});
    Ecris(dossier + "/notes.txt", "du texte");
    images.push_back({"notes.txt", Sorte::Illisible});
    Ecris(dossier + "/photo1.jpg.txt", "Un commentaire\r\nsur deux lignes");
    Ecris(dossier + "/dessin2.png.format", "16\r\nGras\r\n255\r\n16777215\r\n");
    return images;
}

struct Courbe
{
    double debut = 0, aUneMinute = -1, pic = 0, picApresUneMinute = 0, fin = 0;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The decoders' warnings about the broken pictures would drown the
    // curve; the errors themselves are counted below.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication application(argc, argv);
    const int secondes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    const int grande = argc > 2 ? std::max(2, std::atoi(argv[2])) : 100000;

    QTemporaryDir maison, travail;
    if (!maison.isValid() || !travail.isValid())
        return 2;
    // Away from the real user's preferences.
    qputenv("HOME", QFile::encodeName(maison.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(maison.path() + "/.config"));
    DefinisFichierProgramme(QCoreApplication::applicationFilePath().toStdString());
    int erreurs = 0;
    DefinisGestionnaireErreur([&erreurs](const QString &) { ++erreurs; });  // OK, every time

    std::printf("Making the pictures in %s\n", qPrintable(travail.path()));
    std::fflush(stdout);
    const std::vector<Image> images = FaisImages(travail.path());
    std::vector<Sorte> sortes;
    std::string texte;
    QRandomGenerator alea(2009);
    for (int i = 0; i < 2000; ++i) {
        const Image &image = images[alea.bounded(quint32(images.size()))];
        texte += image.nom + "\r\n";
        sortes.push_back(image.sorte);
    }

    TForm1 fenetre;
    fenetre.show();
    fenetre.AppliqueDossierTravail(travail.path().toStdString());
    fenetre.MemoDefinirNarration->SetOctets(texte);
    const int nombre = NombreEntrees(texte);

    Courbe courbe;
    courbe.debut = MemoireMo();
    QElapsedTimer montre;
    montre.start();
    qint64 prochaineMesure = 0;
    long pas = 0, enregistrements = 0, erreursAttendues = 0;
    std::printf("  time   steps  saves  errors  memory\n");
    while (montre.elapsed() < qint64(secondes) * 1000) {
        const int avant = NarrationPos;
        if (NarrationPos >= nombre)
            fenetre.ButtonDebut->click();
        else
            fenetre.ButtonAvance->click();
        QCoreApplication::processEvents();
        ++pas;
        if (NarrationPos != avant && sortes[size_t(NarrationPos - 1)] == Sorte::Illisible)
            ++erreursAttendues;
        if (pas % 20 == 0) {
            fenetre.MemoNarraComment->setPlainText(QStringLiteral("Commentaire du pas %1\nÉté, à la mer.").arg(pas));
            fenetre.ButtonEnregistrerTexte->click();
            ++enregistrements;
        }
        const qint64 t = montre.elapsed();
        if (t >= prochaineMesure) {
            const double mo = MemoireMo();
            courbe.pic = std::max(courbe.pic, mo);
            if (t >= 60000) {
                if (courbe.aUneMinute < 0)
                    courbe.aUneMinute = mo;
                courbe.picApresUneMinute = std::max(courbe.picApresUneMinute, mo);
            }
            if (prochaineMesure % 10000 == 0)
                std::printf("%5llds %7ld %6ld %7d %6.1f MB\n", (long long)(t / 1000), pas, enregistrements, erreurs,
                            mo);
            std::fflush(stdout);
            prochaineMesure += 1000;
        }
    }
    courbe.fin = MemoireMo();
    courbe.pic = std::max(courbe.pic, courbe.fin);
    std::printf("Stepping: %ld steps, %ld comment saves, %d errors answered (%ld expected)\n", pas, enregistrements,
                erreurs, erreursAttendues);
    std::printf("Memory: start %.1f MB, at one minute %.1f MB, peak %.1f MB, end %.1f MB\n", courbe.debut,
                courbe.aUneMinute, courbe.pic, courbe.fin);
    bool reussi = erreurs == erreursAttendues;
    if (courbe.aUneMinute >= 0) {
        const double croissance = std::max(courbe.picApresUneMinute, courbe.fin) - courbe.aUneMinute;
        std::printf("Growth after the first minute: %.1f MB (at most 10)\n", croissance);
        reussi = reussi && croissance <= 10.0;
    } else {
        std::printf("Shorter than a minute: the growth is not judged\n");
    }

    // The long narration, opened as a user opens one, pictures small so that
    // the steps themselves are measured.
    std::printf("Long narration: %d entries\n", grande);
    std::fflush(stdout);
    for (int i = 0; i < 10; ++i)
        Photo(QSize(64, 48), i).save(travail.path() + QStringLiteral("/petite%1.png").arg(i), "png");
    std::string longue;
    longue.reserve(size_t(grande) * 16);
    for (int i = 0; i < grande; ++i)
        longue += (i % 50 == 49 ? "manque" + std::to_string(i) + ".png" : "petite" + std::to_string(i % 10) + ".png")
                  + "\r\n";
    const QString chemin = travail.path() + "/Longue.narration";
    Ecris(chemin, QByteArray::fromStdString(longue));
    const int erreursAvant = erreurs;
    fenetre.FileNameEditFichierOuvrir->SetFileName(chemin);
    QElapsedTimer duree;
    duree.start();
    fenetre.ButtonChargeFichier->click();
    std::printf("  opened in %.2f s\n", duree.nsecsElapsed() / 1e9);
    duree.restart();
    while (NarrationPos < grande && fenetre.ButtonAvance->isEnabled()) {
        fenetre.ButtonAvance->click();
        QCoreApplication::processEvents();
        if (NarrationPos % 10000 == 0)
            std::printf("  at %d after %.1f s, %.1f MB\n", NarrationPos, duree.nsecsElapsed() / 1e9, MemoireMo());
        std::fflush(stdout);
    }
    const bool auBout = NarrationPos == grande;
    // A step's cost must not grow with the narration: the figure per step
    // compares with that of a short one.
    std::printf("  first to last: %.1f s, %.2f ms a step\n", duree.nsecsElapsed() / 1e9,
                duree.nsecsElapsed() / 1e6 / std::max(1, grande - 1));
    duree.restart();
    while (NarrationPos > 1 && fenetre.ButtonRecule->isEnabled()) {
        fenetre.ButtonRecule->click();
        QCoreApplication::processEvents();
    }
    const bool auDebut = NarrationPos == 1;
    std::printf("  last to first: %.1f s, %.2f ms a step, %.1f MB\n", duree.nsecsElapsed() / 1e9,
                duree.nsecsElapsed() / 1e6 / std::max(1, grande - 1), MemoireMo());
    reussi = reussi && auBout && auDebut && erreurs == erreursAvant;
    if (erreurs != erreursAvant)
        std::printf("  unexpected errors on the long narration: %d\n", erreurs - erreursAvant);

    std::printf("%s\n", reussi ? "Soak passed" : "Soak FAILED");
    return reussi ? 0 : 1;
}
