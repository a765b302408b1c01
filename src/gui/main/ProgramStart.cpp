#include "gui/main/ProgramStart.h"

#include "gui/common/DeferredIconStyle.h"
#include "gui/common/Pictures.h"
#include "gui/device/GetPassword.h"
#include "gui/device/ModalGetPassword.h"
#include "gui/device/WriteDevice.h"
#include "gui/keys/ModalImportKeys.h"
#include "gui/keys/iButtonExplane.h"
#include "gui/main/AfterFirstPaint.h"
#include "gui/main/BuildingControl.h"
#include "gui/main/InstanceWindow.h"
#include "gui/main/SharingControl.h"
#include "gui/main/StartupProbe.h"
#include "gui/main/about.h"
#include "gui/settings/ChangeMaster.h"
#include "gui/settings/ChangePassword.h"
#include "gui/settings/NewIdentification.h"
#include "gui/settings/config.h"

#include <QApplication>
#include <QThreadPool>

namespace {

void TranslateSystemDialogs(QTranslator& translator)
{
    if (translator.load(QStringLiteral(":/translations/qtbase_sr.qm")))
        QCoreApplication::installTranslator(&translator);
}

} // namespace

ProgramWindows::ProgramWindows(UsbBackend& backend, QtFeedback& feedback)
    : feedback_(feedback), link_(backend, feedback), mainForm_(link_, feedback)
{
    mainForm_.FormCreate();
    mainForm_.setDeviceDialog(TmainForm::DeviceDialog::WriteKeysTable, [this] {
        auto* upload = new TfrmWriteDevice(link_, feedback_, mainForm_.uploadHost(), &mainForm_);
        // No sync starts while the upload's dialog is open; its records go out when it closes.
        BackgroundSync& sync = mainForm_.building().sharing().sync();
        sync.hold();
        QObject::connect(upload, &QObject::destroyed, &sync, [&sync] {
            sync.release();
            sync.requestSync();
        });
    });

    feedback_.setParentWindow(&mainForm_);
    feedback_.setPasswordPrompts(
        [this] {
            createHiddenDialogs();
            return modalPassword_->askPassword();
        },
        [this] { TfrmGetPasword::offer(link_, &mainForm_); });

    // The settings dialogs behind the gate; each deletes itself when closed.
    using Gate = TmainForm::DeviceDialog;
    mainForm_.setDeviceDialog(Gate::Settings, [this] {
        (new TfrmConfigForm(link_, feedback_, mainForm_.deviceSession(), mainForm_.summaryTree(),
                            &mainForm_))
            ->show();
    });
    mainForm_.setDeviceDialog(Gate::Identification, [this] {
        (new TfrmNewIdentification(link_, feedback_, mainForm_.deviceSession(),
                                   mainForm_.summaryTree(), &mainForm_))
            ->show();
    });
    mainForm_.setDeviceDialog(Gate::Masters, [this] {
        auto* masters = new TfrmChangeMaster(link_, feedback_, mainForm_.summaryTree(), &mainForm_);
        QObject::connect(
            masters, &TfrmChangeMaster::mastersWritten, &mainForm_,
            [this](const QStringList& active) { mainForm_.deviceSession().MasterKeys = active; });
        masters->show();
    });
    mainForm_.setDeviceDialog(
        Gate::Password, [this] { (new TfrmChangePassword(link_, feedback_, &mainForm_))->show(); });
}

void ProgramWindows::createHiddenDialogs()
{
    if (aboutBox_)
        return;
    mainForm_.setKeyIdPicture(new TfrmiButtonExplane(&mainForm_));
    aboutBox_ = new TAboutBox(&mainForm_);
    mainForm_.setAboutBox(aboutBox_);
    modalPassword_ = new TfrmModalGetPassword(&mainForm_);
    mainForm_.setImportDialog(
        new TfrmModalImportKeys(mainForm_.keysTable(), feedback_, &mainForm_));
}

void ProgramWindows::showMainWindow()
{
    mainForm_.show();
    // Nothing of the hidden dialogs shows at the first paint, and no command reaches them
    // before it, so they are made right after it.
    RunAfterFirstPaint(mainForm_, [this] { createHiddenDialogs(); });
    StartupProbe::watch(mainForm_);
}

ProgramStart::ProgramStart(QApplication& app, const QString& name)
{
    app.setApplicationName(name);
    TranslateSystemDialogs(systemDialogs_);
    // No display name: the window system would add it to every window's caption.
    app.setWindowIcon(ProgramIcon());
    app.setStyle(new DeferredIconStyle);
    // Qt's raster engine splits long fills over the global thread pool, which starts a thread
    // per core for the first paint's 1-px lines. The windows draw little, and the program hands
    // no work of its own to the pool, so one helper thread is enough.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

std::optional<int> ProgramStart::CheckPreviousInstance()
{
    return guard_.guardStart(feedback_);
}

int ProgramStart::run(UsbBackend& backend, const std::function<void(TmainForm&)>& started)
{
    int exitCode = 0;
    {
        ProgramWindows windows(backend, feedback_);
        AttachMainWindow(guard_, windows.mainForm());
        windows.showMainWindow();
        if (started)
            started(windows.mainForm());
        exitCode = QApplication::exec();
    }
    guard_.ExitStep();
    return exitCode;
}
