// The Narration tab through the window: navigation and the button rule, the
// viewer (picture, name, format, comment), the missing-image message, the
// format controls and the comment save.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ui/controles.h"
#include "ui/memo.h"
#include "ui/tform1.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

namespace {

// The four lines are the size, the style, the text colour and the background colour, each ended by
// CR LF. 12632256 is 0xC0C0C0, a grey with 192 in each channel. The bytes are compared with saved
// files as they stand, so a change of format or of a default shows here first.
const QByteArray FormatParDefaut("12\r\nNormal\r\n0\r\n12632256\r\n");

QColor Rgb(std::int32_t couleur)
{
    // The lowest byte is red, then green, then blue, the reverse of the usual RRGGBB reading. For
    // example 65535 (0x00FFFF) gives red 255, green 255, blue 0, which is yellow, and 1193046
    // (0x123456) gives red 86, green 52, blue 18.
    return QColor(couleur & 0xFF, (couleur >> 8) & 0xFF, (couleur >> 16) & 0xFF);
}

// One thing done to the window between two steps of the viewer.
struct Intervention
{
    enum Sorte {
        Clic,      // clicks the button `valeur` names, on the Narration tab
        Montre,    // checks that the entry shown is `valeur`
        TapeDebut, // types `valeur` at the start of the list editor ("\n" is Enter)
        TapeFin,   // types `valeur` at its end
        Octets,    // sets the editor's bytes
        Texte,     // sets its text (setPlainText)
        Annule,    // Ctrl+Z: the editor undoes a line break and the text typed before it separately
        Efface,    // deletes everything
    };
    Sorte sorte;
    // Left empty for Annule and Efface, which need no argument. For Octets it is converted to
    // UTF-8 before it reaches the editor.
    QString valeur;
};

} // namespace

// Lets a list of steps travel through a test data column and come back through QFETCH. The macro
// specialises a Qt template, so it has to stand at global scope, after the closing brace of the
// unnamed namespace.
Q_DECLARE_METATYPE(QList<Intervention>)

class TestNarration : public FenetreTest
{
    Q_OBJECT

public:
    // The tests below use `fenetre` from their first line without opening it, so the window has to
    // exist before each test body runs, and in its starting state, which etatInitial checks.
    TestNarration() : FenetreTest(Construction::ParTest, Attente::Active, Onglet::Narration) {}

private slots:
    void etatInitial();
    // Qt Test pairs the slots by name: it calls `navigation_data` to fill the table, then
    // `navigation` once per row. Renaming one of a pair without the other leaves the test with no
    // rows to fetch.
    void navigation_data();
    void navigation();
    void editionEntreDeuxPas_data();
    void editionEntreDeuxPas();
    void imageManquante();
    void tailleDessinee_data();
    void tailleDessinee();
    void formatALAffichage_data();
    void formatALAffichage();
    void enregistreSansFichiers();
    void sortieDeLaTaille_data();
    void sortieDeLaTaille();
    void choixDeStyleEtDeCouleur();
    void imageIllisible_data();
    void imageIllisible();
    void commentaireOctetPourOctet_data();
    void commentaireOctetPourOctet();
    void positionSansEntree_data();
    void positionSansEntree();
    void enregistreLImageMontree_data();
    void enregistreLImageMontree();
    void dossierLuAChaqueFois();
    void nomsDAutreCasse();

private:
    QStringList FichiersDuDossier() const
    {
        // Hidden and system entries are included so that a file written under an unexpected name
        // still shows up in a comparison, while subfolders are left out. Sorting by name gives a
        // fixed order, with upper case before lower case.
        return QDir(Dossier()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

void TestNarration::etatInitial()
{
    QCOMPARE(NarrationPos, 0);
    QVERIFY(fenetre->Image1->Picture().isNull());
    QCOMPARE(fenetre->LabelGauche->text(), QString());
    QCOMPARE(fenetre->EditFontSize->text(), QString("12"));
    QCOMPARE(fenetre->TagFontSize, 12);
    QCOMPARE(fenetre->ComboBoxFontStyle->currentIndex(), 0);
    QCOMPARE(fenetre->ColorBoxPolice->Selected(), 0);
    // 10789024 is 0xA4A0A0: red 160, green 160, blue 164. The box holds it only until an entry is
    // shown; an entry with no format file then sets 12632256, as the first row of
    // formatALAffichage expects.
    QCOMPARE(fenetre->ColorBoxFond->Selected(), 10789024);
    // Before the first step the five buttons are all enabled, Précédent included, although there
    // is nothing to go back to. The button rule takes effect with the first click.
    for (const char *nom : {"ButtonDebut", "ButtonRecule", "ButtonAvance", "ButtonFin", "ButtonEnregistrerTexte"})
        QVERIFY2(fenetre->findChild<QPushButton *>(QLatin1String(nom))->isEnabled(), nom);
}

// The rows follow one rule: with n entries and the position p counted from 1, Suivant is enabled
// when p < n and Précédent when p > 1. Three entries at position 2 enable both; a single entry at
// position 1 enables neither.
void TestNarration::navigation_data()
{
    QTest::addColumn<QByteArray>("liste");
    QTest::addColumn<QStringList>("clics");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("suivant");
    QTest::addColumn<bool>("precedent");
    QTest::addColumn<QString>("nom");  // the entry shown, empty for none

    const QByteArray trois("vert.png\r\nbleu.png\r\njaune.png\r\n");
    QTest::newRow("Suivant at start shows entry 1")
            << trois << QStringList{"ButtonAvance"} << 1 << true << false << "vert.png";
    // Going back from 0 must not produce a negative position or show an entry. The click still
    // applies the button rule, so Précédent becomes disabled while Suivant stays enabled.
    QTest::newRow("Précédent at start only disables itself")
            << trois << QStringList{"ButtonRecule"} << 0 << true << false << "";
    QTest::newRow("Fin then Précédent")
            << trois << QStringList{"ButtonFin", "ButtonRecule"} << 2 << true << true << "bleu.png";
    // Four clicks for three entries: the position has to stop at 3 instead of running past the
    // list.
    QTest::newRow("Suivant up to the last")
            << trois << QStringList{"ButtonAvance", "ButtonAvance", "ButtonAvance", "ButtonAvance"} << 3
            << false << true << "jaune.png";
    QTest::newRow("Début after Fin")
            << trois << QStringList{"ButtonFin", "ButtonDebut"} << 1 << true << false << "vert.png";
    // A last line without a break counts as an entry, so Fin gives 2 here. The lists above end
    // with a break and gain no empty entry from it: their Fin goes to 3 for three names.
    QTest::newRow("list without final break")
            << QByteArray("vert.png\r\nbleu.png") << QStringList{"ButtonFin"} << 2 << false << true
            << "bleu.png";
    // Début sets the position to 1 even when there is no line to show, whereas Fin in the next row
    // takes the number of lines, 0. So a position of 1 does not by itself mean that an entry is on
    // screen.
    QTest::newRow("Début with an empty list")
            << QByteArray() << QStringList{"ButtonDebut"} << 1 << false << false << "";
    QTest::newRow("Fin with an empty list")
            << QByteArray() << QStringList{"ButtonFin"} << 0 << false << false << "";
    QTest::newRow("single entry, Suivant")
            << QByteArray("vert.png\r\n") << QStringList{"ButtonAvance"} << 1 << false << false << "vert.png";
    QTest::newRow("single entry, Fin")
            << QByteArray("vert.png\r\n") << QStringList{"ButtonFin"} << 1 << false << false << "vert.png";
    QTest::newRow("single entry, Début")
            << QByteArray("vert.png\r\n") << QStringList{"ButtonDebut"} << 1 << false << false << "vert.png";
}

void TestNarration::navigation()
{
    QFETCH(QByteArray, liste);
    QFETCH(QStringList, clics);
    QFETCH(int, position);
    QFETCH(bool, suivant);
    QFETCH(bool, precedent);
    QFETCH(QString, nom);

    // A different colour for each file lets the picture itself be checked, not only the name in
    // the label. A picture left over from the previous step would otherwise pass.
    const QMap<QString, QColor> couleurs{
            {"vert.png", Qt::green}, {"bleu.png", Qt::blue}, {"jaune.png", Qt::yellow}};
    for (auto i = couleurs.begin(); i != couleurs.end(); ++i)
        EcrisImage(Chemin(i.key()), i.value());
    Prepare(liste);

    for (const QString &bouton : clics)
        Clique(qPrintable(bouton));

    QCOMPARE(erreurs, QStringList());
    QCOMPARE(NarrationPos, position);
    QCOMPARE(fenetre->ButtonAvance->isEnabled(), suivant);
    QCOMPARE(fenetre->ButtonRecule->isEnabled(), precedent);
    QVERIFY(fenetre->ButtonDebut->isEnabled());
    QVERIFY(fenetre->ButtonFin->isEnabled());
    QVERIFY(fenetre->ButtonEnregistrerTexte->isEnabled());
    QCOMPARE(fenetre->LabelGauche->text(), nom);
    // The choice goes by the expected name, not by the position, because Début on an empty list
    // gives position 1 with no picture.
    if (nom.isEmpty()) {
        QVERIFY(fenetre->Image1->Picture().isNull());
    } else {
        const QImage image = fenetre->Image1->Picture();
        QCOMPARE(image.size(), QSize(40, 30));
        QVERIFY(ProcheDe(image.pixelColor(20, 20), couleurs.value(nom)));
    }
}

void TestNarration::editionEntreDeuxPas_data()
{
    QTest::addColumn<QList<Intervention>>("interventions");
    QTest::addColumn<QByteArray>("liste");  // the editor's bytes at the end
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("suivant");
    QTest::addColumn<QString>("nom");

    // From "a.png b.png c.png".
    using I = Intervention;
    using Suite = QList<Intervention>;
    const Intervention debut{I::Clic, "ButtonDebut"}, avance{I::Clic, "ButtonAvance"}, fin{I::Clic, "ButtonFin"},
            annule{I::Annule, {}}, efface{I::Efface, {}};
    // The position is a line number and does not follow the entry. Début shows a.png at 1, the new
    // line pushes it down to 2, and Suivant moves from 1 to 2, so a.png is shown again.
    QTest::newRow("line typed at the start")
            << Suite{debut, {I::TapeDebut, "d.png\n"}, avance}
            << QByteArray("d.png\r\na.png\r\nb.png\r\nc.png\r\n") << 2 << true << "a.png";
    // Fin stops at 3, the last of three lines. After the name is typed there are four, so the step
    // back to 2 leaves Suivant enabled and the two steps forward reach 3 and then 4.
    QTest::newRow("name typed at the end")
            << Suite{fin, {I::TapeFin, "d.png"}, {I::Clic, "ButtonRecule"}, avance, avance}
            << QByteArray("a.png\r\nb.png\r\nc.png\r\nd.png") << 4 << false << "d.png";
    // The step between typing and undoing makes the viewer read the four-line list, where entry 2
    // is a.png. After the two undos it must read three lines again: position 3 is then c.png and
    // Suivant is disabled. A viewer still holding the four-line list would show b.png.
    QTest::newRow("typed, stepped, undone")
            << Suite{debut, {I::TapeDebut, "d.png\n"}, avance, {I::Montre, "a.png"}, annule, annule, avance}
            << QByteArray("a.png\r\nb.png\r\nc.png\r\n") << 3 << false << "c.png";
    // The second entry is b.png in both the old and the new list, so the name alone would not show
    // that the new one was read. The disabled Suivant does: position 2 is the last of two lines,
    // but not of three.
    QTest::newRow("bytes set")
            << Suite{debut, {I::Octets, "c.png\r\nb.png\r\n"}, avance}
            << QByteArray("c.png\r\nb.png\r\n") << 2 << false << "b.png";
    // Setting identical bytes must not send the viewer back to the start: the position stays at 1
    // and the next step gives 2.
    QTest::newRow("bytes set, the same again")
            << Suite{debut, {I::Octets, "a.png\r\nb.png\r\nc.png\r\n"}, avance}
            << QByteArray("a.png\r\nb.png\r\nc.png\r\n") << 2 << true << "b.png";
    // The text is set with LF, but the editor's bytes come back with CR LF between the lines, and
    // no break is added after the last one.
    QTest::newRow("text set")
            << Suite{debut, {I::Texte, "b.png\nd.png"}, avance}
            << QByteArray("b.png\r\nd.png") << 2 << false << "d.png";
    // With no line left, Suivant keeps the position at 1 and leaves the name of the last entry on
    // screen. Only the button changes, to disabled.
    QTest::newRow("everything deleted")
            << Suite{debut, efface, avance} << QByteArray() << 1 << false << "a.png";
    // Début is clicked twice on purpose: once on the empty list, so that the viewer has read it
    // empty, and once after the undo, to show that the three lines are back. Suivant then goes
    // from 1 to 2.
    QTest::newRow("deleted, then undone")
            << Suite{fin, efface, debut, annule, debut, avance}
            << QByteArray("a.png\r\nb.png\r\nc.png\r\n") << 2 << true << "b.png";
}

void TestNarration::editionEntreDeuxPas()
{
    QFETCH(QList<Intervention>, interventions);
    QFETCH(QByteArray, liste);
    QFETCH(int, position);
    QFETCH(bool, suivant);
    QFETCH(QString, nom);

    // The viewer keeps what it reads from the list editor between steps;
    // whatever changes the editor's text must be seen by the next step.
    for (const char *image : {"a.png", "b.png", "c.png", "d.png"})
        EcrisPhoto(Chemin(image), Qt::green, QSize(200, 100));
    // The four pictures are the same green, so only the label tells the entries apart in this
    // test.
    Prepare("a.png\r\nb.png\r\nc.png\r\n");
    TMemo *editeur = fenetre->MemoDefinirNarration;
    // The list editor on its tab, with the focus, as a user edits it.
    const auto Editeur = [&] {
        // The tab comes first, because a widget on a hidden tab cannot take the keyboard focus.
        // The lambda returns the editor so that a step can bring it forward and act on it in a
        // single expression.
        MontreOnglet(Onglet::Fichier);
        editeur->setFocus();
        return editeur;
    };
    for (const Intervention &intervention : interventions) {
        switch (intervention.sorte) {
        case Intervention::Clic:
            MontreOnglet(Onglet::Narration);
            Clique(qPrintable(intervention.valeur));
            break;
        case Intervention::Montre:
            QCOMPARE(fenetre->LabelGauche->text(), intervention.valeur);
            break;
        case Intervention::TapeDebut:
            Editeur()->moveCursor(QTextCursor::Start);
            Tape(editeur, intervention.valeur);
            break;
        case Intervention::TapeFin:
            Editeur()->moveCursor(QTextCursor::End);
            Tape(editeur, intervention.valeur);
            break;
        case Intervention::Octets:
            Editeur()->SetOctets(intervention.valeur.toStdString());
            break;
        case Intervention::Texte:
            // setPlainText clears the editor's undo history, so a row cannot use Annule to get
            // back to what was there before a Texte step.
            Editeur()->setPlainText(intervention.valeur);
            break;
        case Intervention::Annule:
            QTest::keyClick(Editeur(), Qt::Key_Z, Qt::ControlModifier);
            break;
        case Intervention::Efface:
            // Selecting and pressing Delete is a user's edit, which the editor records as one undo
            // step. The row that deletes and then undoes relies on this: a single Ctrl+Z brings
            // back the three lines.
            Editeur()->selectAll();
            QTest::keyClick(editeur, Qt::Key_Delete);
            break;
        }
    }

    QCOMPARE(erreurs, QStringList());
    QCOMPARE(QByteArray::fromStdString(editeur->Octets()), liste);
    QCOMPARE(NarrationPos, position);
    QCOMPARE(fenetre->ButtonAvance->isEnabled(), suivant);
    QCOMPARE(fenetre->LabelGauche->text(), nom);
}

void TestNarration::imageManquante()
{
    EcrisImage(Chemin("a.png"), Qt::green);
    // These values all differ from the defaults, so that the checks after the next step can tell
    // what was reset from what was kept.
    EcrisOctets(Chemin("a.png.format"), "20\r\nGras\r\n255\r\n65535\r\n");
    EcrisOctets(Chemin("a.png.txt"), "commentaire de a");
    Prepare("a.png\r\nabsent.png\r\n");

    Clique("ButtonDebut");
    QCOMPARE(fenetre->MemoNarraComment->font().pointSize(), 20);
    Clique("ButtonAvance");
    // A missing picture is not reported as an error: the message goes into the comment pane and
    // the step completes, label and buttons included. A file that exists but cannot be decoded
    // behaves differently, see imageIllisible.
    QCOMPARE(erreurs, QStringList());

    const QString chemin = Chemin("absent.png");
    const QByteArray message = "Manque le fichier de l'image\r\n\"" + chemin.toUtf8()
                               + "\".\r\nModifier la narration ou ajouter le fichier de l'image.\r\n";
    QVERIFY(fenetre->Image1->Picture().isNull());
    QCOMPARE(fenetre->LabelGauche->text(), QString("absent.png"));
    QCOMPARE(Octets(fenetre->MemoNarraComment), message);
    // The same message read as text: the editor gives LF for a line break where its bytes hold CR
    // LF. Both forms are checked because the save writes the bytes.
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(),
             QString("Manque le fichier de l'image\n\"%1\".\n"
                     "Modifier la narration ou ajouter le fichier de l'image.\n")
                     .arg(chemin));
    const QFont police = fenetre->MemoNarraComment->font();
    // The message is drawn in the default format, regular 12 in black on grey, whatever the
    // previous entry used. Pane and format controls therefore disagree from here until another
    // entry is shown.
    QCOMPARE(police.pointSize(), 12);
    QVERIFY(!police.bold());
    QVERIFY(!police.italic());
    const QPalette palette = fenetre->MemoNarraComment->palette();
    QCOMPARE(palette.color(QPalette::Text), QColor(0, 0, 0));
    QCOMPARE(palette.color(QPalette::Base), QColor(192, 192, 192));

    // The format controls keep what the previous entry gave them.
    QCOMPARE(fenetre->EditFontSize->text(), QString("20"));
    QCOMPARE(fenetre->TagFontSize, 20);
    QCOMPARE(fenetre->ComboBoxFontStyle->currentText(), QString("Gras"));
    QCOMPARE(fenetre->ColorBoxPolice->Selected(), 255);
    QCOMPARE(fenetre->ColorBoxFond->Selected(), 65535);
    QVERIFY(!fenetre->ButtonAvance->isEnabled());
    QVERIFY(fenetre->ButtonRecule->isEnabled());

    // A save writes the message and the controls' values for that image.
    Clique("ButtonEnregistrerTexte");
    QCOMPARE(erreurs, QStringList());
    // The format file takes its values from the controls, 20 and Gras, not from the pane, which
    // shows regular 12. The message itself becomes the comment of the missing picture.
    QCOMPARE(LisOctets(Chemin("absent.png.txt")), message);
    QCOMPARE(LisOctets(Chemin("absent.png.format")), QByteArray("20\r\nGras\r\n255\r\n65535\r\n"));
}

void TestNarration::tailleDessinee_data()
{
    QTest::addColumn<QSize>("taille");
    QTest::addColumn<QSize>("dessinee");
    // The picture is reduced to fit 640 x 772 with its proportions kept, and is not enlarged. 1280
    // x 960 is halved. 800 x 2000 is limited by its height: 772 / 2000 = 0.386, and 800 x 0.386 =
    // 308.8 is cut to 308. 320 x 240 already fits.
    QTest::newRow("1280x960") << QSize(1280, 960) << QSize(640, 480);
    QTest::newRow("800x2000") << QSize(800, 2000) << QSize(308, 772);
    QTest::newRow("320x240") << QSize(320, 240) << QSize(320, 240);
}

void TestNarration::tailleDessinee()
{
    QFETCH(QSize, taille);
    QFETCH(QSize, dessinee);
    // Red top-left quarter on blue.
    QVERIFY(Mire(taille).save(Chemin("photo.jpg"), "jpeg", 95));
    Prepare("photo.jpg\r\n");

    Clique("ButtonAvance");
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(fenetre->Image1->Picture().size(), dessinee);

    const QImage vue = fenetre->Image1->grab().toImage();
    // The grabbed image is in device pixels while the sizes below are in logical ones, so each
    // coordinate is multiplied by this ratio. With a ratio of 2, the point (317, 237) is read at
    // (634, 474).
    const qreal dpr = vue.devicePixelRatio();
    QVERIFY(ProcheDe(vue.pixelColor(0, 0), Qt::red));
    // Three pixels inside the corner where the red quarter ends: scaling and JPEG blend the
    // colours along that edge, so a point right on it could be neither red nor blue. For 640 x 480
    // this is (317, 237).
    QVERIFY(ProcheDe(vue.pixelColor(int(dpr * (dessinee.width() / 2 - 3)), int(dpr * (dessinee.height() / 2 - 3))),
                     Qt::red));
    QVERIFY(ProcheDe(vue.pixelColor(int(dpr * (dessinee.width() - 1)), int(dpr * (dessinee.height() - 1))),
                     Qt::blue));
    // Nothing is drawn past the picture.
    if (dessinee.width() < 640)
        QVERIFY(!ProcheDe(vue.pixelColor(int(dpr * (dessinee.width() + 2)), 0), Qt::red));
    // The check is skipped when the picture takes the full 772 of height, since there is then
    // nothing below it in the box to read. The width check above does the same at 640.
    if (dessinee.height() < 772)
        QVERIFY(!ProcheDe(vue.pixelColor(0, int(dpr * (dessinee.height() + 2))), Qt::red));
}

void TestNarration::formatALAffichage_data()
{
    QTest::addColumn<QByteArray>("format");   // empty: no format file
    QTest::addColumn<QString>("taille");      // size box text
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("points");          // the pane's font size
    QTest::addColumn<QString>("style");       // style box text
    QTest::addColumn<int>("entree");          // style box entry
    QTest::addColumn<bool>("gras");
    QTest::addColumn<bool>("italique");
    QTest::addColumn<int>("police");
    QTest::addColumn<int>("fond");
    QTest::addColumn<QByteArray>("ecrit");    // the format file after a save

    QTest::newRow("no format file: defaults")
            << QByteArray() << "12" << 12 << 12 << "Normal" << 0 << false << false << 0 << 12632256
            << FormatParDefaut;
    // The style is recognised whatever its case, hence entry 1 and bold, but the box keeps the
    // file's own spelling and the save writes "gras" back unchanged.
    QTest::newRow("gras in lower case")
            << QByteArray("14\r\ngras\r\n255\r\n16777215\r\n") << "14" << 14 << 14 << "gras" << 1 << true
            << false << 255 << 16777215 << QByteArray("14\r\ngras\r\n255\r\n16777215\r\n");
    QTest::newRow("colour outside the list")
            << QByteArray("12\r\nItalique\r\n1193046\r\n12632256\r\n") << "12" << 12 << 12 << "Italique" << 2
            << false << true << 1193046 << 12632256 << QByteArray("12\r\nItalique\r\n1193046\r\n12632256\r\n");
    // Only the size line is replaced by the default 12. The style and the colours of the same file
    // still apply, and the save writes the corrected size.
    QTest::newRow("invalid size")
            << QByteArray("abc\r\nGras et italique\r\n0\r\n65280\r\n") << "12" << 12 << 12
            << "Gras et italique" << 3 << true << true << 0 << 65280
            << QByteArray("12\r\nGras et italique\r\n0\r\n65280\r\n");
    // The mark sticks to the first line, so the size is no longer a number and falls back to 12,
    // while the other three lines are read normally. The literal is split because 1 and 6 are
    // hexadecimal digits and would otherwise be taken into the \xBF escape.
    QTest::newRow("byte-order mark spoils the size")
            << QByteArray("\xEF\xBB\xBF" "16\r\nGras\r\n128\r\n255\r\n") << "12" << 12 << 12 << "Gras" << 1
            << true << false << 128 << 255 << QByteArray("12\r\nGras\r\n128\r\n255\r\n");
    // A blank before the number is accepted and kept, in the box and in the saved file. An unknown
    // style keeps its text but matches no entry (-1) and gives a plain font. $FF00 is hexadecimal
    // for 65280 and is written back in decimal, and the LF breaks become CR LF.
    QTest::newRow("LF breaks, blank before the size, unknown style")
            << QByteArray(" 18\nSouligné\n$FF00\n255") << " 18" << 18 << 18 << "Souligné" << -1 << false
            << false << 65280 << 255 << QByteArray(" 18\r\nSouligné\r\n65280\r\n255\r\n");
    // Qt does not accept a point size of 0, so the pane gets 1. The box, the tag and the saved
    // file keep the 0.
    QTest::newRow("zero size applied as the smallest")
            << QByteArray("0\r\nNormal\r\n0\r\n12632256\r\n") << "0" << 0 << 1 << "Normal" << 0 << false
            << false << 0 << 12632256 << QByteArray("0\r\nNormal\r\n0\r\n12632256\r\n");
    // The break after the last value makes a fifth, empty line. One line too many discards the
    // whole file, so even its valid size and style give way to the defaults.
    QTest::newRow("five lines: ignored")
            << QByteArray("20\r\nGras\r\n255\r\n255\r\n\r\n") << "12" << 12 << 12 << "Normal" << 0 << false
            << false << 0 << 12632256 << FormatParDefaut;
}

void TestNarration::formatALAffichage()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, taille);
    QFETCH(int, tag);
    QFETCH(int, points);
    QFETCH(QString, style);
    QFETCH(int, entree);
    QFETCH(bool, gras);
    QFETCH(bool, italique);
    QFETCH(int, police);
    QFETCH(int, fond);
    QFETCH(QByteArray, ecrit);

    // The entry before leaves every control away from the defaults, so that
    // the reset shows.
    EcrisImage(Chemin("avant.png"), Qt::green);
    EcrisOctets(Chemin("avant.png.format"), "30\r\nGras et italique\r\n16711680\r\n32768\r\n");
    EcrisImage(Chemin("image.png"), Qt::blue);
    if (!format.isEmpty())
        EcrisOctets(Chemin("image.png.format"), format);
    Prepare("avant.png\r\nimage.png\r\n");
    Clique("ButtonDebut");
    Clique("ButtonAvance");
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(fenetre->LabelGauche->text(), QString("image.png"));

    QCOMPARE(fenetre->EditFontSize->text(), taille);
    QCOMPARE(fenetre->TagFontSize, tag);
    QCOMPARE(fenetre->ComboBoxFontStyle->currentText(), style);
    QCOMPARE(fenetre->ComboBoxFontStyle->currentIndex(), entree);
    QCOMPARE(fenetre->ColorBoxPolice->Selected(), police);
    QCOMPARE(fenetre->ColorBoxFond->Selected(), fond);
    // A colour outside the list selects no entry, so the box shows nothing.
    QCOMPARE(fenetre->ColorBoxPolice->currentIndex() >= 0, police != 1193046);

    const QFont pane = fenetre->MemoNarraComment->font();
    QCOMPARE(pane.pointSize(), points);
    QCOMPARE(pane.bold(), gras);
    QCOMPARE(pane.italic(), italique);
    const QPalette palette = fenetre->MemoNarraComment->palette();
    QCOMPARE(palette.color(QPalette::Text), Rgb(police));
    QCOMPARE(palette.color(QPalette::Base), Rgb(fond));

    Clique("ButtonEnregistrerTexte");
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(LisOctets(Chemin("image.png.format")), ecrit);
}

void TestNarration::enregistreSansFichiers()
{
    EcrisImage(Chemin("Été.png"), Qt::green);
    Prepare("Été.png\r\n");
    Clique("ButtonAvance");
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QString());

    // An image with no side files saves the 25-byte default format.
    Clique("ButtonEnregistrerTexte");
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(LisOctets(Chemin("Été.png.txt")), QByteArray());
    QCOMPARE(LisOctets(Chemin("Été.png.format")), FormatParDefaut);
    QCOMPARE(FormatParDefaut.size(), 25);

    // Text typed in the pane is saved with CR LF between its lines.
    QTest::mouseClick(fenetre->MemoNarraComment->viewport(), Qt::LeftButton);
    QTest::keyClicks(fenetre->MemoNarraComment, QString("Premiere ligne"));
    QTest::keyClick(fenetre->MemoNarraComment, Qt::Key_Return);
    QTest::keyClicks(fenetre->MemoNarraComment, QString("deuxi"));
    fenetre->MemoNarraComment->insertPlainText(QString("ème"));  // as pasted
    Clique("ButtonEnregistrerTexte");
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(LisOctets(Chemin("Été.png.txt")), QString("Premiere ligne\r\ndeuxième").toUtf8());

    // Shown again, the saved comment comes back.
    fenetre->MemoNarraComment->SetOctets("autre");
    Clique("ButtonDebut");
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QString("Premiere ligne\ndeuxième"));
}

void TestNarration::sortieDeLaTaille_data()
{
    QTest::addColumn<QString>("tape");
    QTest::addColumn<QString>("texte");  // the box after the focus left it
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("points");

    // The pane's size is the tag held between 1 and 1000: 0 and -5 give 1, and 2147483647, the
    // largest 32-bit signed integer, gives 1000. The box and the tag keep the value as entered,
    // and only text that is not a number is replaced, by the 14 of the format file.
    QTest::newRow("letters bring back the last valid size") << "abc" << "14" << 14 << 14;
    QTest::newRow("blank before the number is kept") << " 20" << " 20" << 20 << 20;
    QTest::newRow("hexadecimal") << "$10" << "$10" << 16 << 16;
    // Blanks are not treated alike on both sides: " 20" is a valid number, "16 " is not.
    QTest::newRow("trailing blank is invalid") << "16 " << "14" << 14 << 14;
    QTest::newRow("empty") << "" << "14" << 14 << 14;
    QTest::newRow("zero") << "0" << "0" << 0 << 1;
    QTest::newRow("negative") << "-5" << "-5" << -5 << 1;
    QTest::newRow("huge") << "2147483647" << "2147483647" << 2147483647 << 1000;
}

void TestNarration::sortieDeLaTaille()
{
    QFETCH(QString, tape);
    QFETCH(QString, texte);
    QFETCH(int, tag);
    QFETCH(int, points);

    EcrisImage(Chemin("a.png"), Qt::green);
    EcrisOctets(Chemin("a.png.format"), "14\r\nNormal\r\n0\r\n12632256\r\n");
    Prepare("a.png\r\n");
    Clique("ButtonAvance");

    // Typed, then straight to the save button: the focus leaves the box
    // first, so the save sees the checked size.
    QLineEdit *boite = fenetre->EditFontSize;
    QTest::mouseClick(boite, Qt::LeftButton);
    QVERIFY(boite->hasFocus());
    // The old 14 is removed first, otherwise the typed characters would not stand alone. The
    // separate Delete matters for the row with an empty text, where keyClicks sends nothing and
    // the box has to be left empty.
    boite->selectAll();
    QTest::keyClick(boite, Qt::Key_Delete);
    QTest::keyClicks(boite, tape);
    QCOMPARE(fenetre->MemoNarraComment->font().pointSize(), 14);  // typing alone changes nothing
    Clique("ButtonEnregistrerTexte");

    QCOMPARE(erreurs, QStringList());
    QCOMPARE(boite->text(), texte);
    QCOMPARE(fenetre->TagFontSize, tag);
    QCOMPARE(fenetre->MemoNarraComment->font().pointSize(), points);
    // The size is saved as the box spells it, not as the tag's number: "$10" is written as "$10"
    // and not as 16.
    QCOMPARE(LisOctets(Chemin("a.png.format")), texte.toUtf8() + "\r\nNormal\r\n0\r\n12632256\r\n");
}

void TestNarration::choixDeStyleEtDeCouleur()
{
    EcrisImage(Chemin("a.png"), Qt::green);
    Prepare("a.png\r\n");
    Clique("ButtonAvance");

    // Picking entries with the keyboard, as a user would.
    QComboBox *style = fenetre->ComboBoxFontStyle;
    style->setFocus();
    // The entries are in the order Normal, Gras, Italique, Gras et italique, so two steps down
    // from Normal reach Italique. Unlike the size box, a choice here changes the pane at once,
    // without the focus having to leave.
    QTest::keyClick(style, Qt::Key_Down);
    QTest::keyClick(style, Qt::Key_Down);
    QCOMPARE(style->currentText(), QString("Italique"));
    QVERIFY(fenetre->MemoNarraComment->font().italic());
    QVERIFY(!fenetre->MemoNarraComment->font().bold());

    fenetre->ColorBoxPolice->setFocus();
    QTest::keyClick(fenetre->ColorBoxPolice, Qt::Key_Down);  // clBlack -> clMaroon
    QCOMPARE(fenetre->ColorBoxPolice->Selected(), 128);
    QCOMPARE(fenetre->MemoNarraComment->palette().color(QPalette::Text), QColor(128, 0, 0));

    fenetre->ColorBoxFond->setFocus();
    QTest::keyClick(fenetre->ColorBoxFond, Qt::Key_Up);  // clSilver -> clGray
    QCOMPARE(fenetre->ColorBoxFond->Selected(), 8421504);
    QCOMPARE(fenetre->MemoNarraComment->palette().color(QPalette::Base), QColor(128, 128, 128));

    Clique("ButtonEnregistrerTexte");
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(LisOctets(Chemin("a.png.format")), QByteArray("12\r\nItalique\r\n128\r\n8421504\r\n"));

    // A change not saved is lost when the entry is shown again.
    style->setFocus();
    QTest::keyClick(style, Qt::Key_Up);
    QCOMPARE(style->currentText(), QString("Gras"));
    QVERIFY(fenetre->MemoNarraComment->font().bold());
    Clique("ButtonDebut");
    QCOMPARE(style->currentText(), QString("Italique"));
    QVERIFY(!fenetre->MemoNarraComment->font().bold());
    QVERIFY(fenetre->MemoNarraComment->font().italic());
}

void TestNarration::imageIllisible_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<Illisible>("sorte");
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("message");  // empty: any message that is not blank

    // The extension alone decides this case: a .txt name is refused with its own message. The rows
    // below have a picture's extension, so their failure comes from the content.
    QTest::newRow("text file") << "notes.txt" << Illisible::Octets << QByteArray("bonjour")
                               << "Unknown picture extension";
    QTest::newRow("garbage jpeg") << "abime.jpg" << Illisible::Octets << QByteArray("ceci n'est pas une image")
                                  << QString();
    QTest::newRow("png named jpg") << "faux.jpg" << Illisible::PngNommeJpeg << QByteArray() << QString();
    QTest::newRow("truncated jpeg") << "coupe.jpg" << Illisible::JpegCoupe << QByteArray()
                                    << "Premature end of JPEG file";
}

void TestNarration::imageIllisible()
{
    QFETCH(QString, nom);
    QFETCH(Illisible, sorte);
    QFETCH(QByteArray, octets);
    QFETCH(QString, message);

    EcrisIllisible(Chemin(nom), sorte, octets);
    EcrisImage(Chemin("a.png"), Qt::green);
    EcrisOctets(Chemin("a.png.txt"), "commentaire de a");
    EcrisOctets(Chemin("a.png.format"), "22\r\nGras\r\n255\r\n65535\r\n");
    // A comment that would be visible if the side files were loaded before the picture, or in
    // spite of its failure.
    EcrisOctets(Chemin(nom + ".txt"), "jamais montré");
    // b.png is listed but not created: the test stops at the second entry, and the third is there
    // only so that Suivant has somewhere to go.
    Prepare("a.png\r\n" + nom.toUtf8() + "\r\nb.png\r\n");

    Clique("ButtonDebut");
    Clique("ButtonAvance");

    const QStringList prises = PrendsErreurs();
    QCOMPARE(prises.size(), 1);
    if (message.isEmpty())
        QVERIFY(!prises.first().trimmed().isEmpty());
    else
        QCOMPARE(prises.first(), message);
    // The position moved, but the previous entry stays on screen and the
    // buttons were not touched.
    QCOMPARE(NarrationPos, 2);
    QCOMPARE(fenetre->LabelGauche->text(), QString("a.png"));
    QVERIFY(ProcheDe(fenetre->Image1->Picture().pixelColor(20, 20), Qt::green));
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QString("commentaire de a"));
    QCOMPARE(fenetre->MemoNarraComment->font().pointSize(), 22);
    QCOMPARE(fenetre->EditFontSize->text(), QString("22"));
    QCOMPARE(fenetre->ColorBoxFond->Selected(), 65535);
    // Position 2 of 3 would normally enable Précédent. That it is still disabled, as a.png at
    // position 1 left it, shows that the failed step ended before the buttons were updated.
    QVERIFY(!fenetre->ButtonRecule->isEnabled());
    QVERIFY(fenetre->ButtonAvance->isEnabled());
}

void TestNarration::commentaireOctetPourOctet_data()
{
    QTest::addColumn<QByteArray>("commentaire");
    // The literal is split after the mark because the B of Bonjour is a hexadecimal digit and
    // would be taken into the escape.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "Bonjour\r\nà tous");
    QTest::newRow("LF only") << QByteArray("un\ndeux\n");
    QTest::newRow("CR only") << QByteArray("un\rdeux\r");
    QTest::newRow("mixed breaks") << QByteArray("a\r\nb\nc\rd\n\r");
    // 0xE9 followed by a blank is not valid UTF-8, so a comment decoded to text and encoded again
    // would come back with replacement characters.
    QTest::newRow("not UTF-8") << QByteArray("caf\xE9 cr\xE8me \xFF\xFE");
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("trailing blanks and tab") << QByteArray("fin   \t\r\n\r\n");
}

// The comment is loaded and saved with no edit between, and must not change by a byte. The
// editor's text alone could not ensure this, since it gives LF for each kind of break, so the
// original bytes have to survive in the pane.
void TestNarration::commentaireOctetPourOctet()
{
    QFETCH(QByteArray, commentaire);
    EcrisImage(Chemin("a.png"), Qt::green);
    EcrisOctets(Chemin("a.png.txt"), commentaire);
    Prepare("a.png\r\n");

    Clique("ButtonAvance");
    Clique("ButtonEnregistrerTexte");

    QCOMPARE(erreurs, QStringList());
    QCOMPARE(LisOctets(Chemin("a.png.txt")), commentaire);
    QCOMPARE(LisOctets(Chemin("a.png.format")), FormatParDefaut);
}

void TestNarration::positionSansEntree_data()
{
    QTest::addColumn<QByteArray>("liste");
    QTest::addColumn<QStringList>("clics");
    QTest::addColumn<QByteArray>("raccourcie");  // the list after the clicks; null: unchanged
    QTest::addColumn<int>("position");

    QTest::newRow("nothing shown yet") << QByteArray("a.png\r\n") << QStringList() << QByteArray() << 0;
    QTest::newRow("Début with an empty list") << QByteArray() << QStringList{"ButtonDebut"} << QByteArray() << 1;
    QTest::newRow("Fin with an empty list") << QByteArray() << QStringList{"ButtonFin"} << QByteArray() << 0;
}

void TestNarration::positionSansEntree()
{
    QFETCH(QByteArray, liste);
    QFETCH(QStringList, clics);
    QFETCH(QByteArray, raccourcie);
    QFETCH(int, position);

    EcrisImage(Chemin("a.png"), Qt::green);
    Prepare(liste);
    for (const QString &bouton : clics)
        Clique(qPrintable(bouton));
    // Null and empty are different here: QByteArray() leaves the list alone, while QByteArray("")
    // is not null and would empty it.
    if (!raccourcie.isNull())
        fenetre->MemoDefinirNarration->SetOctets(raccourcie.toStdString());
    QCOMPARE(NarrationPos, position);

    // Taken before the save and compared afterwards as a whole, so that a new file is noticed
    // whatever its name, even one built from an empty entry name.
    const QStringList avant = FichiersDuDossier();
    // Changes the pane so that there is something a save could write. With an untouched pane, a
    // save that does nothing would prove less.
    fenetre->MemoNarraComment->appendPlainText("modifié");
    const QString modifie = fenetre->MemoNarraComment->toPlainText();
    Clique("ButtonEnregistrerTexte");

    // No ".txt" or ".format" appears, and nothing on screen changes.
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(FichiersDuDossier(), avant);
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), modifie);
    QCOMPARE(NarrationPos, position);
}

// The save writes the side files of the picture shown, whatever the list
// became since it was shown: the position may now designate another picture.
void TestNarration::enregistreLImageMontree_data()
{
    QTest::addColumn<QByteArray>("liste");  // the list editor's text after a.png is shown
    QTest::newRow("a line put in above") << QByteArray("b.png\r\nb.png\r\na.png\r\n");
    QTest::newRow("a line taken out above") << QByteArray("a.png\r\nb.png\r\n");
    QTest::newRow("shortened below the position") << QByteArray("b.png\r\n");
    QTest::newRow("emptied") << QByteArray("");
}

void TestNarration::enregistreLImageMontree()
{
    QFETCH(QByteArray, liste);
    EcrisImage(Chemin("a.png"), Qt::green);
    EcrisImage(Chemin("b.png"), Qt::blue);
    EcrisOctets(Chemin("a.png.txt"), "A");
    EcrisOctets(Chemin("b.png.txt"), "B");
    Prepare("b.png\r\na.png\r\n");
    Clique("ButtonFin");
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QStringLiteral("A"));

    fenetre->MemoDefinirNarration->SetOctets(liste.toStdString());
    fenetre->MemoNarraComment->setPlainText(QStringLiteral("A modifié"));
    Clique("ButtonEnregistrerTexte");
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(LisOctets(Chemin("a.png.txt")), QByteArray("A modifi\xC3\xA9"));
    QCOMPARE(LisOctets(Chemin("b.png.txt")), QByteArray("B"));
    // b.png starts without a format file and a save creates one, so its absence shows that this
    // picture was not the one saved.
    QVERIFY(!QFile::exists(Chemin("b.png.format")));
    QCOMPARE(fenetre->LabelGauche->text(), QStringLiteral("a.png"));
}

void TestNarration::dossierLuAChaqueFois()
{
    // Two folders with the same entry: after the working folder changes on
    // the File tab, a save still writes the picture shown, in the folder it
    // came from, and the next step shows the new folder's.
    const QString un = Chemin("un"), deux = Chemin("deux");
    QVERIFY(QDir().mkpath(un));
    QVERIFY(QDir().mkpath(deux));
    EcrisImage(un + "/a.png", Qt::green);
    EcrisImage(deux + "/a.png", Qt::blue);
    EcrisOctets(deux + "/a.png.txt", "dans deux");
    Prepare("a.png\r\n", un);
    Clique("ButtonAvance");
    QVERIFY(ProcheDe(fenetre->Image1->Picture().pixelColor(20, 20), Qt::green));

    // From here the folder in the edit and the folder of the picture shown differ, and both hold
    // an a.png. The save must use the folder remembered with the picture.
    fenetre->DirectoryEditTravail->SetDirectory(deux);
    fenetre->MemoNarraComment->setPlainText(QStringLiteral("dans un"));
    Clique("ButtonEnregistrerTexte");
    QCOMPARE(LisOctets(deux + "/a.png.txt"), QByteArray("dans deux"));
    QCOMPARE(LisOctets(un + "/a.png.txt"), QByteArray("dans un"));

    Clique("ButtonDebut");
    // The entry's name and position are the same as before and only the folder differs, so a
    // picture kept from the earlier step under its name alone would still be green here.
    QVERIFY(ProcheDe(fenetre->Image1->Picture().pixelColor(20, 20), Qt::blue));
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QString("dans deux"));
    QCOMPARE(erreurs, QStringList());
}

// A narration written where names ignore letter case, its pictures from a
// camera card and a converter, its side files in yet other cases: every
// picture and comment shows, and a save goes to the side files found.
void TestNarration::nomsDAutreCasse()
{
    QVERIFY(QFile::copy(QStringLiteral(QUORVEL_IMAGES_TESTS "/png-imagemagick-rouge.png"), Chemin("IMG_0042.png")));
    QVERIFY(QFile::copy(QStringLiteral(QUORVEL_IMAGES_TESTS "/jpeg-gris.jpg"), Chemin(QString::fromUtf8("été.jpg"))));
    EcrisOctets(Chemin("img_0042.png.txt"), "Au bord du lac");
    EcrisOctets(Chemin("IMG_0042.PNG.FORMAT"), "20\r\nGras\r\n255\r\n65535\r\n");
    EcrisOctets(Chemin(QString::fromUtf8("Été.JPG.txt")), "En montagne");
    // The second name is ÉTÉ.JPG in UTF-8, for a file called été.jpg: the case must be ignored for
    // accented letters too, not only for A to Z.
    Prepare("IMG_0042.PNG\r\n\xC3\x89T\xC3\x89.JPG\r\n");

    Clique("ButtonAvance");
    QVERIFY(!fenetre->Image1->Picture().isNull());
    // The label shows the name as the narration spells it, not as the file on disk does.
    QCOMPARE(fenetre->LabelGauche->text(), QString("IMG_0042.PNG"));
    QCOMPARE(Octets(fenetre->MemoNarraComment), QByteArray("Au bord du lac"));
    QCOMPARE(fenetre->EditFontSize->text(), QString("20"));
    Clique("ButtonAvance");
    QVERIFY(!fenetre->Image1->Picture().isNull());
    QCOMPARE(fenetre->LabelGauche->text(), QString::fromUtf8("ÉTÉ.JPG"));
    QCOMPARE(Octets(fenetre->MemoNarraComment), QByteArray("En montagne"));

    Clique("ButtonRecule");
    fenetre->MemoNarraComment->moveCursor(QTextCursor::End);
    Tape(fenetre->MemoNarraComment, QStringLiteral(" gelé"));
    Clique("ButtonEnregistrerTexte");
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(LisOctets(Chemin("img_0042.png.txt")), QByteArray("Au bord du lac gel\xC3\xA9"));
    QCOMPARE(LisOctets(Chemin("IMG_0042.PNG.FORMAT")), QByteArray("20\r\nGras\r\n255\r\n65535\r\n"));
    // The full listing shows that the save reused both side files under their existing names
    // instead of adding an IMG_0042.PNG.txt beside them. The second picture has no format file
    // because it was shown but not saved.
    QCOMPARE(FichiersDuDossier(), QStringList({"IMG_0042.PNG.FORMAT", "IMG_0042.png", "img_0042.png.txt",
                                               QString::fromUtf8("Été.JPG.txt"), QString::fromUtf8("été.jpg")}));
}

// The test class is defined in this source file and not in a header, so the moc output included on
// the next line is what supplies its meta-object code; without it the program does not link.
QUORVEL_TEST_MAIN(TestNarration)
#include "tst_narration.moc"
