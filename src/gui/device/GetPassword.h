#pragma once

#include "gui/device/PasswordPrompt.h"

#include <QPointer>

class Link;

// The modeless password prompt that a protected dialog action offers when the device expects
// the password. It stands alone on the screen: the main window is hidden while it is open. The
// operator authorises here and then starts the action again.
class TfrmGetPasword : public PasswordPromptForm
{
    Q_OBJECT

public:
    // Creates the prompt, hides the main window and shows the prompt; it destroys itself when
    // closed.
    static TfrmGetPasword* offer(Link& link, QWidget* mainWindow);

private:
    TfrmGetPasword(Link& link, QWidget* mainWindow);

    void bbtnPasswordOKClick();
    void FormClose();

    Link& link_;
    QPointer<QWidget> mainWindow_;
};
