#pragma once

#include "app/QtFeedback.h"
#include "app/main.h"
#include "device/mpusb.h"

class QApplication;
class TAboutBox;
class TfrmModalGetPassword;
class UsbBackend;

// Names the application and gives it the program icon.
void InitialiseApplication(QApplication& app, const QString& name);

// The windows that live for the whole run, created in start order: the main window (its
// creation handler runs at once), then the About box and the modal password prompt, which
// stay hidden until used. The feedback shows its boxes on the main window and asks for
// passwords through the two prompts.
class ProgramWindows
{
public:
    explicit ProgramWindows(UsbBackend& backend);

    TmainForm& mainForm() { return mainForm_; }
    Link& link() { return link_; }

    // Shows the main window, the only window shown at start.
    void showMainWindow();

private:
    QtFeedback feedback_;
    Link link_;
    TmainForm mainForm_;
    TAboutBox* aboutBox_;
    TfrmModalGetPassword* modalPassword_;
};
