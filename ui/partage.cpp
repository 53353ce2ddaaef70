// The File tab's exports: the narration of the list editor shared as a web
// page or a PDF, written on a thread of its own while a progress dialog
// shows the entry being written and offers to cancel.

#include "ui/tform1.h"

#include <atomic>
#include <exception>
#include <thread>

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>

#include "storage/erreurs.h"
#include "storage/narration.h"
#include "partage/export.h"
#include "ui/controles.h"
#include "ui/memo.h"

namespace {

QString DemandeCible(QWidget *parent, const QString &titre, const QString &proposition, const QString &filtre)
{
    // The replace question is the export's own, which knows an earlier export
    // from a user's file.
    return QFileDialog::getSaveFileName(parent, titre, proposition, filtre, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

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

QString TForm1::TitreExport() const
{
    const QFileInfo ouvert(FileNameEditFichierOuvrir->FileName());
    const QString dossier = TexteOctets(DossierTravail());
    if (ouvert.fileName().endsWith(QLatin1String(".narration")) && !dossier.isEmpty()
        && ouvert.absolutePath() == QFileInfo(dossier).absoluteFilePath())
        return ouvert.fileName().chopped(int(sizeof ".narration") - 1);
    return EditNomNarration->text();
}

void TForm1::ExporteNarration(bool web)
{
    SourceExport source;
    source.texte = Narration()->Texte();
    source.dossier = DossierTravail();
    source.titre = TitreExport();
    const int nombre = NombreEntrees(source.texte);
    if (nombre < 1)
        throw ErreurFichier(MessageNarrationVide);

    const QString proposition =
        QDir(TexteOctets(DossierTravail())).filePath(source.titre + (web ? QString() : QStringLiteral(".pdf")));
    QString cible;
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
    if (etat == EtatCible::ExportPrecedent || etat == EtatCible::Autre) {
        const QString question =
            web ? QStringLiteral("Le dossier \"%1\" contient déjà un export. Le remplacer ?").arg(cible)
                : etat == EtatCible::ExportPrecedent
                      ? QStringLiteral("Le fichier \"%1\" contient déjà un export. Le remplacer ?").arg(cible)
                      : QStringLiteral("Le fichier \"%1\" existe déjà. Le remplacer ?").arg(cible);
        if (!(ConfirmeRemplacement ? ConfirmeRemplacement(question) : DemandeAccord(this, question)))
            return;
    }

    QProgressDialog dialogue(this);
    dialogue.setObjectName(QStringLiteral("DialogueExport"));
    dialogue.setWindowTitle(web ? QStringLiteral("Exporter en page web") : QStringLiteral("Exporter en PDF"));
    dialogue.setLabelText(QStringLiteral("Préparation de l'export…"));
    dialogue.setCancelButtonText(QStringLiteral("Annuler"));
    dialogue.setRange(0, nombre);
    dialogue.setAutoClose(false);
    dialogue.setAutoReset(false);
    dialogue.setMinimumDuration(0);
    dialogue.setWindowModality(Qt::WindowModal);
    std::atomic<bool> annule{false};
    connect(&dialogue, &QProgressDialog::canceled, &dialogue, [&] {
        annule = true;
        dialogue.setLabelText(QStringLiteral("Annulation…"));
    });
    // Shows the dialog, and lets the events through once: a cancel from
    // here on is heard.
    dialogue.setValue(0);
    SuiviExport suivi;
    suivi.annule = [&annule] { return annule.load(); };
    // From the export's thread to the dialog's: queued, so dropped with it.
    suivi.progression = [&dialogue, &annule](int fait, int total, const QString &entree) {
        QMetaObject::invokeMethod(
            &dialogue,
            [&dialogue, &annule, fait, total, entree] {
                if (annule)
                    return;
                dialogue.setValue(fait);
                dialogue.setLabelText(QStringLiteral("Image %1 sur %2 écrite : %3").arg(fait).arg(total).arg(entree));
            },
            Qt::QueuedConnection);
    };

    std::exception_ptr erreur;
    QEventLoop boucle;
    std::thread travail([&] {
        try {
            if (web)
                ExporteWeb(source, chemin, Remplacement::AccordUtilisateur, suivi);
            else
                ExportePdf(source, chemin, Remplacement::AccordUtilisateur, suivi);
        } catch (...) {
            erreur = std::current_exception();
        }
        QMetaObject::invokeMethod(&boucle, &QEventLoop::quit, Qt::QueuedConnection);
    });
    dialogue.show();
    // The window stays drawn and the cancel answers while the export runs.
    boucle.exec();
    travail.join();
    dialogue.close();
    if (!erreur)
        return;
    try {
        std::rethrow_exception(erreur);
    } catch (const ExportAnnule &) {
        // The user asked for it; nothing was left behind.
    }
}
