#pragma once

class KeyRegister;
class QWidget;

// Shows the key register in the print preview, modally; the operator prints it from there or
// saves it as PDF through the print dialog's PDF printer.
void ShowKeyRegisterPreview(QWidget* parent, const KeyRegister& keyRegister);
