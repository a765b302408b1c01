#pragma once

class Feedback;
class KeyRegister;
class QWidget;

// Shows the key register in the print preview, modally; the operator prints it from there or
// saves it as PDF through the print dialog's PDF printer. A register that cannot be laid out
// on the chosen pages gets an error box with the reason.
void ShowKeyRegisterPreview(QWidget* parent, Feedback& feedback, const KeyRegister& keyRegister);
