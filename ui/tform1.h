#pragma once
// The main window: its controls, their handlers and the viewer.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include <QImage>
#include <QWidget>

#include "image/prechargement.h"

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
class TVerification;
class Prechargement;
class QKeyEvent;
class QCloseEvent;
class IndexNarration;
struct FormatCommentaire;

// How much of the window its constructor builds.
enum class MontageFenetre {
    // Every control, at once.
    Complet,
    // The File tab, which the window opens on, and the captions of the
    // others; the Narration and Help tabs' controls are made by
    // AcheveMontage, which the window runs itself right after its first
    // frame. Until then their members are null.
    FichierDabord,
};

// The answers to the question asked before typed text is thrown away.
enum class ReponseAbandon { Enregistrer, NePasEnregistrer, Annuler };

class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // Builds the window and its controls and runs FormCreate.
    explicit TForm1(QWidget *parent = nullptr, MontageFenetre montage = MontageFenetre::Complet);
    ~TForm1() override;

    // Makes the controls a window built File tab first does not have yet,
    // exactly as a complete build has them, then says so (MontageTermine);
    // nothing once they are made.
    void AcheveMontage();

    // Fits the window, not yet shown, to a screen's available area (screen
    // coordinates): a window larger than the area, with room left for the
    // window manager's frame, takes the area at its top left and its client
    // area scrolls, every control at its place. Where it fits, nothing
    // changes. Until the window is shown its frame is guessed; it fits again
    // from the real frame once known, and to each screen it is moved to.
    void AjusteAEcran(const QRect &disponible);

    // A picture decoded elsewhere while the window was being built. The
    // viewer's next load waits for it and, when it is for the entry shown and
    // the file is still the one decoded, shows it without decoding again;
    // otherwise it is dropped. It never raises anything: the viewer's own
    // errors arise as they would without it.
    void DonneImageAvance(std::future<ImageAvance> image);

    // Shows the entry at NarrationPos: picture, name, format and comment.
    // Throws on a picture or side file that cannot be read.
    void ChargeUneImage();
    // Hands one folder to both folder fields, the file-name field and the listing.
    void AppliqueDossierTravail(const std::string &dossier);

    // The narration text with its entries found, read again from the list
    // editor only when it changed since.
    std::shared_ptr<const IndexNarration> Narration() const;
    // The working folder, read from the File tab.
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
    // Share the list editor's narration, read in the working folder, as a
    // static web page (a new folder) or a PDF: the target is asked for, an
    // existing one is replaced only once the user agrees (a folder only when
    // it is an earlier export or empty), and a progress dialog shows the
    // entry being written with a cancel that leaves nothing behind.
    void ButtonExporterWebClick();
    void ButtonExporterPdfClick();
    // "Vérifier la narration": the report of the narration in the list
    // editor against the working folder, in a dialog shown by
    // MontreVerification.
    void ButtonVerifierNarrationClick();

    QPushButton *ButtonFin = nullptr;
    QPushButton *ButtonDebut = nullptr;
    QPushButton *ButtonEnregistreFavoris = nullptr;
    QPushButton *ButtonEnregistrerNarration = nullptr;
    QPushButton *ButtonAjouter = nullptr;
    QPushButton *ButtonEnregistrerTexte = nullptr;
    QPushButton *ButtonRecule = nullptr;
    QPushButton *ButtonAvance = nullptr;
    QPushButton *ButtonChargeFichier = nullptr;
    TColorBox *ColorBoxFond = nullptr;
    TColorBox *ColorBoxPolice = nullptr;
    QComboBox *ComboBoxFontStyle = nullptr;
    TDirectoryEdit *DirectoryEditFavori = nullptr;
    TDirectoryEdit *DirectoryEditTravail = nullptr;
    QLineEdit *EditFontSize = nullptr;
    QLineEdit *EditNomNarration = nullptr;
    TFileListBox *FileListBox1 = nullptr;
    TFileNameEdit *FileNameEditFichierOuvrir = nullptr;
    QGroupBox *GroupBoxDossierTravail = nullptr;
    QGroupBox *GroupBoxDefinirNarration = nullptr;
    QGroupBox *GroupBoxFichierOuvrir = nullptr;
    TImage *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *LabelGauche = nullptr;
    TMemo *MemoAideAPropos = nullptr;
    TMemo *MemoAideP5 = nullptr;
    TMemo *MemoAideP4 = nullptr;
    TMemo *MemoAideP3 = nullptr;
    TMemo *MemoAideP2 = nullptr;
    TMemo *MemoAideP1 = nullptr;
    TMemo *MemoDefinirNarration = nullptr;
    TMemo *MemoNarraComment = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTabWidget *PageControlAide = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet3 = nullptr;
    QWidget *TabSheet4 = nullptr;
    QWidget *TabSheet5 = nullptr;
    QWidget *TabSheet6 = nullptr;
    QWidget *TSAide = nullptr;
    QWidget *TSNarration = nullptr;
    QWidget *TSFichier = nullptr;
    // "Présenter": the full-screen show, in room the layout leaves free.
    QPushButton *ButtonPresenter = nullptr;
    // The exports, in room the File tab leaves free.
    QLabel *LabelPartager = nullptr;
    QPushButton *ButtonExporterWeb = nullptr;
    QPushButton *ButtonExporterPdf = nullptr;
    // Seams for the exports' modal dialogs: given a proposed path, the
    // chosen folder or PDF file, "" when the user cancels; given the question,
    // whether the user agrees to replace what is there.
    std::function<QString(const QString &proposition)> ChoisisCibleWeb;
    std::function<QString(const QString &proposition)> ChoisisCiblePdf;
    std::function<bool(const QString &question)> ConfirmeRemplacement;
    QPushButton *ButtonVerifierNarration = nullptr;
    // Shows the check's dialog, modal; tests answer it in its place.
    std::function<void(TVerification &)> MontreVerification;

    // EditFontSize's Tag: the last accepted font size.
    std::int32_t TagFontSize = 12;

    // Seam for the modal question asked before a changed comment or format
    // is thrown away: given the entry's name as shown, the user's answer.
    // Tests answer it themselves, so that nothing waits in a dialog.
    std::function<ReponseAbandon(const QString &entree)> DemandeEnregistrement;
    // Whether the comment pane or the format controls differ from what the
    // entry shown had when it was last shown or saved (bytes and values, so
    // an edit undone counts as none).
    bool CommentaireModifie() const;
    // Before anything throws away the entry shown: true when nothing was
    // changed, or the user lets the change go or has it saved; false when
    // the user cancels or the save wrote nothing. A failed save raises its
    // error, which ends the caller too.
    bool AccepteAbandon();

signals:
    // A window built File tab first has made its other controls.
    void MontageTermine();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Closing asks first, as a step does, when the comment was changed.
    void closeEvent(QCloseEvent *event) override;

private:
    void CreeOngletFichier();
    void CreeOngletNarration();
    void CreeOngletAide();
    void ConnecteOngletFichier();
    void ConnecteOngletNarration();
    // Gives every control that has no caption of its own the name of the
    // label beside it, or of what it holds. Buttons, group boxes and tabs
    // speak their captions already; the picture's name is the entry's, set
    // with the name under the picture.
    void NommeControles();
    // Enables "Suivant" and "Précédent" from NarrationPos and the entry count.
    void AppliqueRegleBoutons();
    // Applies the format controls' values to the comment pane.
    void AppliquePolice(std::int32_t taille);
    void AppliqueStyle();

    // The steps of ChargeUneImage, in the order it takes them. A step that
    // throws ends the viewer's path there; the steps before it keep their
    // effect.
    // The background decoder of the viewer, made when first needed.
    Prechargement &Decodeur();
    void MontreNomEntree(const QString &nom);
    // Resets the format controls to the defaults, then gives them the values
    // of the image's format file if it has one; throws if that file exists
    // but cannot be read.
    void ChargeFormat(const std::string &chemin);
    void MontreFormat(const FormatCommentaire &format);
    // Applies the format controls to the comment pane; an invalid size text
    // gives way to 12.
    void AppliqueFormat();
    // Shows the image's comment file, or empties the pane when there is none;
    // throws if that file exists but cannot be read.
    void MontreCommentaire(const std::string &chemin);
    // Empties the image pane and puts the missing-file message, in the
    // default format, in the comment pane; the format controls keep theirs.
    void MontreImageManquante(const std::string &chemin);

    // The stepping keys of the Narration tab: Ctrl+Page Down and Up,
    // Alt+Home and End, F5 and Ctrl+S wherever the focus is on the tab;
    // Page Down and Up, Home and End too when the control with the focus
    // does not use them itself. Nothing while a drop-down list or a menu is
    // open. True when the key was one of them and is taken.
    bool TraiteToucheNarration(QKeyEvent *touche);
    // ChargeUneImage, then notes what the pane and the format controls hold
    // as shown, even when a step of it failed: that is not typed text.
    void MontreEntree();
    // Writes the comment and its format for this image path; the pane no
    // longer counts as changed when it is the entry shown.
    void EnregistreCommentaire(const std::string &chemin);
    // Notes what the pane and the format controls hold as the entry's own,
    // and, for a `nouvelle` entry, which entry is shown.
    void NoteEntreeAffichee(bool nouvelle);
    void NoteCommentaireAffiche();
    // Gives DemandeEnregistrement its dialog.
    void InstalleQuestionAbandon();
    // Back from the show at `position`: the window shows it as "Suivant"
    // would have.
    void FinPresentation(int position);
    // The export of either kind, as the two buttons run it.
    void ExporteNarration(bool web);
    // The name the export is titled with: the narration file opened, when it
    // lies in the working folder, else the name given for a save.
    QString TitreExport() const;

    // Decodes the neighbours of the entry shown in the background; a child
    // of the window, made at the first entry shown (or picture handed over).
    Prechargement *prechargement = nullptr;
    qreal ratioDecodeur = 1;  // the device pixel ratio its pictures are decoded for
    // The list editor's text as last read, the editor's version it was read
    // at, and a number that changes only when the bytes read differ.
    mutable std::shared_ptr<const IndexNarration> narrationLue;
    mutable std::uint64_t versionLue = 0;
    mutable std::uint64_t versionTexte = 0;
    bool montageAcheve = false;
    // The entry shown, and what its comment and format were when last shown
    // or saved; nothing is asked before any entry is shown.
    struct CommentaireAffiche
    {
        bool montre = false;
        std::string chemin;
        std::uint64_t version = 0;
        std::string octets;
        QString taille, style;
        std::int32_t police = 0, fond = 0;
    };
    CommentaireAffiche commentaireAffiche;
};

extern std::int32_t NarrationPos;
extern std::string FichierPreferences;
