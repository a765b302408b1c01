#pragma once

#include "gui/device/DeviceDialog.h"

class QLineEdit;
class QPushButton;

// The password dialog: sets a new access password on the device, or removes it.
class TfrmChangePassword : public DeviceDialog
{
    Q_OBJECT

public:
    TfrmChangePassword(Link& link, Feedback& feedback, QWidget* mainWindow);

private:
    void btnSavePasswordClick();

    QLineEdit* ledtPassword1 = nullptr;
    QLineEdit* ledtPassword2 = nullptr;
    QPushButton* btnSavePassword = nullptr;
    QPushButton* btnCancel = nullptr;
};
