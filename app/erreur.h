#pragma once
// The application error handler: the modal error dialog.

#include <QString>

// The dialog's text for an error message: the message with a full stop added
// unless it ends with ".", an empty line, then the two instructions.
QString TexteDialogueErreur(const QString &message);

// Shows the dialog titled with the application title. OK returns; Cancel,
// Escape or closing it ends the process at once with exit code 0, as does an
// error raised while the dialog is open.
void MontreErreur(const QString &message);
