#pragma once

#include <QString>

class BuildingControl;
struct DeviceSession;
class KeyTable;
class QAction;
class QMainWindow;
class QProgressBar;
class QTableView;

// What the main window's connect view and upload host use of the window, so that they know
// nothing else of it. The main window implements it.
class MainWindowParts
{
public:
    virtual ~MainWindowParts() = default;

    // The window itself: its enabled state and its layout.
    virtual QMainWindow& mainWindow() = 0;
    virtual KeyTable& keysTable() = 0;
    virtual DeviceSession& deviceSession() = 0;
    virtual QString BackupFolder() const = 0;
    virtual QProgressBar* gauge() const = 0;
    virtual QTableView* keysGrid() const = 0;
    virtual QAction* uploadCommand() const = 0;
    // The building register, which follows a verified upload.
    virtual BuildingControl& building() = 0;

    virtual void enterDisconnectedState() = 0;
    virtual void enterConnectingState() = 0;
    virtual void enterConnectedState(bool tableHasKeys) = 0;
    virtual void expandTree() = 0;
    virtual void switchKeyFilterOff() = 0;
    virtual void setImportStartFolder(const QString& folder) = 0;
    virtual void FormResize() = 0;
    virtual void actDisconnectExecute() = 0;
};
