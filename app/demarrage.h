#pragma once
// The start-up steps around the window: work done on a second core while the
// window is built, the application icon, Qt's own French texts, and the
// narration the desktop hands over on the command line.

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QList>
#include <QSize>
#include <QTranslator>

#include "ui/tform1.h"

class QWidget;

class Demarrage
{
public:
    // Starts, on a second core, the work that needs no window. With exactly
    // one argument after the program's name (see OuvreNarrationArgument),
    // that work also decodes the picture of the narration's first entry, for
    // the open that follows the first frame; it reports nothing, whatever
    // fails.
    explicit Demarrage(const std::vector<std::string> &arguments = {});
    ~Demarrage();
    Demarrage(const Demarrage &) = delete;
    Demarrage &operator=(const Demarrage &) = delete;

    // Gives the application its icon; waits for the second core. Only the
    // first call does anything.
    void PoseIcone();
    // Installs Qt's French texts for the platform dialogs (buttons, labels of
    // the file and folder choosers). Nothing when Qt's translations are not
    // installed. Only the first call does anything.
    void InstalleTraductions();
    // Hands the window the picture decoded for the narration of the
    // arguments (TForm1::DonneImageAvance); nothing without one. Only the
    // first call does anything.
    void DonneImageAvance(TForm1 &fenetre);

private:
    // The second core's work: what the window needs first, handed over as
    // soon as it is ready, then Qt's texts, then the picture decoded ahead.
    void Prepare();

    // The narration whose first picture is decoded ahead; empty for none.
    std::string narration;
    // The image area in the device pixels of the screen the window opens on.
    QSize cadreImage;
    std::promise<QList<QImage>> promesseIcone;
    std::future<QList<QImage>> icone;
    std::promise<ImageAvance> promesseImage;
    std::promise<std::unique_ptr<QTranslator>> promesseTraduction;
    std::future<std::unique_ptr<QTranslator>> traductionPrete;
    // Last: it runs Prepare, which uses all of the above.
    std::future<void> travail;
    std::unique_ptr<QTranslator> traduction;
    bool iconePosee = false, traductionsInstallees = false, imageDonnee = false;
};

// Qt's French translation of its own texts, from Qt's translations folder;
// null when it is absent.
std::unique_ptr<QTranslator> ChargeTraductionsQt();

// The program's arguments, its name first, as paths to open: on POSIX the
// bytes of argv as they are (a file name need not be UTF-8, and Qt's decoding
// would replace what is not); on Windows Qt's arguments, read from the
// wide-character command line, in UTF-8. Qt's own options, which
// QApplication took out of argv, are not among them.
std::vector<std::string> ArgumentsProgramme(int argc, char *argv[]);

// With exactly one argument after the program's name, opens that narration as
// typing its path into "Nom du fichier" and clicking "Ouvrir la narration"
// does, error dialog included; the file named by the argument's bytes is
// opened. Any other count of arguments: nothing.
void OuvreNarrationArgument(TForm1 &fenetre, const std::vector<std::string> &arguments);

// Shows the window, icon first; once its first frame is out and the window
// has finished its build (AcheveMontage), installs Qt's French texts, hands
// it the picture decoded ahead and opens the narration of the arguments
// (OuvreNarrationArgument). The program's start-up after building its window.
void MontreFenetre(TForm1 &fenetre, Demarrage &demarrage, const std::vector<std::string> &arguments);

// Runs the action once, from the event loop, after the window's first frame
// has been drawn.
void ApresPremiereImage(QWidget &fenetre, std::function<void()> action);
