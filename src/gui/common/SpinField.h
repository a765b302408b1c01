#pragma once

#include <QSpinBox>

// A numeric field that takes a number beyond its range while it is typed and brings it to the
// nearer bound when the field loses the focus, on Enter, or when interpretText() is called. The
// typed text holds at most `digits` digits; an emptied field reads as the minimum.
class SpinField : public QSpinBox
{
    Q_OBJECT

public:
    SpinField(int maximum, int digits, QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;

private:
    int digits_;
};
