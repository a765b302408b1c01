#pragma once

class QLineEdit;

// Makes a text field a password field that shows "#" for each character.
void MaskWithHash(QLineEdit& field);
