/*
 * Runs the main window: the session states switch the commands, the handlers open dialogs or end
 * the session, and the summary tree's signals keep the tree widget in step. A connect goes through
 * connect_ and may put an unfinished table back; updateKeyCommands sets which key commands are
 * available. The enabled state of actWriteKeysTable doubles as the mark for unsent changes, which
 * disconnecting and closing both read. Hints, the search's result and the device's text share the
 * hint panel, and restingText picks what shows between hints.
 */
#include "gui/main/MainWindow.h"

#include "common/Feedback.h"
#include "device/Access.h"
#include "device/Upload.h"
#include "device/UploadBackup.h"
#include "device/mpusb.h"
#include "gui/common/QtFeedback.h"
#include "gui/common/ScreenFit.h"
#include "gui/keys/KeyGrid.h"
#include "gui/main/BuildingControl.h"
#include "gui/main/SharingControl.h"
#include "gui/main/ToolBarCaptionFit.h"
#include "gui/main/about.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <optional>

namespace {

// The status bar keeps this much beside the hint panel for the version and the register's name.
constexpr int HintPanelMargin = 100;

} // namespace

TmainForm::TmainForm(Link& link, Feedback& feedback, QWidget* parent)
    : QMainWindow(parent), link_(link), feedback_(feedback)
{
    setObjectName(QStringLiteral("mainForm"));
    setWindowTitle(ApplicationTitle);
    setEnabled(false);

    // The order matters: tool bar, menus and content use the actions that createCommands makes,
    // the menus and the status bar take parts from building_, and createContent measures the tool
    // bar and reads its buttons.
    createCommands();
    building_ = new BuildingControl(*this, feedback_);
    createToolBar();
    createMenus();
    createContent();
    createStatusBar();

    connect(&summaryTree_, &SummaryTree::nodeAdded, this, &TmainForm::addTreeNode);
    connect(&summaryTree_, &SummaryTree::nodeChanged, this, &TmainForm::showTreeNodeText);
    connect(&summaryTree_, &SummaryTree::cleared, TreeView, &QTreeWidget::clear);

    // With a menu bar 22 high, the smallest size is 1054 by 662.
    const QSize start(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    setMinimumSize(start);
    resize(start);

    // Comes last, since it writes to the hint panel that createStatusBar makes.
    enterDisconnectedState();
}

QString TmainForm::GetMyDocumentsFolder()
{
    // A Linux desktop names a documents folder that need not exist yet (no desktop session
    // created it); make it, so that the program's folders can be made inside it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

// ---- session states ----------------------------------------------------------------------

void TmainForm::setCommands(const QList<QAction*>& commands, bool enabled)
{
    for (QAction* command : commands)
        command->setEnabled(enabled);
}

// Leaves actFilePrint, actFileExit and actHelpAbout as they are: they do not depend on the
// session, and printing follows the table's row count.
void TmainForm::enterDisconnectedState()
{
    // What the status bar said of the device goes with it.
    deviceText_.clear();
    showSearchResult();
    actConnect->setEnabled(true);
    setCommands({actDisconnect, actSettings, actChangeIdentification, actChangeMasters,
                 actChangePassword, actKeysAddNew, actKeysEditOwner, actKeysDeleteOne,
                 actKeysDeleteAll, actWriteKeysTable, actKeyChangeStatus, actFileImport,
                 actFileExport},
                false);
}

void TmainForm::enterConnectingState()
{
    setEnabled(false);
    enterDisconnectedState(); // the device before's texts go
    actConnect->setEnabled(false);
}

void TmainForm::enterConnectedState(bool tableHasKeys)
{
    setEnabled(true);
    actConnect->setEnabled(false);
    setCommands({actDisconnect, actSettings, actChangeIdentification, actChangeMasters,
                 actChangePassword, actKeysAddNew, actFileImport, actFileExport},
                true);
    updateKeyCommands(KeyTableEvent::Connected, tableHasKeys);
}

void TmainForm::updateKeyCommands(KeyTableEvent event, bool tableHasKeys)
{
    switch (event) {
    case KeyTableEvent::Connected:
        actKeysEditOwner->setEnabled(true);
        setCommands({actKeysDeleteOne, actKeysDeleteAll, actKeyChangeStatus}, tableHasKeys);
        // An enabled upload means unsent changes, which keepUnsentChanges relies on; a table just
        // read from the device has none.
        actWriteKeysTable->setEnabled(false);
        break;
    case KeyTableEvent::Changed:
        setCommands({actKeysEditOwner, actKeysDeleteOne, actKeysDeleteAll, actKeyChangeStatus},
                    tableHasKeys);
        actWriteKeysTable->setEnabled(true);
        break;
    }
}

void TmainForm::setConnectSequence(std::function<void()> connectSequence)
{
    connectSequence_ = std::move(connectSequence);
}

void TmainForm::setDeviceDialog(DeviceDialog dialog, std::function<void()> open)
{
    deviceDialogs_[dialog] = std::move(open);
}

// ---- handlers ----------------------------------------------------------------------------

bool TmainForm::makeFolder(const QString& path)
{
    // mkdir fails on a folder that exists, so isDir is asked first; it makes one level only, so
    // the parent folder must be there already.
    if (QFileInfo(path).isDir() || QDir().mkdir(path))
        return true;
    feedback_.error(QStringLiteral("Neuspelo pravljenje direktorijuma: ") + path);
    return false;
}

void TmainForm::FormCreate(const QString& documentsFolder)
{
    setEnabled(true);
    if (documentsFolder.isEmpty()) {
        feedback_.error(QStringLiteral("Could not find MyDocuments folder location."));
        return;
    }
    documentsFolder_ = documentsFolder;
    dataFolder_ = documentsFolder_ + QLatin1Char('/') + DataFolderName;
    if (!makeFolder(dataFolder_))
        return;
    keyListFolder_ = dataFolder_ + QLatin1Char('/') + KeyListFolderName;
    makeFolder(keyListFolder_);
    building_->openSoleRegister(dataFolder_ + QLatin1Char('/') + BuildingFolderName);
}

QString TmainForm::BackupFolder() const
{
    return dataFolder_.isEmpty() ? QString() : dataFolder_ + QLatin1Char('/') + BackupFolderName;
}

void TmainForm::FormResize()
{
    FitKeyGridColumns(*dbgrdKeysTable);
    // The version keeps its whole text also with a large desktop font, and beside the open
    // building register's name and the sharing's state.
    const QLabel* building = building_->statusPanel();
    const QToolButton* sync = building_->sharing().statusPanel();
    // A version text 40 wide needs 80, so the 100 of HintPanelMargin holds; one 60 wide takes 120,
    // which leaves 934 of a status bar 1054 wide when the other two panels add nothing.
    const int margin = qMax(HintPanelMargin, 2 * versionPanel_->sizeHint().width()) +
                       (building->text().isEmpty() ? 0 : building->sizeHint().width()) +
                       (sync->isVisibleTo(this) ? sync->sizeHint().width() : 0);
    hintPanel_->setFixedWidth(qMax(0, statusBar()->width() - margin));
}

QList<QWidget*> TmainForm::statusPanels() const
{
    return {static_cast<QWidget*>(building_->statusPanel()), building_->sharing().statusPanel()};
}

// The window opens centred on its screen, and no larger than the screen's room; on a screen
// narrower than its width the tool bar's buttons narrow first, so that each still shows whole.
void TmainForm::showEvent(QShowEvent* event)
{
    // Runs at the first show only; a window shown again later keeps the size and place the user
    // gave it.
    if (!placed_) {
        placed_ = true;
        FitToolBarToWidth(*ToolBar, RoomOnScreen(*this).width());
        FitToScreen(*this);
        if (const QScreen* screen = this->screen())
            PlaceOnScreen(*this, screen->availableGeometry().center());
    }
    QMainWindow::showEvent(event);
}

void TmainForm::closeEvent(QCloseEvent* event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    // False leaves the window open with the key table untouched; unsent changes are kept only once
    // this step has passed.
    if (!building_->settleUnsavedEdits()) {
        event->ignore();
        return;
    }
    keepUnsentChanges();
    QMainWindow::closeEvent(event);
}

bool TmainForm::event(QEvent* event)
{
    // Long hints go to the first panel of the status bar.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // Once the mouse leaves a hint, what the search found or the device's text shows again.
        hintPanel_->setText(tip.isEmpty() ? restingText() : tip);
        // Taken here, since QMainWindow would show the tip as a status bar message, and that hides
        // the panels for as long as it stands.
        return true;
    }
    return QMainWindow::event(event);
}

void TmainForm::expandTree()
{
    TreeView->expandAll();
}

void TmainForm::TreeViewClick()
{
    expandTree();
}

void TmainForm::TreeViewDblClick()
{
    const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
    if (TreeView->topLevelItemCount() == 0 || selected.isEmpty())
        return;
    // The index is worked out before a handler runs: a failed device check ends the session and
    // clears the tree, which deletes the selected item.
    switch (absoluteIndex(selected.constFirst())) {
    case SummaryTree::IdentificationHeading:
    case SummaryTree::Identification:
        actChangeIdentificationExecute();
        break;
    case SummaryTree::MasterCount:
        actChangeMastersExecute();
        break;
    case SummaryTree::ModeLine:
    case SummaryTree::LockOnLine:
    case SummaryTree::PauseLine:
    case SummaryTree::KeysHeading:
        actSettingsExecute();
        break;
    default:
        break;
    }
    expandTree();
}

void TmainForm::PopupMenuKeysPopup()
{
    if (cdsKeysTable.rowCount() == 0)
        feedback_.beep();
}

void TmainForm::actConnectExecute()
{
    // A sequence from setConnectSequence replaces all of this, including the offer of an
    // unfinished table. Without one, the entrance is recognised only after a successful connect
    // whose table was not replaced by the restored one.
    if (connectSequence_)
        connectSequence_();
    else if (connect_.connect() && !offerUnfinishedTable())
        building_->recogniseEntrance();
}

// Shows at once, even over a search result; restingText prefers that result again when the next
// hint ends.
void TmainForm::showStatusText(const QString& text)
{
    deviceText_ = text;
    hintPanel_->setText(text);
}

QString TmainForm::statusText() const
{
    return hintPanel_->text();
}

void TmainForm::loadTable(const QList<KeyRecord>& rows)
{
    // The sort goes before the rows come, so that they keep the given order.
    cdsKeysTable.setSortOrder({});
    cdsKeysTable.replaceAll(rows);
    cdsKeysTable.first();
    KeyTableChanged();
}

bool TmainForm::offerUnfinishedTable()
{
    const QString folder = BackupFolder();
    const std::optional<UnfinishedTable> table =
        FindUnfinishedTable(folder, deviceSession_.Identification, deviceSession_.ConnectedKeys);
    if (!table)
        return false;
    const bool restore = feedback_.confirm(Feedback::Box::Warning, UnfinishedTableQuestion(*table));
    if (restore) {
        loadTable(table->rows);
        showStatusText(UnfinishedTableRestoredText(table->path));
    }
    JournalUnfinishedTableAnswer(feedback_, folder, *table, restore, QDateTime::currentDateTime());
    return restore;
}

void TmainForm::keepUnsentChanges()
{
    if (!actWriteKeysTable->isEnabled())
        return;
    // Switched off before the table is kept, so that closing after a disconnect does not keep it a
    // second time.
    actWriteKeysTable->setEnabled(false);
    KeepUnsentTable(feedback_, BackupFolder(), deviceSession_.Identification,
                    QDateTime::currentDateTime(), cdsKeysTable.records(),
                    UploadChanges(deviceSession_.ConnectedKeys, cdsKeysTable.records()));
}

void TmainForm::actDisconnectExecute()
{
    keepUnsentChanges();
    connect_.disconnect();
}

void TmainForm::openThroughGate(DeviceDialog dialog)
{
    // The device is asked again for each dialog. A dialog without a function set opens nothing,
    // since the map then yields an empty one.
    if (VerifyDeviceAccess(link_)) {
        if (const auto& open = deviceDialogs_[dialog])
            open();
        return;
    }
    actDisconnect->trigger(); // acts only while Connected
    feedback_.beep();
    feedback_.error(DeviceGoneText);
}

void TmainForm::actSettingsExecute()
{
    openThroughGate(DeviceDialog::Settings);
}

void TmainForm::actChangeIdentificationExecute()
{
    openThroughGate(DeviceDialog::Identification);
}

void TmainForm::actChangeMastersExecute()
{
    openThroughGate(DeviceDialog::Masters);
}

void TmainForm::actChangePasswordExecute()
{
    openThroughGate(DeviceDialog::Password);
}

void TmainForm::actWriteKeysTableExecute()
{
    openThroughGate(DeviceDialog::WriteKeysTable);
}

void TmainForm::actFileExitExecute()
{
    // Goes through closeEvent, so a disabled window or unsettled edits can still keep the program
    // open.
    close();
}

void TmainForm::actHelpAboutExecute()
{
    if (aboutBox_)
        aboutBox_->exec();
}

// ---- summary tree ------------------------------------------------------------------------

QTreeWidgetItem* TmainForm::treeNode(int index) const
{
    int position = 0;
    // The iterator walks depth first, a parent before its children: with two headings of which the
    // first has three children, the second heading is index 4.
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it, ++position) {
        if (position == index)
            return *it;
    }
    return nullptr;
}

int TmainForm::absoluteIndex(const QTreeWidgetItem* node) const
{
    int position = 0;
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it, ++position) {
        if (*it == node)
            return position;
    }
    return -1;
}

// The node becomes its parent's last child and index plays no part in its place, so nodes have to
// arrive in depth-first order for treeNode to find them. When no node stands at the parent's
// index, the new one goes to the top level.
void TmainForm::addTreeNode(int index)
{
    QTreeWidgetItem* parent = treeNode(SummaryTree::parentOf(index));
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
    node->setText(0, summaryTree_.text(index));
}

void TmainForm::showTreeNodeText(int index)
{
    if (QTreeWidgetItem* node = treeNode(index))
        node->setText(0, summaryTree_.text(index));
}

void TmainForm::selectCurrentKey(int row)
{
    // A row that the search hides has no place in the filter, and the grid's selection then stays
    // as it is.
    const QModelIndex shown = keyFilter_.mapFromSource(cdsKeysTable.index(row, 0));
    if (shown.isValid())
        dbgrdKeysTable->selectRow(shown.row());
}

QString TmainForm::restingText() const
{
    const QString found = keyFilter_.resultText();
    return found.isEmpty() ? deviceText_ : found;
}

void TmainForm::showSearchResult()
{
    hintPanel_->setText(restingText());
}

void TmainForm::switchKeyFilterOff()
{
    // A field with text emits textChanged, which resets the filter and then the panel; an empty
    // one emits nothing.
    edtSearch->clear();
}
