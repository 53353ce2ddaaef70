/*
 * Shows the working folder's pictures above the narration as two lists of thumbnails, where
 * entries are added, moved and taken out by mouse or keyboard. Ajoute, Retire and Deplace compute
 * a whole new text, and Change pushes it on the undo stack, whose command hands it to the
 * Visionneuse. The NarrationChangee signal then schedules Relis, which rebuilds the strip from the
 * narration. The commands note their text in texteLaisse, by which Relis tells the sheet's own
 * edits from others. Both models read one thumbnail store, filled as FabriqueMiniatures reports
 * pictures ready.
 */
#include "ui/planche.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include <QAbstractListModel>
#include <QAction>
#include <QDataStream>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include "storage/casse.h"
#include "storage/commentaire.h"
#include "storage/edition.h"
#include "storage/fichiers.h"
#include "storage/listing.h"
#include "storage/narration.h"
#include "image/miniatures.h"
#include "image/texte.h"
#include "ui/garde.h"
#include "ui/visionneuse.h"

namespace {

// A tile's picture, in logical pixels.
constexpr int CoteVignette = 128;

// A tile: the picture's square, then two lines of text (the name, and in
// the sheet the comment's first line).
QSize TailleTuile()
{
    // This makes 148 by 176 logical pixels. Vue adds 4 each way for the grid, and the strip's
    // fixed height counts on the resulting 180.
    return QSize(CoteVignette + 20, CoteVignette + 48);
}

// The two formats tell a drop's meaning: picture names are to be added, positions are entries of
// the strip to be moved.
const QString MimeImages = QStringLiteral("application/x-quorvel-images");
const QString MimePositions = QStringLiteral("application/x-quorvel-positions");

// Every tile's picture on a square of the same size, centred, so that tall
// and wide pictures line their names up.
QIcon Carree(const QPixmap &image)
{
    const qreal ratio = image.devicePixelRatio();
    // The square is sized in device pixels, then given its ratio before the painter opens, so the
    // drawing below is in logical pixels. A picture of 256 by 192 at ratio 2 measures 128 by 96
    // and is drawn at (0, 16).
    QPixmap carre(QSize(CoteVignette, CoteVignette) * ratio);
    carre.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined; without the fill the margins around the picture could
    // show anything.
    carre.fill(Qt::transparent);
    QPainter peintre(&carre);
    const QSizeF taille = image.deviceIndependentSize();
    peintre.drawPixmap(QPointF((CoteVignette - taille.width()) / 2, (CoteVignette - taille.height()) / 2), image);
    return QIcon(carre);
}

// Drawn in place of a thumbnail: a grey card while it is being made, crossed
// when there is no picture to show.
QIcon Carte(bool barree)
{
    // 128 by 96, the shape of a landscape picture; Carree then centres it like a real thumbnail.
    QPixmap carte(CoteVignette, CoteVignette * 3 / 4);
    carte.fill(QColor(0xe4, 0xe4, 0xe4));
    QPainter peintre(&carte);
    peintre.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
    peintre.drawRect(carte.rect().adjusted(1, 1, -1, -1));
    if (barree) {
        peintre.drawLine(carte.rect().topLeft(), carte.rect().bottomRight());
        peintre.drawLine(carte.rect().topRight(), carte.rect().bottomLeft());
    }
    peintre.end();
    return Carree(carte);
}

// Writes a 32-bit count, then each string as raw bytes. Names are not turned into QString on the
// way, so one that is not valid UTF-8 arrives unchanged. LisListe must read in this same order.
QByteArray Liste(const std::vector<std::string> &noms)
{
    QByteArray octets;
    QDataStream flux(&octets, QIODevice::WriteOnly);
    flux << qint32(noms.size());
    for (const std::string &nom : noms)
        flux << QByteArray::fromStdString(nom);
    return octets;
}

// Stops at the first read error and keeps the strings read whole until then. Empty data leaves the
// count at 0 and gives an empty list, and so does a negative count.
std::vector<std::string> LisListe(const QByteArray &octets)
{
    QDataStream flux(octets);
    qint32 nombre = 0;
    flux >> nombre;
    std::vector<std::string> noms;
    for (qint32 i = 0; i < nombre && flux.status() == QDataStream::Ok; ++i) {
        QByteArray nom;
        flux >> nom;
        if (flux.status() == QDataStream::Ok)
            noms.push_back(nom.toStdString());
    }
    return noms;
}

} // namespace

// The thumbnails made so far, by picture path, shared by both views.
struct VignettesPlanche
{
    // Both tables are keyed by the path's bytes, the same key the models use in their rangs.
    QHash<QByteArray, QIcon> icones;
    QHash<QByteArray, QString> erreurs;
    // These two are drawn when the store is made, and pixmaps need a running QGuiApplication, so a
    // VignettesPlanche cannot be a static object.
    QIcon attente = Carte(false);
    QIcon absente = Carte(true);

    QIcon Icone(const QByteArray &chemin, bool existe) const
    {
        // A missing file or a recorded error wins over an icon already made; a path known to
        // neither table gets the waiting card.
        if (!existe || erreurs.contains(chemin))
            return absente;
        return icones.value(chemin, attente);
    }
};


// The working folder's pictures, as the listing lists them.
class ModeleImages : public QAbstractListModel
{
public:
    ModeleImages(QObject *parent, const VignettesPlanche &vignettes) : QAbstractListModel(parent), vignettes(vignettes) {}

    // The folder and the names are set before the loop because Chemin builds each path from both.
    // The reset tells the view to forget its old rows, selection included.
    void Definis(const std::string &dossierLu, std::vector<std::string> nomsLus)
    {
        beginResetModel();
        dossier = dossierLu;
        noms = std::move(nomsLus);
        // One empty slot a name: PremiereLigneCommentaire indexes this vector without a check, so
        // it must keep the length of noms.
        lignes.assign(noms.size(), std::nullopt);
        rangs.clear();
        for (std::size_t i = 0; i < noms.size(); ++i)
            rangs[QByteArray::fromStdString(Chemin(int(i)))].push_back(int(i));
        endResetModel();
    }

    // No bounds check here or in Nom: the rank must be a row of the model, from 0 to rowCount() -
    // 1.
    std::string Chemin(int rang) const { return CheminImage(dossier, noms[std::size_t(rang)]); }
    const std::string &Nom(int rang) const { return noms[std::size_t(rang)]; }
    QVector<int> Rangs(const QByteArray &chemin) const { return rangs.value(chemin); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(noms.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(noms.size()))
            return {};
        const int rang = index.row();
        const QString nom = TexteOctets(noms[std::size_t(rang)]);
        const QByteArray chemin = QByteArray::fromStdString(Chemin(rang));
        switch (role) {
        case Qt::DisplayRole: {
            // The first call for a row reads the picture's comment from the disk, so a tile that
            // is not displayed costs no read.
            const QString ligne = PremiereLigneCommentaire(rang);
            return ligne.isEmpty() ? nom : nom + QLatin1Char('\n') + ligne;
        }
        case Qt::DecorationRole:
            // The names come from the folder's own listing, so the file is taken as present; a
            // picture that cannot be read still shows crossed through its recorded error.
            return vignettes.Icone(chemin, true);
        case Qt::ToolTipRole: {
            const QString erreur = vignettes.erreurs.value(chemin);
            return erreur.isEmpty() ? nom : nom + QLatin1Char('\n') + erreur;
        }
        case Qt::AccessibleTextRole:
            return nom;
        case Qt::SizeHintRole:
            return TailleTuile();
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractListModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
    }

    QStringList mimeTypes() const override { return {MimeImages}; }

    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        std::vector<int> choisis;
        for (const QModelIndex &index : indexes)
            choisis.push_back(index.row());
        // The view may hand over the selection in the order of the clicks; sorting puts the names
        // in the sheet's order, which is the order they take in the narration.
        std::sort(choisis.begin(), choisis.end());
        choisis.erase(std::unique(choisis.begin(), choisis.end()), choisis.end());
        std::vector<std::string> liste;
        for (const int rang : choisis)
            liste.push_back(noms[std::size_t(rang)]);
        auto *donnees = new QMimeData;
        donnees->setData(MimeImages, Liste(liste));
        return donnees;
    }

    // Copy only: dragging a picture to the narration leaves it in the sheet.
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    // Read when first shown, kept until the folder is read again.
    QString PremiereLigneCommentaire(int rang) const
    {
        // A reference into the cache, so the assignments below fill the slot itself. It is mutable
        // because data() is const.
        std::optional<QString> &ligne = lignes[std::size_t(rang)];
        if (!ligne) {
            try {
                ligne = PremiereLigne(TexteLignes(LisCommentaire(Chemin(rang)).value_or(std::string())));
            } catch (const std::exception &) {
                // A comment that cannot be read becomes an empty line and is kept as such, so that
                // the failing read is not repeated at each repaint and no exception passes through
                // the view.
                ligne = QString();
            }
        }
        return *ligne;
    }

    // Owned and filled by TPlanche; the model only reads it and is told by dataChanged when a tile
    // has something new to show.
    const VignettesPlanche &vignettes;
    std::string dossier;
    std::vector<std::string> noms;
    mutable std::vector<std::optional<QString>> lignes;
    QHash<QByteArray, QVector<int>> rangs;
};

// The narration, an entry a tile, in its order.
class ModeleBande : public QAbstractListModel
{
public:
    ModeleBande(TPlanche *planche, const VignettesPlanche &vignettes)
        : QAbstractListModel(planche), planche(planche), vignettes(vignettes)
    {
    }

    // Turns the narration's positions, counted from 1, into rows, counted from 0: position 1 is
    // row 0. Paths and the presence of their files are looked up here once, so that painting a
    // tile does not go to the disk.
    void Definis(const IndexNarration &narration, const std::string &dossier)
    {
        beginResetModel();
        entrees.clear();
        chemins.clear();
        existe.clear();
        rangs.clear();
        for (int p = 1; p <= narration.Nombre(); ++p) {
            entrees.push_back(narration.Entree(p));
            const std::string chemin =
                entrees.back().empty() ? std::string() : TrouveCheminCasse(CheminImage(dossier, entrees.back()));
            chemins.push_back(chemin);
            // An entry without a path counts as missing and shows the crossed card.
            existe.push_back(!chemin.empty() && FileExistsUTF8(chemin));
            // The same picture may stand several times in a narration, so one path can lead to
            // several rows, all repainted when its thumbnail is ready.
            rangs[QByteArray::fromStdString(chemin)].push_back(p - 1);
        }
        endResetModel();
    }

    const std::string &Chemin(int rang) const { return chemins[std::size_t(rang)]; }
    bool Existe(int rang) const { return existe[std::size_t(rang)]; }
    QVector<int> Rangs(const QByteArray &chemin) const { return rangs.value(chemin); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(entrees.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(entrees.size()))
            return {};
        const int rang = index.row();
        const QString nom = NomAffiche(entrees[std::size_t(rang)]);
        const QByteArray chemin = QByteArray::fromStdString(chemins[std::size_t(rang)]);
        switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("%1. %2").arg(rang + 1).arg(nom);
        case Qt::DecorationRole:
            return vignettes.Icone(chemin, existe[std::size_t(rang)]);
        case Qt::ToolTipRole:
            if (!existe[std::size_t(rang)])
                return QStringLiteral("Manque le fichier de l'image « %1 »").arg(nom);
            // The recorded error if there is one, otherwise just the name.
            return vignettes.erreurs.value(chemin, nom);
        case Qt::AccessibleTextRole:
            return QStringLiteral("%1, image %2 sur %3").arg(nom).arg(rang + 1).arg(entrees.size());
        case Qt::SizeHintRole:
            return TailleTuile();
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Dropped onto a tile: put before it; between or after the tiles:
        // where the view says.
        const Qt::ItemFlags base = QAbstractListModel::flags(index) | Qt::ItemIsDropEnabled;
        return index.isValid() ? base | Qt::ItemIsDragEnabled : base;
    }

    // This is also what the strip accepts from a drop: its own entries and pictures from the
    // sheet.
    QStringList mimeTypes() const override { return {MimePositions, MimeImages}; }

    // Sends positions counted from 1, in whatever order the view gives the selection; Deplace
    // sorts them.
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        std::vector<std::string> positions;
        for (const QModelIndex &index : indexes)
            positions.push_back(std::to_string(index.row() + 1));
        auto *donnees = new QMimeData;
        donnees->setData(MimePositions, Liste(positions));
        return donnees;
    }

    // Copy has to be accepted as well, since it is the one action the sheet's pictures offer; Move
    // is for the strip's own entries.
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

    // The change goes into the narration; the strip is read again from it.
    // False, so that the view never takes rows out itself.
    bool dropMimeData(const QMimeData *donnees, Qt::DropAction, int ligne, int, const QModelIndex &parent) override
    {
        // The position before which the drop goes. Between tiles, row 2 gives 3; onto the tile of
        // row 2, ligne is -1 and the parent gives 3 too; on empty space with 5 entries it is 6,
        // the end.
        const int avant = ligne >= 0 ? ligne + 1 : parent.isValid() ? parent.row() + 1 : int(entrees.size()) + 1;
        if (donnees->hasFormat(MimePositions)) {
            std::vector<int> positions;
            for (const std::string &p : LisListe(donnees->data(MimePositions)))
                positions.push_back(std::atoi(p.c_str()));
            Protege([&] { planche->Deplace(positions, avant); });
        } else if (donnees->hasFormat(MimeImages)) {
            const std::vector<std::string> noms = LisListe(donnees->data(MimeImages));
            Protege([&] { planche->Ajoute(noms, avant); });
        }
        return false;
    }

private:
    TPlanche *planche;
    const VignettesPlanche &vignettes;
    std::vector<std::string> entrees;
    std::vector<std::string> chemins;
    std::vector<bool> existe;
    QHash<QByteArray, QVector<int>> rangs;
};

namespace {

// One change of the narration by the sheet, undone by putting its text back.
class ChangementNarration : public QUndoCommand
{
public:
    // Keeps both whole texts rather than positions, so undoing needs no knowledge of what the
    // change was. laisse refers to the sheet's texteLaisse, which undo and redo both write.
    ChangementNarration(Visionneuse &modele, std::string avant, std::string apres, std::string &laisse,
                        const QString &quoi)
        : QUndoCommand(quoi), modele(modele), avant(std::move(avant)), apres(std::move(apres)), laisse(laisse)
    {
    }

    // QUndoStack calls this on push too, so it is also what makes the change the first time.
    // laisse is written before the narration changes: a Relis that found the old text there would
    // take the change for someone else's and clear the history.
    void redo() override
    {
        laisse = apres;
        modele.ChangeNarration(apres);
    }
    void undo() override
    {
        laisse = avant;
        modele.ChangeNarration(avant);
    }

private:
    Visionneuse &modele;
    const std::string avant, apres;
    std::string &laisse;
};

QListView *Vue(QWidget *parent, const char *nom, const QString &accessible)
{
    auto *vue = new QListView(parent);
    vue->setObjectName(QLatin1String(nom));
    vue->setAccessibleName(accessible);
    vue->setViewMode(QListView::IconMode);
    // The model orders the tiles, never the view.
    vue->setMovement(QListView::Static);
    vue->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vue->setIconSize(QSize(CoteVignette, CoteVignette));
    // Room for the name and, in the sheet, the comment's first line.
    vue->setGridSize(TailleTuile() + QSize(4, 4));
    // Both models give one size for all tiles, so the view may measure a single one instead of
    // asking for each.
    vue->setUniformItemSizes(true);
    vue->setWordWrap(true);
    vue->setTextElideMode(Qt::ElideRight);
    // Must follow setMovement: Static movement switches dragging off. The strip's drops, switched
    // off by the same call, come back with its setDragDropMode.
    vue->setDragEnabled(true);
    return vue;
}

} // namespace

// Keeps a reference to the Visionneuse, which must outlive this window. The thumbnail store is
// made in the initialiser list because both models below take a reference to it.
TPlanche::TPlanche(QWidget *parent, Visionneuse &modele)
    : QWidget(parent, Qt::Window), modele(modele), vignettes(std::make_unique<VignettesPlanche>())
{
    setObjectName(QStringLiteral("Planche"));
    setWindowTitle(QStringLiteral("Planche - Palimbo"));

    images = new ModeleImages(this, *vignettes);
    bande = new ModeleBande(this, *vignettes);

    ListeImages = Vue(this, "ListeImages", QStringLiteral("Images du dossier de travail"));
    ListeImages->setModel(images);
    ListeImages->setResizeMode(QListView::Adjust);
    ListeImages->setDragDropMode(QAbstractItemView::DragOnly);
    ListeImages->setDefaultDropAction(Qt::CopyAction);

    BandeNarration = Vue(this, "BandeNarration", QStringLiteral("Narration"));
    BandeNarration->setModel(bande);
    BandeNarration->setFlow(QListView::LeftToRight);
    BandeNarration->setWrapping(false);
    BandeNarration->setDragDropMode(QAbstractItemView::DragDrop);
    BandeNarration->setDefaultDropAction(Qt::MoveAction);
    BandeNarration->setDropIndicatorShown(true);
    // One row of the grid, 128 + 52 = 180, then the scroll bar and 8 pixels to spare; as the strip
    // does not wrap, it needs no second row.
    BandeNarration->setFixedHeight(CoteVignette + 52 + BandeNarration->horizontalScrollBar()->sizeHint().height() + 8);

    auto *titreImages = new QLabel(QStringLiteral("&Images du dossier de travail (double-clic ou Entrée : ajouter "
                                                  "à la fin de la narration ; ou les glisser sur la narration) :"),
                                   this);
    titreImages->setBuddy(ListeImages);
    auto *titreBande = new QLabel(QStringLiteral("&Narration (glisser pour ordonner ; Ctrl+Maj+flèches : déplacer ; "
                                                 "Suppr : retirer ; Ctrl+Z : annuler) :"),
                                  this);
    titreBande->setBuddy(BandeNarration);
    titreImages->setWordWrap(true);
    titreBande->setWordWrap(true);

    auto *colonne = new QVBoxLayout(this);
    colonne->addWidget(titreImages);
    colonne->addWidget(ListeImages, 1);
    colonne->addWidget(titreBande);
    colonne->addWidget(BandeNarration);

    Historique = new QUndoStack(this);
    QAction *annuler = Historique->createUndoAction(this, QStringLiteral("Annuler"));
    annuler->setShortcuts(QKeySequence::Undo);
    QAction *refaire = Historique->createRedoAction(this, QStringLiteral("Refaire"));
    QList<QKeySequence> touchesRefaire = QKeySequence::keyBindings(QKeySequence::Redo);
    // Both usual redo keys work whatever the platform's own is; one it already lists is not added
    // twice.
    for (const QKeySequence &touche : {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
        if (!touchesRefaire.contains(touche))
            touchesRefaire << touche;
    }
    refaire->setShortcuts(touchesRefaire);
    // No menu or button carries these actions, so they must be added to the window itself for
    // their shortcuts to work.
    addAction(annuler);
    addAction(refaire);

    // The filter sees the keys before the lists do, which lets it take those that Qt's views would
    // use for moving about.
    ListeImages->installEventFilter(this);
    BandeNarration->installEventFilter(this);
    connect(ListeImages, &QAbstractItemView::doubleClicked, this, [this] { Protege([this] { AjouteChoisies(); }); });
    connect(&modele, &Visionneuse::NarrationChangee, this, &TPlanche::PrevoitRelecture);
    connect(&modele, &Visionneuse::DossierChange, this, &TPlanche::PrevoitRelecture);
    for (QListView *vue : {ListeImages, BandeNarration}) {
        for (QScrollBar *barre : {vue->verticalScrollBar(), vue->horizontalScrollBar()})
            connect(barre, &QScrollBar::valueChanged, this, [this] {
                // Scrolling sends many values. The first starts a 30 ms wait and the others are
                // dropped until it ends, then the tiles in view at that moment are asked for. The
                // wait is not restarted, so a long scroll still asks along the way.
                if (demandePrevue)
                    return;
                demandePrevue = true;
                QTimer::singleShot(30, this, [this] {
                    demandePrevue = false;
                    DemandeVisibles();
                });
            });
    }

    resize(1000, 700);
    // Keeps the window within the screen with room to spare: where 1366 by 728 is available, 1000
    // by 700 becomes 1000 by 648.
    if (const QScreen *ecran = parent ? parent->screen() : QGuiApplication::primaryScreen())
        resize(size().boundedTo(ecran->availableSize() - QSize(40, 80)));
    // Called directly because PrevoitRelecture, with the window still hidden, would only set
    // aRelire.
    Relis();
}

// Left to QWidget's own clean-up of children, the maker of thumbnails would go after the members,
// among them the store its Prete handler writes to.
TPlanche::~TPlanche()
{
    // Its workers first: what they finish is no longer told to anyone.
    delete fabrique;
    fabrique = nullptr;
}

// Makes the maker on first use and replaces it when the needed size changes, so the reference
// should not be kept from one call to the next.
FabriqueMiniatures &TPlanche::Fabrique()
{
    // Thumbnails at the screen's device pixels: a denser screen takes the
    // next size of the cache.
    const TailleMiniature taille = TaillePour(int(CoteVignette * devicePixelRatioF()));
    // Reached when the window has come to a screen of another density. The icons of the old size
    // are dropped with the maker, and the tiles show the waiting card until new ones are ready.
    if (fabrique && fabrique->Taille() != taille) {
        delete fabrique;
        fabrique = nullptr;
        vignettes->icones.clear();
    }
    if (!fabrique) {
        fabrique = new FabriqueMiniatures(this, taille);
        connect(fabrique, &FabriqueMiniatures::Prete, this, [this](const QByteArray &chemin, const Miniature &m) {
            VignettesPlanche &v = *vignettes;
            // A null image means the thumbnail failed; its message goes to the tooltip and the
            // tile is crossed.
            if (m.image.isNull()) {
                v.erreurs.insert(chemin, m.erreur);
            } else {
                QPixmap image = QPixmap::fromImage(m.image);
                // Brings the longer side to 128 logical pixels: 256 by 192 gets ratio 2 and shows
                // as 128 by 96. The floor of 1 leaves a picture of 64 by 48 at its own size
                // instead of enlarging it.
                image.setDevicePixelRatio(std::max<qreal>(1, qreal(std::max(image.width(), image.height())) / CoteVignette));
                v.icones.insert(chemin, Carree(image));
            }
            // Only the rows showing this path are repainted, first in the sheet, then in the
            // strip.
            for (const int rang : images->Rangs(chemin))
                emit images->dataChanged(images->index(rang), images->index(rang), {Qt::DecorationRole, Qt::ToolTipRole});
            for (const int rang : bande->Rangs(chemin))
                emit bande->dataChanged(bande->index(rang), bande->index(rang), {Qt::DecorationRole, Qt::ToolTipRole});
        });
    }
    return *fabrique;
}

void TPlanche::PrevoitRelecture()
{
    // Closed, the sheet follows nothing: typing in a long list must not
    // cost a look at every picture per key. It reads all again when shown.
    if (!isVisible()) {
        aRelire = true;
        return;
    }
    // Several signals before the next turn of the event loop lead to a single Relis.
    if (relecturePrevue)
        return;
    relecturePrevue = true;
    // Waiting for the event loop also lets the undo command or the drop that caused the change
    // finish before the strip's model is reset.
    QTimer::singleShot(0, this, [this] { Protege([this] { Relis(); }); });
}

// Brings both lists in line with the Visionneuse, rebuilding only what differs from the last
// reading, then restores the selection and asks for the thumbnails.
void TPlanche::Relis()
{
    // Cleared first, so that an exception further down does not block later readings.
    relecturePrevue = false;
    const std::string dossier = modele.Dossier();
    // Holding the shared pointer keeps this index alive to the end, even if the Visionneuse takes
    // another meanwhile.
    const std::shared_ptr<const IndexNarration> narration = modele.Narration();
    // A folder that gave no picture is listed again at each reading, so that pictures put there
    // since can appear.
    const bool autreDossier = dossier != dossierLu || images->rowCount() == 0;
    // Typed in the list editor, or another narration opened: what the sheet
    // did can no longer be undone as it was.
    if (narration->Texte() != texteLaisse) {
        Historique->clear();
        // The foreign text becomes the new reference, so the history is cleared once for it and
        // not again at the next reading.
        texteLaisse = narration->Texte();
    }
    if (autreDossier) {
        Fabrique().Abandonne();
        dossierLu = dossier;
        images->Definis(dossier, ListeFichiersImages(dossier));
    }
    // The selection and the current tile are read before Definis, whose model reset empties both.
    const std::vector<int> choisies = PositionsChoisies();
    const int courante = BandeNarration->currentIndex().row();
    // The folder counts as well as the text, since the same entries lead to other files in another
    // folder.
    if (autreDossier || narration->Texte() != texteLu) {
        texteLu = narration->Texte();
        bande->Definis(*narration, dossier);
    }
    // What was chosen stays chosen where it now stands (see Deplace).
    if (!aChoisir.empty() || !choisies.empty()) {
        // Positions left by the sheet's own change win over the old selection, and serve once.
        const std::vector<int> positions = aChoisir.empty() ? choisies : aChoisir;
        aChoisir.clear();
        QItemSelection selection;
        for (const int p : positions) {
            // Old positions may lie past the end when the narration has become shorter; those are
            // left out.
            if (p >= 1 && p <= bande->rowCount())
                selection.select(bande->index(p - 1), bande->index(p - 1));
        }
        BandeNarration->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        // NoUpdate moves the keyboard focus to the first chosen entry without touching the
        // selection just made.
        if (!positions.empty() && positions.front() >= 1 && positions.front() <= bande->rowCount())
            BandeNarration->selectionModel()->setCurrentIndex(bande->index(positions.front() - 1),
                                                               QItemSelectionModel::NoUpdate);
    } else if (courante >= 0 && courante < bande->rowCount()) {
        // Nothing was chosen, so only the keyboard's place in the strip is kept.
        BandeNarration->selectionModel()->setCurrentIndex(bande->index(courante), QItemSelectionModel::NoUpdate);
    }

    // Every picture, then what is on the screen before it.
    std::vector<std::string> chemins;
    for (int i = 0; i < images->rowCount(); ++i)
        chemins.push_back(images->Chemin(i));
    for (int i = 0; i < bande->rowCount(); ++i) {
        // An entry without its file would have no thumbnail to make.
        if (bande->Existe(i))
            chemins.push_back(bande->Chemin(i));
    }
    std::reverse(chemins.begin(), chemins.end());
    // The whole list goes in first and DemandeVisibles after it, so that the tiles in view are the
    // latest asked.
    Fabrique().Demande(chemins);
    DemandeVisibles();
}

// Walks all the rows of both lists and keeps those whose rectangle meets the viewport, so a tile
// only partly in view counts. The two functions passed along stand in for a common base, which the
// models do not have.
void TPlanche::DemandeVisibles()
{
    std::vector<std::string> chemins;
    const auto visibles = [&](QListView *vue, auto chemin, auto existe) {
        const QRect zone = vue->viewport()->rect();
        QAbstractItemModel *m = vue->model();
        for (int i = 0; i < m->rowCount(); ++i) {
            if (existe(i) && vue->visualRect(m->index(i, 0)).intersects(zone))
                chemins.push_back(chemin(i));
        }
    };
    visibles(
        BandeNarration, [this](int i) { return bande->Chemin(i); }, [this](int i) { return bande->Existe(i); });
    visibles(
        ListeImages, [this](int i) { return images->Chemin(i); }, [](int) { return true; });
    // The first asked comes first: the sheet's screen, then the strip's.
    std::reverse(chemins.begin(), chemins.end());
    if (!chemins.empty())
        Fabrique().Demande(chemins);
}

void TPlanche::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Changes that came while the window was hidden are caught up here in one reading, however
    // many there were.
    if (aRelire) {
        aRelire = false;
        Protege([this] { Relis(); });
    }
    // The visible tiles are known once laid out.
    QTimer::singleShot(0, this, [this] { DemandeVisibles(); });
}

// Positions counted from 1, in ascending order: the key handling relies on it to take front() as
// the first chosen and back() as the last.
std::vector<int> TPlanche::PositionsChoisies() const
{
    std::vector<int> positions;
    for (const QModelIndex &index : BandeNarration->selectionModel()->selectedIndexes())
        positions.push_back(index.row() + 1);
    std::sort(positions.begin(), positions.end());
    return positions;
}

// The way all the sheet's edits take. A text that comes out the same, as when entries are dropped
// where they stood, adds no step to the history.
void TPlanche::Change(const std::string &apres, const QString &quoi)
{
    const std::string avant = modele.Narration()->Texte();
    if (apres == avant)
        return;
    // The stack takes ownership of the command and runs its redo at once, which is what changes
    // the narration.
    Historique->push(new ChangementNarration(modele, avant, apres, texteLaisse, quoi));
}

void TPlanche::Ajoute(const std::vector<std::string> &noms, int avant)
{
    if (noms.empty())
        return;
    const std::shared_ptr<const IndexNarration> narration = modele.Narration();
    // Nombre() + 1 is a valid place and means after the last entry.
    avant = std::clamp(avant, 1, narration->Nombre() + 1);
    aChoisir.clear();
    // The new entries will be the chosen ones: three names put before position 4 stand at 4, 5 and
    // 6.
    for (std::size_t i = 0; i < noms.size(); ++i)
        aChoisir.push_back(avant + int(i));
    Change(InsereEntrees(*narration, avant, noms), QStringLiteral("Ajouter"));
}

void TPlanche::AjouteChoisies()
{
    std::vector<int> rangs;
    for (const QModelIndex &index : ListeImages->selectionModel()->selectedIndexes())
        rangs.push_back(index.row());
    // Puts the pictures in the sheet's order, not in the order they were clicked.
    std::sort(rangs.begin(), rangs.end());
    std::vector<std::string> noms;
    for (const int rang : rangs)
        noms.push_back(images->Nom(rang));
    Ajoute(noms, modele.Narration()->Nombre() + 1);
}

// The positions must be free of duplicates, since their number is subtracted to know how many
// entries remain. PositionsChoisies gives them so.
void TPlanche::Retire(const std::vector<int> &positions)
{
    if (positions.empty())
        return;
    const std::shared_ptr<const IndexNarration> narration = modele.Narration();
    // The tile after the last taken out takes the focus.
    const int reste = narration->Nombre() - int(positions.size());
    // With 3 and 5 taken out of 10 entries, position 3 is chosen, where the former entry 4 now
    // stands; with 9 and 10 taken out it is 8, the new last. The inner max keeps the bounds in
    // order for std::clamp when nothing remains.
    aChoisir = {std::clamp(*std::min_element(positions.begin(), positions.end()), 1, std::max(1, reste))};
    if (reste < 1)
        aChoisir.clear();
    Change(RetireEntrees(*narration, positions), QStringLiteral("Retirer"));
}

void TPlanche::Deplace(const std::vector<int> &positions, int avant)
{
    if (positions.empty())
        return;
    const std::shared_ptr<const IndexNarration> narration = modele.Narration();
    // A drop gives the positions in the order of the selection, while the count and the new places
    // below need them sorted and without repeats.
    std::vector<int> triees = positions;
    std::sort(triees.begin(), triees.end());
    triees.erase(std::unique(triees.begin(), triees.end()), triees.end());
    avant = std::clamp(avant, 1, narration->Nombre() + 1);
    // Where the block lands: after the entries left before `avant`.
    const int avantBloc = avant - 1 - int(std::count_if(triees.begin(), triees.end(), [&](int p) { return p < avant; }));
    // With 2 and 5 moved before 4, one of them stands before 4, so avantBloc is 4 - 1 - 1 = 2. The
    // entries left there are 1 and 3, and the block takes positions 3 and 4.
    aChoisir.clear();
    for (std::size_t i = 0; i < triees.size(); ++i)
        aChoisir.push_back(avantBloc + 1 + int(i));
    Change(DeplaceEntrees(*narration, triees, avant), QStringLiteral("Déplacer"));
}

// True means the key was dealt with and the view will not see it; false leaves it to the view.
bool TPlanche::TraiteToucheBande(QKeyEvent *touche)
{
    // The keypad's own flag is taken off, so its arrows and Delete work like the others.
    const Qt::KeyboardModifiers modificateurs = touche->modifiers() & ~Qt::KeypadModifier;
    const std::vector<int> choisies = PositionsChoisies();
    if (modificateurs == Qt::NoModifier && touche->key() == Qt::Key_Delete) {
        Protege([&] { Retire(choisies); });
        return true;
    }
    // Ctrl+arrows move the current tile without choosing in Qt's views,
    // with Shift as without: Ctrl+Shift moves the chosen entries instead.
    if (modificateurs != (Qt::ControlModifier | Qt::ShiftModifier) || choisies.empty())
        return false;
    const int nombre = modele.Narration()->Nombre();
    int avant = 0;
    switch (touche->key()) {
    // With 3 and 4 chosen, Left asks for a move before 2 and the block lands on 2 and 3. A
    // scattered choice is gathered: 2 and 5 become 1 and 2.
    case Qt::Key_Left: avant = std::max(1, choisies.front() - 1); break;
    // One past the entry that follows the block: with 3 and 4 chosen, a move before 6 lands it on
    // 4 and 5. The limit of nombre + 1 holds a block already at the end in place.
    case Qt::Key_Right: avant = std::min(nombre + 1, choisies.back() + 2); break;
    case Qt::Key_Home: avant = 1; break;
    case Qt::Key_End: avant = nombre + 1; break;
    default: return false;
    }
    Protege([&] { Deplace(choisies, avant); });
    return true;
}

bool TPlanche::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *touche = static_cast<QKeyEvent *>(event);
        if (watched == BandeNarration)
            return TraiteToucheBande(touche);
        // Both Enter keys count, with no modifier held; other combinations go on to the list.
        if (watched == ListeImages && (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter)
            && (touche->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Protege([this] { AjouteChoisies(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
