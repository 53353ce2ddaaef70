// Text and names from other machines, through the window: an edit in a
// comment that is not UTF-8 changes only what was edited, however the text
// was put in, and what reopens is what was shown; a file name that is not
// UTF-8 goes into the narration as it is on disk, and a very large comment
// comes back byte for byte.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <memory>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include "app/demarrage.h"
#include "storage/fichiers.h"
#include "storage/narration.h"
#include "ui/controles.h"
#include "ui/memo.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

namespace {

// How text is put in at the start of an editor.
enum class Geste { Collage, Depot, MethodeSaisie };

// Shows the editor with the bytes, focused.
// The bytes of a file named by bytes; "<absent>" when it cannot be read.
QByteArray LisNomOctets(const std::string &chemin)
{
    std::ifstream fichier(chemin, std::ios::binary);
    if (!fichier)
        return QByteArrayLiteral("<absent>");
    const std::string octets{std::istreambuf_iterator<char>(fichier), std::istreambuf_iterator<char>()};
    return QByteArray::fromStdString(octets);
}

void MontreMemo(TMemo &memo, const QByteArray &octets, Decoupage decoupage)
{
    memo.DefinisDecoupage(decoupage);
    memo.SetOctets(octets.toStdString());
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    memo.setFocus();
}

// Puts the text in at the very start of the editor, as the user would.
void InsereAuDebut(TMemo &memo, Geste geste, const QString &texte)
{
    memo.moveCursor(QTextCursor::Start);
    switch (geste) {
    case Geste::Collage:
        QApplication::clipboard()->setText(texte);
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        break;
    case Geste::Depot: {
        QMimeData donnees;
        donnees.setText(texte);
        // Dropped on the first character's left half.
        const QPoint ou = memo.cursorRect().center() + QPoint(1, 0);
        QDragEnterEvent entree(ou, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &entree);
        QDragMoveEvent passage(ou, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &passage);
        QDropEvent depot(ou, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &depot);
        break;
    }
    case Geste::MethodeSaisie: {
        QInputMethodEvent saisie;
        saisie.setCommitString(texte);
        QApplication::sendEvent(&memo, &saisie);
        break;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(Geste)
Q_DECLARE_METATYPE(Decoupage)

// Typing needs the keyboard focus.
class TstEncodages : public FenetreTest
{
    Q_OBJECT

public:
    TstEncodages() : FenetreTest(Construction::ParTest, Attente::Active) {}

private slots:
    void unCaractereDuCommentaire_data();
    void unCaractereDuCommentaire();
    void toutCaractereGarde_data();
    void toutCaractereGarde();
    void editionAnnulee();
    void texteRefaitALaMain();
    void insertionAuDebut_data();
    void insertionAuDebut();
    void retourASonEncodage_data();
    void retourASonEncodage();
    void rouvreCeQuiEtaitVu_data();
    void rouvreCeQuiEtaitVu();
    void nomsHorsUtf8DansLaNarration();
    void narrationHorsUtf8EnArgument();
    void dossierHorsUtf8();
    void grandCommentaire();

private:
    // Shows the first entry of a one-picture narration with this comment.
    void MontreImage(const QByteArray &commentaire);
};

void TstEncodages::MontreImage(const QByteArray &commentaire)
{
    EcrisOctets(Chemin("image.ppm"), ImagePpm);
    EcrisOctets(Chemin("image.ppm.txt"), commentaire);
    Prepare("image.ppm\r\n");
    MontreOnglet(Onglet::Narration);
    Clique("ButtonAvance");
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(NarrationPos, 1);
}

void TstEncodages::unCaractereDuCommentaire_data()
{
    QTest::addColumn<QByteArray>("commentaire");
    QTest::addColumn<QString>("debut");  // what the pane shows first
    QTest::addColumn<int>("position");   // of the character typed over
    QTest::addColumn<QString>("frappe");
    QTest::addColumn<QByteArray>("attendu");

    // Latin-1, with the three kinds of line break.
    const QByteArray latin1("Caf\xE9 cr\xE8me\r\nL'\xE9t\xE9 \xE0 Paris\nfin\r");
    const QString affiche = QString::fromUtf8("Café crème\nL'été à Paris\nfin\n");
    QTest::newRow("Latin-1, a letter")
            << latin1 << affiche << 0 << "K" << QByteArray("Kaf\xE9 cr\xE8me\r\nL'\xE9t\xE9 \xE0 Paris\nfin\r");
    QTest::newRow("Latin-1, an accent it holds")
            << latin1 << affiche << 13 << QString::fromUtf8("É")
            << QByteArray("Caf\xE9 cr\xE8me\r\nL'\xC9t\xE9 \xE0 Paris\nfin\r");
    QTest::newRow("Latin-1, the euro sign of Windows-1252")
            << latin1 << affiche << 25 << QString::fromUtf8("€")
            << QByteArray("Caf\xE9 cr\xE8me\r\nL'\xE9t\xE9 \xE0 Paris\n\x80in\r");
    // The same characters, all UTF-8, never a replacement character.
    QTest::newRow("Latin-1, a character it cannot hold")
            << latin1 << affiche << 0 << QString::fromUtf8("→")
            << QByteArray("\xE2\x86\x92" "af\xC3\xA9 cr\xC3\xA8me\r\nL'\xC3\xA9t\xC3\xA9 \xC3\xA0 Paris\nfin\r");
    // UTF-8 with one stray Latin-1 byte reads as UTF-8, the byte alone as
    // Windows-1252; the bytes not edited stay whatever is typed.
    const QByteArray mixte("\xC3\x89t\xC3\xA9 caf\xE9 !");
    QTest::newRow("UTF-8 and a Latin-1 byte, an arrow")
            << mixte << QString::fromUtf8("Été café !") << 9 << QString::fromUtf8("→")
            << QByteArray("\xC3\x89t\xC3\xA9 caf\xE9 \xE2\x86\x92");
    QTest::newRow("UTF-8 and a Latin-1 byte, an accent")
            << mixte << QString::fromUtf8("Été café !") << 0 << QString::fromUtf8("À")
            << QByteArray("\xC3\x80t\xC3\xA9 caf\xE9 !");
    QTest::newRow("UTF-8, separators kept")
            << QByteArray("a\xE2\x80\xA8" "b.png\xE2\x80\xA9" "c\xC3\xA9\r\n") << QString::fromUtf8("a\u2028b.png\nc\u00E9\n")
            << 8 << "C" << QByteArray("a\xE2\x80\xA8" "b.png\xE2\x80\xA9" "C\xC3\xA9\r\n");
}

// The user selects one character of the comment and types over it; the saved
// file differs from the one read in that character only.
void TstEncodages::unCaractereDuCommentaire()
{
    QFETCH(QByteArray, commentaire);
    QFETCH(QString, debut);
    QFETCH(int, position);
    QFETCH(QString, frappe);
    QFETCH(QByteArray, attendu);

    MontreImage(commentaire);
    TMemo *memo = fenetre->MemoNarraComment;
    QCOMPARE(memo->toPlainText().replace(QChar::LineSeparator, u'\n'),
             debut.replace(QChar::LineSeparator, u'\n'));

    memo->setFocus();
    QTextCursor curseur = memo->textCursor();
    curseur.setPosition(position);
    curseur.setPosition(position + 1, QTextCursor::KeepAnchor);
    memo->setTextCursor(curseur);
    Tape(memo, frappe);
    Clique("ButtonEnregistrerTexte");

    QCOMPARE(erreurs, QStringList());
    const QByteArray enregistre = LisOctets(Chemin("image.ppm.txt"));
    QCOMPARE(enregistre.size(), attendu.size());
    for (qsizetype i = 0; i < attendu.size(); ++i)
        QVERIFY2(enregistre[i] == attendu[i], qPrintable(QStringLiteral("byte %1 differs").arg(i)));
}

void TstEncodages::toutCaractereGarde_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QByteArray>("cible");  // the character typed over, as bytes

    QByteArray tous;
    for (int i = 0; i < 256; ++i)
        tous += char(i);
    QTest::newRow("every byte, read as Windows-1252") << tous << QByteArray("A");
    // A byte-order mark at the start and inside, tab, VT, FF, NUL, no-break
    // and zero-width spaces, the object replacement character, the line and
    // paragraph separators, the two frame characters, a C0 and a C1 control.
    static const char speciaux[] = "\xEF\xBB\xBF\t\x0B\x0C\x00\xC2\xA0\xE2\x80\x8B\xEF\xBF\xBC\xEF\xBB\xBF"
                                   "\xE2\x80\xA8\xE2\x80\xA9\xEF\xB7\x90\xEF\xB7\x91\x1F\xC2\x85"
                                   "A\xF0\x9F\x98\x80";
    QTest::newRow("UTF-8 characters the editor treats apart")
            << QByteArray(speciaux, sizeof speciaux - 1)
            << QByteArray("A");
}

// Whatever the bytes, an edit of one character leaves every other byte as
// it was: the editor holds exactly the characters the bytes were read as.
void TstEncodages::toutCaractereGarde()
{
    QFETCH(QByteArray, octets);
    QFETCH(QByteArray, cible);

    TMemo memo(nullptr);
    memo.SetOctets(octets.toStdString());
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), octets);
    const int position = memo.document()->toRawText().indexOf(QLatin1String(cible));
    QVERIFY(position >= 0);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    QTextCursor curseur = memo.textCursor();
    curseur.setPosition(position);
    curseur.setPosition(position + 1, QTextCursor::KeepAnchor);
    memo.setTextCursor(curseur);
    Tape(&memo, "K");

    QByteArray attendu = octets;
    attendu.replace(attendu.indexOf(cible), 1, "K");
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), attendu);
}

// A line break removed and put back by undo is the break it was, while an
// edit elsewhere stays.
void TstEncodages::editionAnnulee()
{
    TMemo memo(nullptr);
    memo.SetOctets("un\ndeux\rtrois \xE9t\xE9");
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    memo.moveCursor(QTextCursor::End);
    Tape(&memo, "!");
    for (const int position : {2, 6}) {
        QTextCursor curseur = memo.textCursor();
        curseur.setPosition(position);
        memo.setTextCursor(curseur);
        QTest::keyClick(&memo, Qt::Key_Delete);
    }
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), QByteArray("undeuxtrois \xE9t\xE9!"));
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), QByteArray("un\ndeux\rtrois \xE9t\xE9!"));
}

// Text brought back by hand to what was shown, not by undo, gives back its
// bytes: here a line removed at the start and typed again at the end, where
// typing alone would have written a CR LF.
void TstEncodages::texteRefaitALaMain()
{
    TMemo memo(nullptr);
    MontreMemo(memo, "\xE9t\xE9\n\xE9t\xE9\n", Decoupage::TexteEntier);
    QTextCursor curseur = memo.textCursor();
    curseur.setPosition(0);
    curseur.setPosition(4, QTextCursor::KeepAnchor);
    memo.setTextCursor(curseur);
    QTest::keyClick(&memo, Qt::Key_Delete);
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), QByteArray("\xE9t\xE9\n"));
    memo.moveCursor(QTextCursor::End);
    Tape(&memo, QString::fromUtf8("été\n"));
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), QByteArray("\xE9t\xE9\n\xE9t\xE9\n"));
}

void TstEncodages::insertionAuDebut_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<Decoupage>("decoupage");
    QTest::addColumn<Geste>("geste");
    QTest::addColumn<QString>("insere");
    QTest::addColumn<QByteArray>("attendu");

    // Older text, its first line ended by LF alone, its second by CR alone.
    const QByteArray commentaire("Caf\xE9 cr\xE8me\nL'\xE9t\xE9\rfin");
    const QByteArray noms("caf\xE9.ppm\n\xE9t\xE9.ppm\r");
    for (const auto &[geste, nom] : {std::pair{Geste::Collage, "paste"}, std::pair{Geste::Depot, "drop"},
                                     std::pair{Geste::MethodeSaisie, "input method"}}) {
        QTest::addRow("comment, ASCII, %s", nom) << commentaire << Decoupage::TexteEntier << geste
                                                << QStringLiteral("Note : ") << "Note : " + commentaire;
        QTest::addRow("comment, an accent, %s", nom) << commentaire << Decoupage::TexteEntier << geste
                                                    << QString::fromUtf8("À ") << "\xC0 " + commentaire;
        QTest::addRow("names, a name, %s", nom) << noms << Decoupage::ParLigne << geste
                                               << QString::fromUtf8("a.ppm\n") << "a.ppm\r\n" + noms;
    }
    // A character older text cannot hold makes its line UTF-8, that line only.
    QTest::newRow("names, an arrow") << noms << Decoupage::ParLigne << Geste::Collage << QString::fromUtf8("→")
                                     << QByteArray("\xE2\x86\x92" "caf\xC3\xA9.ppm\n\xE9t\xE9.ppm\r");
}

// Text put in at the very start counts as typed, and only it: the first
// line keeps its bytes and its line end, the text its encoding.
void TstEncodages::insertionAuDebut()
{
    QFETCH(QByteArray, octets);
    QFETCH(Decoupage, decoupage);
    QFETCH(Geste, geste);
    QFETCH(QString, insere);
    QFETCH(QByteArray, attendu);

    TMemo memo(nullptr);
    MontreMemo(memo, octets, decoupage);
    const QString avant = memo.toPlainText();
    InsereAuDebut(memo, geste, insere);
    QCOMPARE(memo.toPlainText(), insere + avant);
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), attendu);
}

void TstEncodages::retourASonEncodage_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<Decoupage>("decoupage");
    QTest::addColumn<QByteArray>("avecFleche");

    QTest::newRow("a comment of one line") << QByteArray("Caf\xE9 cr\xE8me") << Decoupage::TexteEntier
                                           << QByteArray("\xE2\x86\x92" "Caf\xC3\xA9 cr\xC3\xA8me!");
    QTest::newRow("a comment of two lines") << QByteArray("Caf\xE9\n\xE9t\xE9") << Decoupage::TexteEntier
                                            << QByteArray("\xE2\x86\x92" "Caf\xC3\xA9\n\xC3\xA9t\xC3\xA9!");
    QTest::newRow("a name") << QByteArray("caf\xE9.ppm") << Decoupage::ParLigne
                            << QByteArray("\xE2\x86\x92" "caf\xC3\xA9.ppm!");
}

// An arrow pasted at the start makes older text UTF-8; deleted, undone or
// cut again, the text is back in its own encoding, byte for byte, with what
// else was typed.
void TstEncodages::retourASonEncodage()
{
    QFETCH(QByteArray, octets);
    QFETCH(Decoupage, decoupage);
    QFETCH(QByteArray, avecFleche);

    TMemo memo(nullptr);
    MontreMemo(memo, octets, decoupage);
    memo.moveCursor(QTextCursor::End);
    Tape(&memo, "!");
    const QByteArray tape = octets + '!';
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), tape);
    const auto colleFleche = [&] {
        InsereAuDebut(memo, Geste::Collage, QString::fromUtf8("→"));
        QCOMPARE(QByteArray::fromStdString(memo.Octets()), avecFleche);
    };
    colleFleche();
    memo.moveCursor(QTextCursor::Start);
    QTest::keyClick(&memo, Qt::Key_Delete);
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), tape);

    colleFleche();
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), tape);

    colleFleche();
    memo.moveCursor(QTextCursor::Start);
    memo.moveCursor(QTextCursor::Right, QTextCursor::KeepAnchor);
    QTest::keyClick(&memo, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QByteArray::fromStdString(memo.Octets()), tape);
}

void TstEncodages::rouvreCeQuiEtaitVu_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<int>("debut");  // the characters selected and typed over
    QTest::addColumn<int>("fin");
    QTest::addColumn<QString>("frappe");
    QTest::addColumn<QByteArray>("attendu");

    // Older French text: "ÉTÉ : CAFÉ !" with a no-break space. Left alone,
    // its last "É" and the space are a valid UTF-8 character, "ɠ"; the
    // text is written in UTF-8 so that it reopens as the user saw it.
    const QByteArray ete("\xC9T\xC9 : CAF\xC9\xA0!");
    QTest::newRow("a deletion leaves older text's accents alone")
            << ete << 0 << 6 << QString() << QByteArray("CAF\xC3\x89\xC2\xA0!");
    QTest::newRow("a no-break space typed after an accent")
            << QByteArray("CAF\xC9 !") << 4 << 5 << QString::fromUtf8("\u00A0") << QByteArray("CAF\xC3\x89\xC2\xA0!");
    QTest::newRow("an edit that leaves older text as it reads")
            << ete << 0 << 1 << QStringLiteral("E") << QByteArray("ET\xC9 : CAF\xC9\xA0!");
    QTest::newRow("a lone CR and a lone LF brought together")
            << QByteArray("un\rdeux\ntrois") << 3 << 7 << QString() << QByteArray("un\r\r\ntrois");
}

// The text a save writes, opened again, is the text the user saw.
void TstEncodages::rouvreCeQuiEtaitVu()
{
    QFETCH(QByteArray, octets);
    QFETCH(int, debut);
    QFETCH(int, fin);
    QFETCH(QString, frappe);
    QFETCH(QByteArray, attendu);

    TMemo memo(nullptr);
    MontreMemo(memo, octets, Decoupage::TexteEntier);
    QTextCursor curseur = memo.textCursor();
    curseur.setPosition(debut);
    curseur.setPosition(fin, QTextCursor::KeepAnchor);
    memo.setTextCursor(curseur);
    if (frappe.isEmpty())
        QTest::keyClick(&memo, Qt::Key_Delete);
    else
        Tape(&memo, frappe);

    const QByteArray enregistre = QByteArray::fromStdString(memo.Octets());
    QCOMPARE(enregistre, attendu);
    TMemo rouvert(nullptr);
    rouvert.SetOctets(enregistre.toStdString());
    QCOMPARE(rouvert.toPlainText(), memo.toPlainText());
}

void TstEncodages::nomsHorsUtf8DansLaNarration()
{
    const std::string dossier = QFile::encodeName(Dossier()).toStdString();
    const std::string latin1 = dossier + "/caf\xE9.ppm";
    // Qt cannot name this file to remove it with its folder.
    const std::unique_ptr<const std::string, void (*)(const std::string *)> retrait(
            &latin1, [](const std::string *chemin) { std::remove(chemin->c_str()); });
    EcrisNomOctets(latin1, ImagePpm);
    EcrisNomOctets(dossier + "/\xC3\xA9t\xC3\xA9.ppm", ImagePpm);
    fenetre->DirectoryEditTravail->SetDirectory(Dossier());

    // Both names shown legibly.
    TFileListBox *listing = fenetre->FileListBox1;
    QCOMPARE(listing->count(), 2);
    QCOMPARE(listing->item(0)->text(), QString::fromUtf8("café.ppm"));
    QCOMPARE(listing->item(1)->text(), QString::fromUtf8("été.ppm"));

    // Added one after the other: each name as its bytes on disk.
    for (int ligne : {0, 1}) {
        listing->clearSelection();
        listing->item(ligne)->setSelected(true);
        Clique("ButtonAjouter");
    }
    TMemo *liste = fenetre->MemoDefinirNarration;
    QCOMPARE(QByteArray::fromStdString(liste->Octets()), QByteArray("caf\xE9.ppm\r\n\xC3\xA9t\xC3\xA9.ppm\r\n"));
    QCOMPARE(liste->toPlainText(), QString::fromUtf8("café.ppm\nété.ppm\n"));

    Clique("ButtonEnregistrerNarration");
    QCOMPARE(LisOctets(Chemin("Narration1.narration")), QByteArray("caf\xE9.ppm\r\n\xC3\xA9t\xC3\xA9.ppm\r\n"));
    // The entry names the file on disk: the viewer does not report it
    // missing. (Opening the picture is the picture loader's affair.)
    QVERIFY(FileExistsUTF8(CheminImage(dossier, EntreeNarration(liste->Octets(), 1))));
    QVERIFY(!fenetre->MemoNarraComment->toPlainText().startsWith("Manque le fichier"));

    // A name typed on a line of its own is UTF-8; the Latin-1 line keeps
    // its bytes when edited, in its own encoding.
    liste->setFocus();
    liste->moveCursor(QTextCursor::End);
    Tape(liste, QString::fromUtf8("à.ppm"));
    liste->moveCursor(QTextCursor::Start);
    Tape(liste, QString::fromUtf8("ô"));
    const QByteArray attendu("\xF4" "caf\xE9.ppm\r\n\xC3\xA9t\xC3\xA9.ppm\r\n\xC3\xA0.ppm");
    QCOMPARE(QByteArray::fromStdString(liste->Octets()), attendu);
}

// A narration whose name is not UTF-8, given on the command line as a file
// manager gives it, opens: the argument's bytes name the file.
void TstEncodages::narrationHorsUtf8EnArgument()
{
    const std::string dossier = QFile::encodeName(Dossier()).toStdString();
    const std::string narration = dossier + "/Voyage \xE9t\xE9.narration";
    const std::unique_ptr<const std::string, void (*)(const std::string *)> retrait(
            &narration, [](const std::string *chemin) { std::remove(chemin->c_str()); });
    EcrisNomOctets(narration, "image.ppm\r\n");
    EcrisOctets(Chemin("image.ppm"), ImagePpm);
    EcrisOctets(Chemin("image.ppm.txt"), "Caf\xE9");

    std::string programme = "Quorvel";
    std::string argument = narration;
    char *argv[] = {programme.data(), argument.data(), nullptr};
    const std::vector<std::string> arguments = ArgumentsProgramme(2, argv);
    QCOMPARE(arguments, (std::vector<std::string>{"Quorvel", narration}));

    OuvreNarrationArgument(*fenetre, arguments);
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(NarrationPos, 1);
    QCOMPARE(fenetre->windowTitle(), QStringLiteral("Palimbo - ") + Dossier());
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QString::fromUtf8("Café"));
    // The name is shown legibly, as the listing shows it.
    QCOMPARE(fenetre->FileNameEditFichierOuvrir->FileName(),
             Dossier() + QString::fromUtf8("/Voyage été.narration"));
}

// A working folder whose name is not UTF-8 is kept as its bytes from the
// open to the listing, the viewer and both saves: nothing lands in a folder
// of the name decoded and encoded again.
void TstEncodages::dossierHorsUtf8()
{
    const std::string racine = QFile::encodeName(Dossier()).toStdString();
    const std::string dossier = racine + "/Caf\xE9";
    QVERIFY(mkdir(dossier.c_str(), 0700) == 0);
    EcrisNomOctets(dossier + "/image.ppm", ImagePpm);
    EcrisNomOctets(dossier + "/image.ppm.txt", "Avant");
    EcrisNomOctets(dossier + "/n.narration", "image.ppm\r\n");

    fenetre->FileNameEditFichierOuvrir->SetFileNameOctets(dossier + "/n.narration");
    fenetre->ButtonChargeFichier->click();
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(fenetre->DirectoryEditTravail->Directory(), Dossier() + QString::fromUtf8("/Café"));
    QCOMPARE(fenetre->FileListBox1->count(), 1);
    QVERIFY(!fenetre->Image1->Picture().isNull());
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QStringLiteral("Avant"));

    fenetre->MemoNarraComment->setPlainText(QStringLiteral("Après"));
    fenetre->ButtonEnregistrerTexte->click();
    fenetre->EditNomNarration->setText(QStringLiteral("copie"));
    fenetre->ButtonEnregistrerNarration->click();
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(LisNomOctets(dossier + "/image.ppm.txt"), QByteArray("Apr\xC3\xA8s"));
    QCOMPARE(LisNomOctets(dossier + "/copie.narration"), QByteArray("image.ppm\r\n"));
    QVERIFY(!QFileInfo::exists(Dossier() + QString::fromUtf8("/Café")));
}

// A comment of 10 MB loads, scrolls to its end and is saved back byte for
// byte; an edit at its end changes nothing before it.
void TstEncodages::grandCommentaire()
{
    QByteArray commentaire;
    commentaire.reserve(10 * 1024 * 1024 + 100);
    for (int i = 0; commentaire.size() < 10 * 1024 * 1024; ++i)
        commentaire += "Ligne " + QByteArray::number(i) + " : caf\xE9 cr\xE8me" + (i % 3 ? "\r\n" : "\n");
    MontreImage(commentaire);

    TMemo *memo = fenetre->MemoNarraComment;
    QScrollBar *defilement = memo->verticalScrollBar();
    QVERIFY(defilement->maximum() > 0);
    defilement->setValue(defilement->maximum());
    QCOMPARE(defilement->value(), defilement->maximum());

    Clique("ButtonEnregistrerTexte");
    QCOMPARE(erreurs, QStringList());
    QVERIFY(LisOctets(Chemin("image.ppm.txt")) == commentaire);

    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    Tape(memo, QString::fromUtf8("é"));
    Clique("ButtonEnregistrerTexte");
    QVERIFY(LisOctets(Chemin("image.ppm.txt")) == commentaire + "\xE9");
}

QUORVEL_TEST_MAIN(TstEncodages)
#include "tst_encodages.moc"
