#include "ui/image.h"
// stub
QSize TailleAffichee(QSize t) { return t; }
QImage ChargeImageAffichee(const std::string &) { return {}; }
