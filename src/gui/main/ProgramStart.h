#pragma once

#include "common/CheckPrevious.h"
#include "device/mpusb.h"
#include "gui/common/QtFeedback.h"
#include "gui/main/MainWindow.h"

#include <QTranslator>

#include <functional>
#include <optional>

class QApplication;
class TAboutBox;
class TfrmModalGetPassword;
class UsbBackend;

// The windows that live for the whole run: the main window (its creation handler runs at
// once), and, right after its first paint, the hidden dialogs in this order: the key-ID help
// picture (with the key owner dialog), the About box, the modal password prompt and the
// import selection dialog (with the import). All but the main window stay hidden until used.
// The feedback shows its boxes on the main window and asks for passwords through the two
// prompts.
class ProgramWindows
{
public:
    ProgramWindows(UsbBackend& backend, QtFeedback& feedback);

    TmainForm& mainForm() { return mainForm_; }
    Link& link() { return link_; }

    // Shows the main window, the only window shown at start.
    void showMainWindow();

private:
    // Makes the hidden dialogs, once.
    void createHiddenDialogs();

    QtFeedback& feedback_;
    Link link_;
    TmainForm mainForm_;
    TAboutBox* aboutBox_ = nullptr;
    TfrmModalGetPassword* modalPassword_ = nullptr;
};

// The program's entry and exit: the single-instance check comes first, then the windows and
// the event loop until the main window closes, then the guard's exit step.
class ProgramStart
{
public:
    // Names the application and gives it the program icon. Qt's own dialogs that the program
    // shows (file dialogs, printing, page setup, print preview) speak Serbian from here on;
    // message boxes keep their "OK", "Yes" and "No", which the translation does not hold.
    ProgramStart(QApplication& app, const QString& name);

    // No value: this start may go on. Otherwise it must end now with the exit code given.
    std::optional<int> CheckPreviousInstance();

    // Runs the program over the backend. `started` runs once the main window is shown.
    int run(UsbBackend& backend, const std::function<void(TmainForm&)>& started = {});

private:
    QTranslator systemDialogs_;
    QtFeedback feedback_;
    CheckPrevious guard_;
};
