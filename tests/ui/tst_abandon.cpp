// A changed comment or format is never thrown away without a question: a
// step by button or key, an open or a save of a narration that shows an
// entry again, the show's return to another entry and closing the window
// first ask, with the entry's name; "Enregistrer" saves as the button does,
// "Annuler" leaves everything as it was. With nothing changed, nothing is
// asked.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ui/controles.h"
#include "ui/memo.h"
#include "ui/presentation.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

namespace {

const QByteArray ListeAbandon("rouge.png\r\nvert.png\r\nbleu.png\r\n");
const QByteArray CommentaireVert("Le jardin.");

// What throws the entry shown away.
enum class Declencheur {
    Suivant,          // a click on "Suivant"
    Debut,            // a click on "Début"
    CtrlPgSuiv,       // Ctrl+Page Down in the comment pane
    AltFin,           // Alt+End in the comment pane
    OuvreNarration,   // "Ouvrir la narration"
    EnregistreNarration,  // "Enregistrer la narration"
    RetourPresentation,   // the show ends on another entry
    Fermeture,        // the window is closed
};

// What the user changed before.
enum class Changement { Aucun, Commentaire, TapeEtAnnule, Taille, Style, CouleurFond };

} // namespace

Q_DECLARE_METATYPE(Declencheur)
Q_DECLARE_METATYPE(Changement)
Q_DECLARE_METATYPE(ReponseAbandon)

class TstAbandon : public FenetreTest
{
    Q_OBJECT

public:
    TstAbandon() : FenetreTest(Construction::ParTest, Attente::Active, Onglet::Narration) {}

private slots:
    void init();
    void question_data();
    void question();
    void echecDeLEnregistrement();
    void ctrlSEnregistre();
    void enregistreLEntreeMontree();
    void rienAvantLaPremiereEntree();
    void narrationModifiee_data();
    void narrationModifiee();

private:
    void Change(Changement changement);
    // Does it; false when the window refused to close.
    bool Declenche(Declencheur declencheur);
};

void TstAbandon::init()
{
    FenetreTest::init();
    EcrisImage(Chemin("rouge.png"), Qt::red);
    EcrisImage(Chemin("vert.png"), Qt::green);
    EcrisImage(Chemin("bleu.png"), Qt::blue);
    EcrisOctets(Chemin("rouge.png.txt"), "Le port.");
    EcrisOctets(Chemin("vert.png.txt"), CommentaireVert);
    EcrisOctets(Chemin("bleu.png.txt"), "La mer.");
    EcrisOctets(Chemin("n.narration"), ListeAbandon);
    Prepare(ListeAbandon);
    NarrationPos = 1;
    fenetre->ButtonAvance->click();
    QCOMPARE(fenetre->LabelGauche->text(), QStringLiteral("vert.png"));
    QCOMPARE(questions, QStringList());
}

void TstAbandon::Change(Changement changement)
{
    TMemo *memo = fenetre->MemoNarraComment;
    switch (changement) {
    case Changement::Aucun:
        break;
    case Changement::Commentaire:
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, QStringLiteral(" modifie"));
        break;
    case Changement::TapeEtAnnule:
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("xy"));
        QTest::keyClick(memo, Qt::Key_Backspace);
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo->toPlainText(), QString::fromLatin1(CommentaireVert));
        break;
    case Changement::Taille:
        fenetre->EditFontSize->setFocus();
        fenetre->EditFontSize->selectAll();
        QTest::keyClicks(fenetre->EditFontSize, QStringLiteral("20"));
        QTest::keyClick(fenetre->EditFontSize, Qt::Key_Tab);
        break;
    case Changement::Style:
        fenetre->ComboBoxFontStyle->setFocus();
        QTest::keyClick(fenetre->ComboBoxFontStyle, Qt::Key_Down);
        QCOMPARE(fenetre->ComboBoxFontStyle->currentText(), QStringLiteral("Gras"));
        break;
    case Changement::CouleurFond:
        fenetre->ColorBoxFond->setFocus();
        QTest::keyClick(fenetre->ColorBoxFond, Qt::Key_Down);
        break;
    }
}

bool TstAbandon::Declenche(Declencheur declencheur)
{
    TMemo *memo = fenetre->MemoNarraComment;
    switch (declencheur) {
    case Declencheur::Suivant:
        QTest::mouseClick(fenetre->ButtonAvance, Qt::LeftButton);
        break;
    case Declencheur::Debut:
        QTest::mouseClick(fenetre->ButtonDebut, Qt::LeftButton);
        break;
    case Declencheur::CtrlPgSuiv:
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_PageDown, Qt::ControlModifier);
        break;
    case Declencheur::AltFin:
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_End, Qt::AltModifier);
        break;
    case Declencheur::OuvreNarration:
        fenetre->FileNameEditFichierOuvrir->SetFileName(Chemin("n.narration"));
        fenetre->ButtonChargeFichier->click();
        break;
    case Declencheur::EnregistreNarration:
        fenetre->EditNomNarration->setText(QStringLiteral("n2"));
        fenetre->ButtonEnregistrerNarration->click();
        break;
    case Declencheur::RetourPresentation: {
        fenetre->ButtonPresenter->click();
        TPresentation *show = fenetre->findChild<TPresentation *>();
        if (!show)
            return false;
        QTest::keyClick(show, Qt::Key_PageDown);
        QTest::keyClick(show, Qt::Key_Escape);
        break;
    }
    case Declencheur::Fermeture:
        return fenetre->close();
    }
    return true;
}

void TstAbandon::question_data()
{
    QTest::addColumn<Declencheur>("declencheur");
    QTest::addColumn<Changement>("changement");
    QTest::addColumn<ReponseAbandon>("choix");
    QTest::addColumn<int>("position");  // where the step goes; -1: the window closes

    const struct
    {
        const char *nom;
        Declencheur declencheur;
        int position;
    } declencheurs[] = {
        {"Suivant", Declencheur::Suivant, 3},
        {"Début", Declencheur::Debut, 1},
        {"Ctrl+Pg suiv", Declencheur::CtrlPgSuiv, 3},
        {"Alt+Fin", Declencheur::AltFin, 3},
        {"open narration", Declencheur::OuvreNarration, 1},
        {"save narration", Declencheur::EnregistreNarration, 1},
        {"show's return", Declencheur::RetourPresentation, 3},
        {"close", Declencheur::Fermeture, -1},
    };
    const struct
    {
        const char *nom;
        ReponseAbandon reponse;
    } reponses[] = {
        {"Enregistrer", ReponseAbandon::Enregistrer},
        {"Ne pas enregistrer", ReponseAbandon::NePasEnregistrer},
        {"Annuler", ReponseAbandon::Annuler},
    };
    for (const auto &d : declencheurs) {
        for (const auto &r : reponses)
            QTest::addRow("comment typed, %s, %s", d.nom, r.nom)
                    << d.declencheur << Changement::Commentaire << r.reponse << d.position;
        // Nothing to lose: no question, whatever the answer would be.
        QTest::addRow("nothing changed, %s", d.nom)
                << d.declencheur << Changement::Aucun << ReponseAbandon::Annuler << d.position;
        QTest::addRow("typed then undone, %s", d.nom)
                << d.declencheur << Changement::TapeEtAnnule << ReponseAbandon::Annuler << d.position;
    }
    const struct
    {
        const char *nom;
        Changement changement;
    } formats[] = {
        {"size typed", Changement::Taille},
        {"style picked", Changement::Style},
        {"background colour picked", Changement::CouleurFond},
    };
    for (const auto &f : formats) {
        for (const auto &r : reponses)
            QTest::addRow("%s, Ctrl+Pg suiv, %s", f.nom, r.nom)
                    << Declencheur::CtrlPgSuiv << f.changement << r.reponse << 3;
    }
}

void TstAbandon::question()
{
    QFETCH(Declencheur, declencheur);
    QFETCH(Changement, changement);
    QFETCH(ReponseAbandon, choix);
    QFETCH(int, position);

    Change(changement);
    const QString texteAvant = fenetre->MemoNarraComment->toPlainText();
    const QString tailleAvant = fenetre->EditFontSize->text();
    const QString styleAvant = fenetre->ComboBoxFontStyle->currentText();
    const std::int32_t fondAvant = fenetre->ColorBoxFond->Selected();
    const QByteArray listeAvant = Octets(fenetre->MemoDefinirNarration);
    reponse = choix;
    const bool fait = Declenche(declencheur);

    const bool modifie = changement != Changement::Aucun && changement != Changement::TapeEtAnnule;
    QCOMPARE(questions, modifie ? QStringList{QStringLiteral("vert.png")} : QStringList());
    QCOMPARE(erreurs, QStringList());
    const bool annule = modifie && choix == ReponseAbandon::Annuler;
    if (annule) {
        // As it was: the entry, what was typed, the files, the window.
        QCOMPARE(NarrationPos, 2);
        QCOMPARE(fenetre->LabelGauche->text(), QStringLiteral("vert.png"));
        QCOMPARE(fenetre->MemoNarraComment->toPlainText(), texteAvant);
        QCOMPARE(fenetre->EditFontSize->text(), tailleAvant);
        QCOMPARE(fenetre->ComboBoxFontStyle->currentText(), styleAvant);
        QCOMPARE(fenetre->ColorBoxFond->Selected(), fondAvant);
        QCOMPARE(Octets(fenetre->MemoDefinirNarration), listeAvant);
        QVERIFY(!QFile::exists(Chemin("n2.narration")));
        QVERIFY(fenetre->isVisible());
        QVERIFY(declencheur != Declencheur::Fermeture || !fait);
        // Asked again, and let go, the step is taken.
        reponse = ReponseAbandon::NePasEnregistrer;
        questions.clear();
        if (declencheur != Declencheur::RetourPresentation) {
            Declenche(declencheur);
            QCOMPARE(questions, QStringList{QStringLiteral("vert.png")});
        }
    } else if (position > 0) {
        QCOMPARE(NarrationPos, position);
    } else {
        QVERIFY(fait);
        QVERIFY(!fenetre->isVisible());
    }

    // Written only on "Enregistrer", as the button writes it.
    const bool enregistre = modifie && choix == ReponseAbandon::Enregistrer;
    const QByteArray formatEcrit = LisOctets(Chemin("vert.png.format"));
    if (!enregistre) {
        QCOMPARE(LisOctets(Chemin("vert.png.txt")), CommentaireVert);
        QCOMPARE(formatEcrit, QByteArray("<absent>"));
        return;
    }
    switch (changement) {
    case Changement::Commentaire:
        QCOMPARE(LisOctets(Chemin("vert.png.txt")), CommentaireVert + " modifie");
        break;
    case Changement::Taille:
        QVERIFY2(formatEcrit.startsWith("20\r\nNormal\r\n"), formatEcrit.constData());
        break;
    case Changement::Style:
        QVERIFY2(formatEcrit.startsWith("12\r\nGras\r\n"), formatEcrit.constData());
        break;
    case Changement::CouleurFond:
        QVERIFY2(formatEcrit.endsWith("\r\n" + QByteArray::number(fondAvant) + "\r\n"), formatEcrit.constData());
        break;
    default:
        break;
    }
}

// A save that fails shows its message and cancels the step: the text stays
// on screen, at the same entry.
void TstAbandon::echecDeLEnregistrement()
{
    Change(Changement::Commentaire);
    // The comment's name taken by a folder: the save cannot replace it.
    QVERIFY(QFile::remove(Chemin("vert.png.txt")));
    NouveauDossier(QStringLiteral("vert.png.txt"));
    reponse = ReponseAbandon::Enregistrer;
    Declenche(Declencheur::CtrlPgSuiv);
    QCOMPARE(questions, QStringList{QStringLiteral("vert.png")});
    QCOMPARE(PrendsErreurs().size(), 1);
    QCOMPARE(NarrationPos, 2);
    QCOMPARE(fenetre->MemoNarraComment->toPlainText(), QString::fromLatin1(CommentaireVert + " modifie"));
    // Closing fails the same way, and the window stays.
    QVERIFY(!fenetre->close());
    QVERIFY(fenetre->isVisible());
    QCOMPARE(PrendsErreurs().size(), 1);
}

// Ctrl+S saves; what was saved then counts as unchanged, and so does an
// edit undone back to it.
void TstAbandon::ctrlSEnregistre()
{
    Change(Changement::Commentaire);
    TMemo *memo = fenetre->MemoNarraComment;
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(LisOctets(Chemin("vert.png.txt")), CommentaireVert + " modifie");
    QVERIFY(QFile::exists(Chemin("vert.png.format")));
    QCOMPARE(NarrationPos, 2);
    QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), QString::fromLatin1(CommentaireVert + " modifie"));
    QTest::keyClick(memo, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(questions, QStringList());
    QCOMPARE(NarrationPos, 3);
    QCOMPARE(erreurs, QStringList());
}

// The list changed since the entry was shown: the position now designates
// another picture, yet the question's save writes the entry it named.
void TstAbandon::enregistreLEntreeMontree()
{
    Change(Changement::Commentaire);
    fenetre->MemoDefinirNarration->SetOctets("bleu.png\r\nrouge.png\r\n");
    reponse = ReponseAbandon::Enregistrer;
    fenetre->EditNomNarration->setText(QStringLiteral("n2"));
    fenetre->ButtonEnregistrerNarration->click();
    QCOMPARE(questions, QStringList{QStringLiteral("vert.png")});
    QCOMPARE(LisOctets(Chemin("vert.png.txt")), CommentaireVert + " modifie");
    QCOMPARE(LisOctets(Chemin("rouge.png.txt")), QByteArray("Le port."));
    QCOMPARE(LisOctets(Chemin("bleu.png.txt")), QByteArray("La mer."));
    QCOMPARE(fenetre->LabelGauche->text(), QStringLiteral("bleu.png"));
    QCOMPARE(erreurs, QStringList());
}

// Before any entry is shown there is nothing a save could write to, and
// the window closes as it always did.
void TstAbandon::rienAvantLaPremiereEntree()
{
    auto autre = std::make_unique<TForm1>();
    RepondAuxQuestions(*autre);
    autre->show();
    QVERIFY(QTest::qWaitForWindowExposed(autre.get()));
    QTest::keyClicks(autre->MemoNarraComment, QStringLiteral("rien"));
    QVERIFY(autre->close());
    QCOMPARE(questions, QStringList());
}

void TstAbandon::narrationModifiee_data()
{
    QTest::addColumn<Declencheur>("declencheur");
    QTest::addColumn<bool>("modifiee");
    QTest::addColumn<ReponseAbandon>("choix");

    for (const auto &[nom, declencheur] : {std::pair{"close", Declencheur::Fermeture},
                                           std::pair{"open another", Declencheur::OuvreNarration}}) {
        QTest::addRow("%s, unchanged", nom) << declencheur << false << ReponseAbandon::Annuler;
        QTest::addRow("%s, Enregistrer", nom) << declencheur << true << ReponseAbandon::Enregistrer;
        QTest::addRow("%s, Ne pas enregistrer", nom) << declencheur << true << ReponseAbandon::NePasEnregistrer;
        QTest::addRow("%s, Annuler", nom) << declencheur << true << ReponseAbandon::Annuler;
    }
}

// A narration changed since it was opened or saved is asked about before
// it is thrown away: "Enregistrer" writes it first, "Annuler" keeps it all.
void TstAbandon::narrationModifiee()
{
    QFETCH(Declencheur, declencheur);
    QFETCH(bool, modifiee);
    QFETCH(ReponseAbandon, choix);

    const QByteArray changee = ListeAbandon + "rouge.png\r\n";
    if (modifiee)
        fenetre->MemoDefinirNarration->SetOctets(changee.toStdString());
    fenetre->EditNomNarration->setText(QStringLiteral("n3"));
    reponseNarration = choix;
    const bool fait = Declenche(declencheur);

    QCOMPARE(questionsNarration, modifiee ? 1 : 0);
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(LisOctets(Chemin("n3.narration")),
             modifiee && choix == ReponseAbandon::Enregistrer ? changee : QByteArray("<absent>"));
    const bool annule = modifiee && choix == ReponseAbandon::Annuler;
    if (declencheur == Declencheur::Fermeture) {
        QCOMPARE(fait, !annule);
        QCOMPARE(fenetre->isVisible(), annule);
    } else {
        QCOMPARE(Octets(fenetre->MemoDefinirNarration), annule ? changee : ListeAbandon);
    }
}

QUORVEL_TEST_MAIN(TstAbandon)
#include "tst_abandon.moc"
