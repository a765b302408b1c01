/*
 * Runs the dialog that sends the host's key table to the device. A click freezes the rows, hands
 * them with callbacks to RecordedUpload, and endRun picks an ending by the result. busy_ turns
 * every wish to close into cancelRequest_, which mayStartWriting reads just before writing begins.
 * Endings must clear busy_ before reject(), or the dialog would only note another cancel request
 * and stay open.
 */
#include "device/WriteDevice.h"

#include "common/Feedback.h"
#include "device/RecordedUpload.h"
#include "device/UploadBackup.h"
#include "device/UploadHost.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int GaugeWidth = 320;

} // namespace

TfrmWriteDevice::TfrmWriteDevice(Link& link, Feedback& feedback, UploadHost& host,
                                 QWidget* mainWindow)
    : DeviceDialog(link, feedback, mainWindow, Caption, CloseBox::Hidden), host_(host)
{
    setObjectName(QStringLiteral("frmWriteDevice"));

    auto* label = new QLabel(QStringLiteral("Lista ključeva:"), this);
    ggeKljucevi = new QProgressBar(this);
    ggeKljucevi->setObjectName(QStringLiteral("ggeKljucevi"));
    ggeKljucevi->setRange(0, 100);
    ggeKljucevi->setValue(0);
    ggeKljucevi->setMinimumWidth(GaugeWidth);
    label->setBuddy(ggeKljucevi);
    // Counted once, here: the table the device held against the rows as edited now.
    lblChanges = new QLabel(
        ChangeSummaryText(UploadChanges(host.connectedKeys(), host.keysTable().records())), this);
    lblChanges->setObjectName(QStringLiteral("lblChanges"));
    const ButtonRow buttons = addButtonRow(QStringLiteral("Upisi"), QStringLiteral("btnWriteData"),
                                           QStringLiteral("bbtnCancel"));
    btnWriteData = buttons.accept;
    bbtnCancel = buttons.cancel;
    connect(btnWriteData, &QPushButton::clicked, this, &TfrmWriteDevice::btnWriteDataClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &TfrmWriteDevice::bbtnCancelClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(ggeKljucevi);
    layout->addWidget(lblChanges);
    layout->addLayout(buttons.layout);
    show();
}

// The cancel button and the Esc key both arrive here; during a run the dialog must outlive the
// callbacks that hold its pointer.
void TfrmWriteDevice::reject()
{
    if (busy_)
        cancelRequest_ = true;
    else
        DeviceDialog::reject();
}

void TfrmWriteDevice::closeEvent(QCloseEvent* event)
{
    if (busy_) {
        cancelRequest_ = true;
        event->ignore();
        return;
    }
    DeviceDialog::closeEvent(event);
}

void TfrmWriteDevice::bbtnCancelClick()
{
    reject();
}

void TfrmWriteDevice::btnWriteDataClick()
{
    // Events are handled during the run, so a second click could otherwise start another upload
    // inside this one.
    btnWriteData->setEnabled(false);
    cancelRequest_ = false;
    busy_ = true;
    const QList<KeyRecord> rows = host_.keysTable().records(); // the order that fills the slots
    UploadSteps steps;
    steps.progress = [this](int percent) { showProgress(percent); };
    steps.mayStart = [this] { return mayStartWriting(); };
    steps.readBack = true;
    // One gauge serves both passes, the writing and the reading back.
    steps.readBackProgress = steps.progress;
    const RecordedRun recorded = RecordedUpload(
        link(), feedback(),
        {host_.backupFolder(), host_.identification(), host_.connectedKeys(), rows}, steps);
    endRun(recorded.run, rows, recorded.writtenSnapshot);
}

void TfrmWriteDevice::showProgress(int percent)
{
    ggeKljucevi->setValue(percent);
}

// The journal learned of the attempt before the operator does; the endings follow. The dialog
// may be deleted once its ending has closed it.
void TfrmWriteDevice::endRun(const UploadRun& run, const QList<KeyRecord>& rows,
                             const QString& writtenSnapshot)
{
    switch (run.result) {
    case UploadResult::Written:
        successEnding(rows);
        break;
    case UploadResult::Cancelled:
        cancelEnding();
        break;
    case UploadResult::ReadBackDiffers:
        feedback().warning(ReadBackDiffersText(run.differences));
        failureEnding(writtenSnapshot);
        break;
    case UploadResult::LinkFailed:
    case UploadResult::WriteFailed:
    case UploadResult::ReadBackFailed:
        failureEnding(writtenSnapshot);
        break;
    case UploadResult::BadKeyId:
        // Nothing was sent: the operator corrects or deletes the row first.
        busy_ = false;
        host_.switchKeyFilterOff(); // the search may hide the refused row
        host_.keysTable().setCurrentRow(run.badRow);
        reject();
        break;
    case UploadResult::NotPrepared:
        // Nothing was sent, and the table stays to be written once the backup can be kept.
        busy_ = false;
        reject();
        break;
    }
}

// The last point at which a cancel counts. Refusing leaves bbtnCancel enabled, which cancelEnding
// relies on to let the operator close the dialog.
bool TfrmWriteDevice::mayStartWriting()
{
    if (cancelRequest_)
        return false;
    bbtnCancel->setEnabled(false);
    // Suspended before the filter and the current row change, so that neither shows; the
    // suspension lasts until endWriting.
    displaySuspension_.emplace(host_.keysTable());
    host_.switchKeyFilterOff();
    host_.keysTable().first();
    return true;
}

// Shared by the success, failure and cancel endings. A run that ended before mayStartWriting
// agreed has no suspension, and the reset then does nothing.
void TfrmWriteDevice::endWriting()
{
    busy_ = false;
    host_.setUploadAvailable(false);
    host_.keysTable().first();
    displaySuspension_.reset();
}

void TfrmWriteDevice::successEnding(const QList<KeyRecord>& rows)
{
    // Later change counts compare against this table; without the update, rows already written
    // would count as changes again.
    host_.setConnectedKeys(StoredRows(rows)); // the device holds them now, as read back
    endWriting();
    feedback().processEvents();
    feedback().beep();
    feedback().information(UploadSucceededText);
    accept();
}

void TfrmWriteDevice::failureEnding(const QString& writtenSnapshot)
{
    endWriting();
    host_.disconnect();
    // Taken while the dialog surely exists: after reject() it may be deleted, so the last line
    // uses only this reference and writtenSnapshot, which belongs to the caller's local result.
    Feedback& feedback = this->feedback();
    feedback.processEvents();
    feedback.beep();
    host_.backupNamed(writtenSnapshot);
    reject();
    feedback.information(SnapshotKeptText(writtenSnapshot));
}

// The link is closed already; the dialog stays open for "Odustani" to close it.
void TfrmWriteDevice::cancelEnding()
{
    endWriting();
    feedback().processEvents();
    feedback().beep();
    feedback().warning(UploadCancelledText);
}
