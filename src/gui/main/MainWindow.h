#pragma once

#include "device/DeviceSession.h"
#include "device/SummaryTree.h"
#include "device/UploadBackup.h"
#include "gui/keys/KeyOwner.h"
#include "gui/main/MainWindowConnectView.h"
#include "gui/main/MainWindowParts.h"
#include "gui/main/MainWindowUploadHost.h"
#include "keys/KeyFilter.h"
#include "keys/KeyTable.h"

#include <QKeySequence>
#include <QMainWindow>

#include <functional>
#include <map>

class BuildingControl;
class Feedback;
class Link;
class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTableView;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TAboutBox;
class TfrmiButtonExplane;
class TfrmModalImportKeys;

// The program's main window: the device summary tree on the left, the key grid on the right,
// and every command of the program as an action on the tool bar and in the menus. It runs on
// whatever device the link reaches, the real one or the simulated one.
// Its parts each have a file: MainWindowBuild.cpp builds the window (the command table, menus,
// tool bar, content, status bar), MainWindowKeyboard.cpp handles the keyboard,
// ToolBarCaptionFit.cpp fits the captions, MainWindowKeyCommands.cpp holds the key commands'
// handlers, BuildingControl and SharingControl the building register's and the sharing's hooks;
// MainWindow.cpp ties them.
class TmainForm : public QMainWindow, public MainWindowParts
{
    Q_OBJECT

public:
    // The device dialogs behind the gate, one for each gated command.
    enum class DeviceDialog
    {
        Settings,
        Identification,
        Masters,
        Password,
        WriteKeysTable
    };

    // Width and height of the area below the menu bar at start, the smallest the window gets.
    static constexpr int ClientWidth = 1054;
    static constexpr int ClientHeight = 640;

    inline static const QString DataFolderName = ::DataFolderName;
    inline static const QString KeyListFolderName = QStringLiteral("Liste kljuceva");
    inline static const QString BackupFolderName = ::BackupFolderName;
    // The building registers' folder, beside the key-list folder.
    inline static const QString BuildingFolderName = QStringLiteral("Zgrada");

    // The window is created disabled and in the Disconnected state; FormCreate enables it.
    TmainForm(Link& link, Feedback& feedback, QWidget* parent = nullptr);

    // The user's documents folder as the system reports it; empty when it cannot say.
    static QString GetMyDocumentsFolder();

    // Application folders, set by FormCreate; empty until then.
    QString DocumentsFolder() const { return documentsFolder_; }
    QString DataFolder() const { return dataFolder_; }
    QString KeyListFolder() const { return keyListFolder_; }
    // The folder of the upload's backups beside the key-list folder, made by the upload when
    // missing; empty while there is no data folder.
    QString BackupFolder() const override;

    // What the connect sequence and the dialogs work with.
    Link& link() const { return link_; }
    Feedback& feedback() const { return feedback_; }
    SummaryTree& summaryTree() { return summaryTree_; }
    DeviceSession& deviceSession() override { return deviceSession_; }
    QTreeWidget* treeView() const { return TreeView; }
    QProgressBar* gauge() const override { return Gauge; }
    KeyTable& keysTable() override { return cdsKeysTable; }
    QTableView* keysGrid() const override { return dbgrdKeysTable; }
    // The rows of the key table that the grid shows, by the text of the search field.
    KeyFilter& keysFilter() { return keyFilter_; }
    // What the upload dialog works with.
    UploadHost& uploadHost() { return uploadHost_; }
    QMainWindow& mainWindow() override { return *this; }
    QAction* uploadCommand() const override { return actWriteKeysTable; }
    // Empties the search field, so that the grid shows every row of the key table again.
    void switchKeyFilterOff() override;
    // Shows every node of the summary tree.
    void expandTree() override;

    // Enabled commands by session state. Disconnected touches the commands only; Connecting
    // also disables the whole window and Connected enables it again. Connected enables the
    // delete and status commands only when the key table holds a key.
    void enterDisconnectedState() override;
    void enterConnectingState() override;
    void enterConnectedState(bool tableHasKeys) override;

    // The availability rules of the row commands (edit, delete one, delete all, change
    // status) and of the upload while Connected. After the connect, edit is available also
    // on an empty table and the upload is not; after a change of the key table the upload is
    // available and the row commands follow whether the table still holds a key.
    enum class KeyTableEvent
    {
        Connected,
        Changed
    };
    void updateKeyCommands(KeyTableEvent event, bool tableHasKeys);

    // Puts another sequence in place of the connect that actConnect runs.
    void setConnectSequence(std::function<void()> connectSequence);
    // The dialog that a gated command opens once the device has granted access.
    void setDeviceDialog(DeviceDialog dialog, std::function<void()> open);
    // The About box that "O programu..." shows; created at program start.
    void setAboutBox(TAboutBox* aboutBox) { aboutBox_ = aboutBox; }
    // The key-ID help picture that the key owner dialog shows; created at program start.
    void setKeyIdPicture(TfrmiButtonExplane* picture) { keyIdPicture_ = picture; }
    TfrmiButtonExplane* keyIdPicture() const { return keyIdPicture_; }
    // The import selection dialog that "Uvezi ključeve u listu" shows; created at program start.
    void setImportDialog(TfrmModalImportKeys* importDialog);
    // The next file dialog of the import starts in this folder rather than in the key-list
    // folder.
    void setImportStartFolder(const QString& folder) override { importStartFolder_ = folder; }

    // The building register: its menu, its window and what it learns at connect and upload.
    BuildingControl& building() override { return *building_; }
    // The first panel of the status bar says this of the connected device, between hints and
    // while no search is set, until the device's session ends.
    void showStatusText(const QString& text);
    QString statusText() const;
    // The rows, in the order they are to fill the slots, as the key table to upload.
    void loadTable(const QList<KeyRecord>& rows);
    // A table whose changes were not written to the device is kept in the backup folder before
    // the table is emptied, replaced or the window closed.
    void keepUnsentChanges();

    // After a connect: offers back the table that the journal names as not written to this
    // device, when the device holds another. True when the operator took it.
    bool offerUnfinishedTable();

    // The commands; a command's controls follow its enabled state.
    QAction* actConnect;
    QAction* actDisconnect;
    QAction* actChangeIdentification;
    QAction* actSettings;
    QAction* actChangeMasters;
    QAction* actChangePassword;
    QAction* actKeysAddNew;
    QAction* actKeysEditOwner;
    QAction* actKeysDeleteOne;
    QAction* actKeysDeleteAll;
    QAction* actKeyChangeStatus;
    QAction* actWriteKeysTable;
    QAction* actFileImport;
    QAction* actFileExport;
    // Prints the key register; available while the key table holds a row.
    QAction* actFilePrint;
    QAction* actFileExit;
    QAction* actHelpAbout;

public slots:
    // The creation handler, run by the program start right after the window exists: enables
    // the window and makes the application folders under the documents folder.
    void FormCreate(const QString& documentsFolder = GetMyDocumentsFolder());
    // Column widths of the key grid by position, and the width of the hint panel.
    void FormResize() override;
    // The status bar's panels right of the version: the register's name, the sharing's state.
    QList<QWidget*> statusPanels() const;
    void TreeViewClick();
    // Opens the dialog that belongs to the selected node of the summary tree.
    void TreeViewDblClick();
    void PopupMenuKeysPopup();

    void actConnectExecute();
    // Ends the session in the window: closes the link, empties the tree, the gauge and the key
    // table, and leaves the commands Disconnected.
    void actDisconnectExecute() override;
    void actSettingsExecute();
    void actChangeIdentificationExecute();
    void actChangeMastersExecute();
    void actChangePasswordExecute();
    void actWriteKeysTableExecute();
    void actKeysAddNewExecute();
    void actKeysEditOwnerExecute();
    void actKeysDeleteOneExecute();
    void actKeysDeleteAllExecute();
    void actKeyChangeStatusExecute();
    // After any change of the key table: the key count line and the commands' availability.
    void KeyTableChanged();
    // Loads a key-list file chosen in the key-list folder and shows its keys for import.
    void actFileImportExecute();
    // Saves the key table to a key-list file chosen in the key-list folder.
    void actFileExportExecute();
    // Shows the key register in the print preview.
    void actFilePrintExecute();
    void actFileExitExecute();
    void actHelpAboutExecute();

protected:
    // A disabled window takes no input: while a dialog or a connect keeps it disabled, a request
    // to close it is ignored; that dialog is closed first.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ControlText
    {
        QString caption;
        QString hint;
        QKeySequence shortcut;
    };

    QAction* newCommand(const char* name, const QString& caption, const QString& category,
                        const QString& hint, const QKeySequence& shortcut = {});
    QAction* controlFor(QAction* command, const char* control, const ControlText& own);
    void createCommands();
    void createToolBar();
    void createMenus();
    void createContent();
    void createStatusBar();
    void setCommands(const QList<QAction*>& commands, bool enabled);
    bool makeFolder(const QString& path);

    // Runs the device dialog once VerifyDeviceAccess is true; otherwise ends the session.
    void openThroughGate(DeviceDialog dialog);

    // The tree shows the summary tree's nodes; absolute index = depth-first position.
    QTreeWidgetItem* treeNode(int absoluteIndex) const;
    int absoluteIndex(const QTreeWidgetItem* node) const;
    void addTreeNode(int index);
    void showTreeNodeText(int index);

    // Creates and shows a key owner dialog on the key table.
    TfrmKeyOwner* openKeyOwner(TfrmKeyOwner::Mode mode);

    // What the keyboard does in the key grid; true when the key was taken.
    bool gridKeyPress(const QKeyEvent& key);
    static bool pressesButton(const QKeyEvent& key);

    // The first panel of the status bar says how many rows the search shows.
    void showSearchResult();
    // What the first panel shows when no hint does: the search's result, or the device's text.
    QString restingText() const;

    // The grid selects the key table's current row, and the other way round.
    void selectCurrentKey(int row);

    Link& link_;
    Feedback& feedback_;
    SummaryTree summaryTree_;
    DeviceSession deviceSession_;
    KeyTable cdsKeysTable;
    KeyFilter keyFilter_{cdsKeysTable};
    MainWindowConnectView connectView_{*this};
    MainWindowUploadHost uploadHost_{*this};
    ConnectSequence connect_{link_, summaryTree_, deviceSession_, cdsKeysTable, connectView_};
    QString documentsFolder_;
    QString dataFolder_;
    QString keyListFolder_;
    QString importStartFolder_;
    std::function<void()> connectSequence_;
    std::map<DeviceDialog, std::function<void()>> deviceDialogs_;
    BuildingControl* building_ = nullptr;
    TAboutBox* aboutBox_ = nullptr;
    TfrmiButtonExplane* keyIdPicture_ = nullptr;
    TfrmModalImportKeys* importDialog_ = nullptr;

    bool placed_ = false;

    QToolBar* ToolBar;
    QTreeWidget* TreeView;
    QProgressBar* Gauge;
    QLineEdit* edtSearch;
    QTableView* dbgrdKeysTable;
    QMenu* PopupMenuKeys;
    QLabel* hintPanel_;
    QString deviceText_;
    QLabel* versionPanel_;
};
