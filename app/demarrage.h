#pragma once
// The start-up steps around the window: work done on a second core while the
// window is built, the application icon, Qt's own French texts, and the
// narration the desktop hands over on the command line.

#include <functional>
#include <future>
#include <memory>

#include <QImage>
#include <QList>
#include <QStringList>
#include <QTranslator>

class QWidget;
class TForm1;

class Demarrage
{
public:
    // Starts, on a second core, the work that needs no window.
    Demarrage();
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

private:
    // The second core's work: what the window needs first, handed over as
    // soon as it is ready, then the translation.
    std::unique_ptr<QTranslator> Prepare();

    std::promise<QList<QImage>> promesseIcone;
    std::future<QList<QImage>> icone;
    std::future<std::unique_ptr<QTranslator>> travail;
    std::unique_ptr<QTranslator> traduction;
    bool iconePosee = false, traductionsInstallees = false;
};

// Qt's French translation of its own texts, from Qt's translations folder;
// null when it is absent.
std::unique_ptr<QTranslator> ChargeTraductionsQt();

// With exactly one argument after the program's name, opens that narration as
// typing its path into "Nom du fichier" and clicking "Ouvrir la narration"
// does, error dialog included. Any other count of arguments: nothing.
void OuvreNarrationArgument(TForm1 &fenetre, const QStringList &arguments);

// Runs the action once, from the event loop, after the window's first frame
// has been drawn.
void ApresPremiereImage(QWidget &fenetre, std::function<void()> action);
