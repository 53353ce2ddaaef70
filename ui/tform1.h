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
#include "ui/visionneuse.h"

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

// The main window: the view of a Visionneuse, which holds the narration, the
// working folder, the position and the entry shown.
class TForm1 : public QWidget, private VueEntree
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
    // The narration, the folder and the entry shown.
    Visionneuse &Modele() const { return *visionneuse; }
    // Hands one folder to both folder fields, the file-name field and the listing.
    void AppliqueDossierTravail(const std::string &dossier);

    // The narration text with its entries found, and the working folder as
    // bytes, as the model holds them.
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
    // "Planche": the contact sheet, a window of its own (also F7).
    QPushButton *ButtonPlanche = nullptr;
    void ButtonPlancheClick();
    // Shows the check's dialog, modal; tests answer it in its place.
    std::function<void(TVerification &)> MontreVerification;

    // EditFontSize's Tag: the last accepted font size.
    std::int32_t TagFontSize = 12;

    // Seam for the modal question asked before a changed comment or format
    // is thrown away: given the entry's name as shown, the user's answer.
    // Tests answer it themselves, so that nothing waits in a dialog.
    std::function<ReponseAbandon(const QString &entree)> DemandeEnregistrement;
    // Seam for the question asked before a narration changed since it was
    // opened or saved is thrown away (closing, opening another); tests
    // answer it themselves.
    std::function<ReponseAbandon()> DemandeEnregistrementNarration;
    // The same, for the narration: true when it is unchanged, let go or
    // saved (to its file, else as "Enregistrer la narration" saves it).
    bool AccepteAbandonNarration();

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

    // The view's side of the model (VueEntree): the steps of the viewer's
    // path and what the user edits.
    qreal RatioPane() const override;
    void MontreImage(const QImage &image) override;
    void MontreImageManquante(const std::string &lignes) override;
    void MontreNom(const QString &nom) override;
    void MontreFormat(const FormatCommentaire &format) override;
    // Applies the format controls to the comment pane; an invalid size text
    // gives way to 12.
    void AppliqueFormat() override;
    void MontreCommentaire(const std::string &octets) override;
    std::string CommentaireSaisi() const override;
    FormatCommentaire FormatSaisi() const override;
    std::uint64_t VersionCommentaire() const override;

    // The stepping keys of the Narration tab: Ctrl+Page Down and Up,
    // Alt+Home and End, F5 and Ctrl+S wherever the focus is on the tab;
    // Page Down and Up, Home and End too when the control with the focus
    // does not use them itself. Nothing while a drop-down list or a menu is
    // open. True when the key was one of them and is taken.
    bool TraiteToucheNarration(QKeyEvent *touche);
    // ChargeUneImage under another name, kept for the handlers that show
    // an entry again.
    void MontreEntree();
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

    Visionneuse *visionneuse = nullptr;
    class TPlanche *planche = nullptr;
    bool montageAcheve = false;
};

// NarrationPos, the position of the entry shown, is declared with the model.
extern std::string FichierPreferences;
