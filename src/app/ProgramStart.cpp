#include "app/ProgramStart.h"

#include "app/StartupProbe.h"
#include "app/about.h"
#include "device/GetPassword.h"
#include "device/ModalGetPassword.h"

#include <QApplication>
#include <QIcon>

void InitialiseApplication(QApplication& app, const QString& name)
{
    app.setApplicationName(name);
    app.setApplicationDisplayName(ApplicationTitle);
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/zelvo40dx.svg")));
}

ProgramWindows::ProgramWindows(UsbBackend& backend)
    : link_(backend, feedback_), mainForm_(link_, feedback_)
{
    mainForm_.FormCreate();
    // The key-ID help picture and the import selection dialog come with the key owner and
    // import dialogs, in this order around the two below.
    aboutBox_ = new TAboutBox(&mainForm_);
    mainForm_.setAboutBox(aboutBox_);
    modalPassword_ = new TfrmModalGetPassword(&mainForm_);

    feedback_.setParentWindow(&mainForm_);
    feedback_.setPasswordPrompts([this] { return modalPassword_->askPassword(); },
                                 [this] { TfrmGetPasword::offer(link_, &mainForm_); });
}

void ProgramWindows::showMainWindow()
{
    mainForm_.show();
    StartupProbe::watch(mainForm_);
}
