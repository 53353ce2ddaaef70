// "Vérifier la narration" through the window: the report of the list
// editor's narration, copied as text, and orphaned side files given to a
// picture that has none, which brings its comment back in the viewer.

#include <chrono>
#include <future>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include "ui/memo.h"
#include "ui/tform1.h"
#include "ui/verification.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

class TestVerifier : public FenetreTest
{
    Q_OBJECT

private slots:
    void rattacheCotesOrphelins();
    void rattachementRefuse();
    void progressionApresUneDemiSeconde_data();
    void progressionApresUneDemiSeconde();

private:
    void Copie(const char *modele, const QString &nom)
    {
        QVERIFY(QFile::copy(QStringLiteral(QUORVEL_IMAGES_TESTS "/") + modele, Chemin(nom)));
    }
    QStringList Fichiers() const
    {
        return QDir(Dossier()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// A picture renamed in a file manager after its comment was written: the
// narration lists the new name, the side files keep the old one.
void TestVerifier::rattacheCotesOrphelins()
{
    Copie("jpeg-gris.jpg", "a.jpg");
    EcrisOctets(Chemin("a.jpg.txt"), "premier");
    Copie("png-imagemagick-rouge.png", "neuf.png");
    EcrisOctets(Chemin("vieux.png.txt"), "Le commentaire perdu");
    EcrisOctets(Chemin("vieux.png.format"), "20\r\nItalique\r\n0\r\n65535\r\n");
    Prepare("a.jpg\r\nneuf.png\r\n");

    QString premierRapport, copie, apres;
    fenetre->MontreVerification = [&](TVerification &d) {
        premierRapport = d.MemoRapport->toPlainText();
        QCOMPARE(d.ComboBoxCotesOrphelins->count(), 1);
        QCOMPARE(d.ComboBoxCotesOrphelins->itemText(0), QString("vieux.png.txt, vieux.png.format"));
        QCOMPARE(d.ComboBoxImagesSansCotes->count(), 1);
        QCOMPARE(d.ComboBoxImagesSansCotes->currentText(), QString("neuf.png"));
        // Nothing chosen for the user: a click renames nothing.
        QCOMPARE(d.ComboBoxCotesOrphelins->currentIndex(), -1);
        QTest::mouseClick(d.ButtonRattacher, Qt::LeftButton);
        QCOMPARE(d.MemoRapport->toPlainText(), premierRapport);
        d.ComboBoxCotesOrphelins->setCurrentIndex(0);
        QTest::mouseClick(d.ButtonRattacher, Qt::LeftButton);
        apres = d.MemoRapport->toPlainText();
        QVERIFY(!d.ButtonRattacher->isEnabled());
        QTest::mouseClick(d.ButtonCopierRapport, Qt::LeftButton);
        copie = QApplication::clipboard()->text();
    };
    Clique("ButtonVerifierNarration");
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(premierRapport, QString::fromUtf8("Narration de 2 entrées : 1 remarque.\n"
                                               "Dossier : « vieux.png.txt », « vieux.png.format » : "
                                               "l'image « vieux.png » n'existe plus\n"));
    QCOMPARE(apres, QString::fromUtf8("Narration de 2 entrées : 0 remarque.\n"));
    QCOMPARE(copie, apres);
    QCOMPARE(Fichiers(), QStringList({"a.jpg", "a.jpg.txt", "neuf.png", "neuf.png.format", "neuf.png.txt"}));

    MontreOnglet(Onglet::Narration);
    Clique("ButtonAvance");
    Clique("ButtonAvance");
    QCOMPARE(Octets(fenetre->MemoNarraComment), QByteArray("Le commentaire perdu"));
    QCOMPARE(fenetre->MemoNarraComment->font().pointSize(), 20);
}

// The picture's side file appeared after the report: the rename refuses to
// replace it, says so, and leaves every file as it was.
void TestVerifier::rattachementRefuse()
{
    Copie("png-imagemagick-rouge.png", "neuf.png");
    EcrisOctets(Chemin("vieux.png.txt"), "ancien");
    EcrisOctets(Chemin("vieux.png.format"), "20\r\nItalique\r\n0\r\n65535\r\n");
    Prepare("neuf.png\r\n");

    QStringList orphelinsApres;
    fenetre->MontreVerification = [&](TVerification &d) {
        EcrisOctets(Chemin("neuf.png.format"), "14\r\nGras\r\n0\r\n0\r\n");
        d.ComboBoxCotesOrphelins->setCurrentIndex(0);
        QTest::mouseClick(d.ButtonRattacher, Qt::LeftButton);
        orphelinsApres << d.ComboBoxCotesOrphelins->itemText(0) << d.ComboBoxImagesSansCotes->currentText();
    };
    Clique("ButtonVerifierNarration");
    QCOMPARE(PrendsErreurs(), QStringList({QStringLiteral("Unable to create file \"%1\"").arg(Chemin("neuf.png.format"))}));
    QCOMPARE(Fichiers(), QStringList({"neuf.png", "neuf.png.format", "vieux.png.format", "vieux.png.txt"}));
    QCOMPARE(LisOctets(Chemin("vieux.png.txt")), QByteArray("ancien"));
    QCOMPARE(LisOctets(Chemin("neuf.png.format")), QByteArray("14\r\nGras\r\n0\r\n0\r\n"));
    // Checked again: the picture has a side file now, so none is offered.
    QCOMPARE(orphelinsApres, QStringList({"vieux.png.txt, vieux.png.format", ""}));
}

void TestVerifier::progressionApresUneDemiSeconde_data()
{
    QTest::addColumn<int>("delai");
    QTest::addColumn<bool>("annule");
    QTest::addColumn<bool>("progressionVue");

    QTest::newRow("quick: no progress bar") << 3600000 << false << false;
    QTest::newRow("longer than the delay: a progress bar") << 0 << false << true;
    QTest::newRow("cancelled from the progress bar") << 0 << true << true;
}

// The check runs on a thread of its own; the progress bar shows once it has
// run for its delay (the test sets it), and its cancel stops the check,
// whose report says so.
void TestVerifier::progressionApresUneDemiSeconde()
{
    QFETCH(int, delai);
    QFETCH(bool, annule);
    QFETCH(bool, progressionVue);

    // Enough pictures for the check to report its progress more than once.
    QByteArray liste;
    for (int i = 0; i < 50; ++i) {
        const QString nom = QStringLiteral("image%1.png").arg(i);
        Copie("png-imagemagick-rouge.png", nom);
        liste += nom.toUtf8() + "\r\n";
    }
    Prepare(liste);

    TVerification dialogue(fenetre.get(), std::string(liste.constData(), std::size_t(liste.size())),
                           Dossier().toStdString());
    dialogue.DelaiProgression = std::chrono::milliseconds(delai);
    // The check waits at its first entry until the bar has been answered, so
    // that a cancel always comes before the check is over.
    std::promise<void> repondu;
    std::shared_future<void> reponse = repondu.get_future().share();
    bool vue = false;
    dialogue.MontreProgression = [&](QProgressDialog &progression) {
        vue = progression.isVisible() && progression.windowModality() == Qt::WindowModal;
        if (annule)
            QTest::mouseClick(progression.findChild<QPushButton *>(), Qt::LeftButton);
        repondu.set_value();
    };
    dialogue.SurProgression = [reponse, progressionVue](int) {
        if (progressionVue)
            reponse.wait();
    };
    dialogue.Verifie();
    QCOMPARE(vue, progressionVue);
    QCOMPARE(dialogue.Rapport().annule, annule);
    QCOMPARE(dialogue.MemoRapport->toPlainText().contains(QStringLiteral("Vérification interrompue")), annule);
    if (!annule)
        QVERIFY(!dialogue.MemoRapport->toPlainText().isEmpty());
    QVERIFY(fenetre->findChildren<QProgressDialog *>().isEmpty());
}

QUORVEL_TEST_MAIN(TestVerifier)
#include "tst_verifier.moc"
