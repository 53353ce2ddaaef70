// The contact sheet, driven as a user drives it: pictures added by Enter, a
// double-click and a drop, entries moved by the keyboard and taken out,
// undone and done again; after each, the list editor's bytes, which keep
// every line nobody touched. Nothing is written, and the thumbnails come
// from the pictures.

#include <QAbstractItemModel>
#include <QFile>
#include <QIcon>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

#include "image/miniatures.h"
#include "ui/memo.h"
#include "ui/planche.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

class TstPlanche : public FenetreTest
{
    Q_OBJECT

public:
    TstPlanche() : FenetreTest(Construction::ParTest, Attente::Active, Onglet::Fichier) {}

private slots:
    void initTestCase();
    void init();
    void choisirEtOrdonner();
    void frappeDansLaListe();
    void tuiles();

private:
    // Opens the sheet with F7 and waits until it shows the folder.
    TPlanche *Ouvre();
    // Chooses these rows of a view, the first current.
    static void Choisis(QListView *vue, const QList<int> &rangs);
    QByteArray Liste() const { return Octets(fenetre->MemoDefinirNarration); }
};

void TstPlanche::initTestCase()
{
    FenetreTest::initTestCase();
    // The thumbnails the tests make stay out of the user's cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(Maison() + QStringLiteral("/.cache")));
}

void TstPlanche::init()
{
    FenetreTest::init();
    EcrisImage(Chemin("a.png"), Qt::red, QSize(60, 40));
    EcrisImage(Chemin("b.png"), Qt::green, QSize(40, 60));
    EcrisImage(Chemin("c.png"), Qt::blue);
    EcrisImage(Chemin("d.png"), Qt::yellow);
    EcrisOctets(Chemin("a.png.txt"), "Le port\r\nau matin");
}

TPlanche *TstPlanche::Ouvre()
{
    QTest::keyClick(fenetre.get(), Qt::Key_F7);
    auto *planche = fenetre->findChild<TPlanche *>();
    if (!planche)
        return nullptr;
    if (!QTest::qWaitFor([&] { return planche->ListeImages->model()->rowCount() == 4; }))
        return nullptr;
    return planche;
}

void TstPlanche::Choisis(QListView *vue, const QList<int> &rangs)
{
    vue->setFocus();
    vue->selectionModel()->clear();
    for (const int rang : rangs)
        vue->selectionModel()->select(vue->model()->index(rang, 0), QItemSelectionModel::Select);
    vue->selectionModel()->setCurrentIndex(vue->model()->index(rangs.value(0), 0), QItemSelectionModel::NoUpdate);
}

void TstPlanche::choisirEtOrdonner()
{
    // Lines from elsewhere: one ended by LF, a last one without an end, a
    // picture that is missing.
    Prepare("b.png\nx.png");
    TPlanche *planche = Ouvre();
    QVERIFY(planche);
    QListView *images = planche->ListeImages;
    QListView *bande = planche->BandeNarration;
    QCOMPARE(bande->model()->rowCount(), 2);

    // Enter adds the chosen pictures at the end, in the listing's order.
    Choisis(images, {3, 2});
    QTest::keyClick(images, Qt::Key_Return);
    QCOMPARE(Liste(), QByteArray("b.png\nx.png\r\nc.png\r\nd.png\r\n"));
    // A double-click adds the one clicked.
    const QRect tuileA = images->visualRect(images->model()->index(0, 0));
    QTest::mouseClick(images->viewport(), Qt::LeftButton, {}, tuileA.center());
    QTest::mouseDClick(images->viewport(), Qt::LeftButton, {}, tuileA.center());
    QCOMPARE(Liste(), QByteArray("b.png\nx.png\r\nc.png\r\nd.png\r\na.png\r\n"));
    // Dropped on the strip's first tile: put before it.
    QAbstractItemModel *modeleBande = bande->model();
    std::unique_ptr<QMimeData> glisse(images->model()->mimeData({images->model()->index(3, 0)}));
    modeleBande->dropMimeData(glisse.get(), Qt::CopyAction, -1, -1, modeleBande->index(0, 0));
    QTRY_COMPARE(modeleBande->rowCount(), 6);
    QCOMPARE(Liste(), QByteArray("d.png\r\nb.png\nx.png\r\nc.png\r\nd.png\r\na.png\r\n"));

    // The strip: Ctrl+Shift+Home takes the chosen entries to the front,
    // Ctrl+Shift+Right one place on; they stay chosen.
    Choisis(bande, {5, 3});
    QTest::keyClick(bande, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Liste(), QByteArray("c.png\r\na.png\r\nd.png\r\nb.png\nx.png\r\nd.png\r\n"));
    QTRY_COMPARE(planche->PositionsChoisies(), (std::vector<int>{1, 2}));
    QTest::keyClick(bande, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Liste(), QByteArray("d.png\r\nc.png\r\na.png\r\nb.png\nx.png\r\nd.png\r\n"));
    QTRY_COMPARE(planche->PositionsChoisies(), (std::vector<int>{2, 3}));
    // Dragged within the strip: the same move.
    std::unique_ptr<QMimeData> deplace(modeleBande->mimeData({modeleBande->index(0, 0)}));
    modeleBande->dropMimeData(deplace.get(), Qt::MoveAction, 6, 0, QModelIndex());
    QCOMPARE(Liste(), QByteArray("c.png\r\na.png\r\nb.png\nx.png\r\nd.png\r\nd.png\r\n"));
    // Delete takes them out of the story; the pictures stay.
    Choisis(bande, {0, 1});
    QTest::keyClick(bande, Qt::Key_Delete);
    QCOMPARE(Liste(), QByteArray("b.png\nx.png\r\nd.png\r\nd.png\r\n"));
    QVERIFY(QFile::exists(Chemin("a.png")) && QFile::exists(Chemin("c.png")));

    // Undone to the start, done again once.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(planche, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Liste(), QByteArray("b.png\nx.png"));
    QVERIFY(!planche->Historique->canUndo());
    QTest::keyClick(planche, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Liste(), QByteArray("b.png\nx.png\r\nc.png\r\nd.png\r\n"));

    // Nothing was written: no narration file, side files as they were.
    QCOMPARE(QDir(Dossier()).entryList(QDir::Files),
             (QStringList{"a.png", "a.png.txt", "b.png", "c.png", "d.png"}));
    QCOMPARE(LisOctets(Chemin("a.png.txt")), QByteArray("Le port\r\nau matin"));
    QCOMPARE(erreurs, QStringList());
}

// Text typed in the list editor is the user's: the sheet's history no longer
// applies and cannot undo over it.
void TstPlanche::frappeDansLaListe()
{
    Prepare("a.png\r\n");
    TPlanche *planche = Ouvre();
    QVERIFY(planche);
    Choisis(planche->ListeImages, {1});
    QTest::keyClick(planche->ListeImages, Qt::Key_Return);
    QCOMPARE(Liste(), QByteArray("a.png\r\nb.png\r\n"));
    QVERIFY(planche->Historique->canUndo());

    TMemo *liste = fenetre->MemoDefinirNarration;
    liste->moveCursor(QTextCursor::End);
    QTest::keyClicks(liste, QStringLiteral("c.png"));
    QTRY_VERIFY(!planche->Historique->canUndo());
    QTest::keyClick(planche, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Liste(), QByteArray("a.png\r\nb.png\r\nc.png"));
    // The strip follows the editor, and catches up once shown again after
    // a change made while it was closed.
    QTRY_COMPARE(planche->BandeNarration->model()->rowCount(), 3);
    planche->close();
    fenetre->MemoDefinirNarration->SetOctets("d.png\r\n");
    fenetre->ButtonPlanche->click();
    QVERIFY(planche->isVisible());
    QCOMPARE(planche->BandeNarration->model()->rowCount(), 1);
    QCOMPARE(planche->BandeNarration->model()->index(0, 0).data().toString(), QStringLiteral("1. d.png"));
}

// Each tile shows its picture, upright in its square, and says what it is;
// an entry whose picture is missing stays with its name and a crossed card.
void TstPlanche::tuiles()
{
    Prepare("a.png\r\nmanque.png\r\n");
    TPlanche *planche = Ouvre();
    QVERIFY(planche);
    QVERIFY(planche->Fabrique().AttendsInactif(60000));
    QAbstractItemModel *images = planche->ListeImages->model();
    QAbstractItemModel *bande = planche->BandeNarration->model();
    QTRY_VERIFY(ProcheDe(qvariant_cast<QIcon>(images->index(0, 0).data(Qt::DecorationRole))
                                 .pixmap(128, 128)
                                 .toImage()
                                 .pixelColor(64, 64),
                         Qt::red));
    QVERIFY(ProcheDe(qvariant_cast<QIcon>(images->index(1, 0).data(Qt::DecorationRole))
                             .pixmap(128, 128)
                             .toImage()
                             .pixelColor(64, 64),
                     Qt::green));
    QCOMPARE(images->index(0, 0).data().toString(), QStringLiteral("a.png\nLe port"));
    QCOMPARE(images->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("a.png"));
    QCOMPARE(bande->index(0, 0).data().toString(), QStringLiteral("1. a.png"));
    QCOMPARE(bande->index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("manque.png, image 2 sur 2"));
    QVERIFY(bande->index(1, 0).data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("Manque le fichier")));
    // The thumbnail was kept where the desktop keeps them.
    const std::string uri = UriFichier(QFile::encodeName(Chemin("a.png")).toStdString());
    QVERIFY(QFile::exists(QString::fromStdString(CheminMiniature(uri, planche->Fabrique().Taille()))));
}

QUORVEL_TEST_MAIN(TstPlanche)
#include "tst_planche.moc"
