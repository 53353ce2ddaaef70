#pragma once
// The set-up every test that builds the window shares. A test class derives
// from FenetreTest and says, in its constructor, how its window is made;
// Qt Test then runs the set-up slots below around each test function.
//
// For the whole class: HOME and XDG_CONFIG_HOME point into a private folder,
// so the window never reads or writes the real user's preferences, and the
// errors that handlers raise are recorded in `erreurs` instead of opening
// the dialog. For each test function: a fresh empty folder for its files,
// `erreurs` emptied and, unless one window serves the whole class, no
// configuration yet (a first run) and NarrationPos 0. The question asked
// before typed text is thrown away never opens its dialog: the test answers
// it (see `questions`).
//
// A test that expects an error says so by taking it (PrendsErreurs()) and
// comparing it; an error still recorded when the test function ends, the
// window closed, was expected by no one and fails the test.

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "ui/tform1.h"

class TDirectoryEdit;
class TFileNameEdit;
class TFileListBox;

// What the tests read of the custom controls that the program itself never
// asks for. The folder a folder field's chooser starts in when the folder
// it shows is none (its root folder):
QString RacineChoix(TDirectoryEdit *champ);
// the folder the open dialog of a file-name field starts in:
QString DossierChoix(TFileNameEdit *champ);
// and the listing's selected names as shown, in listing order, joined by
// CR LF.
QString TexteChoisi(const TFileListBox &liste);

// Who builds the window, and how long it lives.
enum class Construction {
    ParTest,   // a new one before each test function, shown
    ParCas,    // one for all the test functions of the class, shown
    ParLeTest, // none: each test builds its own, after arranging its files
};

// What showing the window waits for: drawn on the screen, or also holding
// the keyboard focus (for tests of focus and of the size box's exit).
enum class Attente { Exposee, Active };

enum class Onglet { Fichier, Narration, Aide };

// What becomes of an error a handler raises: kept in `erreurs` until the
// test takes it (a failure at the end of the test if it never does), or a
// failure at once, for classes that expect none.
enum class Erreurs { Relevees, Interdites };

class FenetreTest : public QObject
{
    Q_OBJECT

protected:
    // `modeleDossier`, when given, is the QTemporaryDir template of the
    // test's folder (for tests whose paths must stay short).
    explicit FenetreTest(Construction construction = Construction::ParTest, Attente attente = Attente::Exposee,
                         Onglet onglet = Onglet::Fichier, Erreurs politique = Erreurs::Relevees,
                         const QString &modeleDossier = QString());
    ~FenetreTest() override;

    // The test's own folder, and a path inside it.
    QString Dossier() const;
    QString Chemin(const QString &nom) const;
    // A new folder inside the test's folder (a failed check fails the test).
    QString NouveauDossier(const QString &nom);
    // The private HOME of the class.
    QString Maison() const;

    // Builds and shows a window as the constructor asked (tests that build
    // their own call it when they are ready, or make a TForm1 themselves).
    void OuvreFenetre();
    void MontreOnglet(Onglet onglet);
    // The working folder (the test's folder unless given) and the list
    // editor of the File tab, as a user would have set them, the narration
    // counting as opened (unchanged).
    void Prepare(const QByteArray &liste, const QString &dossier = QString());
    // Clicks the push button of that name (a missing one fails the test).
    void Clique(const char *bouton);
    // The errors raised since the last call, which the test thereby expects:
    // they no longer fail it.
    QStringList PrendsErreurs();
    // The caption as the window system shows it.
    QString Titre() const;

    // Makes a window built by the test itself answer the question asked
    // before typed text is thrown away as the fixture's window does.
    void RepondAuxQuestions(TForm1 &f);

    std::unique_ptr<TForm1> fenetre;
    // The errors raised and not yet taken.
    QStringList erreurs;
    // The entry named by each such question, in order; every one is answered
    // with `reponse` (reset before each test function).
    QStringList questions;
    ReponseAbandon reponse = ReponseAbandon::NePasEnregistrer;
    // The same for a narration changed and not saved: how many questions,
    // each answered with `reponseNarration`.
    int questionsNarration = 0;
    ReponseAbandon reponseNarration = ReponseAbandon::NePasEnregistrer;

protected slots:
    // Qt Test finds these by name; a class that needs more calls them first.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

private:
    // Fails the running test when an error is left that it never took.
    void VerifieErreursPrises(const char *moment);

    const Construction construction;
    const Attente attente;
    const Onglet onglet;
    const Erreurs politique;
    const QString modeleDossier;
    QTemporaryDir maison;
    std::unique_ptr<QTemporaryDir> dossier;
};
