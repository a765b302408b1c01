#pragma once

#include "device/DeviceDialog.h"
#include "device/Upload.h"
#include "keys/KeyTable.h"

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class UploadHost;

// The upload dialog: writes the host window's key table into the device's key memory, with a
// backup before and a read-back after. It is created afresh behind the gate of the upload
// command and has no close box; while the upload is busy, Esc and closing only ask it to stop.
class TfrmWriteDevice : public DeviceDialog
{
    Q_OBJECT

public:
    inline static const QString Caption = QStringLiteral("Upis liste ključeva u uređaj:");

    // Shows itself at once, centred on the main window, with what the upload will change
    // against the table the device held at the connect.
    TfrmWriteDevice(Link& link, Feedback& feedback, UploadHost& host, QWidget* mainWindow);

    bool isBusy() const { return busy_; }

    // Esc, like "Odustani".
    void reject() override;

public slots:
    // "Upisi": checks the key identifiers, keeps the backups, writes all 512 slots and reads
    // them back.
    void btnWriteDataClick();
    // "Odustani": while busy it only asks for the upload to stop before its first frame.
    void bbtnCancelClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The last chance to cancel; past it the key table's display is suspended.
    bool mayStartWriting();
    void showProgress(int percent);
    void endRun(const UploadRun& run, const QList<KeyRecord>& rows, const QString& writtenSnapshot);
    void successEnding(const QList<KeyRecord>& rows);
    // The failure ending, then the box that names the snapshot of the rows being written.
    void failureEnding(const QString& writtenSnapshot);
    void cancelEnding();
    // What every ending does first: the table's changes are written or lost, so the upload
    // command goes off, and the table shows again from its first row.
    void endWriting();

    UploadHost& host_;
    QProgressBar* ggeKljucevi;
    QLabel* lblChanges;
    QPushButton* btnWriteData;
    QPushButton* bbtnCancel;
    bool busy_ = false;
    bool cancelRequest_ = false;
    std::optional<KeyTable::BulkChange> displaySuspension_;
};
