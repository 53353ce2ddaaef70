#include "ui/tform1.h"
// stub
std::int32_t NarrationPos = 0;
void TForm1::ChargeUneImage() {}
std::string TForm1::TexteNarration() const { return {}; }
std::string TForm1::DossierTravail() const { return {}; }
void TForm1::ButtonDebutClick() {}
void TForm1::ButtonReculeClick() {}
void TForm1::ButtonAvanceClick() {}
void TForm1::ButtonFinClick() {}
void TForm1::ButtonEnregistrerTexteClick() {}
void TForm1::EditFontSizeExit() {}
void TForm1::ComboBoxFontStyleChange() {}
void TForm1::ColorBoxPoliceChange() {}
void TForm1::ColorBoxFondChange() {}
void TForm1::AppliqueRegleBoutons() {}
void TForm1::AppliquePolice(std::int32_t) {}
void TForm1::AppliqueStyle() {}
