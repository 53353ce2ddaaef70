// The File tab through the window: the listing, appending pictures to the
// list editor, opening and saving narrations, and the two choosers.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "ui/controles.h"
#include "ui/memo.h"
#include "ui/tform1.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

namespace {

// Drives the File tab of the main window with simulated clicks and keys, then compares the
// listing, the list editor, the files on disk, the caption, the tab shown and the viewer position
// with expected values. Data tables feed the add, open and save tests with normal and failing
// cases, and the last test strings these steps into one session. Tests build their folders and
// files first, set fields or type into them, click a button, and only then look at the window. The
// window, the list of reported errors and the narration position are shared state that a test
// expects to find in its starting condition.
QStringList NomsChoisis(const QListWidget *liste)
{
    QStringList noms;
    for (const QListWidgetItem *item : liste->selectedItems())
        noms << item->text();
    // The order of selectedItems() is not one to rely on, so the names are sorted here and the
    // caller sorts its expected list the same way.
    noms.sort();
    return noms;
}

// Clicks the entry with exactly this name, as a user would, with the given keys held. A failed
// check returns from this helper only, not from the test that called it, so a caller has to ask
// QTest::currentTestFailed() if it must stop.
void CliqueNom(QListWidget *liste, const QString &nom, Qt::KeyboardModifiers touches)
{
    const QList<QListWidgetItem *> trouves = liste->findItems(nom, Qt::MatchExactly);
    QCOMPARE(trouves.size(), 1);
    // The rectangle used for the click is in viewport coordinates, so an entry scrolled out of
    // sight has to be brought in first or the click would land outside the viewport.
    liste->scrollToItem(trouves.first());
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, touches,
                      liste->visualItemRect(trouves.first()).center());
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself: it fills the table for the slot of the same name without that ending,
// which then runs once per row.
class TestFichier : public FenetreTest
{
    Q_OBJECT

private slots:
    void listing();
    void ajout_data();
    void ajout();
    void ouvreEtEnregistre_data();
    void ouvreEtEnregistre();
    void ouvreEnErreur_data();
    void ouvreEnErreur();
    void narrationVide();
    void imageIllisible();
    void enregistreSousNom_data();
    void enregistreSousNom();
    void enregistreEnErreur_data();
    void enregistreEnErreur();
    void parcoursComplet();
};

void TestFichier::listing()
{
    const QString dossier = NouveauDossier("mixte");
    // The content is the same in each file, so only the name can decide. A.JPG shows that the
    // extension is matched whatever its case, .h.png that hidden files are left out, and a.jpg.txt
    // that only the last extension counts.
    for (const char *nom : {"A.JPG", "b.png", "c.pgm", "notes.txt", ".h.png", "a.jpg.txt"})
        EcrisOctets(dossier + "/" + nom, "x");
    // A folder with a picture's extension must stay out of the listing as well.
    QVERIFY(QDir(dossier).mkdir("x.png"));

    // Typed letter by letter, as a user would; the listing follows the field.
    fenetre->DirectoryEditTravail->Edit()->clear();
    QTest::keyClicks(fenetre->DirectoryEditTravail->Edit(), dossier);

    QCOMPARE(fenetre->DirectoryEditTravail->Directory(), dossier);
    QCOMPARE(fenetre->FileListBox1->Directory(), dossier);
    QCOMPARE(Noms(fenetre->FileListBox1), (QStringList{"A.JPG", "b.png", "c.pgm"}));
    // While the path is being typed the field holds unfinished paths, and none of them may raise
    // an error.
    QCOMPARE(erreurs, QStringList());
}

void TestFichier::ajout_data()
{
    QTest::addColumn<QByteArray>("avant");
    QTest::addColumn<QStringList>("clics");
    QTest::addColumn<QByteArray>("apres");

    // Clicked as c, A, b but appended as A, b, c: the order of the listing wins over the order of
    // selection.
    QTest::newRow("listing order, not click order")
            << QByteArray() << QStringList{"c.pgm", "A.JPG", "b.png"}
            << QByteArray("A.JPG\r\nb.png\r\nc.pgm\r\n");
    // An unfinished last line is closed first, so x.jpg and b.png do not run together as
    // x.jpgb.png. With the break already there, as in the next row, no second one is put in.
    QTest::newRow("last line without break")
            << QByteArray("x.jpg") << QStringList{"b.png"} << QByteArray("x.jpg\r\nb.png\r\n");
    QTest::newRow("last line with break")
            << QByteArray("x.jpg\r\n") << QStringList{"c.pgm", "b.png"}
            << QByteArray("x.jpg\r\nb.png\r\nc.pgm\r\n");
    // Adding with no selection is not a no-op: it appends one bare line break, so an empty editor
    // ends up holding just CR LF.
    QTest::newRow("nothing selected")
            << QByteArray("x.jpg\r\n") << QStringList() << QByteArray("x.jpg\r\n\r\n");
    QTest::newRow("nothing selected, empty editor")
            << QByteArray() << QStringList() << QByteArray("\r\n");
    // Text already in the editor keeps its byte-order mark, invalid UTF-8 and lone LF; only CR LF,
    // A.JPG and CR LF are added after the final c. The literal is split after \xBF because the
    // letter a is a hex digit and would otherwise be read as part of the escape.
    QTest::newRow("loaded bytes kept")
            << QByteArray("\xEF\xBB\xBF" "a\xFF.jpg\r\nb\xC3.png\nc")
            << QStringList{"A.JPG"}
            << QByteArray("\xEF\xBB\xBF" "a\xFF.jpg\r\nb\xC3.png\nc\r\nA.JPG\r\n");
    // Three hundred lines are meant to overflow the editor, so that the scroll bar check in
    // ajout() has a real distance to cover. With a short text, value and maximum can both be 0.
    QByteArray longue;
    for (int i = 0; i < 300; ++i)
        longue += "image" + QByteArray::number(i) + ".jpg\r\n";
    QTest::newRow("long list") << longue << QStringList{"c.pgm"} << longue + "c.pgm\r\n";
}

void TestFichier::ajout()
{
    QFETCH(QByteArray, avant);
    QFETCH(QStringList, clics);
    QFETCH(QByteArray, apres);

    const QString dossier = NouveauDossier("images");
    for (const char *nom : {"A.JPG", "b.png", "c.pgm"})
        EcrisOctets(dossier + "/" + nom, "x");
    // The folder is set after its files are written, so the listing already finds all three
    // pictures when it is filled.
    fenetre->DirectoryEditTravail->SetDirectory(dossier);
    fenetre->MemoDefinirNarration->SetOctets(avant.toStdString());

    for (const QString &nom : clics) {
        // Ctrl+click adds an entry to the selection and keeps the earlier ones; a plain click
        // would leave only the last name selected.
        CliqueNom(fenetre->FileListBox1, nom, Qt::ControlModifier);
        if (QTest::currentTestFailed())
            return;
    }
    QTest::mouseClick(fenetre->ButtonAjouter, Qt::LeftButton);

    QCOMPARE(Octets(fenetre->MemoDefinirNarration), apres);
    QStringList choisis = clics;
    choisis.sort();
    // Adding leaves the selection as it was, so a second click on the button would append the same
    // names again.
    QCOMPARE(NomsChoisis(fenetre->FileListBox1), choisis);
    // The new entries are in view.
    const QScrollBar *defilement = fenetre->MemoDefinirNarration->verticalScrollBar();
    QCOMPARE(defilement->value(), defilement->maximum());
    // Appending only edits the text: the viewer does not move to an entry and the File tab stays
    // in front.
    QCOMPARE(NarrationPos, 0);
    QCOMPARE(fenetre->PageControl1->currentWidget(), fenetre->TSFichier);
    QCOMPARE(erreurs, QStringList());
}

void TestFichier::ouvreEtEnregistre_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<int>("entrees");  // -1: not checked

    QTest::newRow("two entries") << QByteArray("a.jpg\r\nb.png\r\n") << 2;
    QTest::newRow("one entry, no final break") << QByteArray("a.jpg") << 1;
    QTest::newRow("three entries") << QByteArray("a.jpg\r\nb.png\r\nc.pgm\r\n") << 3;
    QTest::newRow("UTF-8 name") << QByteArray("\xC3\x89t\xC3\xA9.jpg\r\n") << 1;
    // Three entries, the last of them without a final break. The literal is split before b.png for
    // the same reason as in ajout_data(): b is a hex digit and would be taken into \xFE.
    QTest::newRow("byte-order mark and invalid UTF-8")
            << QByteArray("\xEF\xBB\xBF" "a.jpg\r\n\xFF\xFE" "b\xC3.png\r\n\xC3\xA9") << 3;
    // The number of entries is left open here; the row is about lone LF and CR coming back from
    // the save unchanged.
    QTest::newRow("lone CR and LF") << QByteArray("a.jpg\nb.png\rc.pgm\r\n") << -1;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestFichier::ouvreEtEnregistre()
{
    QFETCH(QByteArray, contenu);
    QFETCH(int, entrees);

    // "[*]" is special in Qt window titles; the caption must still show it.
    const QString dossier = NouveauDossier("Récits [*] d'Asie");
    const QString favori = fenetre->DirectoryEditFavori->Directory();
    // Only the narration is written, none of the pictures it names. The test still expects no
    // error, so a missing picture is treated differently from the unreadable one in
    // imageIllisible().
    EcrisOctets(dossier + "/Asie.narration", contenu);
    fenetre->FileNameEditFichierOuvrir->SetFileName(dossier + "/Asie.narration");

    QTest::mouseClick(fenetre->ButtonChargeFichier, Qt::LeftButton);

    QCOMPARE(erreurs, QStringList());
    QCOMPARE(Octets(fenetre->MemoDefinirNarration), contenu);
    // Opening a narration makes its folder the working folder, and the listing follows; the
    // favourite folder stays where it was.
    QCOMPARE(fenetre->DirectoryEditTravail->Directory(), dossier);
    QCOMPARE(fenetre->FileListBox1->Directory(), dossier);
    QCOMPARE(fenetre->DirectoryEditFavori->Directory(), favori);
    QCOMPARE(fenetre->PageControl1->currentWidget(), fenetre->TSNarration);
    QCOMPARE(Titre(), "Palimbo - " + dossier);
    // A narration with entries opens on entry 1, as positions count from 1. An empty one leaves
    // the position alone, here at its starting 0.
    QCOMPARE(NarrationPos, entrees == 0 ? 0 : 1);
    if (entrees >= 0) {
        // Entry 1 is also the last when there is only one, so the forward button goes off for 1
        // and stays on for 2 or 3. With 0 entries the buttons are not updated, and forward keeps
        // its starting enabled state.
        QCOMPARE(fenetre->ButtonAvance->isEnabled(), entrees != 1);
        QVERIFY(entrees == 0 || !fenetre->ButtonRecule->isEnabled());
    }

    // Saved again unedited, under another name: the same bytes.
    MontreOnglet(Onglet::Fichier);
    fenetre->EditNomNarration->setText("Copie");
    QTest::mouseClick(fenetre->ButtonEnregistrerNarration, Qt::LeftButton);

    QCOMPARE(erreurs, QStringList());
    QCOMPARE(LisOctets(dossier + "/Copie.narration"), contenu);
    // The File tab was brought back before the save, so this shows that saving switches to the
    // narration tab by itself.
    QCOMPARE(fenetre->PageControl1->currentWidget(), fenetre->TSNarration);
    QCOMPARE(Titre(), "Quorvel - " + dossier);
    // Saving under a new name does not touch the field for opening, which still names the file
    // loaded before.
    QCOMPARE(fenetre->FileNameEditFichierOuvrir->FileName(), dossier + "/Asie.narration");
}

void TestFichier::ouvreEnErreur_data()
{
    // Both paths are taken inside the test's folder when not empty, except
    // for the bare name, which names no folder at all.
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QString>("dossier");   // the working folder afterwards
    QTest::addColumn<bool>("nuNom");

    // An empty field and a bare file name both have no folder part, so the working folder is
    // expected to become empty in these two rows.
    QTest::newRow("empty field") << QString() << QString() << false;
    QTest::newRow("missing file") << "Asie/absente.narration" << "Asie" << false;
    QTest::newRow("a folder") << "Asie/dossier.narration" << "Asie" << false;
    QTest::newRow("no folder in the name") << "absente.narration" << QString() << true;
}

void TestFichier::ouvreEnErreur()
{
    QFETCH(QString, fichier);
    QFETCH(QString, dossier);
    QFETCH(bool, nuNom);
    // The bare name must not be completed with the test's folder, or the row would turn into a
    // second missing-file case.
    if (!fichier.isEmpty() && !nuNom)
        fichier = Chemin(fichier);
    if (!dossier.isEmpty())
        dossier = Chemin(dossier);

    const QString asie = NouveauDossier("Asie");
    EcrisImage(asie + "/a.png", Qt::red);
    // Gives the "a folder" row something that exists under the right name but cannot be read as a
    // file.
    QVERIFY(QDir(asie).mkdir("dossier.narration"));
    fenetre->MemoDefinirNarration->SetOctets("x.jpg\r\n");
    const QString titre = Titre();
    const QString favori = fenetre->DirectoryEditFavori->Directory();
    fenetre->FileNameEditFichierOuvrir->SetFileName(fichier);

    QTest::mouseClick(fenetre->ButtonChargeFichier, Qt::LeftButton);

    QCOMPARE(PrendsErreurs(), QStringList{"Unable to open file \"" + fichier + "\""});
    // The working folder and the listing have moved already...
    QCOMPARE(fenetre->DirectoryEditTravail->Directory(), dossier);
    QCOMPARE(fenetre->FileListBox1->Directory(), dossier);
    // Only a row that ends in Asie has a known listing to compare; for an empty working folder
    // just the folder itself is checked.
    if (dossier == asie)
        QCOMPARE(Noms(fenetre->FileListBox1), QStringList{"a.png"});
    // ...and nothing else has.
    QCOMPARE(Octets(fenetre->MemoDefinirNarration), QByteArray("x.jpg\r\n"));
    QCOMPARE(NarrationPos, 0);
    QCOMPARE(fenetre->PageControl1->currentWidget(), fenetre->TSFichier);
    QCOMPARE(Titre(), titre);
    QCOMPARE(fenetre->DirectoryEditFavori->Directory(), favori);
}

void TestFichier::narrationVide()
{
    const QString images = NouveauDossier("images");
    EcrisImage(images + "/a.png", Qt::red);
    EcrisImage(images + "/b.png", Qt::blue);
    EcrisOctets(images + "/deux.narration", "a.png\r\nb.png\r\n");
    const QString autre = NouveauDossier("autre");
    EcrisOctets(autre + "/vide.narration", "");

    fenetre->FileNameEditFichierOuvrir->SetFileName(images + "/deux.narration");
    QTest::mouseClick(fenetre->ButtonChargeFichier, Qt::LeftButton);
    // One step forward from entry 1 reaches entry 2, the last. The viewer is then in a state that
    // differs from both the starting one and the one after a normal opening, so a reset would
    // show.
    QTest::mouseClick(fenetre->ButtonAvance, Qt::LeftButton);
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(fenetre->LabelGauche->text(), "b.png");
    const QImage image = fenetre->Image1->Picture();
    // Without this check, the later comparison could succeed between two null images and prove
    // nothing.
    QVERIFY(!image.isNull());

    // An empty narration: the viewer keeps showing entry 2 of the previous one.
    MontreOnglet(Onglet::Fichier);
    fenetre->FileNameEditFichierOuvrir->SetFileName(autre + "/vide.narration");
    QTest::mouseClick(fenetre->ButtonChargeFichier, Qt::LeftButton);

    QCOMPARE(erreurs, QStringList());
    QCOMPARE(Octets(fenetre->MemoDefinirNarration), QByteArray());
    // The position may thus be larger than the number of entries in the editor: 2 with an empty
    // narration. Code that uses it as an index cannot assume that it fits the current text.
    QCOMPARE(NarrationPos, 2);
    QCOMPARE(fenetre->LabelGauche->text(), "b.png");
    QCOMPARE(fenetre->Image1->Picture(), image);
    // These are still the button states of entry 2 of 2: forward off, back on.
    QVERIFY(!fenetre->ButtonAvance->isEnabled());
    QVERIFY(fenetre->ButtonRecule->isEnabled());
    QCOMPARE(fenetre->PageControl1->currentWidget(), fenetre->TSNarration);
    // Only the viewer stands still; the tab and the caption change as for any other narration that
    // opens.
    QCOMPARE(Titre(), "Palimbo - " + autre);

    // Saving the empty editor: a file of 0 bytes, and again the viewer stays.
    MontreOnglet(Onglet::Fichier);
    fenetre->EditNomNarration->setText("rien");
    QTest::mouseClick(fenetre->ButtonEnregistrerNarration, Qt::LeftButton);

    QCOMPARE(erreurs, QStringList());
    QCOMPARE(LisOctets(autre + "/rien.narration"), QByteArray());
    QCOMPARE(NarrationPos, 2);
    QCOMPARE(fenetre->LabelGauche->text(), "b.png");
    QCOMPARE(fenetre->PageControl1->currentWidget(), fenetre->TSNarration);
    QCOMPARE(Titre(), "Quorvel - " + autre);
}

void TestFichier::imageIllisible()
{
    // Entry 1 cannot be shown: both handlers stop after setting the position,
    // before the button rule, the tab and the caption.
    const QString dossier = NouveauDossier("images");
    // The file exists and has a picture's extension, but its bytes cannot be decoded, which is
    // what makes showing entry 1 fail.
    EcrisOctets(dossier + "/casse.png", "not a picture");
    EcrisImage(dossier + "/b.png", Qt::blue);
    const QByteArray texte("casse.png\r\nb.png\r\n");
    EcrisOctets(dossier + "/n.narration", texte);
    const QString titre = Titre();

    fenetre->FileNameEditFichierOuvrir->SetFileName(dossier + "/n.narration");
    QTest::mouseClick(fenetre->ButtonChargeFichier, Qt::LeftButton);

    QCOMPARE(PrendsErreurs().size(), 1);
    // The text goes into the editor before the picture is tried, so it stays loaded although the
    // opening stops halfway.
    QCOMPARE(Octets(fenetre->MemoDefinirNarration), texte);
    QCOMPARE(NarrationPos, 1);
    QVERIFY(fenetre->ButtonRecule->isEnabled());  // the rule would have disabled it
    QCOMPARE(fenetre->PageControl1->currentWidget(), fenetre->TSFichier);
    QCOMPARE(Titre(), titre);

    // Opening left the position at 1. Moving it to 2 by hand makes the check for 1 after the save
    // prove that the save handler sets it too.
    NarrationPos = 2;
    fenetre->EditNomNarration->setText("copie");
    QTest::mouseClick(fenetre->ButtonEnregistrerNarration, Qt::LeftButton);

    QCOMPARE(PrendsErreurs().size(), 1);
    // The file is written before entry 1 is shown, so an unreadable picture does not prevent a
    // complete save.
    QCOMPARE(LisOctets(dossier + "/copie.narration"), texte);
    QCOMPARE(NarrationPos, 1);
    QVERIFY(fenetre->ButtonRecule->isEnabled());
    QCOMPARE(fenetre->PageControl1->currentWidget(), fenetre->TSFichier);
    QCOMPARE(Titre(), titre);
}

void TestFichier::enregistreSousNom_data()
{
    QTest::addColumn<QString>("nom");      // null: the field as the window starts
    QTest::addColumn<QString>("fichier");

    QTest::newRow("default name") << QString() << "Narration1.narration";
    // The extension is appended without looking at what was typed, so a name that already ends in
    // .narration gets it twice.
    QTest::newRow("extension given") << "Asie.narration" << "Asie.narration.narration";
    // Blanks at both ends belong to the name and are not trimmed.
    QTest::newRow("UTF-8 and blanks") << " Récit d'Été " << " Récit d'Été .narration";
}

void TestFichier::enregistreSousNom()
{
    QFETCH(QString, nom);
    QFETCH(QString, fichier);

    const QString dossier = NouveauDossier("images");
    EcrisImage(dossier + "/a.png", Qt::red);
    // A longer file of that name is replaced entirely.
    EcrisOctets(dossier + "/" + fichier, QByteArray(100, 'z'));
    fenetre->DirectoryEditTravail->SetDirectory(dossier);
    fenetre->MemoDefinirNarration->SetOctets("a.png\r\n");
    // A null name means that the field is not touched, which tests the name the window offers at
    // the start. An empty but non-null string would clear the field instead.
    if (!nom.isNull())
        fenetre->EditNomNarration->setText(nom);

    QTest::mouseClick(fenetre->ButtonEnregistrerNarration, Qt::LeftButton);

    QCOMPARE(erreurs, QStringList());
    QCOMPARE(LisOctets(dossier + "/" + fichier), QByteArray("a.png\r\n"));
    // No temporary file is left behind.
    QStringList contenu =
            QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // QDir's own sorting and QStringList's may differ on case and accents, so both lists are put
    // through the same sort before they are compared.
    contenu.sort();
    QStringList attendu{"a.png", fichier};
    attendu.sort();
    QCOMPARE(contenu, attendu);
    QCOMPARE(Noms(fenetre->FileListBox1), QStringList{"a.png"});
    // Saving also shows the narration from its first entry: the position goes from 0 to 1 and the
    // label names a.png.
    QCOMPARE(NarrationPos, 1);
    QCOMPARE(fenetre->LabelGauche->text(), "a.png");
    QCOMPARE(fenetre->DirectoryEditTravail->Directory(), dossier);
    QCOMPARE(fenetre->FileNameEditFichierOuvrir->FileName(), QString());
    QCOMPARE(Titre(), "Quorvel - " + dossier);
}

void TestFichier::enregistreEnErreur_data()
{
    QTest::addColumn<QString>("dossier");
    QTest::addColumn<QString>("nom");

    // Three ways for the file to be impossible to create: the working folder does not exist, the
    // typed name leads into a subfolder that does not exist, and a folder already occupies the
    // final name.
    QTest::newRow("missing folder") << "absent" << "Narration1";
    QTest::newRow("missing subfolder in the name") << "images" << "sous/Asie";
    QTest::newRow("a folder of that name") << "images" << "dossier";
}

void TestFichier::enregistreEnErreur()
{
    QFETCH(QString, dossier);
    QFETCH(QString, nom);
    dossier = Chemin(dossier);

    const QString images = NouveauDossier("images");
    QVERIFY(QDir(images).mkdir("dossier.narration"));
    // In the first row this folder was never created; the field accepts it all the same, and the
    // failure comes only with the save.
    fenetre->DirectoryEditTravail->SetDirectory(dossier);
    fenetre->MemoDefinirNarration->SetOctets("a.png\r\n");
    fenetre->EditNomNarration->setText(nom);
    const QString titre = Titre();

    QTest::mouseClick(fenetre->ButtonEnregistrerNarration, Qt::LeftButton);

    const QString chemin = dossier + "/" + nom + ".narration";
    QCOMPARE(PrendsErreurs(), QStringList{"Unable to create file \"" + chemin + "\""});
    // Tests for a file and not for mere existence, because in the last row a folder of that name
    // is there from the beginning.
    QVERIFY(!QFileInfo(chemin).isFile());
    // The folder still holds just what the test put there: no temporary file, and no subfolder
    // "sous" created on the way.
    QCOMPARE(QDir(images).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"dossier.narration"});
    QCOMPARE(NarrationPos, 0);
    QCOMPARE(fenetre->PageControl1->currentWidget(), fenetre->TSFichier);
    QCOMPARE(Titre(), titre);
    // After a failed save the text is still in the editor, so the user can pick another name and
    // try again.
    QCOMPARE(Octets(fenetre->MemoDefinirNarration), QByteArray("a.png\r\n"));
}

void TestFichier::parcoursComplet()
{
    // A new user: choose a folder, add pictures, save, reopen, step through.
    const QString voyage = NouveauDossier("Voyage en Asie");
    EcrisImage(voyage + "/A.png", Qt::red);
    // Taller than wide, so the session also steps through a picture with a shape of its own.
    EcrisImage(voyage + "/b.png", Qt::green, QSize(30, 50));
    EcrisImage(voyage + "/c.png", Qt::blue);
    EcrisOctets(voyage + "/notes.txt", "x");
    const QString maisonDossier = fenetre->DirectoryEditTravail->Directory();

    QStringList departs;
    QString reponse;
    // Stands in for the folder dialog, which would block the test waiting for a user. It notes the
    // folder it was asked to start from and returns the current value of reponse, captured by
    // reference so that the test can change the answer between clicks. The captured variables are
    // locals, so the function is usable only while this test runs.
    fenetre->DirectoryEditTravail->ChoisisDossier = [&](const QString &depart) {
        departs << depart;
        return reponse;
    };
    // Cancelled: nothing changes.
    QTest::mouseClick(fenetre->DirectoryEditTravail->Bouton(), Qt::LeftButton);
    QCOMPARE(fenetre->DirectoryEditTravail->Directory(), maisonDossier);
    reponse = voyage;
    QTest::mouseClick(fenetre->DirectoryEditTravail->Bouton(), Qt::LeftButton);
    // Both calls start from the same folder because the cancelled one did not move it.
    QCOMPARE(departs, (QStringList{maisonDossier, maisonDossier}));
    QCOMPARE(fenetre->DirectoryEditTravail->Directory(), voyage);
    QCOMPARE(Noms(fenetre->FileListBox1), (QStringList{"A.png", "b.png", "c.png"}));

    // All three with click and Shift+click, then A.png once more.
    CliqueNom(fenetre->FileListBox1, "A.png", Qt::NoModifier);
    // Shift+click extends the selection from A.png, the last plain click, down to c.png and so
    // takes in b.png.
    CliqueNom(fenetre->FileListBox1, "c.png", Qt::ShiftModifier);
    QTest::mouseClick(fenetre->ButtonAjouter, Qt::LeftButton);
    // A plain click drops the other two from the selection, so the next addition appends A.png
    // alone. The same picture may appear more than once in a narration.
    CliqueNom(fenetre->FileListBox1, "A.png", Qt::NoModifier);
    QTest::mouseClick(fenetre->ButtonAjouter, Qt::LeftButton);
    const QByteArray texte("A.png\r\nb.png\r\nc.png\r\nA.png\r\n");
    QCOMPARE(Octets(fenetre->MemoDefinirNarration), texte);

    fenetre->EditNomNarration->clear();
    QTest::keyClicks(fenetre->EditNomNarration, "Asie");
    QTest::mouseClick(fenetre->ButtonEnregistrerNarration, Qt::LeftButton);
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(LisOctets(voyage + "/Asie.narration"), texte);
    QCOMPARE(Titre(), "Quorvel - " + voyage);

    // Elsewhere, with an empty editor, reopen it through the open-file dialog.
    MontreOnglet(Onglet::Fichier);
    reponse = maisonDossier;
    QTest::mouseClick(fenetre->DirectoryEditTravail->Bouton(), Qt::LeftButton);
    // With the editor emptied, the text compared after reopening can only have come from the file.
    fenetre->MemoDefinirNarration->SetOctets("");
    QStringList dialogue;
    QString fichierChoisi;
    fenetre->FileNameEditFichierOuvrir->ChoisisFichier = [&](const QString &dossier,
                                                           const QString &proposition) {
        dialogue << dossier << proposition;
        return fichierChoisi;
    };
    // The first answer is null, a cancelled dialog, and must leave the field empty.
    QTest::mouseClick(fenetre->FileNameEditFichierOuvrir->Bouton(), Qt::LeftButton);
    QCOMPARE(fenetre->FileNameEditFichierOuvrir->FileName(), QString());
    fichierChoisi = voyage + "/Asie.narration";
    QTest::mouseClick(fenetre->FileNameEditFichierOuvrir->Bouton(), Qt::LeftButton);
    // Two calls with two arguments each. The dialog starts in the working folder, and the proposed
    // name is empty both times because the cancelled first call left the field empty.
    QCOMPARE(dialogue, (QStringList{maisonDossier, QString(), maisonDossier, QString()}));
    QCOMPARE(fenetre->FileNameEditFichierOuvrir->FileName(), fichierChoisi);

    QTest::mouseClick(fenetre->ButtonChargeFichier, Qt::LeftButton);
    QCOMPARE(erreurs, QStringList());
    // Choosing the file only filled the field; it is the load button that brings the working
    // folder back to the narration's own.
    QCOMPARE(fenetre->DirectoryEditTravail->Directory(), voyage);
    QCOMPARE(Noms(fenetre->FileListBox1), (QStringList{"A.png", "b.png", "c.png"}));
    QCOMPARE(Octets(fenetre->MemoDefinirNarration), texte);
    QCOMPARE(fenetre->PageControl1->currentWidget(), fenetre->TSNarration);
    QCOMPARE(Titre(), "Palimbo - " + voyage);

    // Step through; each picture comes from the working folder.
    const struct { QPushButton *bouton; const char *nom; QColor couleur; bool avance, recule; } pas[] = {
        {nullptr, "A.png", Qt::red, true, false},
        {fenetre->ButtonAvance, "b.png", Qt::green, true, true},
        {fenetre->ButtonAvance, "c.png", Qt::blue, true, true},
        {fenetre->ButtonFin, "A.png", Qt::red, false, true},
        {fenetre->ButtonRecule, "c.png", Qt::blue, true, true},
        {fenetre->ButtonDebut, "A.png", Qt::red, true, false},
    };
    // The narration has 4 entries and the rows visit positions 1, 2, 3, 4, 3, 1. A.png is both
    // entry 1 and entry 4, so the name and colour cannot tell them apart, but the buttons can:
    // back is off at 1 and forward is off at 4.
    for (const auto &p : pas) {
        // The first row has no button: it checks the state left by the opening itself.
        if (p.bouton)
            QTest::mouseClick(p.bouton, Qt::LeftButton);
        // Added to the failure message, since the checks in this loop share the same source lines
        // for all the steps.
        const QString etape = QStringLiteral("at %1").arg(p.nom);
        QCOMPARE(erreurs, QStringList());
        QVERIFY2(fenetre->LabelGauche->text() == p.nom, qPrintable(etape));
        const QImage image = fenetre->Image1->Picture();
        // Each picture is filled with one colour, so its corner pixel is enough to tell which file
        // was loaded, whatever its size.
        QVERIFY2(!image.isNull() && image.pixelColor(0, 0) == p.couleur, qPrintable(etape));
        QVERIFY2(fenetre->ButtonAvance->isEnabled() == p.avance, qPrintable(etape));
        QVERIFY2(fenetre->ButtonRecule->isEnabled() == p.recule, qPrintable(etape));
    }
}

QUORVEL_TEST_MAIN(TestFichier)
#include "tst_fichier.moc"
