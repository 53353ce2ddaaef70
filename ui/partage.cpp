// The File tab's exports: the narration of the list editor shared as a web
// page or a PDF, written as a long task while a progress dialog shows the
// entry being written and offers to cancel.

#include "ui/tform1.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include "storage/erreurs.h"
#include "storage/narration.h"
#include "partage/export.h"
#include "ui/controles.h"
#include "ui/memo.h"
#include "ui/tachelongue.h"

namespace {

// An empty string comes back when the user cancels, and ExporteNarration then ends without
// exporting.
QString DemandeCible(QWidget *parent, const QString &titre, const QString &proposition, const QString &filtre)
{
    // The replace question is the export's own, which knows an earlier export
    // from a user's file.
    return QFileDialog::getSaveFileName(parent, titre, proposition, filtre, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

// No is the default button, so pressing Enter by reflex keeps what is already there; only a chosen
// Yes returns true.
bool DemandeAccord(QWidget *parent, const QString &question)
{
    return QMessageBox::question(parent, QStringLiteral("Palimbo"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

} // namespace

void TForm1::ButtonExporterWebClick()
{
    ExporteNarration(true);
}

void TForm1::ButtonExporterPdfClick()
{
    ExporteNarration(false);
}

// The title comes from the opened file only when it is a .narration lying directly in the working
// folder; otherwise the name typed in EditNomNarration serves. "vacances.narration" gives
// "vacances": sizeof counts the closing null, so 11 - 1 = 10 characters are cut.
QString TForm1::TitreExport() const
{
    const QFileInfo ouvert(FileNameEditFichierOuvrir->FileName());
    const QString dossier = TexteOctets(DossierTravail());
    if (ouvert.fileName().endsWith(QLatin1String(".narration")) && !dossier.isEmpty()
        && ouvert.absolutePath() == QFileInfo(dossier).absoluteFilePath())
        return ouvert.fileName().chopped(int(sizeof ".narration") - 1);
    return EditNomNarration->text();
}

// Gathers text, folder, title and colours into one SourceExport, then settles the target, and only
// then starts the long task. An empty narration throws before any dialog opens, and each refusal
// by the user is a plain return.
void TForm1::ExporteNarration(bool web)
{
    SourceExport source;
    source.texte = Narration()->Texte();
    source.dossier = DossierTravail();
    source.titre = TitreExport();
    source.couleurs = CouleursSysteme::Actuelles();
    const int nombre = NombreEntrees(source.texte);
    if (nombre < 1)
        throw ErreurFichier(MessageNarrationVide);

    // A web export is a folder and takes the bare title, a PDF gets its extension: "vacances" or
    // "vacances.pdf" in the working folder.
    const QString proposition =
        QDir(TexteOctets(DossierTravail())).filePath(source.titre + (web ? QString() : QStringLiteral(".pdf")));
    QString cible;
    // A function set in ChoisisCibleWeb answers in place of the dialog; ChoisisCiblePdf and
    // ConfirmeRemplacement work the same way.
    if (web)
        cible = ChoisisCibleWeb ? ChoisisCibleWeb(proposition)
                                : DemandeCible(this, QStringLiteral("Exporter en page web : nom du nouveau dossier"),
                                               proposition, QString());
    else
        cible = ChoisisCiblePdf ? ChoisisCiblePdf(proposition)
                                : DemandeCible(this, QStringLiteral("Exporter en PDF"), proposition,
                                               QStringLiteral("PDF (*.pdf)"));
    if (cible.isEmpty())
        return;
    const std::string chemin = cible.toStdString();

    // A folder of the user's is refused before anything is asked; what may
    // go is named in the question.
    if (web)
        VerifieCibleWeb(chemin, Remplacement::AccordUtilisateur);
    else
        VerifieCiblePdf(chemin, Remplacement::AccordUtilisateur);
    const EtatCible etat = web ? ExamineCibleWeb(chemin) : ExamineCiblePdf(chemin);
    // Any other state goes straight to the export without a question. The wording for a PDF
    // depends on whether the file is an earlier export.
    if (etat == EtatCible::ExportPrecedent || etat == EtatCible::Autre) {
        const QString question =
            web ? QStringLiteral("Le dossier \"%1\" contient déjà un export. Le remplacer ?").arg(cible)
                : etat == EtatCible::ExportPrecedent
                      ? QStringLiteral("Le fichier \"%1\" contient déjà un export. Le remplacer ?").arg(cible)
                      : QStringLiteral("Le fichier \"%1\" existe déjà. Le remplacer ?").arg(cible);
        if (!(ConfirmeRemplacement ? ConfirmeRemplacement(question) : DemandeAccord(this, question)))
            return;
    }

    ReglageTache reglage;
    reglage.nom = QStringLiteral("DialogueExport");
    reglage.titre = web ? QStringLiteral("Exporter en page web") : QStringLiteral("Exporter en PDF");
    reglage.texte = QStringLiteral("Préparation de l'export…");
    reglage.maximum = nombre;
    try {
        // The task holds source, chemin and web by reference, so ExecuteTacheLongue must not
        // return before the task has ended.
        ExecuteTacheLongue(this, reglage, [&](QPromise<void> &promesse) {
            SuiviExport suivi;
            // Cancelling is not forced on the export: it has to call annule itself, which reads
            // the promise's state each time.
            suivi.annule = [&promesse] { return promesse.isCanceled(); };
            suivi.progression = [&promesse](int fait, int total, const QString &entree) {
                // The range follows the total the export reports, replacing the count set in
                // reglage.maximum.
                promesse.setProgressRange(0, total);
                // The entry's name is put in last, so that a "%1" within it is not taken for a
                // place to fill.
                promesse.setProgressValueAndText(
                    fait, QStringLiteral("Image %1 sur %2 écrite : %3").arg(fait).arg(total).arg(entree));
            };
            if (web)
                ExporteWeb(source, chemin, Remplacement::AccordUtilisateur, suivi);
            else
                ExportePdf(source, chemin, Remplacement::AccordUtilisateur, suivi);
        });
    } catch (const ExportAnnule &) {
        // The user asked for it; nothing was left behind.
    }
}

