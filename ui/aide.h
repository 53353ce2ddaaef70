#pragma once
// The built-in guide: six pages of French text compiled into the program.

#include <QString>

// Captions of the six help pages, in order.
QString TitrePageAide(int page);  // page 1..6
// The text of a help page (1..6), as UTF-8 resources; line breaks are "\n".
QString TexteAide(int page);
