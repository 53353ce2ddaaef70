#include "ui/tform1.h"
// stub
void TForm1::ButtonChargeFichierClick() {}
void TForm1::DirectoryEditTravailChange() {}
void TForm1::ButtonAjouterClick() {}
void TForm1::ButtonEnregistrerNarrationClick() {}
