#include "gui/device/PasswordPrompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Masked fields show every character as the prompt's mask character, at once.
class PasswordMaskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return PasswordPromptForm::MaskCharacter;
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLabel* noteLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

void MaskPasswordField(QLineEdit& field)
{
    field.setEchoMode(QLineEdit::Password);
    auto* maskStyle = new PasswordMaskStyle;
    maskStyle->setParent(&field);
    field.setStyle(maskStyle);
}

PasswordPromptForm::PasswordPromptForm(const QString& caption, QWidget* parent,
                                       Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setWindowTitle(caption);

    medtPassword = new QLineEdit(this);
    medtPassword->setObjectName(QStringLiteral("medtPassword"));
    medtPassword->setAccessibleName(caption);
    medtPassword->setMaxLength(MaxPasswordLength);
    MaskPasswordField(*medtPassword);

    bbtnPasswordOK = new QPushButton(QStringLiteral("Potvrdi"), this);
    bbtnPasswordOK->setObjectName(QStringLiteral("bbtnPasswordOK"));
    bbtnPasswordOK->setDefault(true);
    btnAbort = new QPushButton(QStringLiteral("Odustani"), this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    btnAbort->setAutoDefault(false);
    connect(btnAbort, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbtnPasswordOK);
    buttons->addWidget(btnAbort);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(medtPassword);
    layout->addLayout(buttons);
    layout->addSpacing(8);
    layout->addWidget(noteLabel(QStringLiteral("Napomena!"), this));
    layout->addWidget(noteLabel(
        QStringLiteral("Takodje mozete odustati od unosenja lozinke i autorizaciju"), this));
    layout->addWidget(
        noteLabel(QStringLiteral("izvrsiti prislanjanjem MASTER kljuca na citac"), this));
}

QString PasswordPromptForm::password() const
{
    return medtPassword->text();
}
