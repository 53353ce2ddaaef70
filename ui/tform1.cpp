#include "ui/tform1.h"
// stub
TForm1 *Form1 = nullptr;
std::string FichierPreferences;
TForm1::TForm1(QWidget *parent) : QWidget(parent) { Form1 = this; }
TForm1::~TForm1() = default;
void TForm1::AppliqueDossierTravail(const std::string &) {}
void TForm1::FormCreate() {}
void TForm1::ButtonEnregistreFavorisClick() {}
bool TForm1::eventFilter(QObject *w, QEvent *e) { return QWidget::eventFilter(w, e); }
void TForm1::CreeOngletFichier() {}
void TForm1::CreeOngletNarration() {}
void TForm1::CreeOngletAide() {}
void TForm1::Connecte() {}
