#pragma once
// The main window: its controls, their handlers and the viewer.

#include <cstdint>
#include <memory>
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
class TPresentation;
class Prechargement;
class QKeyEvent;
class IndexNarration;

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
    // The narration text with its entries found, read again from the list
    // editor only when it changed since.
    std::shared_ptr<const IndexNarration> Narration() const;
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
    // Typing done in the style box (the focus leaves it, or Enter): selects
    // the entry the text names, letter case ignored, and applies it.
    void ComboBoxFontStyleExit();
    void ColorBoxPoliceChange();
    void ColorBoxFondChange();
    // Shows the narration full screen from the entry at NarrationPos (the
    // nearest entry when it designates none); nothing without entries.
    void ButtonPresenterClick();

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
    // "Présenter": the full-screen show, in room the layout leaves free.
    QPushButton *ButtonPresenter;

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

    // The steps of ChargeUneImage, in the order it takes them. A step that
    // throws ends the viewer's path there; the steps before it keep their
    // effect.
    struct Voisinage
    {
        // Read from the File tab at this step: a number for the list
        // editor's text, which changes when its bytes do, and the folder.
        std::uint64_t version = 0;
        std::string dossier;
        // The entry at NarrationPos and its image path.
        std::string entree, chemin;
        // The image paths of the entries around it; "" where there is none.
        std::string suivant, precedent;
        // The way the user is going (1 forward, -1 back: from the last
        // step), and the image path two entries ahead that way.
        int sens = 1;
        std::string loin;
    };
    Voisinage TrouveVoisinage() const;
    // Drops the pictures decoded in the background for anything but this
    // entry and its neighbours.
    void LimitePrechargement(const Voisinage &voisinage);
    // Loads the picture into the image pane; throws if it cannot be loaded,
    // the pane keeping the previous one.
    void MontreImage(const std::string &chemin);
    void MontreNomEntree(const std::string &entree);
    // Resets the format controls to the defaults, then gives them the values
    // of the image's format file if it has one; throws if that file exists
    // but cannot be read.
    void ChargeFormat(const std::string &chemin);
    // Applies the format controls to the comment pane; an invalid size text
    // gives way to 12.
    void AppliqueFormat();
    // Shows the image's comment file, or empties the pane when there is none;
    // throws if that file exists but cannot be read.
    void MontreCommentaire(const std::string &chemin);
    // Empties the image pane and puts the missing-file message, in the
    // default format, in the comment pane; the format controls keep theirs.
    void MontreImageManquante(const std::string &chemin);
    // Starts the background decode of the neighbours' pictures.
    void PrechargeVoisins(const Voisinage &voisinage);

    // The stepping keys of the Narration tab (Page Down and Up, Ctrl+Home
    // and End, F5), wherever the focus is on the tab: true when the key was
    // one of them and is taken.
    bool TraiteToucheNarration(QKeyEvent *touche);
    // Back from the show at `position`: the window shows it as "Suivant"
    // would have.
    void FinPresentation(int position);

    // Decodes the neighbours of the entry shown in the background; a child
    // of the window, made at the first entry shown.
    Prechargement *prechargement = nullptr;
    // The list editor's text as last read, the editor's version it was read
    // at, and a number that changes only when the bytes read differ.
    mutable std::shared_ptr<const IndexNarration> narrationLue;
    mutable std::uint64_t versionLue = 0;
    mutable std::uint64_t versionTexte = 0;
    // The last step: where it went and which way; whether it came before the
    // background had done what the steps before gave it, and whether its
    // picture was not ready yet.
    std::int32_t dernierePosition = 0;
    int dernierSens = 1;
    bool pressee = false;
    bool enRetard = false;
};

extern std::int32_t NarrationPos;
extern std::string FichierPreferences;
