#pragma once
// The dialog of "Vérifier la narration": the report of the narration in the
// list editor against the working folder, its text to copy, and the side
// files left behind by a picture to give to a picture that has none.

#include <string>

#include <QDialog>

#include "image/verification.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;

class TVerification : public QDialog
{
    Q_OBJECT
public:
    // Checks the narration at once, with a progress bar and a cancel button
    // shown when the check takes more than half a second.
    TVerification(QWidget *parent, const std::string &texte, const std::string &dossier);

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
    void Verifie();
    void MontreRapport();

    const std::string texte;
    const std::string dossier;
    RapportNarration rapport;
};
