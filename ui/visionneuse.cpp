#include "ui/visionneuse.h"

#include <utility>

#include "storage/narration.h"
#include "image/chargement.h"

std::int32_t NarrationPos = 0;

namespace {

bool MemeFormat(const FormatCommentaire &a, const FormatCommentaire &b)
{
    return a.taille == b.taille && a.style == b.style && a.police == b.police && a.fond == b.fond;
}

// The user's answer to a question before a change is thrown away: let go,
// kept, or saved first (and let go only if the save took).
bool Decide(ReponseAbandon reponse, const std::function<bool()> &enregistre)
{
    switch (reponse) {
    case ReponseAbandon::NePasEnregistrer:
        return true;
    case ReponseAbandon::Annuler:
        return false;
    case ReponseAbandon::Enregistrer:
        break;
    }
    return enregistre();
}

} // namespace

Visionneuse::Visionneuse(QObject *parent, VueEntree &vue, QSize cadre) : QObject(parent), vue(vue), cadre(cadre)
{
    setObjectName(QStringLiteral("Visionneuse"));
}

Visionneuse::~Visionneuse() = default;

void Visionneuse::DefinisLectureTexte(std::function<std::string()> lecture)
{
    lectureTexte = std::move(lecture);
    texteAJour = false;
}

void Visionneuse::TexteModifie()
{
    texteAJour = false;
    emit NarrationChangee();
}

void Visionneuse::DefinisEcritureTexte(std::function<void(const std::string &)> ecriture)
{
    ecritureTexte = std::move(ecriture);
}

void Visionneuse::ChangeNarration(const std::string &octets)
{
    if (ecritureTexte)
        ecritureTexte(octets);
}

void Visionneuse::NoteNarrationEnregistree(const std::string &fichier)
{
    texteEnregistre = Narration()->Texte();
    fichierNarration = fichier;
}

bool Visionneuse::NarrationModifiee() const
{
    return Narration()->Texte() != texteEnregistre;
}

bool Visionneuse::AccepteAbandonNarration(const std::function<ReponseAbandon()> &question,
                                          const std::function<void()> &enregistre)
{
    if (!NarrationModifiee())
        return true;
    return Decide(question ? question() : ReponseAbandon::Annuler, [&] {
        if (enregistre)
            enregistre();
        return !NarrationModifiee();
    });
}

std::shared_ptr<const IndexNarration> Visionneuse::Narration() const
{
    // Reading the text and finding its entries costs in proportion to its
    // length: done again only once it changed. An edit that leaves the same
    // bytes (one undone, the same text set again) keeps what was found.
    if (!narration || !texteAJour) {
        std::string octets = lectureTexte ? lectureTexte() : std::string();
        if (!narration || octets != narration->Texte()) {
            narration = std::make_shared<const IndexNarration>(std::move(octets));
            ++versionTexte;
        }
        texteAJour = true;
    }
    return narration;
}

int Visionneuse::Nombre() const
{
    return Narration()->Nombre();
}

void Visionneuse::DefinisDossier(const std::string &nouveau)
{
    dossier = nouveau;
    emit DossierChange();
}

Prechargement &Visionneuse::Decodeur()
{
    // Pictures are decoded at the device pixels of the screen the pane is
    // on; on a screen of another density they decode anew for it.
    const qreal ratio = vue.RatioPane();
    if (prechargement && ratio != ratioDecodeur) {
        delete prechargement;
        prechargement = nullptr;
    }
    if (!prechargement) {
        prechargement = new Prechargement(this, TailleAppareil(cadre, ratio));
        ratioDecodeur = ratio;
    }
    return *prechargement;
}

void Visionneuse::DonneImageAvance(std::future<ImageAvance> image)
{
    Decodeur().DonneImageAvance(std::move(image));
}

// The viewer's whole path, one step per line. A step that throws ends the
// path there: the steps before it keep their effect and the rest do not run.
// So a picture that cannot be loaded leaves the previous entry on screen
// whole, and a format file that cannot be read leaves the new picture and
// name with the format controls at their defaults, the pane's format and
// comment still those of the previous entry. The background decoder paces
// itself on the steps it is told of.
void Visionneuse::Montre()
{
    // What the view holds afterwards was shown, not typed, even when a step
    // failed after changing some of it.
    struct NoteALaFin
    {
        Visionneuse &v;
        ~NoteALaFin() { v.NoteSaisie(); }
    } note{*this};

    const std::shared_ptr<const IndexNarration> texte = Narration();
    const EntreeAffichee entree = DecritEntree(*texte, dossier, NarrationPos, versionTexte);
    Prechargement &decodeur = Decodeur();
    decodeur.Suis(entree.voisinage);
    const EntreeLue lue =
        LisEntree(entree, [&decodeur](const std::string &chemin) { return decodeur.Charge(chemin); });
    if (lue.Manquante()) {
        // The format controls keep their values: a save writes them with the
        // message as the comment.
        vue.MontreImageManquante(lue.commentaire);
        vue.MontreNom(entree.nom);
        NoteMontree(lue);
    } else {
        if (lue.erreurImage)
            std::rethrow_exception(lue.erreurImage);
        QImage image = lue.image;
        image.setDevicePixelRatio(RatioDessin(image.size(), cadre, ratioDecodeur));
        vue.MontreImage(image);
        vue.MontreNom(entree.nom);
        NoteMontree(lue);
        // The defaults when the format file cannot be read.
        vue.MontreFormat(lue.format);
        if (lue.erreurFormat)
            std::rethrow_exception(lue.erreurFormat);
        vue.AppliqueFormat();
        if (lue.erreurCommentaire)
            std::rethrow_exception(lue.erreurCommentaire);
        // The bytes go in as read, so an unedited comment is saved back unchanged.
        vue.MontreCommentaire(lue.commentaire);
    }
    decodeur.PrechargeVoisins();
}

void Visionneuse::NoteMontree(const EntreeLue &lue)
{
    const int position = lue.entree.voisinage.position;
    montree.montre = position >= 1 && position <= Nombre();
    montree.position = position;
    montree.nom = lue.entree.nom;
    montree.cotes = montree.montre ? lue.entree.cotes : std::string();
}

void Visionneuse::NoteSaisie()
{
    saisie.version = vue.VersionCommentaire();
    saisie.octets = vue.CommentaireSaisi();
    saisie.format = vue.FormatSaisi();
}

void Visionneuse::Enregistre()
{
    if (!montree.montre)
        return;
    EcrisCommentaire(montree.cotes, vue.CommentaireSaisi());
    EcrisFormat(montree.cotes, vue.FormatSaisi());
    NoteSaisie();
}

bool Visionneuse::Modifie() const
{
    if (!montree.montre)
        return false;
    if (!MemeFormat(vue.FormatSaisi(), saisie.format))
        return true;
    // The bytes are compared only once the text changed at all.
    return vue.VersionCommentaire() != saisie.version && vue.CommentaireSaisi() != saisie.octets;
}

bool Visionneuse::AccepteAbandon(const std::function<ReponseAbandon(const QString &)> &question)
{
    if (!Modifie())
        return true;
    return Decide(question ? question(montree.nom) : ReponseAbandon::Annuler, [this] {
        Enregistre();
        return !Modifie();
    });
}
