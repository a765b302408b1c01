#include "gui/keys/KeyIdField.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>

namespace {

class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

QLineEdit* NewKeyIdPartField(const QString& name, int length, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMaxLength(length);
    field->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    field->setValidator(new UpperCaseValidator(field));
    const QFontMetrics metrics(field->font());
    field->setFixedWidth(metrics.horizontalAdvance(QString(length, QLatin1Char('W'))) + 16);
    return field;
}
