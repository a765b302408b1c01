#pragma once

#include "device/DeviceDialog.h"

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
    // Steps that need the device; the dialog closes after them whatever happens.
    void writePassword(const QString& password);

    QLineEdit* ledtPassword1 = nullptr;
    QLineEdit* ledtPassword2 = nullptr;
    QPushButton* btnSavePassword = nullptr;
    QPushButton* btnCancel = nullptr;
};
