#include "gui/device/ModalGetPassword.h"

#include <QLineEdit>
#include <QPushButton>

TfrmModalGetPassword::TfrmModalGetPassword(QWidget* parent)
    : PasswordPromptForm(QStringLiteral("Unesite lozinku za pristup uređaju:"), parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("frmModalGetPassword"));
    connect(bbtnPasswordOK, &QPushButton::clicked, this, &QDialog::accept);
}

std::optional<QString> TfrmModalGetPassword::askPassword()
{
    // The main window is disabled while it connects; this window of its own must take input.
    setEnabled(true);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return password();
}

void TfrmModalGetPassword::showEvent(QShowEvent* event)
{
    medtPassword->clear();
    medtPassword->setFocus();
    PasswordPromptForm::showEvent(event);
}
