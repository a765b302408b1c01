#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// A field for one part of a key identifier (check byte, serial, family code): fixed pitch,
// as wide as its digits, and upper case whatever is typed or pasted.
QLineEdit* NewKeyIdPartField(const QString& name, int length, QWidget* parent);
