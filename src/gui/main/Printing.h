#pragma once

class Feedback;
class KeyRegister;
class QWidget;

// Shows the key register in the print preview (ShowKeyRegisterPreview). Printing lives in a
// library of its own, loaded at the first use, so that the program starts without Qt's print
// support; a library that cannot be loaded gets an error box with the reason.
void PreviewKeyRegister(QWidget* parent, Feedback& feedback, const KeyRegister& keyRegister);
