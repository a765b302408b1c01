#pragma once

#include "gui/device/DeviceDialog.h"

struct DeviceSession;
class QLineEdit;
class QPushButton;
class SummaryTree;

// The identification dialog: writes a new identification text into the device.
class TfrmNewIdentification : public DeviceDialog
{
    Q_OBJECT

public:
    TfrmNewIdentification(Link& link, Feedback& feedback, DeviceSession& session, SummaryTree& tree,
                          QWidget* mainWindow);

private:
    void bbtnWriteIdentificationClick();

    DeviceSession& session_;
    SummaryTree& tree_;
    QLineEdit* edtNewIdentification = nullptr;
    QPushButton* bbtnWriteIdentification = nullptr;
    QPushButton* btnAbort = nullptr;
};
