#pragma once
// What a screen reader says for each control of the window.

class TForm1;

// Gives every control of the window that has no caption of its own the
// name of the label beside it, or of what it holds. Buttons, group boxes and
// tabs speak their captions already. The picture's name is the name of the
// entry shown, set by ChargeUneImage with the name under the picture.
void NommeControles(TForm1 &fenetre);
