#pragma once
// The dialog of "Vérifier la narration": the report of the narration in the
// list editor against the working folder, its text to copy, and the side
// files left behind by a picture to give to a picture that has none.

#include <chrono>
#include <functional>
#include <string>

#include <QDialog>

#include "image/verification.h"

class QComboBox;
class QProgressDialog;
class QPlainTextEdit;
class QPushButton;

class TVerification : public QDialog
{
    Q_OBJECT
public:
    TVerification(QWidget *parent, const std::string &texte, const std::string &dossier);

    // Checks the narration, as a long task, and shows the report. Once the
    // check has run for DelaiProgression, a progress bar with a cancel
    // button shows over the parent; a cancel gives the report of what was
    // checked.
    void Verifie();
    std::chrono::milliseconds DelaiProgression{500};
    // Seams for tests: given the progress bar once shown (GUI thread), and
    // called at each entry checked (on the check's thread).
    std::function<void(QProgressDialog &)> MontreProgression;
    std::function<void(int fait)> SurProgression;

    const RapportNarration &Rapport() const { return rapport; }

    QPlainTextEdit *MemoRapport = nullptr;
    QPushButton *ButtonCopierRapport = nullptr;
    QComboBox *ComboBoxCotesOrphelins = nullptr;
    QComboBox *ComboBoxImagesSansCotes = nullptr;
    QPushButton *ButtonRattacher = nullptr;

    void ButtonCopierRapportClick();
    // Renames the chosen side files to those of the chosen picture, then
    // checks again. Throws ErreurFichier when a rename fails.
    void ButtonRattacherClick();

private:
    void MontreRapport();

    const std::string texte;
    const std::string dossier;
    RapportNarration rapport;
};
