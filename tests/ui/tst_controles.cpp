// The custom controls on their own: listing, colour box, folder and file-name
// fields, image area and the byte-keeping text field.

#include <string>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include "storage/commentaire.h"
#include "ui/controles.h"
#include "ui/memo.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

namespace {

// A folder with pictures, a non-picture, a folder and a hidden file whose
// names match the mask, and a name that only starts like a picture.
void PrepareDossierMelange(const QString &dossier)
{
    // Each file holds the single byte x, so a listing that shows A.JPG, b.png and c.pgm can only
    // have gone by the name. a.jpg.txt has to be left out although .jpg occurs in it.
    for (const char *nom : {"A.JPG", "b.png", "c.pgm", "notes.txt", "a.jpg.txt"})
        EcrisOctets(dossier + "/" + nom, "x");
    // A folder, so it must stay out of the listing even though its name ends like a picture's; the
    // tests count on exactly three entries.
    QVERIFY(QDir(dossier).mkdir("x.png"));
#ifndef Q_OS_WIN
    // A leading dot hides a file only outside Windows. Created there, it would be an ordinary
    // fourth picture and upset the expected counts.
    EcrisOctets(dossier + "/.h.png", "x");
#endif
}

// Toggles one row and leaves the other selected rows alone. The row's rectangle is in viewport
// coordinates, so the click has to go to the viewport, and the list must already be laid out on
// screen for the rectangle to be right.
void CtrlClic(QListWidget &liste, int ligne)
{
    QTest::mouseClick(liste.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      liste.visualItemRect(liste.item(ligne)).center());
}

// Answers the first file dialog that opens with `reponse`, after letting
// `examine` look at it. Runs from the dialog's own event loop.
void RepondAuDialogue(std::function<void(QFileDialog *)> reponse)
{
    // Must be called before the dialog is opened: opening blocks its caller, and the timer then
    // fires inside the nested event loop. The lambda holds its own copy of `reponse`, but whatever
    // that function captured by reference has to live until the dialog has closed.
    QTimer::singleShot(0, qApp, [reponse] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialogue = qobject_cast<QFileDialog *>(w); dialogue && dialogue->isVisible()) {
                reponse(dialogue);
                return;
            }
        }
        // Leaves only this lambda, not the test that armed it. The failure is recorded and the
        // test runs on.
        QFAIL("no file dialog open");
    });
}

// What a field is expected to show after a pick: on Windows C:/a becomes C:\a, elsewhere the path
// is unchanged. Paths set by code are compared without it, as those tests expect them back just as
// given.
QString Natif(const QString &chemin)
{
    return QDir::toNativeSeparators(chemin);
}

// What the folder field shows when its button is pressed.
enum class Affiche { DossierExistant, DossierAbsent, Rien, Fichier };
// What the chooser answers.
enum class Reponse { AutreDossier, Annule };

} // namespace

// Lets QTest carry the two enums through addColumn and QFETCH. The macro has to stand at global
// scope, hence outside the unnamed namespace that holds the enums.
Q_DECLARE_METATYPE(Affiche)
Q_DECLARE_METATYPE(Reponse)

class TstControles : public QObject
{
    Q_OBJECT

private slots:
    void listingFiltreEtTrie();
    void listingMemeDossierGardeLaSelection();
    void listingSelectionDansLOrdreDuListing();

    void colorBoxValeurs();
    void colorBoxChoixDeLUtilisateur();
    // QTest pairs a slot with its data function by the _data suffix and runs the slot once for
    // each row.
    void couleurQt_data();
    void couleurQt();

    void directoryEditChange();
    void directoryEditChoix_data();
    void directoryEditChoix();
    void directoryEditDialogue();

    void fileNameEditChoix();
    void fileNameEditDialogue();

    void imageDessineeEnHautAGauche();

    void memoOctetsIntacts_data();
    void memoOctetsIntacts();
    void memoTexteEditeEnCrLf();
    void memoChangementsSansEdition();
};

// ---------------------------------------------------------------------------

void TstControles::listingFiltreEtTrie()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrepareDossierMelange(dir.path());

    TFileListBox liste(nullptr);
    QCOMPARE(liste.selectionMode(), QAbstractItemView::ExtendedSelection);
    liste.SetDirectory(dir.path());
    QCOMPARE(liste.Directory(), dir.path());
    QCOMPARE(Noms(&liste), QStringList({"A.JPG", "b.png", "c.pgm"}));

    // A missing folder lists nothing, without a word.
    liste.SetDirectory(dir.path() + "/absent");
    QCOMPARE(liste.count(), 0);
}

// Setting the folder already shown is a no-op, which is what keeps the selection. The listing is
// read again only when the path differs from the current one.
void TstControles::listingMemeDossierGardeLaSelection()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrepareDossierMelange(dir.path());

    TFileListBox liste(nullptr);
    liste.SetDirectory(dir.path());
    QCOMPARE(liste.count(), 3);
    liste.item(1)->setSelected(true);

    // A file that appears later is not seen: only a change of folder reloads.
    EcrisOctets(dir.path() + "/d.bmp", "x");
    // d.bmp is on disk by now and would make four entries if the folder were read again.
    liste.SetDirectory(dir.path());
    QCOMPARE(liste.count(), 3);
    QCOMPARE(TexteChoisi(liste), QString("b.png"));

    QTemporaryDir autre;
    QVERIFY(autre.isValid());
    EcrisOctets(autre.path() + "/z.png", "x");
    liste.SetDirectory(autre.path());
    QCOMPARE(Noms(&liste), QStringList({"z.png"}));
    // The selection belongs to the old listing and goes with it; b.png must not linger.
    QCOMPARE(TexteChoisi(liste), QString());
    liste.SetDirectory(dir.path());
    // The three pictures of the start plus d.bmp: coming back from another folder does read the
    // disk anew.
    QCOMPARE(liste.count(), 4);
}

// The text of a selection follows the rows, not the order of the clicks. Rows 2 and 0 clicked in
// that order give row 0 first, with CR LF between the names and none after the last.
void TstControles::listingSelectionDansLOrdreDuListing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrepareDossierMelange(dir.path());

    TFileListBox liste(nullptr);
    liste.resize(200, 200);
    liste.SetDirectory(dir.path());
    liste.show();
    // The clicks below aim at row rectangles, so the list has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&liste));
    QCOMPARE(liste.count(), 3);
    QCOMPARE(liste.visualItemRect(liste.item(0)).height(), 15);

    QCOMPARE(TexteChoisi(liste), QString());
    CtrlClic(liste, 2);  // c.pgm first
    CtrlClic(liste, 0);  // then A.JPG
    QCOMPARE(TexteChoisi(liste), QString("A.JPG\r\nc.pgm"));

    // A plain click selects one entry alone.
    QTest::mouseClick(liste.viewport(), Qt::LeftButton, {}, liste.visualItemRect(liste.item(1)).center());
    QCOMPARE(TexteChoisi(liste), QString("b.png"));
}

// ---------------------------------------------------------------------------

void TstControles::colorBoxValeurs()
{
    TColorBox box(nullptr);
    // Listens from the start, so that the count at the end covers each SetSelected call of this
    // test.
    QSignalSpy change(&box, &TColorBox::Change);
    QVERIFY(!box.isEditable());
    QCOMPARE(box.count(), 51);
    QCOMPARE(box.itemText(0), QString("clBlack"));
    QCOMPARE(box.itemText(50), QString("clForm"));
    QVERIFY(!box.itemIcon(9).isNull());
    QCOMPARE(box.Selected(), clBlack);
    QCOMPARE(box.currentIndex(), 0);

    box.SetSelected(clMedGray);
    QCOMPARE(box.currentText(), QString("clMedGray"));
    QCOMPARE(box.Selected(), clMedGray);

    // A value outside the list shows no entry but is kept and reported.
    box.SetSelected(1234567);
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(box.currentText(), QString());
    // With no current entry to read it from, the value has to be held apart from the list's index.
    QCOMPARE(box.Selected(), 1234567);

    // A system colour has the top bit set and its index in the low bits: this is 0x80000005, index
    // 5. The sum is worked out in a wider type than int, as 2147483648 does not fit one, and the
    // result fits 32 bits again.
    const std::int32_t clWindow = -2147483648 + 5;
    box.SetSelected(clWindow);
    QCOMPARE(box.currentText(), QString("clWindow"));
    QCOMPARE(box.Selected(), clWindow);

    // Values set by code raise nothing.
    QCOMPARE(change.count(), 0);
}

void TstControles::colorBoxChoixDeLUtilisateur()
{
    TColorBox box(nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.SetSelected(255);  // clRed
    QSignalSpy change(&box, &TColorBox::Change);
    QList<std::int32_t> vues;
    // Reads the box while the signal is being raised. A handler of Change may rely on Selected()
    // being the new value, which a check made after the key press could not show.
    connect(&box, &TColorBox::Change, &box, [&] { vues << box.Selected(); });

    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(change.count(), 1);
    QCOMPARE(vues, QList<std::int32_t>({65280}));  // clLime, already held when Change runs
    QCOMPARE(box.currentText(), QString("clLime"));

    // From a value outside the list, a pick replaces it.
    box.SetSelected(42);
    // Raises the signal a user's pick raises, without opening the list. The emit itself moves no
    // entry, so the box has to take its value from the index in the signal: entry 2, 32768 or
    // 0x008000.
    emit box.activated(2);
    QCOMPARE(change.count(), 2);
    QCOMPARE(box.Selected(), 32768);  // clGreen
}

// The values are laid out as 0x00BBGGRR. For clMoneyGreen, 12639424 is 0xC0DCC0, which gives red
// 192, green 220 and blue 192. Where the top bit is set, the rest is an index into the system
// colours, looked up in the palette.
void TstControles::couleurQt_data()
{
    QTest::addColumn<int>("valeur");
    QTest::addColumn<int>("roleParDefaut");
    QTest::addColumn<QColor>("attendue");

    // Distinct colours, set on the application palette by the test itself.
    const int texte = QPalette::Text;
    QTest::newRow("clBlack") << 0 << texte << QColor(0, 0, 0);
    QTest::newRow("clRed: red in the low byte") << 255 << texte << QColor(255, 0, 0);
    QTest::newRow("clBlue") << 16711680 << texte << QColor(0, 0, 255);
    QTest::newRow("clMoneyGreen") << 12639424 << texte << QColor(192, 220, 192);
    // Written as -2147483647 - 1 so that the whole expression stays an int. A row's values must
    // have exactly the type of their column, and -2147483648 would make a wider one.
    QTest::newRow("clWindow") << (-2147483647 - 1 + 5) << texte << QColor(1, 0, 0);
    QTest::newRow("clWindowText") << (-2147483647 - 1 + 8) << texte << QColor(2, 0, 0);
    QTest::newRow("clBtnFace") << (-2147483647 - 1 + 15) << texte << QColor(3, 0, 0);
    QTest::newRow("clHighlight") << (-2147483647 - 1 + 13) << texte << QColor(4, 0, 0);
    // Index 17 reads the Text role of the Disabled group, the one colour here that does not come
    // from a role's ordinary setting.
    QTest::newRow("clGrayText: disabled text") << (-2147483647 - 1 + 17) << texte << QColor(5, 0, 0);
    QTest::newRow("clInfoBk") << (-2147483647 - 1 + 24) << texte << QColor(6, 0, 0);
    // Index 1000 matches no system colour, so the role given as default answers: Text, hence (2,
    // 0, 0).
    QTest::newRow("unknown system index") << (-2147483647 - 1 + 1000) << texte << QColor(2, 0, 0);
    // 0x20000000 must be recognised before the low 24 bits are taken: those are all zero and would
    // give black instead of the default role's colour.
    QTest::newRow("clDefault as text") << 536870912 << texte << QColor(2, 0, 0);
    // 0x1FFFFFFF, whose low 24 bits alone would be white. The default role here is Base, which
    // shows that the role passed in is used and not a fixed one.
    QTest::newRow("clNone as background") << 536870911 << int(QPalette::Base) << QColor(1, 0, 0);
    // The top byte 01 is dropped and FF0000 remains, which is blue.
    QTest::newRow("other top byte: low 24 bits") << 0x01FF0000 << texte << QColor(0, 0, 255);
}

void TstControles::couleurQt()
{
    QFETCH(int, valeur);
    QFETCH(int, roleParDefaut);
    QFETCH(QColor, attendue);

    const QPalette avant = QApplication::palette();
    // The six colours differ only in their red part, 1 to 6, so the colour that comes back tells
    // which role was read.
    QPalette palette = avant;
    palette.setColor(QPalette::Base, QColor(1, 0, 0));
    palette.setColor(QPalette::Text, QColor(2, 0, 0));
    palette.setColor(QPalette::Button, QColor(3, 0, 0));
    palette.setColor(QPalette::Highlight, QColor(4, 0, 0));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(5, 0, 0));
    palette.setColor(QPalette::ToolTipBase, QColor(6, 0, 0));
    QApplication::setPalette(palette);

    const QColor obtenue = CouleurQt(valeur, static_cast<QPalette::ColorRole>(roleParDefaut));
    const QColor parTexte = CouleurQt(valeur);
    // Put back before the first comparison: a failing QCOMPARE returns at once and would leave the
    // changed palette to the rows that follow.
    QApplication::setPalette(avant);

    QCOMPARE(obtenue, attendue);
    // The call without a role stands for Text, so it can be held to the expected colour only in
    // rows whose default is Text. The clNone row expects Base.
    if (roleParDefaut == QPalette::Text)
        QCOMPARE(parTexte, attendue);
}

// ---------------------------------------------------------------------------

void TstControles::directoryEditChange()
{
    TDirectoryEdit champ(nullptr);
    champ.setGeometry(0, 0, 300, 23);
    champ.show();
    // The button is a square of the field's height at the right edge, and the text gets the rest:
    // 300 - 23 = 277.
    QCOMPARE(champ.Edit()->geometry(), QRect(0, 0, 277, 23));
    QCOMPARE(champ.Bouton()->geometry(), QRect(277, 0, 23, 23));

    QSignalSpy change(&champ, &TDirectoryEdit::Change);
    champ.SetDirectory("/images");
    QCOMPARE(change.count(), 1);
    QCOMPARE(champ.Directory(), QString("/images"));
    champ.SetDirectory("/images");
    // Setting the same text again is no change and raises nothing.
    QCOMPARE(change.count(), 1);

    // Every keystroke is a change.
    champ.Edit()->setFocus();
    // Puts the caret at the end with nothing selected, so the typed characters are added to
    // /images instead of replacing part of it.
    champ.Edit()->end(false);
    QTest::keyClicks(champ.Edit(), "/a");
    // One from SetDirectory and one for each of the two characters typed.
    QCOMPARE(change.count(), 3);
    QCOMPARE(champ.Directory(), QString("/images/a"));
    QTest::keyClick(champ.Edit(), Qt::Key_Backspace);
    QCOMPARE(change.count(), 4);

    champ.SetDirectory(QString());
    // Emptying the field counts as a change like any other.
    QCOMPARE(change.count(), 5);
}

void TstControles::directoryEditChoix_data()
{
    QTest::addColumn<Affiche>("montre");
    QTest::addColumn<bool>("departAffiche");  // false: the chooser starts at RootDir
    QTest::addColumn<Reponse>("repond");

    QTest::newRow("shown folder exists, accepted") << Affiche::DossierExistant << true << Reponse::AutreDossier;
    QTest::newRow("shown folder exists, cancelled") << Affiche::DossierExistant << true << Reponse::Annule;
    QTest::newRow("shown folder missing: RootDir") << Affiche::DossierAbsent << false << Reponse::AutreDossier;
    QTest::newRow("field empty: RootDir") << Affiche::Rien << false << Reponse::AutreDossier;
    // The path exists but is no folder, so existence alone does not make it a starting point. The
    // cancel then has to leave the file's path in the field.
    QTest::newRow("shown path is a file: RootDir") << Affiche::Fichier << false << Reponse::Annule;
}

void TstControles::directoryEditChoix()
{
    QFETCH(Affiche, montre);
    QFETCH(bool, departAffiche);
    QFETCH(Reponse, repond);

    // Three separate folders, so that the start handed to the chooser can be told from the root
    // and from the answer.
    QTemporaryDir existant, autre, racine;
    QVERIFY(existant.isValid() && autre.isValid() && racine.isValid());
    QString affiche;
    switch (montre) {
    case Affiche::DossierExistant:
        affiche = existant.path();
        break;
    case Affiche::DossierAbsent:
        affiche = "/nulle/part/ici";
        break;
    case Affiche::Rien:
        break;
    case Affiche::Fichier:
        affiche = existant.path() + "/f.png";
        EcrisOctets(affiche, "x");
        break;
    }
    // An empty answer is how a chooser reports a cancel.
    const QString reponse = repond == Reponse::AutreDossier ? autre.path() : QString();

    TDirectoryEdit champ(nullptr);
    champ.SetRootDir(racine.path());
    champ.SetDirectory(affiche);
    QStringList departs;
    // Stands in for the real dialog: it notes where it was asked to start and answers at once.
    // With /nulle/part/ici in the field, `departs` ends up holding the root folder alone.
    champ.ChoisisDossier = [&](const QString &depart) {
        departs << depart;
        return reponse;
    };
    // Made after the field is filled, so it counts only what the button causes.
    QSignalSpy change(&champ, &TDirectoryEdit::Change);

    // The button runs the chooser.
    QTest::mouseClick(champ.Bouton(), Qt::LeftButton);
    // Comparing the whole list also checks that one click runs the chooser exactly once.
    QCOMPARE(departs, QStringList({departAffiche ? affiche : racine.path()}));
    if (reponse.isEmpty()) {
        QCOMPARE(champ.Directory(), affiche);
        QCOMPARE(change.count(), 0);
    } else {
        QCOMPARE(champ.Directory(), Natif(reponse));
        QCOMPARE(change.count(), 1);
    }
}

void TstControles::directoryEditDialogue()
{
    // The default chooser opens where it is told and a cancel changes nothing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TDirectoryEdit champ(nullptr);
    champ.SetDirectory(dir.path());
    QString dossierDuDialogue;
    // Armed before OuvreChoix, which does not return until the dialog is closed. The dialog's
    // folder is read inside the callback, while the dialog still exists.
    RepondAuDialogue([&](QFileDialog *dialogue) {
        dossierDuDialogue = dialogue->directory().absolutePath();
        dialogue->reject();
    });
    champ.OuvreChoix();
    QCOMPARE(dossierDuDialogue, QDir(dir.path()).absolutePath());
    QCOMPARE(champ.Directory(), dir.path());
}

// ---------------------------------------------------------------------------

void TstControles::fileNameEditChoix()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TFileNameEdit champ(nullptr);
    champ.setGeometry(0, 0, 200, 23);
    champ.show();
    QCOMPARE(champ.Bouton()->geometry(), QRect(177, 0, 23, 23));
    champ.SetInitialDir(dir.path());
    champ.SetFileName("ancien.narration");

    QString dossierRecu, propositionRecue, reponse;
    // `reponse` is captured by reference, so each opening returns what it holds at that moment:
    // empty for the cancel, then a path, then empty again.
    champ.ChoisisFichier = [&](const QString &dossier, const QString &proposition) {
        dossierRecu = dossier;
        propositionRecue = proposition;
        return reponse;
    };

    // Cancel changes nothing.
    QTest::mouseClick(champ.Bouton(), Qt::LeftButton);
    QCOMPARE(dossierRecu, dir.path());
    QCOMPARE(propositionRecue, QString("ancien.narration"));
    QCOMPARE(champ.FileName(), QString("ancien.narration"));

    // An accepted name that does not exist yet is taken as a full path.
    reponse = dir.path() + "/Asie.narration";
    champ.OuvreChoix();
    // No such file is on disk: the field takes the name without asking for it to exist.
    QCOMPARE(champ.FileName(), Natif(dir.path() + "/Asie.narration"));
    QCOMPARE(champ.Edit()->text(), champ.FileName());

    // The next opening proposes the current name.
    reponse.clear();
    champ.OuvreChoix();
    QCOMPARE(propositionRecue, Natif(dir.path() + "/Asie.narration"));
}

void TstControles::fileNameEditDialogue()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    EcrisOctets(dir.path() + "/a.narration", "x");
    TFileNameEdit champ(nullptr);
    champ.SetInitialDir(dir.path());
    champ.SetFileName("propose.narration");

    QString dossierDuDialogue;
    QStringList filtres;
    // This and the accept mode start from values other than the expected ones, so the comparisons
    // below cannot pass unless the callback has run.
    QFileDialog::FileMode mode = QFileDialog::Directory;
    QFileDialog::AcceptMode acceptation = QFileDialog::AcceptSave;
    QString nomPropose;
    RepondAuDialogue([&](QFileDialog *dialogue) {
        dossierDuDialogue = dialogue->directory().absolutePath();
        filtres = dialogue->nameFilters();
        mode = dialogue->fileMode();
        acceptation = dialogue->acceptMode();
        // The object name of the text field inside Qt's own file dialog. Were it not found, the
        // proposal would stay empty and the comparison fail.
        if (auto *nom = dialogue->findChild<QLineEdit *>("fileNameEdit"))
            nomPropose = nom->text();
        // A name that does not exist is accepted.
        dialogue->selectFile("nouveau.narration");
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs with its checks on the name.
        static_cast<QDialog *>(dialogue)->accept();
    });
    champ.OuvreChoix();

    QCOMPARE(dossierDuDialogue, QDir(dir.path()).absolutePath());
    QCOMPARE(filtres, QStringList({"*.narration"}));
    // This mode is what lets the dialog accept a name that is not on disk.
    QCOMPARE(mode, QFileDialog::AnyFile);
    QCOMPARE(acceptation, QFileDialog::AcceptOpen);
    QCOMPARE(nomPropose, QString("propose.narration"));
    QCOMPARE(champ.FileName(), Natif(QDir(dir.path()).absoluteFilePath("nouveau.narration")));
}

// ---------------------------------------------------------------------------

void TstControles::imageDessineeEnHautAGauche()
{
    QWidget page;
    // The page paints itself green, so a green pixel means that the image area drew nothing there.
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::green);
    page.setPalette(palette);
    page.resize(60, 60);
    TImage image(&page);
    image.setGeometry(10, 10, 40, 40);

    // Empty: the page shows through.
    QImage vue = page.grab().toImage();
    QCOMPARE(vue.pixelColor(30, 30), QColor(Qt::green));

    // Drawn at (10, 10), 8 by 5 pixels cover x 10 to 17 and y 10 to 14. The checks take the first
    // and last pixel inside, then the nearest ones outside to the right and below, which also
    // rules out centring.
    QImage rouge(8, 5, QImage::Format_RGB32);
    rouge.fill(Qt::red);
    image.SetPicture(rouge);
    vue = page.grab().toImage();
    QCOMPARE(vue.pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(vue.pixelColor(17, 14), QColor(Qt::red));
    QCOMPARE(vue.pixelColor(18, 10), QColor(Qt::green));  // not enlarged
    QCOMPARE(vue.pixelColor(10, 15), QColor(Qt::green));

    image.Clear();
    QVERIFY(image.Picture().isNull());
    vue = page.grab().toImage();
    QCOMPARE(vue.pixelColor(10, 10), QColor(Qt::green));
}

// ---------------------------------------------------------------------------

void TstControles::memoOctetsIntacts_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("affiche");
    QTest::addColumn<QByteArray>("apresFrappe");  // after typing x, Enter, y at the end: the rest unchanged

    QTest::newRow("CR LF") << QByteArray("un\r\ndeux") << QString("un\ndeux")
                           << QByteArray("un\r\ndeuxx\r\ny");
    QTest::newRow("LF only, final break") << QByteArray("un\ndeux\n") << QString("un\ndeux\n")
                                          << QByteArray("un\ndeux\nx\r\ny");
    QTest::newRow("CR only") << QByteArray("un\rdeux") << QString("un\ndeux")
                             << QByteArray("un\rdeuxx\r\ny");
    // CR LF counts as one break and the CR after it as another, so a and b end up two lines apart.
    // The typed Enter adds CR LF while the four older breaks keep their bytes.
    QTest::newRow("mixed breaks") << QByteArray("a\r\n\rb\n\nc") << QString("a\n\nb\n\nc")
                                  << QByteArray("a\r\n\rb\n\ncx\r\ny");
    // The mark is kept in the text as U+FEFF. The literal is cut after \xBF because a hexadecimal
    // escape would otherwise swallow the c, a and f that follow.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9\r\n")
                                     << QChar(0xFEFF) + QString::fromUtf8("caf\xC3\xA9\n")
                                     << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9\r\nx\r\ny");
    // Text that is not valid UTF-8 is shown one character per byte, FF as ÿ and C3 as Ã, and each
    // goes back to its single byte when read out.
    QTest::newRow("invalid UTF-8") << QByteArray("a\xFF" "b\xC3")
                                   << QString::fromUtf8("a\xC3\xBF" "b\xC3\x83")
                                   << QByteArray("a\xFF" "b\xC3" "x\r\ny");
    QTest::newRow("non-breaking space") << QByteArray("1\xC2\xA0km") << QString::fromUtf8("1\xC2\xA0km")
                                        << QByteArray("1\xC2\xA0kmx\r\ny");
    // The lengths are given because a NUL would end the literal early: three bytes before the
    // typing, and x, CR, LF and y bring them to seven.
    QTest::newRow("NUL byte") << QByteArray("a\0b", 3) << QStringView(u"a\0b", 3).toString()
                              << QByteArray("a\0bx\r\ny", 7);
    QTest::newRow("empty") << QByteArray() << QString() << QByteArray("x\r\ny");
}

void TstControles::memoOctetsIntacts()
{
    QFETCH(QByteArray, octets);
    QFETCH(QString, affiche);
    QFETCH(QByteArray, apresFrappe);

    TMemo memo(nullptr);
    // Earlier text that SetOctets has to replace entirely; in the empty row it has to clear the
    // field.
    memo.setPlainText("avant");
    memo.SetOctets(octets.toStdString());
    // toPlainText would turn a non-breaking space into a plain one. The raw text keeps it but
    // parts paragraphs with U+2029, which is mapped to a line feed for the comparison.
    QCOMPARE(memo.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'), affiche);
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), octets);
    // Read a second time, as reading must not alter what the field holds.
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), octets);

    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, "x");
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "y");
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), apresFrappe);
}

void TstControles::memoTexteEditeEnCrLf()
{
    TMemo memo(nullptr);
    QVERIFY(memo.tabChangesFocus());
    QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));

    memo.SetOctets("a\nb");
    memo.moveCursor(QTextCursor::End);
    // Shift+Enter makes a line break within the paragraph: still CR LF.
    QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&memo, "c");
    // Only the new break is CR LF; the lone LF loaded with the text stays as it was.
    QCOMPARE(memo.Octets(), std::string("a\nb\r\nc"));
    // The result follows every further edit.
    QTest::keyClicks(&memo, "d");
    QCOMPARE(memo.Octets(), std::string("a\nb\r\ncd"));

    // Text set by code other than SetOctets is an edit.
    memo.setPlainText("e\nf");
    // Nothing of the loaded bytes applies to this text, so its break is written as CR LF.
    QCOMPARE(memo.Octets(), std::string("e\r\nf"));

    // Undoing back to the text as shown gives the original bytes again.
    memo.SetOctets("g\rh");
    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, "i");
    QCOMPARE(memo.Octets(), std::string("g\rhi"));
    QTest::keyClick(&memo, Qt::Key_Backspace);
    // The lone CR of the loaded bytes comes back too, not a CR LF in its place.
    QCOMPARE(memo.Octets(), std::string("g\rh"));
}

void TstControles::memoChangementsSansEdition()
{
    // The viewer changes the pane's look after loading a comment; the bytes stay.
    TMemo memo(nullptr);
    // The text has a byte-order mark, a lone LF and a lone CR. Any rebuilding of the bytes from
    // the displayed text with CR LF breaks would therefore show up.
    const std::string octets = "\xEF\xBB\xBF" "l\xC3\xA0\nbas\r";
    memo.SetOctets(octets);

    QFont police = memo.font();
    police.setPointSize(20);
    police.setBold(true);
    memo.setFont(police);
    QPalette palette = memo.palette();
    palette.setColor(QPalette::Text, Qt::red);
    palette.setColor(QPalette::Base, Qt::gray);
    memo.setPalette(palette);
    QCOMPARE(memo.Octets(), octets);

    QTextCursor tout(memo.document());
    tout.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setForeground(Qt::blue);
    // To the document a change of format is an edit, although no character differs. The bytes must
    // therefore depend on the text itself and not on whether the document reports a change.
    tout.mergeCharFormat(format);
    QCOMPARE(memo.Octets(), octets);
}

QUORVEL_TEST_MAIN(TstControles)
#include "tst_controles.moc"
