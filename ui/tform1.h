#pragma once
// The main window: its controls, their handlers and the viewer.

#include <cstdint>
#include <string>

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QComboBox;
class TColorBox;
class TDirectoryEdit;
class TFileListBox;
class TFileNameEdit;
class TImage;
class TMemo;
class Prechargement;

class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // Builds the window and its controls and runs FormCreate.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Shows the entry at NarrationPos: picture, name, format and comment.
    // Throws on a picture or side file that cannot be read.
    void ChargeUneImage();
    // Hands one folder to both folder fields, the file-name field and the listing.
    void AppliqueDossierTravail(const std::string &dossier);

    // The narration text and the working folder, read from the File tab.
    std::string TexteNarration() const;
    std::string DossierTravail() const;

    // Handlers; each is connected through Protege.
    void FormCreate();
    void ButtonEnregistreFavorisClick();
    void ButtonChargeFichierClick();
    void DirectoryEditTravailChange();
    void ButtonAjouterClick();
    void ButtonEnregistrerNarrationClick();
    void ButtonDebutClick();
    void ButtonReculeClick();
    void ButtonAvanceClick();
    void ButtonFinClick();
    void ButtonEnregistrerTexteClick();
    void EditFontSizeExit();
    void ComboBoxFontStyleChange();
    void ColorBoxPoliceChange();
    void ColorBoxFondChange();

    QPushButton *ButtonFin;
    QPushButton *ButtonDebut;
    QPushButton *ButtonEnregistreFavoris;
    QPushButton *ButtonEnregistrerNarration;
    QPushButton *ButtonAjouter;
    QPushButton *ButtonEnregistrerTexte;
    QPushButton *ButtonRecule;
    QPushButton *ButtonAvance;
    QPushButton *ButtonChargeFichier;
    TColorBox *ColorBoxFond;
    TColorBox *ColorBoxPolice;
    QComboBox *ComboBoxFontStyle;
    TDirectoryEdit *DirectoryEditFavori;
    TDirectoryEdit *DirectoryEditTravail;
    QLineEdit *EditFontSize;
    QLineEdit *EditNomNarration;
    TFileListBox *FileListBox1;
    TFileNameEdit *FileNameEditFichierOuvrir;
    QGroupBox *GroupBoxDossierTravail;
    QGroupBox *GroupBoxDefinirNarration;
    QGroupBox *GroupBoxFichierOuvrir;
    TImage *Image1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label7;
    QLabel *LabelGauche;
    TMemo *MemoAideAPropos;
    TMemo *MemoAideP5;
    TMemo *MemoAideP4;
    TMemo *MemoAideP3;
    TMemo *MemoAideP2;
    TMemo *MemoAideP1;
    TMemo *MemoDefinirNarration;
    TMemo *MemoNarraComment;
    QTabWidget *PageControl1;
    QTabWidget *PageControlAide;
    QLabel *StaticText1;
    QLabel *StaticText2;
    QWidget *TabSheet1;
    QWidget *TabSheet2;
    QWidget *TabSheet3;
    QWidget *TabSheet4;
    QWidget *TabSheet5;
    QWidget *TabSheet6;
    QWidget *TSAide;
    QWidget *TSNarration;
    QWidget *TSFichier;

    // EditFontSize's Tag: the last accepted font size.
    std::int32_t TagFontSize = 12;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreeOngletFichier();
    void CreeOngletNarration();
    void CreeOngletAide();
    void Connecte();
    // Enables "Suivant" and "Précédent" from NarrationPos and the entry count.
    void AppliqueRegleBoutons();
    // Applies the format controls' values to the comment pane.
    void AppliquePolice(std::int32_t taille);
    void AppliqueStyle();

    // Decodes the neighbours of the entry shown in the background; a child
    // of the window, made at the first entry shown.
    Prechargement *prechargement = nullptr;
};

extern TForm1 *Form1;
extern std::int32_t NarrationPos;
extern std::string FichierPreferences;
