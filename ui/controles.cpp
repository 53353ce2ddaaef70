#include "ui/controles.h"

#include <algorithm>
#include <vector>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVariant>

#include "storage/commentaire.h"
#include "storage/encodage.h"
#include "storage/listing.h"
#include "ui/garde.h"
#include "ui/memo.h"

namespace {

constexpr int LargeurBouton = 23;

// Gives every row of a list the same fixed height.
class DelegueHauteurFixe : public QStyledItemDelegate
{
public:
    DelegueHauteurFixe(int hauteur, QObject *parent)
        : QStyledItemDelegate(parent), hauteur(hauteur)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), hauteur);
    }

private:
    int hauteur;
};

// Places the line edit and the button of a field with a chooser button: the
// button takes the last 23 pixels of the field's own width.
void PlaceChamp(QWidget *champ, QLineEdit *edit, QToolButton *bouton)
{
    const int largeur = champ->width();
    const int hauteur = champ->height();
    const int largeurEdit = std::max(0, largeur - LargeurBouton);
    edit->setGeometry(0, 0, largeurEdit, hauteur);
    bouton->setGeometry(largeurEdit, 0, std::min(LargeurBouton, largeur), hauteur);
}

// The chooser buttons' open-folder icon, drawn here rather than asked of the
// style: the style would search the desktop's icon themes first, which costs
// more than the rest of the field at start-up. Drawn at one and two times the
// button's icon size, so that it stays sharp on a scaled screen.
QIcon IconeDossier()
{
    QIcon icone;
    for (const int taille : {16, 32}) {
        QImage image(taille, taille, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter peintre(&image);
        peintre.setRenderHint(QPainter::Antialiasing);
        peintre.scale(taille / 16.0, taille / 16.0);
        const QPen trait(QColor(0x8a, 0x5a, 0x19), 0.8);
        // The back of the folder, with its tab.
        QPainterPath dos;
        dos.moveTo(1.5, 13.5);
        dos.lineTo(1.5, 3.5);
        dos.lineTo(6, 3.5);
        dos.lineTo(7.5, 5);
        dos.lineTo(13.5, 5);
        dos.lineTo(13.5, 13.5);
        dos.closeSubpath();
        peintre.setPen(trait);
        peintre.setBrush(QColor(0xc8, 0x8e, 0x3c));
        peintre.drawPath(dos);
        // A sheet inside.
        peintre.setPen(Qt::NoPen);
        peintre.setBrush(QColor(0xfa, 0xf6, 0xee));
        peintre.drawRect(QRectF(3, 6, 9.5, 5));
        // The open front, tilted towards the viewer.
        QPainterPath devant;
        devant.moveTo(1.5, 13.5);
        devant.lineTo(3.5, 7.5);
        devant.lineTo(15, 7.5);
        devant.lineTo(13.5, 13.5);
        devant.closeSubpath();
        QLinearGradient degrade(0, 7.5, 0, 13.5);
        degrade.setColorAt(0, QColor(0xf2, 0xc7, 0x6e));
        degrade.setColorAt(1, QColor(0xd4, 0x9a, 0x45));
        peintre.setPen(trait);
        peintre.setBrush(degrade);
        peintre.drawPath(devant);
        peintre.end();
        icone.addPixmap(QPixmap::fromImage(image));
    }
    return icone;
}

// The colour with a one-pixel grey border. Set pixel by pixel: the window
// makes 102 of them at start-up, and a painter costs more than the swatch.
QPixmap Echantillon(std::int32_t couleur)
{
    const QColor fond = CouleurQt(couleur);
    QImage image(16, 12, fond.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(fond);
    const QRgb bord = qRgb(64, 64, 64);
    const int droite = image.width() - 1;
    const int bas = image.height() - 1;
    for (int x = 0; x <= droite; ++x) {
        image.setPixel(x, 0, bord);
        image.setPixel(x, bas, bord);
    }
    for (int y = 1; y < bas; ++y) {
        image.setPixel(0, y, bord);
        image.setPixel(droite, y, bord);
    }
    return QPixmap::fromImage(image);
}

} // namespace

// ---------------------------------------------------------------------------

TChampChoix::TChampChoix(QWidget *parent, const QString &bulle)
    : QWidget(parent), edit(new QLineEdit(this)), bouton(new QToolButton(this))
{
    // The button is clicked, never tabbed to: the field is one keyboard stop.
    bouton->setFocusPolicy(Qt::NoFocus);
    bouton->setIcon(IconeDossier());
    bouton->setText(QStringLiteral("…"));
    bouton->setToolTip(bulle);
    setFocusProxy(edit);
    setFocusPolicy(edit->focusPolicy());
    PlaceChamp(this, edit, bouton);
    connect(bouton, &QToolButton::clicked, this, [this] { Protege([this] { OuvreChoix(); }); });
}

void TChampChoix::DefinisTexte(const QString &texte)
{
    octets.clear();
    texteOctets.clear();
    if (texte == edit->text())
        return;
    edit->setText(texte);
}

void TChampChoix::DefinisOctets(const std::string &chemin)
{
    const QString texte = TexteOctets(chemin);
    // The bytes first: the change event the text raises reads them.
    const bool change = texte != edit->text();
    const bool autresOctets = chemin != Octets();
    octets = chemin;
    texteOctets = texte;
    if (change)
        edit->setText(texte);
    else if (autresOctets)
        OctetsChanges();
}

std::string TChampChoix::Octets() const
{
    const QString texte = edit->text();
    if (!octets.empty() && texte == texteOctets)
        return octets;
    return texte.toStdString();
}

QSize TChampChoix::sizeHint() const
{
    const QSize taille = edit->sizeHint();
    return QSize(taille.width() + LargeurBouton, taille.height());
}

void TChampChoix::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PlaceChamp(this, edit, bouton);
}

// ---------------------------------------------------------------------------

TDirectoryEdit::TDirectoryEdit(QWidget *parent) : TChampChoix(parent, QStringLiteral("Choisir un dossier"))
{
    ChoisisDossier = [this](const QString &depart) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Choisir un dossier"), depart);
    };
    connect(Edit(), &QLineEdit::textChanged, this, &TDirectoryEdit::Change);
}

QString TDirectoryEdit::Directory() const
{
    return Edit()->text();
}

void TDirectoryEdit::SetDirectory(const QString &dossier)
{
    DefinisTexte(dossier);
}

void TDirectoryEdit::OuvreChoix()
{
    const QString affiche = Directory();
    const QString depart = !affiche.isEmpty() && QFileInfo(affiche).isDir() ? affiche : rootDir;
    if (!ChoisisDossier)
        return;
    const QString choix = ChoisisDossier(depart);
    if (!choix.isEmpty())
        SetDirectory(QDir::toNativeSeparators(choix));
}

// ---------------------------------------------------------------------------

TFileNameEdit::TFileNameEdit(QWidget *parent) : TChampChoix(parent, QStringLiteral("Choisir un fichier"))
{
    ChoisisFichier = [this](const QString &dossier, const QString &proposition) {
        QFileDialog dialogue(this, QStringLiteral("Ouvrir un fichier"));
        dialogue.setAcceptMode(QFileDialog::AcceptOpen);
        // Any name is accepted, even one that does not exist yet.
        dialogue.setFileMode(QFileDialog::AnyFile);
        dialogue.setNameFilter(QStringLiteral("*.narration"));
        dialogue.setDirectory(dossier);
        if (!proposition.isEmpty()) {
            // A full path whose folder exists is proposed whole, so accepting
            // at once gives back the same file; otherwise only its name is
            // proposed, in the starting folder.
            const QFileInfo info(proposition);
            if (info.isAbsolute() && info.absoluteDir().exists())
                dialogue.selectFile(proposition);
            else
                dialogue.selectFile(info.fileName());
        }
        if (dialogue.exec() != QDialog::Accepted)
            return QString();
        return dialogue.selectedFiles().value(0);
    };
}

QString TFileNameEdit::FileName() const
{
    return Edit()->text();
}

void TFileNameEdit::SetFileName(const QString &nom)
{
    DefinisTexte(nom);
}

void TFileNameEdit::OuvreChoix()
{
    if (!ChoisisFichier)
        return;
    const QString choix = ChoisisFichier(initialDir, FileName());
    if (choix.isEmpty())
        return;
    // Relative to the starting folder when the dialog hands back a bare name.
    const QString complet = QFileInfo(QDir(initialDir), choix).absoluteFilePath();
    SetFileName(QDir::toNativeSeparators(complet));
}

// ---------------------------------------------------------------------------

TFileListBox::TFileListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Uniform rows keep the load of a folder of many thousand names fast.
    setUniformItemSizes(true);
    setItemDelegate(new DelegueHauteurFixe(15, this));
}

void TFileListBox::SetDirectoryOctets(const std::string &dossier)
{
    if (charge && dossier == directory)
        return;
    directory = dossier;
    charge = true;
    Recharge();
}

void TFileListBox::Recharge()
{
    clear();
    const std::vector<std::string> noms = ListeFichiersImages(directory);
    QStringList liste;
    liste.reserve(static_cast<qsizetype>(noms.size()));
    for (const std::string &nom : noms)
        liste.append(TexteOctets(nom));
    addItems(liste);
    // A name that is not UTF-8 is shown decoded; its bytes go with it.
    for (std::size_t i = 0; i < noms.size(); ++i) {
        if (!EstUtf8Valide(noms[i]))
            item(static_cast<int>(i))->setData(Qt::UserRole, QByteArray::fromStdString(noms[i]));
    }
}

std::vector<int> TFileListBox::LignesChoisies() const
{
    // selectedItems() follows the order of the clicks; the listing's order
    // is what counts.
    std::vector<int> lignes;
    const QModelIndexList choisis = selectionModel()->selectedIndexes();
    lignes.reserve(static_cast<std::size_t>(choisis.size()));
    for (const QModelIndex &index : choisis)
        lignes.push_back(index.row());
    std::sort(lignes.begin(), lignes.end());
    lignes.erase(std::unique(lignes.begin(), lignes.end()), lignes.end());
    return lignes;
}

std::string TFileListBox::OctetsSelection() const
{
    std::string noms;
    bool premier = true;
    for (const int ligne : LignesChoisies()) {
        if (!premier)
            noms += "\r\n";
        premier = false;
        const QVariant octets = item(ligne)->data(Qt::UserRole);
        noms += octets.isValid() ? octets.toByteArray().toStdString() : item(ligne)->text().toStdString();
    }
    return noms;
}

// ---------------------------------------------------------------------------

void FixeHauteurLignes(QComboBox *boite, int hauteur)
{
    boite->setItemDelegate(new DelegueHauteurFixe(hauteur, boite));
}

TColorBox::TColorBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    setIconSize(QSize(16, 12));
    setItemDelegate(new DelegueHauteurFixe(16, this));
    for (const CouleurNommee &couleur : ListeCouleurs)
        addItem(QIcon(Echantillon(couleur.valeur)), QString::fromUtf8(couleur.nom),
                QVariant(static_cast<int>(couleur.valeur)));
    SetSelected(clBlack);
    // Only a pick by the user (mouse, keyboard or wheel) is a change; values
    // set from code raise nothing.
    connect(this, &QComboBox::activated, this, [this](int index) {
        valeur = static_cast<std::int32_t>(itemData(index).toInt());
        emit Change();
    });
}

void TColorBox::SetSelected(std::int32_t couleur)
{
    valeur = couleur;
    setCurrentIndex(findData(QVariant(static_cast<int>(couleur))));
}

// ---------------------------------------------------------------------------

TImage::TImage(QWidget *parent) : QWidget(parent)
{
    // Without a picture the page shows through.
    setAutoFillBackground(false);
}

void TImage::SetPicture(const QImage &nouvelle)
{
    image = nouvelle;
    update();
}

void TImage::Clear()
{
    image = QImage();
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    if (image.isNull())
        return;
    QPainter peintre(this);
    // A picture with fewer pixels than the screen's is enlarged smoothly,
    // as a picture is everywhere else.
    if (image.devicePixelRatio() != devicePixelRatioF())
        peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    peintre.drawImage(0, 0, image);
}
