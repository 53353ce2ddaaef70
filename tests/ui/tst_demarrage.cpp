// Start-up around the window: a narration given on the command line opens as
// "Ouvrir la narration" opens it, its first picture decoded ahead, the window
// built File tab first, what runs after the first frame, and Qt's own
// dialogs in French.

#include <sys/stat.h>

#include <future>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/demarrage.h"
#include "app/erreur.h"
#include "image/chargement.h"
#include "storage/narration.h"
#include "ui/controles.h"
#include "ui/garde.h"
#include "ui/memo.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

namespace {

// Everything "Ouvrir la narration" may change, as the user sees it.
struct EtatOuverture
{
    QString dossier, fichier, titre, nomImage, onglet;
    std::string texte;
    int position = 0, listees = 0;
    bool suivant = false, precedent = false;
    QSize image;
    QStringList erreurs;

    bool operator==(const EtatOuverture &autre) const
    {
        return dossier == autre.dossier && fichier == autre.fichier && titre == autre.titre
               && nomImage == autre.nomImage && onglet == autre.onglet && texte == autre.texte
               && position == autre.position && listees == autre.listees && suivant == autre.suivant
               && precedent == autre.precedent && image == autre.image && erreurs == autre.erreurs;
    }
};

EtatOuverture EtatDe(const TForm1 &f, const QStringList &erreurs)
{
    EtatOuverture e;
    e.dossier = f.DirectoryEditTravail->Directory();
    e.fichier = f.FileNameEditFichierOuvrir->FileName();
    e.titre = f.windowTitle();
    e.nomImage = f.LabelGauche->text();
    e.onglet = f.PageControl1->currentWidget()->objectName();
    e.texte = f.Narration()->Texte();
    e.position = NarrationPos;
    e.listees = f.FileListBox1->count();
    e.suivant = f.ButtonAvance->isEnabled();
    e.precedent = f.ButtonRecule->isEnabled();
    e.image = f.Image1->Picture().size();
    e.erreurs = erreurs;
    return e;
}

QString Decrit(const EtatOuverture &e)
{
    return QStringLiteral("dossier %1 | fichier %2 | titre %3 | image %4 %5x%6 | onglet %7 | "
                          "position %8 | listées %9 | texte %10 | erreurs %11")
            .arg(e.dossier, e.fichier, e.titre, e.nomImage)
            .arg(e.image.width())
            .arg(e.image.height())
            .arg(e.onglet)
            .arg(e.position)
            .arg(e.listees)
            .arg(QString::fromStdString(e.texte), e.erreurs.join(QLatin1Char('|')));
}

// Every named control of the window, one line each, in the order of their
// names: kind, place in the window, what it shows and how it takes the
// keyboard; then the keyboard order of the window.
QStringList DecritControles(const TForm1 &f)
{
    QStringList lignes;
    for (const QWidget *w : f.findChildren<QWidget *>()) {
        if (w->objectName().isEmpty())
            continue;
        QString texte;
        if (const auto *bouton = qobject_cast<const QAbstractButton *>(w))
            texte = bouton->text();
        else if (const auto *etiquette = qobject_cast<const QLabel *>(w))
            texte = etiquette->text();
        else if (const auto *ligne = qobject_cast<const QLineEdit *>(w))
            texte = ligne->text();
        else if (const auto *memo = qobject_cast<const QPlainTextEdit *>(w))
            texte = memo->toPlainText() + QLatin1Char('|') + QString::number(memo->isReadOnly());
        else if (const auto *cadre = qobject_cast<const QGroupBox *>(w))
            texte = cadre->title();
        else if (const auto *classeur = qobject_cast<const QTabWidget *>(w)) {
            for (int i = 0; i < classeur->count(); ++i)
                texte += classeur->tabText(i) + QLatin1Char('|');
            texte += classeur->currentWidget()->objectName();
        }
        const QRect place(w->mapTo(&f, QPoint()), w->size());
        lignes << QStringLiteral("%1 %2 %3,%4 %5x%6 visible %7 enabled %8 focus %9 font %10 %11px | %12 | %13 | %14 | %15")
                          .arg(w->objectName(), QLatin1String(w->metaObject()->className()))
                          .arg(place.x())
                          .arg(place.y())
                          .arg(place.width())
                          .arg(place.height())
                          .arg(w->isVisibleTo(&f))
                          .arg(w->isEnabled())
                          .arg(int(w->focusPolicy()))
                          .arg(w->font().family())
                          .arg(w->font().pixelSize())
                          .arg(w->accessibleName(), w->accessibleDescription(), w->toolTip(), texte);
    }
    lignes.sort();
    QStringList ordre;
    for (QWidget *w = f.nextInFocusChain(); w && w != &f; w = w->nextInFocusChain())
        if (!w->objectName().isEmpty() && (w->focusPolicy() & Qt::TabFocus))
            ordre << w->objectName();
    lignes << QStringLiteral("keyboard order: ") + ordre.join(QLatin1Char(' '));
    return lignes;
}

// The window's first frame is out and what follows it has run.
bool MontageAcheve(const TForm1 &f)
{
    return f.ButtonAvance && f.MemoAideAPropos;
}

// How the picture handed to the window before the open relates to the
// entry the open shows.
enum class Avance {
    MemeFichier,   // that entry's file, as it still is
    AutreChemin,   // another file's picture
    FichierChange, // that entry's file, rewritten since
    Echec,         // its decode failed: no picture
};

// How a start-up with a narration ends.
enum class Issue {
    Ouverte,           // the narration is shown
    NarrationIllisible, // "Unable to open file" for the narration
    ImageIllisible,    // the picture's own error; the File tab stays in front
};

} // namespace

Q_DECLARE_METATYPE(Avance)
Q_DECLARE_METATYPE(Issue)

// Each test makes its windows itself: some are never shown, some shown only
// once something else is in place. The narrations live in the private HOME,
// since the rows name them before any test runs.
class TestDemarrage : public FenetreTest
{
    Q_OBJECT

public:
    TestDemarrage() : FenetreTest(Construction::ParLeTest) {}

private slots:
    void initTestCase();
    void argumentOuvreCommeLeBouton_data();
    void argumentOuvreCommeLeBouton();
    void montageDiffereCommeComplet();
    void imageAvanceServieUneFois_data();
    void imageAvanceServieUneFois();
    void autresArgumentsNeChangentRien_data();
    void autresArgumentsNeChangentRien();
    void apresPremiereImage();
    void dialoguesEnFrancais_data();
    void dialoguesEnFrancais();
    void dialogueErreurGardeSesTextes();

private:
    QString voyage;
};

void TestDemarrage::initTestCase()
{
    FenetreTest::initTestCase();

    voyage = Maison() + QStringLiteral("/Voyage en \u00C9t\u00E9");
    QVERIFY(QDir().mkpath(voyage));
    for (const char *nom : {"a.ppm", "b.ppm"})
        EcrisOctets(voyage + QLatin1Char('/') + QLatin1String(nom), ImagePpm);
    const std::pair<const char *, QByteArray> narrations[] = {
        {"Asie.narration", "a.ppm\r\nb.ppm\r\n"},
        {"Vide.narration", ""},
        {"Manque.narration", "absente.ppm\r\n"},
        {"Coupee.narration", "coupee.jpg\r\na.ppm\r\n"},
        {"Deguisee.narration", "deguisee.jpg\r\n"},
        {"Tube.narration", "tube.ppm\r\n"},
    };
    for (const auto &[nom, octets] : narrations)
        EcrisOctets(voyage + QLatin1Char('/') + QLatin1String(nom), octets);
    EcrisIllisible(voyage + QStringLiteral("/coupee.jpg"), Illisible::JpegCoupe);
    EcrisIllisible(voyage + QStringLiteral("/deguisee.jpg"), Illisible::PngNommeJpeg);
    // Neither the decode ahead nor the open may wait on a pipe.
    QCOMPARE(mkfifo(QFile::encodeName(voyage + QStringLiteral("/tube.ppm")).constData(), 0644), 0);
    QCOMPARE(mkfifo(QFile::encodeName(voyage + QStringLiteral("/Tuyau.narration")).constData(), 0644), 0);
}

void TestDemarrage::argumentOuvreCommeLeBouton_data()
{
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<Issue>("issue");
    // Files of the travel folder.
    const auto rangee = [this](const char *nom, const QString &fichier, Issue issue) {
        QTest::newRow(nom) << voyage + fichier << issue;
    };
    rangee("two entries", QStringLiteral("/Asie.narration"), Issue::Ouverte);
    rangee("empty narration", QStringLiteral("/Vide.narration"), Issue::Ouverte);
    rangee("entry without its picture", QStringLiteral("/Manque.narration"), Issue::Ouverte);
    rangee("picture cut short", QStringLiteral("/Coupee.narration"), Issue::ImageIllisible);
    rangee("PNG named JPEG", QStringLiteral("/Deguisee.narration"), Issue::ImageIllisible);
    rangee("picture is a pipe", QStringLiteral("/Tube.narration"), Issue::ImageIllisible);
    rangee("no such file", QStringLiteral("/Absente.narration"), Issue::NarrationIllisible);
    rangee("narration is a pipe", QStringLiteral("/Tuyau.narration"), Issue::NarrationIllisible);
    QTest::newRow("a folder") << voyage << Issue::NarrationIllisible;
    QTest::newRow("relative name") << QStringLiteral("Asie.narration") << Issue::NarrationIllisible;
}

// The same state, messages included, as typing the path and clicking: on a
// window as it stands, and through the program's whole start-up, where the
// window is finished after its first frame and the first picture was
// decoded ahead.
void TestDemarrage::argumentOuvreCommeLeBouton()
{
    QFETCH(QString, chemin);
    QFETCH(Issue, issue);
    const std::vector<std::string> arguments{"Quorvel", chemin.toStdString()};

    EtatOuverture parArgument;
    {
        TForm1 fenetre;
        OuvreNarrationArgument(fenetre, arguments);
        parArgument = EtatDe(fenetre, PrendsErreurs());
    }
    NarrationPos = 0;
    EtatOuverture auDemarrage;
    {
        Demarrage demarrage(arguments);
        TForm1 fenetre(nullptr, MontageFenetre::FichierDabord);
        MontreFenetre(fenetre, demarrage, arguments);
        // The open runs in the same step as the field gets the path.
        QTRY_COMPARE(fenetre.FileNameEditFichierOuvrir->FileName(), chemin);
        auDemarrage = EtatDe(fenetre, PrendsErreurs());
    }
    // Typing the path and clicking, on a window as the first began: no error
    // yet, no entry shown. Qt's French texts, which start-up installs, also
    // reach the decoders' messages: the start-up is compared with a click
    // made with them.
    const auto parBouton = [&](bool traduit) {
        NarrationPos = 0;
        Demarrage traductions;
        if (traduit)
            traductions.InstalleTraductions();
        TForm1 fenetre;
        fenetre.PageControl1->setCurrentWidget(fenetre.TSFichier);
        fenetre.show();
        if (!QTest::qWaitForWindowExposed(&fenetre))
            return EtatOuverture();
        // Key by key, accented letters included.
        for (const QChar c : chemin)
            QTest::sendKeyEvent(QTest::Click, fenetre.FileNameEditFichierOuvrir->Edit(), Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
        QTest::mouseClick(fenetre.ButtonChargeFichier, Qt::LeftButton);
        return EtatDe(fenetre, PrendsErreurs());
    };
    const EtatOuverture clic = parBouton(false);
    QVERIFY2(parArgument == clic,
             qPrintable(QStringLiteral("argument: %1\nbutton:   %2").arg(Decrit(parArgument), Decrit(clic))));
    const EtatOuverture clicTraduit = parBouton(true);
    QVERIFY2(auDemarrage == clicTraduit,
             qPrintable(QStringLiteral("start-up: %1\nbutton:   %2").arg(Decrit(auDemarrage), Decrit(clicTraduit))));
    QCOMPARE(parArgument.fichier, chemin);
    switch (issue) {
    case Issue::Ouverte:
        QCOMPARE(parArgument.erreurs, QStringList());
        QCOMPARE(parArgument.onglet, QStringLiteral("TSNarration"));
        QCOMPARE(parArgument.titre, QStringLiteral("Palimbo - ") + voyage);
        break;
    case Issue::NarrationIllisible:
        QCOMPARE(parArgument.erreurs,
                 QStringList{QStringLiteral("Unable to open file \"%1\"").arg(chemin)});
        QCOMPARE(parArgument.onglet, QStringLiteral("TSFichier"));
        break;
    case Issue::ImageIllisible:
        QCOMPARE(parArgument.erreurs.size(), 1);
        QCOMPARE(parArgument.onglet, QStringLiteral("TSFichier"));
        QVERIFY(parArgument.image.isEmpty());
        break;
    }
}

// Built File tab first, the window is finished by its first frame, and then
// holds the same controls, texts, places, names and keyboard order as one
// built whole; before that frame only the File tab is made.
void TestDemarrage::montageDiffereCommeComplet()
{
    TForm1 complete;
    complete.show();
    QVERIFY(QTest::qWaitForWindowExposed(&complete));

    TForm1 differee(nullptr, MontageFenetre::FichierDabord);
    QVERIFY(differee.FileListBox1);
    QVERIFY(differee.ButtonChargeFichier);
    QCOMPARE(differee.PageControl1->count(), 3);
    QCOMPARE(differee.PageControl1->currentWidget(), differee.TSFichier);
    QVERIFY(!differee.ButtonAvance);
    QVERIFY(!differee.MemoAideP1);
    QVERIFY(!differee.PageControlAide);
    differee.show();
    QTRY_VERIFY(MontageAcheve(differee));
    QVERIFY(QTest::qWaitForWindowExposed(&differee));

    const QStringList attendues = DecritControles(complete);
    const QStringList lignes = DecritControles(differee);
    for (int i = 0; i < qMin(lignes.size(), attendues.size()); ++i)
        QCOMPARE(lignes.at(i), attendues.at(i));
    QCOMPARE(lignes.size(), attendues.size());

    // Its handlers are those of a whole window: the style box formats the
    // comment pane.
    differee.PageControl1->setCurrentWidget(differee.TSNarration);
    differee.ComboBoxFontStyle->setCurrentIndex(1);
    QVERIFY(differee.MemoNarraComment->font().bold());
    QCOMPARE(erreurs, QStringList());

    // A window never shown can be finished on demand, once.
    TForm1 cachee(nullptr, MontageFenetre::FichierDabord);
    cachee.AcheveMontage();
    QVERIFY(MontageAcheve(cachee));
    const QPushButton *avance = cachee.ButtonAvance;
    cachee.AcheveMontage();
    QCOMPARE(cachee.ButtonAvance, avance);
    QCOMPARE(cachee.findChildren<QPushButton *>(QStringLiteral("ButtonAvance")).size(), 1);
}

void TestDemarrage::imageAvanceServieUneFois_data()
{
    QTest::addColumn<Avance>("avance");
    QTest::addColumn<bool>("servie");
    QTest::newRow("the entry's file, unchanged") << Avance::MemeFichier << true;
    QTest::newRow("another file") << Avance::AutreChemin << false;
    QTest::newRow("the file rewritten since") << Avance::FichierChange << false;
    QTest::newRow("a failed decode") << Avance::Echec << false;
}

// The picture handed over is shown in place of a decode only when it is the
// entry's, from the file as it still is.
void TestDemarrage::imageAvanceServieUneFois()
{
    QFETCH(Avance, avance);
    QFETCH(bool, servie);

    const QString dossier = NouveauDossier(QStringLiteral("avance"));
    const QString image = dossier + QStringLiteral("/a.ppm");
    EcrisOctets(image, ImagePpm);
    EcrisOctets(dossier + QStringLiteral("/autre.ppm"), ImagePpm);
    EcrisOctets(dossier + QStringLiteral("/Une.narration"), "a.ppm\r\na.ppm\r\n");

    // Unlike any decode of the file: 2 x 1 pixels, red then blue.
    QImage verte(5, 4, QImage::Format_ARGB32_Premultiplied);
    verte.fill(Qt::green);
    ImageAvance donnee;
    donnee.chemin = (avance == Avance::AutreChemin ? dossier + QStringLiteral("/autre.ppm") : image).toStdString();
    donnee.identite = VerifieImage(donnee.chemin);
    if (avance != Avance::Echec)
        donnee.image = verte;
    // Rewritten, the file is another version: its picture is decoded again.
    if (avance == Avance::FichierChange)
        EcrisOctets(image, QByteArray(ImagePpm).replace("2 1", "1 1").left(14));

    TForm1 fenetre;
    std::promise<ImageAvance> promesse;
    fenetre.DonneImageAvance(promesse.get_future());
    // Made ready elsewhere, before or while the open waits for it.
    std::thread decodeur([&] { promesse.set_value(donnee); });
    OuvreNarrationArgument(fenetre, {"Quorvel", (dossier + QStringLiteral("/Une.narration")).toStdString()});
    decodeur.join();
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(NarrationPos, 1);
    QCOMPARE(fenetre.PageControl1->currentWidget(), fenetre.TSNarration);
    if (servie) {
        QCOMPARE(fenetre.Image1->Picture(), verte);
    } else {
        QVERIFY(fenetre.Image1->Picture().size() != verte.size());
        QCOMPARE(fenetre.Image1->Picture().pixelColor(0, 0), QColor(Qt::red));
    }
}

void TestDemarrage::autresArgumentsNeChangentRien_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList{QStringLiteral("Quorvel")};
    QTest::newRow("two") << QStringList{QStringLiteral("Quorvel"), voyage + QStringLiteral("/Asie.narration"),
                                        voyage + QStringLiteral("/Vide.narration")};
    QTest::newRow("empty list") << QStringList();
}

void TestDemarrage::autresArgumentsNeChangentRien()
{
    QFETCH(QStringList, arguments);
    TForm1 fenetre;
    const EtatOuverture avant = EtatDe(fenetre, erreurs);
    std::vector<std::string> octets;
    for (const QString &argument : arguments)
        octets.push_back(argument.toStdString());
    OuvreNarrationArgument(fenetre, octets);
    QVERIFY(EtatDe(fenetre, erreurs) == avant);
    QCOMPARE(fenetre.windowTitle(), QStringLiteral("Palimbo"));
    QCOMPARE(fenetre.FileNameEditFichierOuvrir->FileName(), QString());
}

void TestDemarrage::apresPremiereImage()
{
    TForm1 fenetre;
    int fois = 0;
    bool peinte = false;
    ApresPremiereImage(fenetre, [&] {
        ++fois;
        peinte = fenetre.isVisible();
    });
    QCoreApplication::processEvents();
    QCOMPARE(fois, 0);
    fenetre.show();
    QTRY_COMPARE(fois, 1);
    QVERIFY(peinte);
    fenetre.update();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    QCoreApplication::processEvents();
    QCOMPARE(fois, 1);
}

void TestDemarrage::dialoguesEnFrancais_data()
{
    QTest::addColumn<bool>("dossier");
    QTest::addColumn<QStringList>("boutons");
    QTest::newRow("folder chooser") << true << QStringList{QStringLiteral("&Choisir"), QStringLiteral("Annuler")};
    QTest::newRow("open-file dialog") << false << QStringList{QStringLiteral("&Ouvrir"), QStringLiteral("Annuler")};
}

// The choosers as the program opens them: on a platform without a native
// dialog, Qt's own, whose texts come from Qt's translations.
void TestDemarrage::dialoguesEnFrancais()
{
    QFETCH(bool, dossier);
    QFETCH(QStringList, boutons);
    if (!ChargeTraductionsQt())
        QSKIP("Qt's French translations are not installed (qt6-translations-l10n)");

    Demarrage demarrage;
    demarrage.InstalleTraductions();
    TForm1 fenetre;
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));

    QStringList textesBoutons, textesEtiquettes, filtres;
    bool vu = false;
    QTimer guetteur;
    connect(&guetteur, &QTimer::timeout, this, [&] {
        auto *dialogue = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialogue || vu)
            return;
        vu = true;
        for (const QPushButton *b : dialogue->findChildren<QPushButton *>())
            if (b->isVisible())
                textesBoutons << b->text();
        for (const QLabel *l : dialogue->findChildren<QLabel *>())
            if (l->isVisible())
                textesEtiquettes << l->text();
        filtres = dialogue->nameFilters();
        dialogue->reject();
    });
    guetteur.start(10);
    if (dossier)
        fenetre.DirectoryEditFavori->OuvreChoix();
    else
        fenetre.FileNameEditFichierOuvrir->OuvreChoix();
    guetteur.stop();

    QVERIFY(vu);
    for (const QString &bouton : boutons)
        QVERIFY2(textesBoutons.contains(bouton), qPrintable(textesBoutons.join(QLatin1Char('|'))));
    QVERIFY2(textesEtiquettes.contains(QStringLiteral("Voir dans :")),
             qPrintable(textesEtiquettes.join(QLatin1Char('|'))));
    if (!dossier) {
        QVERIFY2(textesEtiquettes.contains(QStringLiteral("Fichiers de type :")),
                 qPrintable(textesEtiquettes.join(QLatin1Char('|'))));
        QCOMPARE(filtres, QStringList{QStringLiteral("*.narration")});
    }
    QCOMPARE(erreurs, QStringList());
}

// Qt's translations reach Qt's own texts only: the error dialog keeps its
// exact words.
void TestDemarrage::dialogueErreurGardeSesTextes()
{
    Demarrage demarrage;
    demarrage.InstalleTraductions();
    QString texte;
    QStringList textesBoutons;
    QTimer guetteur;
    connect(&guetteur, &QTimer::timeout, this, [&] {
        auto *dialogue = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!dialogue || !texte.isEmpty())
            return;
        texte = dialogue->text();
        QAbstractButton *ok = nullptr;
        for (QAbstractButton *b : dialogue->buttons()) {
            textesBoutons << b->text();
            if (dialogue->buttonRole(b) == QMessageBox::AcceptRole)
                ok = b;
        }
        // Any other button ends the process.
        if (ok)
            ok->click();
    });
    guetteur.start(10);
    MontreErreur(QStringLiteral("Unable to open file \"x\""));
    guetteur.stop();
    QCOMPARE(texte, TexteDialogueErreur(QStringLiteral("Unable to open file \"x\"")));
    textesBoutons.sort();
    QCOMPARE(textesBoutons, (QStringList{QStringLiteral("&OK"), QStringLiteral("Cancel")}));
}

QUORVEL_TEST_MAIN(TestDemarrage)
#include "tst_demarrage.moc"
