/*
 * Answers another start's request by restoring, showing, raising and activating the main window,
 * or a visible password prompt found among its children.
 */
#include "gui/main/InstanceWindow.h"

#include "common/CheckPrevious.h"
#include "gui/device/DeviceDialog.h"
#include "gui/device/GetPassword.h"

#include <QWidget>

void BringWindowForward(QWidget& window)
{
    // Clearing only the minimised flag keeps a maximised window maximised.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void AttachMainWindow(CheckPrevious& guard, QWidget& mainWindow)
{
    QObject::connect(&guard, &CheckPrevious::activationRequested, &mainWindow, [&mainWindow] {
        auto* prompt = mainWindow.findChild<TfrmGetPasword*>();
        if (prompt && prompt->isVisible()) {
            BringWindowForward(*prompt);
            return;
        }
        // Raised first, so that its dialog ends up in front.
        BringWindowForward(mainWindow);
        DeviceDialog::raiseOpenDialog();
    });
}
