#pragma once
// The custom controls of the window: folder field, file-name field, file
// listing, colour box and image area.

#include <cstdint>
#include <functional>
#include <string>

#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPalette>
#include <QWidget>

class QLineEdit;
class QToolButton;

// A one-line text field with a 23-pixel button at its right end that opens the
// system's folder chooser. Change() is emitted on every change of the text,
// by typing, by the chooser or by code, and only then.
class TDirectoryEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TDirectoryEdit(QWidget *parent);

    QString Directory() const;
    void SetDirectory(const QString &dossier);  // nothing happens when unchanged
    QString RootDir() const { return rootDir; }
    void SetRootDir(const QString &dossier) { rootDir = dossier; }

    QLineEdit *Edit() const { return edit; }
    QToolButton *Bouton() const { return bouton; }

    // Opens the chooser in the folder shown when it exists, else in RootDir;
    // an accepted folder becomes the text.
    void OuvreChoix();
    // Seam for the modal chooser: given the starting folder, the chosen
    // folder, or an empty string when the user cancels.
    std::function<QString(const QString &depart)> ChoisisDossier;

    QSize sizeHint() const override;

signals:
    void Change();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *edit;
    QToolButton *bouton;
    QString rootDir;
};

// A one-line text field with a 23-pixel button opening the open-file dialog
// (single filter "*.narration"; a name that does not exist is accepted).
class TFileNameEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TFileNameEdit(QWidget *parent);

    QString FileName() const;
    void SetFileName(const QString &nom);
    QString InitialDir() const { return initialDir; }
    void SetInitialDir(const QString &dossier) { initialDir = dossier; }

    QLineEdit *Edit() const { return edit; }
    QToolButton *Bouton() const { return bouton; }

    void OuvreChoix();
    // Seam for the modal dialog: starting folder and proposed name in, the
    // accepted full path out, or an empty string on cancel.
    std::function<QString(const QString &dossier, const QString &proposition)> ChoisisFichier;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *edit;
    QToolButton *bouton;
    QString initialDir;
};

// The listing of a folder's picture files, extended multiple selection.
class TFileListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TFileListBox(QWidget *parent);

    QString Directory() const { return directory; }
    // Reloads when the folder differs from the current one; otherwise nothing.
    void SetDirectory(const QString &dossier);
    // The selected names in listing order, joined by CR LF, no final break.
    QString GetSelectedText() const;

private:
    void Recharge();

    QString directory;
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

// Draws its picture from the top-left corner; shows the page's background
// when it holds none.
class TImage : public QWidget
{
    Q_OBJECT
public:
    explicit TImage(QWidget *parent);

    void SetPicture(const QImage &image);  // drawn at its own size
    void Clear();
    const QImage &Picture() const { return image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image;
};

// The Qt colour of a colour value; system colours come from the palette.
QColor CouleurQt(std::int32_t couleur);
// The same, with the palette role whose colour stands for "no colour",
// "default colour" and unknown system colours (Text in the one-argument form;
// pass Base for a background).
QColor CouleurQt(std::int32_t couleur, QPalette::ColorRole roleParDefaut);
