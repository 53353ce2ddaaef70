#include "app/erreur.h"

#include <cstdlib>

#include <QMessageBox>
#include <QPushButton>

#include "storage/preferences.h"
#include "image/texte.h"

QString TexteDialogueErreur(const QString &message)
{
    return PhraseErreur(message) + QStringLiteral("\n\nPress OK to ignore and risk data corruption.\n"
                                  "Press Cancel to kill the program.");
}

void MontreErreur(const QString &message)
{
    // An error raised while the dialog is open (by a handler running in its
    // event loop) leaves the program in a state nobody has agreed to go on
    // with: end at once.
    static bool ouvert = false;
    if (ouvert)
        std::_Exit(0);
    ouvert = true;

    QMessageBox dialogue(QMessageBox::Critical, QString::fromStdString(TitreApplication()),
                         TexteDialogueErreur(message), QMessageBox::NoButton);
    QPushButton *ok = dialogue.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    QPushButton *annuler = dialogue.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    dialogue.setDefaultButton(ok);
    dialogue.setEscapeButton(annuler);
    dialogue.exec();

    // Cancel, Escape and closing the dialog all end the program, without
    // running any handler or destructor that could save anything.
    if (dialogue.clickedButton() != ok)
        std::_Exit(0);
    ouvert = false;
}
