#include "device/WriteDevice.h"

#include "app/main.h"
#include "device/Feedback.h"
#include "device/Upload.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int GaugeWidth = 320;

} // namespace

TfrmWriteDevice::TfrmWriteDevice(TmainForm& mainForm)
    : DeviceDialog(mainForm.link(), mainForm.feedback(), &mainForm, Caption, CloseBox::Hidden),
      mainForm_(mainForm)
{
    setObjectName(QStringLiteral("frmWriteDevice"));

    auto* label = new QLabel(QStringLiteral("Lista ključeva:"), this);
    ggeKljucevi = new QProgressBar(this);
    ggeKljucevi->setObjectName(QStringLiteral("ggeKljucevi"));
    ggeKljucevi->setRange(0, 100);
    ggeKljucevi->setValue(0);
    ggeKljucevi->setMinimumWidth(GaugeWidth);
    label->setBuddy(ggeKljucevi);
    btnWriteData = new QPushButton(QStringLiteral("Upisi"), this);
    btnWriteData->setObjectName(QStringLiteral("btnWriteData"));
    btnWriteData->setDefault(true);
    bbtnCancel = new QPushButton(QStringLiteral("Odustani"), this);
    bbtnCancel->setObjectName(QStringLiteral("bbtnCancel"));
    connect(btnWriteData, &QPushButton::clicked, this, &TfrmWriteDevice::btnWriteDataClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &TfrmWriteDevice::bbtnCancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnWriteData);
    buttons->addWidget(bbtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(ggeKljucevi);
    layout->addLayout(buttons);
    show();
}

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
    btnWriteData->setEnabled(false);
    cancelRequest_ = false;
    busy_ = true;
    KeyTable& table = mainForm_.keysTable();
    const QList<KeyRecord> rows = table.records(); // the order in which they fill the slots
    const UploadRun run = UploadKeyTable(
        link(), feedback(), rows, [this](int percent) { ggeKljucevi->setValue(percent); },
        [this] { return mayStartWriting(); });
    switch (run.result) {
    case UploadResult::Written:
        successEnding();
        break;
    case UploadResult::Cancelled:
        cancelEnding();
        break;
    case UploadResult::LinkFailed:
    case UploadResult::WriteFailed:
        failureEnding();
        break;
    case UploadResult::BadKeyId:
        // Nothing was sent: the operator corrects or deletes the row first.
        busy_ = false;
        mainForm_.switchKeyFilterOff(); // the search may hide the refused row
        table.setCurrentRow(run.badRow);
        reject();
        break;
    }
}

bool TfrmWriteDevice::mayStartWriting()
{
    if (cancelRequest_)
        return false;
    bbtnCancel->setEnabled(false);
    displaySuspension_.emplace(mainForm_.keysTable());
    mainForm_.switchKeyFilterOff();
    mainForm_.keysTable().first();
    return true;
}

void TfrmWriteDevice::endWriting()
{
    busy_ = false;
    mainForm_.actWriteKeysTable->setEnabled(false);
    mainForm_.keysTable().first();
    displaySuspension_.reset();
}

void TfrmWriteDevice::successEnding()
{
    endWriting();
    feedback().processEvents();
    feedback().beep();
    feedback().information(UploadSucceededText);
    accept();
}

void TfrmWriteDevice::failureEnding()
{
    endWriting();
    mainForm_.actDisconnectExecute();
    feedback().processEvents();
    feedback().beep();
    reject();
}

// The link is closed already; the dialog stays open for "Odustani" to close it.
void TfrmWriteDevice::cancelEnding()
{
    endWriting();
    feedback().processEvents();
    feedback().beep();
    feedback().warning(UploadCancelledText);
}
