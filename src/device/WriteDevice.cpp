#include "device/WriteDevice.h"

#include "app/main.h"
#include "device/Feedback.h"
#include "device/Upload.h"
#include "device/mpusb.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int GaugeWidth = 320;

} // namespace

TfrmWriteDevice::TfrmWriteDevice(TmainForm& mainForm)
    // No parent widget: a child window would be disabled together with the main window.
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      mainForm_(mainForm)
{
    setObjectName(QStringLiteral("frmWriteDevice"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);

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
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(&mainForm_, &QObject::destroyed, this, &QObject::deleteLater);
    mainForm_.setEnabled(false);
    centreOnMainWindow();
    show();
}

void TfrmWriteDevice::centreOnMainWindow()
{
    adjustSize(); // the fixed size is set before the window exists
    winId();      // creates the window, so that it can stay in front of the main window
    if (mainForm_.windowHandle())
        windowHandle()->setTransientParent(mainForm_.windowHandle());
    move(mainForm_.frameGeometry().center() - rect().center());
}

void TfrmWriteDevice::done(int result)
{
    mainForm_.link().CloseLink();
    mainForm_.setEnabled(true);
    QDialog::done(result);
}

void TfrmWriteDevice::reject()
{
    if (busy_)
        cancelRequest_ = true;
    else
        QDialog::reject();
}

void TfrmWriteDevice::closeEvent(QCloseEvent* event)
{
    if (busy_) {
        cancelRequest_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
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
        mainForm_.link(), mainForm_.feedback(), rows,
        [this](int percent) { ggeKljucevi->setValue(percent); },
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
    Feedback& feedback = mainForm_.feedback();
    feedback.processEvents();
    feedback.beep();
    feedback.information(UploadSucceededText);
    accept();
}

void TfrmWriteDevice::failureEnding()
{
    endWriting();
    mainForm_.actDisconnectExecute();
    Feedback& feedback = mainForm_.feedback();
    feedback.processEvents();
    feedback.beep();
    reject();
}

// The link is closed already; the dialog stays open for "Odustani" to close it.
void TfrmWriteDevice::cancelEnding()
{
    endWriting();
    Feedback& feedback = mainForm_.feedback();
    feedback.processEvents();
    feedback.beep();
    feedback.warning(UploadCancelledText);
}
