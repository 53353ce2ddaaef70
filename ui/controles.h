#pragma once
// The custom controls of the window: folder field, file-name field, file
// listing, colour box and image area.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPalette>
#include <QWidget>

#include "image/couleurformat.h"
#include "image/texte.h"

class QLineEdit;
class QToolButton;

// A one-line text field with a 23-pixel button at its right end that opens a
// chooser; what the user accepts there becomes the text. The field is one
// keyboard stop: the button is clicked, never tabbed to. Each kind puts its
// modal dialog behind a seam (a std::function member) that tests answer.
class TChampChoix : public QWidget
{
    Q_OBJECT
public:
    QLineEdit *Edit() const { return edit; }
    QToolButton *Bouton() const { return bouton; }

    // What the button does: asks the seam, and an accepted choice becomes
    // the text; a cancel changes nothing.
    virtual void OuvreChoix() = 0;

    QSize sizeHint() const override;

protected:
    TChampChoix(QWidget *parent, const QString &bulle);
    // Nothing happens when the text is unchanged.
    void DefinisTexte(const QString &texte);
    // Shows the path's bytes decoded and keeps them, so that a name that is
    // not UTF-8 still names the file or folder it came from.
    void DefinisOctets(const std::string &octets);
    // The text as a path: the bytes DefinisOctets gave while the text shown
    // is still theirs, else the text in UTF-8.
    std::string Octets() const;
    // Other bytes that show as the same text: no text change tells of them.
    virtual void OctetsChanges() {}
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *edit;
    QToolButton *bouton;
    std::string octets;
    QString texteOctets;  // what the field showed for them
};

// The folder field: its button opens the system's folder chooser.
// Change() is emitted on every change of the text, by typing, by the chooser
// or by code, and only then.
class TDirectoryEdit : public TChampChoix
{
    Q_OBJECT
public:
    explicit TDirectoryEdit(QWidget *parent);

    QString Directory() const;
    void SetDirectory(const QString &dossier);  // nothing happens when unchanged
    // The folder as a path, and a folder given as bytes (see DefinisOctets).
    std::string DirectoryOctets() const { return Octets(); }
    void SetDirectoryOctets(const std::string &dossier) { DefinisOctets(dossier); }
    void SetRootDir(const QString &dossier) { rootDir = dossier; }

    // Opens the chooser in the folder shown when it exists, else in RootDir;
    // an accepted folder becomes the text.
    void OuvreChoix() override;
    // Seam for the modal chooser: given the starting folder, the chosen
    // folder, or an empty string when the user cancels.
    std::function<QString(const QString &depart)> ChoisisDossier;

signals:
    void Change();

protected:
    void OctetsChanges() override { emit Change(); }

private:
    QString rootDir;
};

// The file-name field: its button opens the open-file dialog (single filter
// "*.narration"; a name that does not exist is accepted).
class TFileNameEdit : public TChampChoix
{
    Q_OBJECT
public:
    explicit TFileNameEdit(QWidget *parent);

    QString FileName() const;
    void SetFileName(const QString &nom);
    // The name as a path to open, and a name given as bytes (see
    // DefinisOctets).
    std::string FileNameOctets() const { return Octets(); }
    void SetFileNameOctets(const std::string &chemin) { DefinisOctets(chemin); }
    void SetInitialDir(const QString &dossier) { initialDir = dossier; }

    // Opens the dialog in InitialDir proposing the current name; the accepted
    // file's full path becomes the text.
    void OuvreChoix() override;
    // Seam for the modal dialog: starting folder and proposed name in, the
    // accepted full path out, or an empty string on cancel.
    std::function<QString(const QString &dossier, const QString &proposition)> ChoisisFichier;

private:
    QString initialDir;
};

// The listing of a folder's picture files, extended multiple selection.
class TFileListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TFileListBox(QWidget *parent);

    QString Directory() const { return TexteOctets(directory); }
    // Reloads when the folder differs from the current one; otherwise nothing.
    void SetDirectory(const QString &dossier) { SetDirectoryOctets(dossier.toStdString()); }
    // The folder as its bytes, which need not be UTF-8.
    void SetDirectoryOctets(const std::string &dossier);
    // The same names as their bytes on disk, which is what a narration must
    // hold to find the files (a name need not be UTF-8).
    std::string OctetsSelection() const;

private:
    void Recharge();
    std::vector<int> LignesChoisies() const;

    std::string directory;
    bool charge = false;
};

// A non-editable list of the 51 named colours with swatches, holding one
// colour value, which may lie outside the list (then no entry shows).
// Change() is emitted when the user picks an entry.
class TColorBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorBox(QWidget *parent);

    std::int32_t Selected() const { return valeur; }
    void SetSelected(std::int32_t couleur);

signals:
    void Change();

private:
    std::int32_t valeur = 0;
};

// Makes every row of the box's list `hauteur` pixels high.
void FixeHauteurLignes(QComboBox *boite, int hauteur);

// Draws its picture from the top-left corner; shows the page's background
// when it holds none.
class TImage : public QWidget
{
    Q_OBJECT
public:
    explicit TImage(QWidget *parent);

    // Drawn at its own size in device pixels: its device pixel ratio gives
    // the logical size.
    void SetPicture(const QImage &image);
    void Clear();
    const QImage &Picture() const { return image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image;
};
