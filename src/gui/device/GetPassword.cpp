#include "gui/device/GetPassword.h"

#include "common/Feedback.h"
#include "device/Access.h"
#include "device/mpusb.h"
#include "gui/device/DeviceDialog.h"

#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

TfrmGetPasword::TfrmGetPasword(Link& link, QWidget* mainWindow)
    : PasswordPromptForm(QStringLiteral("Unesite lozinku za pristup uredjaju:"), mainWindow,
                         Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowStaysOnTopHint),
      link_(link), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("frmGetPasword"));
    setAttribute(Qt::WA_DeleteOnClose);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(bbtnPasswordOK, &QPushButton::clicked, this, &TfrmGetPasword::bbtnPasswordOKClick);
    connect(this, &QDialog::finished, this, &TfrmGetPasword::FormClose);
}

TfrmGetPasword* TfrmGetPasword::offer(Link& link, QWidget* mainWindow)
{
    auto* prompt = new TfrmGetPasword(link, mainWindow);
    if (mainWindow) {
        // Centred on the main window, which is hidden while the prompt is open.
        prompt->adjustSize();
        prompt->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, prompt->size(),
                                         mainWindow->frameGeometry())
                         .topLeft());
        mainWindow->hide();
    }
    link.feedback().processEvents();
    // A dialog that asked for access keeps the main window disabled; this window must take
    // input all the same.
    prompt->setEnabled(true);
    prompt->show();
    prompt->medtPassword->setFocus();
    return prompt;
}

void TfrmGetPasword::bbtnPasswordOKClick()
{
    if (AuthoriseByPassword(link_, password())) {
        accept();
        return;
    }
    link_.feedback().beep();
    medtPassword->clear();
}

void TfrmGetPasword::FormClose()
{
    if (mainWindow_)
        mainWindow_->show();
    // Shown again, the main window comes in front of the dialog that asked for the password
    // and keeps it disabled; that dialog is where the operator goes on.
    DeviceDialog::raiseOpenDialog();
}
