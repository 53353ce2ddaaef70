#pragma once
// The full-screen show: a narration told one entry at a time, each picture
// as large as the screen allows and its comment in its saved format. It
// reads the narration, the pictures and the side files, and writes nothing.

#include <memory>
#include <string>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class IndexNarration;
class Prechargement;
class QScreen;
class QTextLayout;

class TPresentation : public QWidget
{
    Q_OBJECT
    friend struct SondeTests;

public:
    // A top-level window over `parent`, for this narration (the viewer's own
    // index: the show reads no text again) and working folder, at `position`
    // (1 to the entry count). `ecran` is the screen it covers; pictures are
    // decoded at its size. Nothing shows before Demarre.
    TPresentation(QWidget *parent, std::shared_ptr<const IndexNarration> narration, const std::string &dossier,
                  int position, QScreen *ecran);
    ~TPresentation() override;

    // Covers the screen and shows the entry at the starting position.
    void Demarre();

    // Steps; each one that moves shows the new entry, none raises.
    void Avance();
    void Recule();
    void Debut();
    void Fin();

    // What is on screen: the position, the picture as decoded (null when
    // there is none), and the text shown as the comment.
    int Position() const { return position; }
    const QImage &Picture() const { return image; }
    const QString &Commentaire() const { return commentaire; }

    // Scrolls such a comment by `lignes` lines (down when positive), as far
    // as its ends; the entry shown stays.
    void DefileCommentaire(int lignes);

signals:
    // The show ended (Escape, F5 or the window closed) at this position; sent
    // once, after the show left the screen.
    void Termine(int position);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Lines of a long comment hidden above or below the ones shown.
    bool SuiteAuDessus() const { return premiereLigne > 0; }
    bool SuiteAuDessous() const { return derniereLigne + 1 < nombreLignes; }
    // Reads and shows the entry at `position`; errors become text on screen.
    void Montre();
    // Splits the screen between picture and comment, scales the picture and
    // fits the comment to its place.
    void Dispose();
    // Fits the comment to rectCommentaire.
    void AjusteCommentaire();
    // Lays the comment out in `police` at `largeur`; its height.
    qreal MetsEnPage(const QFont &police, qreal largeur);
    // The lines that fit the comment's place from premiereLigne on.
    void CompteLignesVisibles();

    std::shared_ptr<const IndexNarration> narration;
    std::string dossier;
    int nombre = 0;
    int position = 1;
    QSize cadre;  // decode size, in device pixels
    Prechargement *prechargement = nullptr;

    QImage image;
    QImage imageDessinee;  // image at the size of rectImage, in device pixels
    QString message;
    QString commentaire;
    QFont police;      // as drawn: the saved size, or smaller to fit
    int tailleFormat = 0;  // the saved size, in points
    QColor couleurTexte;
    QColor couleurFond;
    QRect rectImage;
    QRect rectCommentaire;
    QRect rectMessage;  // where a picture's error is written
    QRect rectTexte;    // the comment's text, inside its margins
    std::unique_ptr<QTextLayout> miseEnPage;
    int nombreLignes = 0;
    int premiereLigne = 0;
    int derniereLigne = -1;  // the last line wholly in rectTexte
    int roue = 0;  // wheel turn not yet made into a step, in eighths of a degree
    bool termine = false;
};
