#include "gui/common/SpinField.h"

#include <QLineEdit>

SpinField::SpinField(int maximum, int digits, QWidget* parent) : QSpinBox(parent), digits_(digits)
{
    setRange(0, maximum);
    setWrapping(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // The edit shows the value from the start, also in a group that is hidden at first.
    lineEdit()->setText(textFromValue(value()));
}

QValidator::State SpinField::validate(QString& text, int& /*pos*/) const
{
    if (text.size() > digits_)
        return QValidator::Invalid;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

int SpinField::valueFromText(const QString& text) const
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : minimum();
}
