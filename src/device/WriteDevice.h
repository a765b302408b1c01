#pragma once

#include "device/DeviceDialog.h"
#include "keys/KeyTable.h"

#include <optional>

class QProgressBar;
class QPushButton;
class TmainForm;

// The upload dialog: writes the main window's key table into the device's key memory. It is
// created afresh behind the gate of the upload command and has no close box; while the upload
// is busy, Esc and closing only ask it to stop.
class TfrmWriteDevice : public DeviceDialog
{
    Q_OBJECT

public:
    inline static const QString Caption = QStringLiteral("Upis liste ključeva u uređaj:");

    // Shows itself at once, centred on the main window.
    explicit TfrmWriteDevice(TmainForm& mainForm);

    bool isBusy() const { return busy_; }

    // Esc, like "Odustani".
    void reject() override;

public slots:
    // "Upisi": checks the key identifiers, then writes all 512 slots.
    void btnWriteDataClick();
    // "Odustani": while busy it only asks for the upload to stop before its first frame.
    void bbtnCancelClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The last chance to cancel; past it the key table's display is suspended.
    bool mayStartWriting();
    void successEnding();
    void failureEnding();
    void cancelEnding();
    // What every ending does first: the table's changes are written or lost, so the upload
    // command goes off, and the table shows again from its first row.
    void endWriting();

    TmainForm& mainForm_;
    QProgressBar* ggeKljucevi;
    QPushButton* btnWriteData;
    QPushButton* bbtnCancel;
    bool busy_ = false;
    bool cancelRequest_ = false;
    std::optional<KeyTable::BulkChange> displaySuspension_;
};
