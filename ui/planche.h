#pragma once
// The contact sheet ("Planche"): the working folder's pictures as thumbnails
// above, the narration as a strip in its order below, to pick pictures by
// looking at them and order the story by dragging or with the keyboard. A
// second view of the window's model: every change goes into the narration's
// text through it, so the list editor shows it at once, and nothing is
// written until the user saves the narration.

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

class QKeyEvent;
class QListView;
class QUndoStack;
class FabriqueMiniatures;
class ModeleImages;
class ModeleBande;
class Visionneuse;
struct VignettesPlanche;

class TPlanche : public QWidget
{
    Q_OBJECT
public:
    TPlanche(QWidget *parent, Visionneuse &modele);
    ~TPlanche() override;

    // The folder's pictures, several chosen with the usual selection keys;
    // a double-click or Enter adds the chosen ones at the end of the story.
    QListView *ListeImages = nullptr;
    // The narration, an entry a tile: Delete takes the chosen entries out
    // (their pictures stay), Ctrl+Shift+Left and Right move them one place,
    // Ctrl+Shift+Home and End to the start and the end; dragging moves them.
    QListView *BandeNarration = nullptr;
    // Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y) undo and redo the sheet's changes
    // while the narration is still as the sheet left it.
    QUndoStack *Historique = nullptr;

    // The names (bytes, as on disk) put in before entry `avant` (1-based;
    // past the last: at the end).
    void Ajoute(const std::vector<std::string> &noms, int avant);
    void AjouteChoisies();
    // The entries at these positions taken out, or moved before `avant`.
    void Retire(const std::vector<int> &positions);
    void Deplace(const std::vector<int> &positions, int avant);
    // The strip's chosen entries, 1-based, in order.
    std::vector<int> PositionsChoisies() const;

    FabriqueMiniatures &Fabrique();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Folder or narration changed: read again once control is back to the
    // event loop, so that a drop is never reset under the view handling it.
    void PrevoitRelecture();
    void Relis();
    void DemandeVisibles();
    void Change(const std::string &apres, const QString &quoi);
    bool TraiteToucheBande(QKeyEvent *touche);

    Visionneuse &modele;
    std::unique_ptr<VignettesPlanche> vignettes;
    ModeleImages *images = nullptr;
    ModeleBande *bande = nullptr;
    FabriqueMiniatures *fabrique = nullptr;
    std::string dossierLu;
    std::string texteLu;
    // The text the sheet's last change left: the history only holds while
    // the narration is still that.
    std::string texteLaisse;
    // The strip's entries to choose once it is read again after a change.
    std::vector<int> aChoisir;
    bool relecturePrevue = false;
    bool aRelire = false;  // changed while closed
    bool demandePrevue = false;
};
