#include "ui/aide.h"
// stub
QString TitrePageAide(int) { return {}; }
QString TexteAide(int) { return {}; }
