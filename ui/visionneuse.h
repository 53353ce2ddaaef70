#pragma once
// The narration being told, apart from any widget: its text and entries, the
// working folder as bytes, the position, the background decode and the entry
// shown, with the paths it was resolved to. The window is one view of it:
// it hands over the list editor's text and the folder when they change, and
// shows what the model reads; every other view (the show, the exports, the
// check) starts from the same narration and folder.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include "storage/commentaire.h"
#include "image/entree.h"
#include "image/prechargement.h"

class IndexNarration;

// The answers to the question asked before typed text is thrown away.
enum class ReponseAbandon { Enregistrer, NePasEnregistrer, Annuler };

// What the model asks of the view that shows its entries, step by step. The
// viewer's path runs the steps in this order, and a step whose file could
// not be read raises its error there: the steps before keep their effect.
class VueEntree
{
public:
    virtual ~VueEntree() = default;
    // The device pixel ratio of the picture pane.
    virtual qreal RatioPane() const = 0;
    virtual void MontreImage(const QImage &image) = 0;
    // No picture file: an empty pane, and the message in the default format.
    virtual void MontreImageManquante(const std::string &lignes) = 0;
    virtual void MontreNom(const QString &nom) = 0;
    // The format controls, then the format applied to the comment pane.
    virtual void MontreFormat(const FormatCommentaire &format) = 0;
    virtual void AppliqueFormat() = 0;
    virtual void MontreCommentaire(const std::string &octets) = 0;

    // What the user may have edited: the comment's bytes, the format as the
    // controls hold it, and a number that changes with every edit of the
    // comment (so that a long one is compared only once it changed).
    virtual std::string CommentaireSaisi() const = 0;
    virtual FormatCommentaire FormatSaisi() const = 0;
    virtual std::uint64_t VersionCommentaire() const = 0;
};

class Visionneuse : public QObject
{
    Q_OBJECT
public:
    // `cadre` is the picture pane's size, in logical pixels.
    Visionneuse(QObject *parent, VueEntree &vue, QSize cadre);
    ~Visionneuse() override;

    // The narration text: `lecture` gives the list editor's bytes; read again
    // only after TexteModifie, and its entries found again only when the
    // bytes differ.
    void DefinisLectureTexte(std::function<std::string()> lecture);
    void TexteModifie();
    std::shared_ptr<const IndexNarration> Narration() const;
    int Nombre() const;
    // How the narration is changed from another view (the contact sheet):
    // `ecriture` gives the list editor its new bytes, and the editor then
    // tells the model as when the user types.
    void DefinisEcritureTexte(std::function<void(const std::string &)> ecriture);
    void ChangeNarration(const std::string &octets);

    // The narration as last opened or saved, and its file ("" when none):
    // a narration changed since is asked about before it is thrown away.
    void NoteNarrationEnregistree(const std::string &fichier);
    const std::string &FichierNarration() const { return fichierNarration; }
    bool NarrationModifiee() const;

    // The working folder, as the bytes that name it.
    void DefinisDossier(const std::string &dossier);
    const std::string &Dossier() const { return dossier; }

    // Shows the entry at NarrationPos through the view; raises the error of
    // the step where it stops. What the view then holds counts as shown,
    // not typed, even when a step failed.
    void Montre();

    // The entry shown: the one whose name the view shows, with the paths it
    // was resolved to when shown. Nothing before any entry is shown.
    struct EntreeMontree
    {
        bool montre = false;
        int position = 0;
        QString nom;
        std::string cotes;  // the path its side files are named after
    };
    const EntreeMontree &Montree() const { return montree; }

    // Writes the view's comment and format to the side files of the entry
    // shown, whatever the list or the folder became since: the position may
    // now designate another picture, whose comment must not be replaced.
    // Nothing when no entry is shown. The comment first, so a failure leaves
    // the format file as it was. Raises the storage error.
    void Enregistre();
    // Whether the view's comment or format differ from what the entry shown
    // had when last shown or saved (an edit undone counts as none).
    bool Modifie() const;
    // Before anything throws away the entry shown: true when nothing was
    // changed, or `question` (given the entry's name) lets it go or has it
    // saved; false on a cancel or a save that left it changed. A failed save
    // raises its error.
    bool AccepteAbandon(const std::function<ReponseAbandon(const QString &)> &question);

    // Before a changed narration is thrown away (closing, opening another):
    // true when it is unchanged, or `question` lets it go or has it saved by
    // `enregistre`; false on a cancel. A failed save raises its error.
    bool AccepteAbandonNarration(const std::function<ReponseAbandon()> &question,
                                 const std::function<void()> &enregistre);

    // The background decoder, for pictures at the pane's device pixels.
    Prechargement &Decodeur();
    void DonneImageAvance(std::future<ImageAvance> image);

signals:
    // The narration's text may have changed (typed, set, changed here).
    void NarrationChangee();
    // The working folder was given again (maybe the same).
    void DossierChange();

private:
    void NoteMontree(const EntreeLue &lue);
    void NoteSaisie();

    VueEntree &vue;
    const QSize cadre;
    std::function<std::string()> lectureTexte;
    std::function<void(const std::string &)> ecritureTexte;
    std::string texteEnregistre;
    std::string fichierNarration;
    mutable bool texteAJour = false;
    mutable std::shared_ptr<const IndexNarration> narration;
    mutable std::uint64_t versionTexte = 0;  // changes only when the bytes read differ
    std::string dossier;
    Prechargement *prechargement = nullptr;
    qreal ratioDecodeur = 1;
    EntreeMontree montree;
    // What the view held for the entry shown when last shown or saved.
    struct Saisie
    {
        std::uint64_t version = 0;
        std::string octets;
        FormatCommentaire format;
    };
    Saisie saisie;
};

// The position of the entry shown, 1-based; 0 before any.
extern std::int32_t NarrationPos;
