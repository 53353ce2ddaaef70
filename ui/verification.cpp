/*
 * Checks a narration's text against its folder, shows the result as text, and lets side files that
 * have no picture be renamed to go with a picture that has none. The check runs as a long task,
 * and its result replaces rapport, from which the text and both lists are filled anew. The choices
 * made in the lists are then resolved against that same rapport, so the two must change together.
 * A rename is followed by another check, which closes the loop.
 */
#include "ui/verification.h"

#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "image/entree.h"
#include "ui/garde.h"
#include "ui/tachelongue.h"

// Both strings are copied into const members: each later check works on the narration and folder
// as they were when the dialog was built.
TVerification::TVerification(QWidget *parent, const std::string &texte, const std::string &dossier)
    : QDialog(parent), texte(texte), dossier(dossier)
{
    setObjectName(QStringLiteral("DialogueVerification"));
    setWindowTitle(QStringLiteral("Vérifier la narration"));
    resize(820, 560);

    MemoRapport = new QPlainTextEdit(this);
    MemoRapport->setObjectName(QStringLiteral("MemoRapport"));
    MemoRapport->setReadOnly(true);
    // Read-only, but its text can be selected and copied with the keyboard.
    MemoRapport->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    MemoRapport->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoRapport->setAccessibleName(QStringLiteral("Rapport de la vérification"));

    ButtonCopierRapport = new QPushButton(QStringLiteral("Copier le rapport"), this);
    ButtonCopierRapport->setObjectName(QStringLiteral("ButtonCopierRapport"));

    auto *etiquetteCotes = new QLabel(QStringLiteral("Fichiers annexes sans image :"), this);
    ComboBoxCotesOrphelins = new QComboBox(this);
    ComboBoxCotesOrphelins->setObjectName(QStringLiteral("ComboBoxCotesOrphelins"));
    etiquetteCotes->setBuddy(ComboBoxCotesOrphelins);
    auto *etiquetteImages = new QLabel(QStringLiteral("Image de la narration sans fichiers annexes :"), this);
    ComboBoxImagesSansCotes = new QComboBox(this);
    ComboBoxImagesSansCotes->setObjectName(QStringLiteral("ComboBoxImagesSansCotes"));
    etiquetteImages->setBuddy(ComboBoxImagesSansCotes);
    ButtonRattacher = new QPushButton(QStringLiteral("Rattacher les fichiers annexes à l'image"), this);
    ButtonRattacher->setObjectName(QStringLiteral("ButtonRattacher"));

    auto *boutons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the button box reports it through rejected.
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Qt does not support exceptions crossing its signal delivery, and ButtonRattacherClick can
    // throw; both clicks therefore go through Protege.
    connect(ButtonCopierRapport, &QPushButton::clicked, this, [this] { Protege([this] { ButtonCopierRapportClick(); }); });
    connect(ButtonRattacher, &QPushButton::clicked, this, [this] { Protege([this] { ButtonRattacherClick(); }); });

    auto *rattachement = new QGridLayout;
    rattachement->addWidget(etiquetteCotes, 0, 0);
    rattachement->addWidget(ComboBoxCotesOrphelins, 0, 1);
    rattachement->addWidget(etiquetteImages, 1, 0);
    rattachement->addWidget(ComboBoxImagesSansCotes, 1, 1);
    rattachement->addWidget(ButtonRattacher, 2, 1, Qt::AlignRight);
    rattachement->setColumnStretch(1, 1);
    auto *colonne = new QVBoxLayout(this);
    colonne->addWidget(MemoRapport, 1);
    colonne->addWidget(ButtonCopierRapport, 0, Qt::AlignLeft);
    colonne->addLayout(rattachement);
    colonne->addWidget(boutons);
}

void TVerification::Verifie()
{
    ReglageTache reglage;
    reglage.nom = QStringLiteral("DialogueProgressionVerification");
    reglage.titre = windowTitle();
    reglage.texte = QStringLiteral("Vérification de la narration…");
    // A quick check shows nothing but its report.
    reglage.delai = DelaiProgression;
    reglage.montre = MontreProgression;
    RapportNarration fait;
    // Stopped before it began: a report of nothing checked, which says so.
    fait.annule = true;
    // The work fills the local fait by reference, on the check's thread; rapport and the widgets
    // are touched after the call returns. If it throws, they keep the previous report. The
    // progress bar goes over the parent because this dialog is not yet shown at the first check.
    ExecuteTacheLongue(parentWidget(), reglage, [&](QPromise<void> &promesse) {
        bool bornee = false;
        fait = VerifieNarration(texte, dossier, [&](int n, int total) {
            // The total is known from the first call on. The range is set just once, since setting
            // it resets the progress value to its minimum.
            if (!bornee) {
                promesse.setProgressRange(0, total);
                bornee = true;
            }
            promesse.setProgressValue(n);
            if (SurProgression)
                SurProgression(n);
            return !promesse.isCanceled();
        });
    });
    rapport = std::move(fait);
    MontreRapport();
}

// Must run after each change of rapport: the items of the first list hold indices into its
// remarks. With remarks 0 and 3 about side files without a picture, rows 0 and 1 carry 0 and 3, so
// a row number cannot stand for an index.
void TVerification::MontreRapport()
{
    MemoRapport->setPlainText(TexteRapport(rapport));
    ComboBoxCotesOrphelins->clear();
    for (std::size_t i = 0; i < rapport.remarques.size(); ++i) {
        const Remarque &r = rapport.remarques[i];
        if (r.constat != Constat::CotesSansImage)
            continue;
        // Either name may be empty; a lone one is shown without a comma.
        QStringList noms;
        for (const std::string &nom : {r.cotes.commentaire, r.cotes.format})
            if (!nom.empty())
                noms << NomAffiche(nom);
        ComboBoxCotesOrphelins->addItem(noms.join(QStringLiteral(", ")), int(i));
    }
    // Adding to an empty combo box selects its first item, so this has to follow the loop.
    ComboBoxCotesOrphelins->setCurrentIndex(-1);  // the user picks: one click renames no file unasked
    ComboBoxImagesSansCotes->clear();
    // The item keeps the name's bytes beside the displayed text, since the rename needs the bytes.
    for (const std::string &image : rapport.imagesSansCotes)
        ComboBoxImagesSansCotes->addItem(NomAffiche(image), QByteArray::fromStdString(image));
    ButtonRattacher->setEnabled(ComboBoxCotesOrphelins->count() > 0 && ComboBoxImagesSansCotes->count() > 0);
}

void TVerification::ButtonCopierRapportClick()
{
    QApplication::clipboard()->setText(MemoRapport->toPlainText());
}

void TVerification::ButtonRattacherClick()
{
    // An enabled button means that both lists have items, not that one is chosen: the first list
    // starts at -1.
    if (ComboBoxCotesOrphelins->currentIndex() < 0 || ComboBoxImagesSansCotes->currentIndex() < 0)
        return;
    // A reference into rapport, which Verifie replaces: not to be used after either call below.
    const Remarque &orphelins = rapport.remarques.at(std::size_t(ComboBoxCotesOrphelins->currentData().toInt()));
    const std::string image = ComboBoxImagesSansCotes->currentData().toByteArray().toStdString();
    // Checked again whatever happens: the folder may have changed since the
    // report, so a failure too is shown against what is there now.
    try {
        RattacheCotes(dossier, orphelins.cotes, image);
    } catch (...) {
        // The rename's error is raised again once the new report is shown; an error from this
        // check would take its place.
        Verifie();
        throw;
    }
    Verifie();
}

// ---------------------------------------------------------------------------

#include "storage/narration.h"
#include "ui/tform1.h"

void TForm1::ButtonVerifierNarrationClick()
{
    TVerification dialogue(this, Narration()->Texte(), DossierTravail());
    // Checked before the dialog opens, so it appears with its report already filled in.
    dialogue.Verifie();
    if (MontreVerification)
        MontreVerification(dialogue);
    else
        dialogue.exec();
}
