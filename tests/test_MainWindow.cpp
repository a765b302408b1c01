/*
 * Drives a real main window through Qt Test, with a simulated device underneath and a recorder in
 * place of message boxes, and compares what the operator would see, hear and find on disk. Before
 * each test, init() builds a chain of device, backend, link and window, and swaps the device
 * dialogs and the connect sequence for recorders; cleanup() drops the window first. A test usually
 * puts the window into a state with enter(), acts through a command, key or mouse click, then
 * reads the recorded lines, the opened dialogs and the widgets. The recorded lines also hold a
 * "disconnected" entry, written when the summary tree is cleared, so the order of messages and
 * disconnect can be checked. Functions ending in _data supply the rows for the test of the same
 * name.
 */
#include "device/UploadBackup.h"
#include "device/mpusb.h"
#include "gui/device/SummaryTreeFit.h"
#include "gui/keys/KeyGrid.h"
#include "gui/main/MainWindow.h"
#include "gui/main/about.h"
#include "keys/KeyListFile.h"
#include "sim/SimulatedBackend.h"
#include "support/RecordingFeedback.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <memory>
#include <numeric>

using namespace sim;
using Dialog = TmainForm::DeviceDialog;

// Lets addColumn and QFETCH carry the dialog enum inside a QVariant. The macro has to stand at
// global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(TmainForm::DeviceDialog)

namespace {

// Object names of the commands whose enabled state depends on the window's state alone. The print
// command is left out because it follows the rows of the key table instead;
// everyCommandIsInTheTable() adds it by hand. Menu items and buttons that mirror a command carry
// its name plus an underscore and a suffix, so none of these names may contain an underscore.
const QStringList CommandNames = {
    "actConnect",       "actDisconnect",      "actChangeIdentification",
    "actSettings",      "actChangeMasters",   "actChangePassword",
    "actKeysAddNew",    "actKeysEditOwner",   "actKeysDeleteOne",
    "actKeysDeleteAll", "actKeyChangeStatus", "actWriteKeysTable",
    "actFileImport",    "actFileExport",      "actFileExit",
    "actHelpAbout"};

// Both texts are compared whole, with the prefix for the kind of message in front. A changed
// letter or diacritic in the program's message fails the gate tests.
const QString DeviceGone = QStringLiteral("error: Uređaj je bio odspojen od računara!");
const QString NoDevice = QStringLiteral("warning: Uredjaj nije prikljucen na racunar!");

// The one row of a "connected with keys" table. Other tests lean on its values: the search for
// "petrovic" must hit this owner, and columnsShareAShortRoom() measures this key ID's text as the
// longest cell of its column.
KeyRecord sampleKey()
{
    return {QStringLiteral("AF-000000598E15-01"), QStringLiteral("Petar Petrović"), 12,
            ActiveStatus};
}

// The states enter() can produce. The two connected ones differ in whether the table holds a row,
// which decides whether the delete and status commands are available.
enum class State
{
    Disconnected,
    Connecting,
    ConnectedEmpty,
    ConnectedWithKeys
};

// How a session with a key table ends.
enum class Ending
{
    // Runs the command directly, while the next value reaches the disconnect through the keyboard.
    Disconnect,
    DisconnectByCtrlO,
    Close,
    Exit,
    GateFindsTheDeviceGone
};

} // namespace

// Stands after the unnamed namespace is closed, since the macro specialises a template of Qt's and
// cannot do so from inside another namespace.
Q_DECLARE_METATYPE(State)

class TestMainWindow : public QObject
{
    Q_OBJECT

    Device device;
    // The members are declared in the order they depend on one another, so at the end they go in
    // reverse: the window before the link it works with, and the link before its backend.
    std::unique_ptr<SimulatedBackend> backend;
    // Stays one object for the whole run; init() assigns a fresh value to it, so what was built
    // with it keeps pointing at the same recorder. Tests read its lines and put the answers to
    // coming questions into its confirmations.
    RecordingFeedback feedback;
    std::unique_ptr<Link> link;
    // Some tests replace this window with a new one, because the font of the desktop is taken into
    // account while the window is being built.
    std::unique_ptr<TmainForm> window;
    // Stands in for the user's documents folder. The directory and what the window writes there
    // are deleted when init() replaces it or the run ends.
    std::unique_ptr<QTemporaryDir> documents;
    QList<Dialog> opened;
    int connects = 0;

    // Searches only the window's own children, so an action of the same name deeper in the widget
    // tree is not picked up. An unknown name gives null, which commands() checks for.
    QAction* command(const QString& name) const
    {
        return window->findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
    }

    // Puts the window into a state by calling its state methods directly, without a connect. The
    // summary tree is not touched: a test that needs nodes calls fillTree() itself.
    void enter(State state)
    {
        switch (state) {
        case State::Disconnected:
            window->enterDisconnectedState();
            break;
        case State::Connecting:
            window->enterConnectingState();
            break;
        case State::ConnectedEmpty:
            window->enterConnectedState(false);
            break;
        case State::ConnectedWithKeys:
            // The row goes in before the state is entered, so the table agrees with the "has keys"
            // argument by the time the commands are enabled.
            window->keysTable().append(sampleKey());
            window->enterConnectedState(true);
            break;
        }
    }

    // The sixteen nodes of a connected device.
    void fillTree()
    {
        // The text carries the index, so a test can tell from the text alone which node it has in
        // hand.
        for (int index = 0; index < SummaryTree::NodeCount; ++index)
            window->summaryTree().addNode(index, QStringLiteral("node %1").arg(index));
    }

    // Finds a node by walking the tree in display order, parents before their children. That
    // equals the summary index only while the nodes stand in index order; treeDoubleClick()
    // verifies this through the node's text. Index 0 is the first node, and an index past the end
    // gives null.
    QTreeWidgetItem* nodeAt(int index) const
    {
        QTreeWidgetItemIterator it(window->treeView());
        for (int i = 0; i < index && *it; ++i)
            ++it;
        return *it;
    }

    // Only nodes with children count, as a leaf has nothing to expand. An empty tree therefore
    // passes too, which is why the callers fill it first.
    bool treeFullyExpanded() const
    {
        for (QTreeWidgetItemIterator it(window->treeView()); *it; ++it) {
            if ((*it)->childCount() > 0 && !(*it)->isExpanded())
                return false;
        }
        return true;
    }

    // Looks for a key owner dialog among the application's top-level windows, since the window
    // offers no access to it here. Hidden ones are passed over, so a dialog that was closed but
    // still exists is not mistaken for an open one. Null when none is showing.
    static TfrmKeyOwner* openKeyOwner()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<TfrmKeyOwner*>(window); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Shortcuts and focus changes work only in the active window, so tests that send keys or read
    // the focus call this first. A failed check leaves only this helper: the failure is recorded,
    // and the calling test still runs on.
    void showActive()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // Ends the session in one of the five ways, each through the entry an operator would use.
    void end(Ending ending)
    {
        switch (ending) {
        case Ending::Disconnect:
            window->actDisconnect->trigger();
            break;
        case Ending::DisconnectByCtrlO:
            // The key click needs an active window, unlike the direct trigger above.
            showActive();
            QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
            break;
        case Ending::Close:
            // Shown first, so that the close acts on a window that is really open.
            window->show();
            window->close();
            break;
        case Ending::Exit:
            window->show();
            window->actFileExit->trigger();
            break;
        case Ending::GateFindsTheDeviceGone:
            // The order matters: the settings command asks for access to the device before it
            // opens its dialog, and with the device already unplugged that request fails and ends
            // the session.
            device.unplug();
            window->actSettings->trigger();
            break;
        }
    }

    QString backupFolder() const { return window->BackupFolder(); }

    // File names sorted by name, so the journal, beginning with "D", comes before a kept list,
    // beginning with "N". A folder that was never made gives an empty list, the same as an empty
    // one.
    QStringList backupFiles() const
    {
        return QDir(backupFolder()).entryList(QDir::Files, QDir::Name);
    }

private slots:
    // Several tests close their only visible window. Qt's default would then ask the application
    // to quit in the middle of the run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Builds everything anew for each test row, from the device upwards, because each object is
    // constructed from the one before it.
    void init()
    {
        device = Device();
        // Access is granted from the start, so the commands that check it go straight through. A
        // test that wants a refusal takes this away again.
        device.authorised = true;
        // Tests change the device after this point, for example by unplugging it, and expect the
        // window to notice through this backend.
        backend = std::make_unique<SimulatedBackend>(device);
        feedback = RecordingFeedback();
        link = std::make_unique<Link>(*backend, feedback);
        documents = std::make_unique<QTemporaryDir>();
        window = std::make_unique<TmainForm>(*link, feedback);
        // The window is disabled until this has run. The temporary path keeps the folders it makes
        // out of the real documents folder.
        window->FormCreate(documents->path());
        opened.clear();
        connects = 0;
        // Replaces the five device dialogs with recorders, so a command that gets past the access
        // check leaves an entry instead of opening a window. The dialog is captured by value, as
        // the loop variable is gone by the time the function runs.
        for (Dialog dialog : {Dialog::Settings, Dialog::Identification, Dialog::Masters,
                              Dialog::Password, Dialog::WriteKeysTable})
            window->setDeviceDialog(dialog, [this, dialog] { opened << dialog; });
        window->setConnectSequence([this] { ++connects; });
        // The disconnect empties the tree; the line shows where it came in the sequence.
        connect(&window->summaryTree(), &SummaryTree::cleared, this,
                [this] { feedback.lines << QStringLiteral("disconnected"); });
    }

    // Must run before the next init(), which replaces the link this window was built with.
    void cleanup() { window.reset(); }

    // Checks the window as a user meets it right after start-up.
    void startsEnabledAndDisconnected()
    {
        // A second window, built but not yet started up, shows the state that init() has already
        // passed for the main one.
        TmainForm fresh(*link, feedback);
        QVERIFY(!fresh.isEnabled()); // until the creation handler has run
        QCOMPARE(fresh.windowTitle(), QStringLiteral("ZELVO-40DX Device Menagement"));
        QVERIFY(window->isEnabled());
        QVERIFY(command("actConnect")->isEnabled());
        QVERIFY(!command("actDisconnect")->isEnabled());
        QCOMPARE(window->gauge()->value(), 0);
        QCOMPARE(window->treeView()->topLevelItemCount(), 0);
        // Start-up made its folders without reporting anything, so later tests may compare the
        // recorded lines from an empty start.
        QVERIFY(feedback.lines.isEmpty());
    }

    // Lists the enabled commands for each state; a command not listed must be disabled. The
    // connected list has 11 names, 14 with keys in the table. Together with connect and upload
    // that makes the 16 of CommandNames, and upload is in no row: entering a state never enables
    // it.
    void enabledCommandsByState_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("windowEnabled");
        QTest::addColumn<QStringList>("enabled");

        const QStringList always = {"actFileExit", "actHelpAbout"};
        const QStringList connected =
            always + QStringList{"actDisconnect",    "actSettings",       "actChangeIdentification",
                                 "actChangeMasters", "actChangePassword", "actKeysAddNew",
                                 "actKeysEditOwner", "actFileImport",     "actFileExport"};
        QTest::newRow("Disconnected")
            << State::Disconnected << true << always + QStringList{"actConnect"};
        // The window as a whole is disabled while connecting, but exit and about keep their own
        // enabled flag. The flag of an action does not depend on the window's.
        QTest::newRow("Connecting") << State::Connecting << false << always;
        QTest::newRow("Connected, empty table") << State::ConnectedEmpty << true << connected;
        QTest::newRow("Connected with keys")
            << State::ConnectedWithKeys << true
            << connected +
                   QStringList{"actKeysDeleteOne", "actKeysDeleteAll", "actKeyChangeStatus"};
    }

    // Compares in both directions: a listed command must be enabled and an unlisted one disabled.
    // The command's name is the failure message, as the loop would otherwise not tell which one
    // differed.
    void enabledCommandsByState()
    {
        QFETCH(State, state);
        QFETCH(QStringList, enabled);
        enter(state);
        QTEST(window->isEnabled(), "windowEnabled");
        for (const QString& name : CommandNames)
            QVERIFY2(command(name)->isEnabled() == enabled.contains(name), qPrintable(name));
        // Every control of a command follows it; the window owns them.
        for (const QAction* control :
             window->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
            // A control such as "actSettings_menu" belongs to the command before the underscore,
            // "actSettings". Names without an underscore are commands themselves or unnamed
            // actions and are skipped.
            const QString name = control->objectName();
            if (name.contains(QLatin1Char('_')))
                QCOMPARE(control->isEnabled(),
                         command(name.section(QLatin1Char('_'), 0, 0))->isEnabled());
        }
    }

    // Two ways the access check can fail for the five commands that open a device dialog, giving
    // ten rows.
    void gateFailures_data()
    {
        QTest::addColumn<QString>("commandName");
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QStringList>("lines");

        for (const char* name : {"actSettings", "actChangeIdentification", "actChangeMasters",
                                 "actChangePassword", "actWriteKeysTable"}) {
            // An unplugged device is reported first by the attempt to reach it. From there both
            // cases run alike: the session ends, and only then come the beep and the message, so
            // the operator reads it over an already emptied window.
            QTest::addRow("%s, device unplugged", name)
                << QString::fromLatin1(name) << true
                << QStringList{NoDevice, "disconnected", "beep", DeviceGone};
            // Here the device still answers, so the warning about a missing device does not
            // appear.
            QTest::addRow("%s, access no longer granted", name)
                << QString::fromLatin1(name) << false
                << QStringList{"disconnected", "beep", DeviceGone};
        }
    }

    // A failed check must not open the dialog, and must leave the window just as a disconnect
    // does.
    void gateFailures()
    {
        QFETCH(QString, commandName);
        QFETCH(bool, unplugged);
        fillTree();
        enter(State::ConnectedWithKeys);
        window->actWriteKeysTable->setEnabled(true); // as after an edit of the table
        // A password has to be set for the second case: with it in place, withdrawing the
        // authorisation makes the device refuse access.
        device.password = "tajna";
        if (unplugged)
            device.unplug();
        else
            device.authorised = false; // the password is expected again

        command(commandName)->trigger();

        QTEST(feedback.lines, "lines");
        QVERIFY(opened.isEmpty());
        QVERIFY(command("actConnect")->isEnabled());
        QVERIFY(!command("actDisconnect")->isEnabled());
        // The key table is emptied together with the tree, so no rows of the lost device stay on
        // screen.
        QCOMPARE(window->keysTable().rowCount(), 0);
        QVERIFY(link->isClosed());
    }

    // Pairs each of the five commands with its dialog. A mix-up between two of them would show
    // here and nowhere in the failure test, which only looks for no dialog at all.
    void gateOpensTheDialogWhenAccessIsGranted_data()
    {
        QTest::addColumn<QString>("commandName");
        QTest::addColumn<Dialog>("dialog");
        QTest::newRow("settings") << "actSettings" << Dialog::Settings;
        QTest::newRow("identification") << "actChangeIdentification" << Dialog::Identification;
        QTest::newRow("masters") << "actChangeMasters" << Dialog::Masters;
        QTest::newRow("password") << "actChangePassword" << Dialog::Password;
        QTest::newRow("upload") << "actWriteKeysTable" << Dialog::WriteKeysTable;
    }

    // The successful counterpart of gateFailures(): one dialog opens, nothing is reported, and the
    // session stays connected.
    void gateOpensTheDialogWhenAccessIsGranted()
    {
        QFETCH(QString, commandName);
        QFETCH(Dialog, dialog);
        enter(State::ConnectedWithKeys);
        // Entering the state leaves upload disabled, and triggering a disabled action does
        // nothing, so the last row needs this.
        window->actWriteKeysTable->setEnabled(true);
        command(commandName)->trigger();
        QCOMPARE(opened, QList<Dialog>{dialog});
        QVERIFY(feedback.lines.isEmpty());
        QVERIFY(link->isClosed()); // the dialog opens the link itself
        QVERIFY(command("actDisconnect")->isEnabled());
    }

    // Says which dialog a double click on each node leads to: 6 and 7 to the identification, 9 to
    // the masters, 11 to 14 to the settings. The remaining nodes, 0 to 5, 8, 10 and 15, expect an
    // empty list: the click must be ignored there.
    void treeDoubleClick_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<Dialog>>("dialogs");
        for (int index = 0; index < SummaryTree::NodeCount; ++index) {
            QList<Dialog> dialogs;
            if (index == 6 || index == 7)
                dialogs << Dialog::Identification;
            else if (index == 9)
                dialogs << Dialog::Masters;
            else if (index >= 11 && index <= 14)
                dialogs << Dialog::Settings;
            QTest::addRow("node %d", index) << index << dialogs;
        }
    }

    // Calls the handler directly. It takes no argument, so the node is handed over as the tree's
    // current item.
    void treeDoubleClick()
    {
        QFETCH(int, index);
        fillTree();
        enter(State::ConnectedEmpty);
        QTreeWidgetItem* node = nodeAt(index);
        // Confirms that walking order and summary index agree, on which the expectations of the
        // rows rest.
        QCOMPARE(node->text(0), QStringLiteral("node %1").arg(index));
        // Collapsed on purpose, and checked to be so, because the handler has to leave the tree
        // expanded whether or not the node opens a dialog. Without this the final check would pass
        // on a tree that was never collapsed.
        window->treeView()->collapseAll();
        QVERIFY(!treeFullyExpanded());
        window->treeView()->setCurrentItem(node);
        window->TreeViewDblClick();
        // Given both ends of both lists, the comparison below also fails when one list is longer
        // than the other.
        QFETCH(QList<Dialog>, dialogs);
        // Not QCOMPARE: Qt 6.4 compares two empty lists of plain values through memcmp on a
        // null pointer, which the sanitizer build stops at.
        QVERIFY(std::equal(opened.begin(), opened.end(), dialogs.begin(), dialogs.end()));
        QVERIFY(treeFullyExpanded());
        QVERIFY(feedback.lines.isEmpty());
    }

    // Goes through real mouse events, which also shows that the tree's signal is connected to the
    // handler and that one double click opens the dialog once, not twice.
    void treeDoubleClickAsAPersonDoesIt()
    {
        fillTree();
        enter(State::ConnectedEmpty);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTreeWidget* tree = window->treeView();
        // A node inside a collapsed branch has an empty rectangle, and its centre would not hit
        // it.
        tree->expandAll();
        const QRect place = tree->visualItemRect(nodeAt(SummaryTree::MasterCount));
        // The single click makes the node current, as the first half of a real double click does.
        // A dialog opened by this click alone would show up as a second entry.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, place.center());
        QCOMPARE(opened, QList<Dialog>{Dialog::Masters});
    }

    // With no nodes there is no current item, and the handler has to cope with that without a
    // dialog or a message.
    void treeDoubleClickWithAnEmptyTreeDoesNothing()
    {
        window->TreeViewDblClick();
        QVERIFY(opened.isEmpty());
        QVERIFY(feedback.lines.isEmpty());
    }

    // Checks that the widget mirrors the summary data: the nesting under the two headings, a later
    // change of a text, and the clearing.
    void treeFollowsTheSummaryTree()
    {
        fillTree();
        QTreeWidget* tree = window->treeView();
        // The other nodes hang below one root, so the top level holds a single item although
        // sixteen were added.
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(nodeAt(SummaryTree::Capacity)->parent(), nodeAt(SummaryTree::DeviceHeading));
        QCOMPARE(nodeAt(SummaryTree::KeyCount)->parent(), nodeAt(SummaryTree::KeysHeading));
        RefreshKeyCount(window->summaryTree(), 7);
        QCOMPARE(nodeAt(SummaryTree::KeyCount)->text(0), SummaryTree::keyCountText(7));
        window->summaryTree().clear();
        QCOMPARE(tree->topLevelItemCount(), 0);
    }

    // Widths from left to right as shown. The header's logical index of a position differs from
    // the position itself once a column has been moved, and the widths belong to the places, not
    // to the columns.
    QList<int> columnWidthsByPosition() const
    {
        const QHeaderView* header = window->keysGrid()->horizontalHeader();
        QList<int> widths;
        for (int position = 0; position < header->count(); ++position)
            widths << header->sectionSize(header->logicalIndex(position));
        return widths;
    }

    // The owner takes what the other columns leave of the visible area, beside the row
    // numbers and the vertical scroll bar; nothing scrolls sideways.
    QList<int> fittingWidths() const
    {
        // The fixed columns take 160 + 80 + 80 = 320 pixels and the owner gets the rest: a
        // viewport of 700 pixels leaves it 380. The viewport is already narrower by the row
        // numbers and a visible scroll bar, so neither needs subtracting here.
        return {160, window->keysGrid()->viewport()->width() - 320, 80, 80};
    }

    // The row counts vary what surrounds the columns: no scroll bar, a scroll bar with two-digit
    // row numbers, and a scroll bar with three-digit ones, which need a wider header at the side.
    void columnWidthsFollowTheWindow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty table") << 0;
        QTest::newRow("99 keys") << 99;
        QTest::newRow("512 keys, three-digit row numbers and a scroll bar") << 512;
    }

    void columnWidthsFollowTheWindow()
    {
        QFETCH(int, rows);
        QList<KeyRecord> records;
        // A serial number of row + 1 gives each key its own ID. The remainder by 250 keeps the
        // third value between 0 and 249 for all 512 rows.
        for (int row = 0; row < rows; ++row)
            records << KeyRecord{KeyIdFromRom(RomWithCheckByte(0x01, row + 1)),
                                 QStringLiteral("Vlasnik %1").arg(row), row % 250, ActiveStatus};
        window->keysTable().replaceAll(records);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTableView* grid = window->keysGrid();
        // Growing and shrinking are both covered: starting at the minimum, then large, then back
        // to the minimum, where leftover widths from the large size would show.
        for (const QSize size : {window->minimumSize(), QSize(1300, 820), window->minimumSize()}) {
            window->resize(size);
            // Resizing and laying out take effect through events, so the sizes are polled for a
            // while instead of compared once.
            QTRY_COMPARE(window->size(), size);
            QTRY_COMPARE(columnWidthsByPosition(), fittingWidths());
            // Checked so that the widths are known to have been measured with the scroll bar
            // taking room when there are rows, and without it when there are none.
            QCOMPARE(grid->verticalScrollBar()->isVisible(), rows > 0);
            QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
            // The left edge of the last column plus its 80 pixels must not pass the right edge of
            // the viewport.
            QVERIFY(grid->horizontalHeader()->sectionViewportPosition(KeyTable::StatusColumn) +
                        80 <=
                    grid->viewport()->width()); // "Status" shows whole
            // The hint panel takes what the version panel's 100 pixels leave of the status bar.
            QCOMPARE(window->findChild<QLabel*>("StatusBar1Hint")->width(),
                     window->statusBar()->width() - 100);
        }
        // A moved column takes the width of its new place.
        QHeaderView* header = grid->horizontalHeader();
        // With the owner moved to the far left it should become 160 wide, while the key ID, now
        // second, gets the variable width. The resize that follows makes the widths be worked out
        // again.
        header->moveSection(KeyTable::OwnerColumn, 0);
        window->resize(1200, 760);
        QTRY_COMPARE(window->width(), 1200);
        QTRY_COMPARE(columnWidthsByPosition(), fittingWidths());
        QCOMPARE(header->sectionSize(KeyTable::OwnerColumn), 160);
    }

    // Where the room is short, the owner column narrows first, down to its title; then the
    // others share what is still missing, each down to its title and longest cell, and every
    // column stays in view.
    void columnsShareAShortRoom()
    {
        // A grid of its own, over the window's key table, because the window's minimum size would
        // not let the grid inside it become this narrow.
        QTableView grid;
        grid.setModel(&window->keysTable());
        KeepKeyGridColumnsFitted(grid);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QHeaderView* header = grid.horizontalHeader();
        // Widths in model order, which is also the order on screen here, as no column is moved.
        const auto widths = [&grid] {
            QList<int> shown;
            for (int column = 0; column < grid.model()->columnCount(); ++column)
                shown << grid.columnWidth(column);
            return shown;
        };
        // Converts a wanted viewport width into the width of the whole grid by adding what lies
        // around the viewport. If the grid is 400 wide and its viewport 360, asking for 330 gives
        // 370.
        const auto room = [&grid](int viewport) {
            return grid.width() - grid.viewport()->width() + viewport;
        };
        // Room for the owner's title and 10 pixels more, less than its usual smallest width.
        const int title = header->sectionSizeHint(KeyTable::OwnerColumn);
        // Guards the premise: the test font must leave the title plus 10 pixels below the usual
        // smallest owner width of 120, or the next step would not reach the narrowed range.
        QVERIFY(title + 10 < 120);
        grid.resize(room(320 + title + 10), 300);
        // The shortage is taken from the owner column alone; the other three still have their
        // usual 160, 80 and 80.
        QTRY_COMPARE(widths(), (QList<int>{160, title + 10, 80, 80}));

        // 30 pixels fewer than the usual widths and the owner's title: the key ID, apartment
        // and status columns give them, none below what it shows.
        grid.resize(room(320 + title - 30), 300);
        QTRY_COMPARE(grid.columnWidth(KeyTable::OwnerColumn), title);
        const QList<int> shared = widths();
        // The widths must add up exactly to the room given. A smaller sum would leave a gap, a
        // larger one would scroll sideways.
        QCOMPARE(std::accumulate(shared.begin(), shared.end(), 0), 320 + title - 30);
        // The lower limit of the key ID column is its cell text, which has to stay readable. The
        // loop below checks the limit set by the titles, for the four columns alike.
        QVERIFY(shared[KeyTable::KeyIdColumn] >=
                grid.fontMetrics().horizontalAdvance(QStringLiteral("AF-000000598E15-01")));
        for (int column = 0; column < shared.size(); ++column)
            QVERIFY(shared[column] >= header->sectionSizeHint(column));
        QCOMPARE(grid.horizontalScrollBar()->maximum(), 0);
    }

    // The longest summary a device can report: mode 2, times with two-digit days, three
    // masters, 512 keys and an identification of 31 characters.
    void summaryTreeShowsTheLongestTextsWhole_data()
    {
        // Each text is 31 characters long. The letters and signs are chosen for their width, the
        // place for looking like a real entry.
        QTest::addColumn<QString>("identification");
        QTest::addColumn<int>("pointSize"); // of the desktop's font; 0: the default one
        QTest::newRow("capital W") << QString(31, QLatin1Char('W')) << 0;
        QTest::newRow("at signs") << QString(31, QLatin1Char('@')) << 0;
        QTest::newRow("a place") << QStringLiteral("Ulaz A, zgrada 12, Bulevar 100M") << 0;
        // The tree cannot grow into the grid's room: its font gets smaller instead.
        QTest::newRow("capital W, 13-point desktop font") << QString(31, QLatin1Char('W')) << 13;
        QTest::newRow("capital W, 16-point desktop font") << QString(31, QLatin1Char('W')) << 16;
    }

    // Builds the widest summary and checks that no line is cut off, while the tree keeps within
    // its share of the window.
    void summaryTreeShowsTheLongestTextsWhole()
    {
        QFETCH(QString, identification);
        QFETCH(int, pointSize);
        const QFont desktopFont = QApplication::font();
        // Puts the font back even when a failed check leaves the function early. Otherwise the
        // large font would carry over into the tests that follow.
        const auto restoreFont =
            qScopeGuard([&desktopFont] { QApplication::setFont(desktopFont); });
        if (pointSize > 0) {
            QFont large = desktopFont;
            large.setPointSize(pointSize);
            QApplication::setFont(large);
            // The window from init() was built with the default font, so a new one is needed for
            // the large font to count. Starting it up again on the same folder is harmless, as
            // existing folders are kept.
            window = std::make_unique<TmainForm>(*link, feedback);
            window->FormCreate(documents->path());
        }
        // The last number gives the pause text checked below when read in tenths of a second:
        // 16777215 is 1677721.5 seconds, which is 19 days (1641600 seconds) and 36121.5 seconds
        // more, or 10:02:01.500.
        const OperatingSettings longest{OperatingSettings::ImpulseCancellable, 12959999, 16777215};
        SummaryTree& summary = window->summaryTree();
        // The nodes are created first, with their fixed texts, because the calls below replace the
        // text of a node that already exists.
        for (int index = 0; index < SummaryTree::NodeCount; ++index)
            summary.addNode(index, SummaryTree::fixedText(index));
        summary.setText(SummaryTree::Model, SummaryTree::modelText(QStringLiteral("ZELVO-40DX")));
        summary.setText(SummaryTree::Capacity, SummaryTree::capacityText(QStringLiteral("512")));
        summary.setText(SummaryTree::Version, SummaryTree::versionText(QStringLiteral("1.8")));
        summary.setText(SummaryTree::Identification,
                        SummaryTree::identificationText(identification));
        summary.setText(SummaryTree::MasterCount, SummaryTree::masterCountText(3));
        summary.showSettings(longest);
        RefreshKeyCount(summary, 512);
        // Confirms that the settings really produced the long texts this test is about. With
        // shorter ones the width checks would prove little.
        QCOMPARE(summary.text(SummaryTree::ModeLine),
                 QStringLiteral("Nacin rada:                   Impulsni sa prekidom"));
        QVERIFY(
            summary.text(SummaryTree::PauseLine).endsWith(QLatin1String("19dana  10:02:01.500")));
        window->expandTree();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        QTreeWidget* tree = window->treeView();
        // At most 45 percent of the window's design width, worked out in whole pixels, so that a
        // wide summary cannot push the grid aside.
        QVERIFY(tree->width() <= TmainForm::ClientWidth * 45 / 100); // the grid keeps its room
        // Taken from the tree, whose font may be smaller than the desktop's.
        const QFontMetrics metrics(tree->font());
        // A maximum of 0 means the tree has nothing to scroll to sideways. It is polled, as the
        // layout settles only after the window is shown.
        QTRY_COMPARE(tree->horizontalScrollBar()->maximum(), 0);
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            // The left edge includes the indentation of the node's level, so a short text deep in
            // the tree is judged as strictly as a long one at the root.
            const QRect place = tree->visualItemRect(*it);
            QVERIFY2(place.left() + metrics.horizontalAdvance((*it)->text(0)) <=
                         tree->viewport()->width(),
                     qPrintable((*it)->text(0)));
        }
    }

    // With a large desktop font the tree's font steps down only as far as it must: half a
    // point larger, the widest summary would not fit the tree's largest width.
    void summaryFontIsTheLargestThatFits_data()
    {
        QTest::addColumn<int>("pointSize"); // of the desktop's font
        QTest::newRow("13 points") << 13;
        QTest::newRow("16 points") << 16;
    }

    void summaryFontIsTheLargestThatFits()
    {
        // The widest the tree may become, in pixels. The first check below needs it as an upper
        // limit, the last one as the limit that a larger font breaks.
        constexpr int TreeLargestWidth = 460;
        QFETCH(int, pointSize);
        const QFont desktopFont = QApplication::font();
        // Restores the desktop font on every way out, as a failed check returns at once.
        const auto restoreFont =
            qScopeGuard([&desktopFont] { QApplication::setFont(desktopFont); });
        QFont large = desktopFont;
        large.setPointSize(pointSize);
        QApplication::setFont(large);
        // Only the constructor is run: the tree's font and width are already settled by then, and
        // nothing here needs the folders.
        window = std::make_unique<TmainForm>(*link, feedback);
        QTreeWidget* tree = window->treeView();
        const qreal chosen = tree->font().pointSizeF();
        // The premise of the test: the font had to shrink at all. If the desktop size fitted as it
        // is, there would be no step to judge.
        QVERIFY(chosen < pointSize);
        QVERIFY(tree->width() <= TreeLargestWidth);

        // The same tree measured at half a point more, without a limit.
        QFont larger = tree->font();
        // Half a point is the step being tested. If the window chose 10.5 points, the tree is
        // measured again at 11, and that width must pass 460, or 11 would have been the right
        // choice.
        larger.setPointSizeF(chosen + 0.5);
        tree->setFont(larger);
        // The huge maximum lifts the limit, so the resulting width is what the texts ask for.
        FitSummaryTree(*tree, 0, QWIDGETSIZE_MAX);
        QVERIFY2(tree->width() > TreeLargestWidth, qPrintable(QString::number(tree->width())));
    }

    // The summary's identification is the widest of all 31-character texts of one printable
    // device character, as a search that measures every one of them finds it.
    void summaryIdentificationIsTheWidestOfAllCharacters_data()
    {
        // Three families at six sizes, 18 rows in all. Rounding to whole pixels can make another
        // character the widest at another size, so a result for one size does not settle the rest.
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("pointSize");
        for (const QString& family : {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"),
                                      QStringLiteral("Liberation Sans")}) {
            for (const qreal size : {6.0, 8.5, 9.0, 11.0, 14.5, 20.0})
                QTest::addRow("%s %.1f", qPrintable(family), size) << family << size;
        }
    }

    // Compares the program's answer with a plain search over the characters. Both sides use the
    // same metrics, so the result holds for whichever font the system supplies for the family
    // name.
    void summaryIdentificationIsTheWidestOfAllCharacters()
    {
        QFETCH(QString, family);
        QFETCH(qreal, pointSize);
        QFont font(family);
        font.setPointSizeF(pointSize);
        const QFontMetrics metrics(font);
        int widest = 0;
        // Runs through the one-byte codes and leaves out the control characters, 0x7F to 0x9F;
        // those below 0x20 are never reached. The full text of 31 is measured, not one character
        // times 31, since rounding applies to the whole text.
        for (char16_t code = 0x20; code <= 0xFF; ++code) {
            if (code < 0x7F || code >= 0xA0)
                widest = qMax(widest, metrics.horizontalAdvance(QString(31, QChar(code))));
        }
        const QString node = WidestSummaryTexts(metrics).at(SummaryTree::Identification);
        // The node's text is the identification between two brackets: 33 characters become 31 by
        // starting at 1 and taking two fewer. Building the text again from the result proves that
        // nothing else was cut.
        const QString identification = node.mid(1, node.size() - 2); // within its brackets
        QCOMPARE(SummaryTree::identificationText(identification), node);
        QCOMPARE(identification.size(), 31);
        // Widths are compared, not characters, because two characters may be equally wide and
        // either would be a right answer.
        QCOMPARE(metrics.horizontalAdvance(identification), widest);
    }

    // The expected face of each command. The texts are compared letter by letter, so spellings
    // with and without diacritics, such as "uredjaj" and "uređaj", have to stay just as they stand
    // here.
    void commands_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("shortHint"); // without a hint: the caption, as Qt shows it
        QTest::addColumn<QString>("longHint");

        // An empty key sequence, for commands that have no shortcut of their own. A menu item may
        // still have one, as menus() shows for the disconnect.
        const QKeySequence none;
        QTest::newRow("actConnect")
            << "actConnect"
            << "Poveži" << QKeySequence(Qt::CTRL | Qt::Key_L) << "Connect"
            << "Povezivanje"
            << "Povezivanje sa uredjajem (uredjaj mora biti povezan USB kablom na racunar)";
        QTest::newRow("actDisconnect") << "actDisconnect"
                                       << "Oslobodi" << none << "Connect"
                                       << "Oslobodi"
                                       << "Prekini vezu sa uređajem";
        QTest::newRow("actChangeIdentification") << "actChangeIdentification"
                                                 << "Identifikacija" << none << "Connect"
                                                 << "Identifikacija"
                                                 << "";
        QTest::newRow("actSettings") << "actSettings"
                                     << "Podešavanja" << none << "Keys"
                                     << "Podešavanja"
                                     << "Podesavanje načina rada uredjaja";
        QTest::newRow("actChangeMasters") << "actChangeMasters"
                                          << "Promena mastera" << none << "Connect"
                                          << "Promena mastera"
                                          << "";
        QTest::newRow("actChangePassword") << "actChangePassword"
                                           << "Promena lozinke" << none << "Connect"
                                           << "Promena lozinke"
                                           << "";
        // The "&" marks the underlined letter and is dropped in the short hint: "&Dodaj novi"
        // shows as "Dodaj novi".
        QTest::newRow("actKeysAddNew") << "actKeysAddNew"
                                       << "&Dodaj novi" << none << "Keys"
                                       << "Dodaj novi"
                                       << "Dodaj novi kljuc";
        QTest::newRow("actKeysEditOwner") << "actKeysEditOwner"
                                          << "Izm&eni" << none << "Keys"
                                          << "Izmeni"
                                          << "Izmeni podatke o vlasniku";
        QTest::newRow("actKeysDeleteOne") << "actKeysDeleteOne"
                                          << "&Izbrisi jedan" << none << "Keys"
                                          << "Izbrisi jedan"
                                          << "Izbrisi oznaceni kljuc";
        QTest::newRow("actKeysDeleteAll") << "actKeysDeleteAll"
                                          << "Izbrisi &sve" << none << "Keys"
                                          << "Izbrisi sve"
                                          << "";
        QTest::newRow("actKeyChangeStatus") << "actKeyChangeStatus"
                                            << "Promena statusa" << none << "Keys"
                                            << "Promena statusa"
                                            << "";
        QTest::newRow("actWriteKeysTable") << "actWriteKeysTable"
                                           << "Upiši u uređaj" << none << "Keys"
                                           << "Upiši u uređaj"
                                           << "";
        QTest::newRow("actFileImport") << "actFileImport"
                                       << "Uvezi ključeve u listu" << none << "File"
                                       << "Open"
                                       << "Open a file";
        QTest::newRow("actFileExport") << "actFileExport"
                                       << "Sačuvaj listu" << none << "File"
                                       << "Sačuvaj"
                                       << "Sačuvaj listu ključeva";
        // The shortcut includes Shift because plain Ctrl+P already belongs to the connect item in
        // the menu.
        QTest::newRow("actFilePrint")
            << "actFilePrint"
            << "Štampaj listu…" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P) << "File"
            << "Štampaj"
            << "Štampaj registar ključeva po stanovima";
        QTest::newRow("actFileExit") << "actFileExit"
                                     << "Izlaz" << QKeySequence(Qt::CTRL | Qt::Key_Q) << "File"
                                     << "Izlaz"
                                     << "Izlaz iz programa";
        QTest::newRow("actHelpAbout")
            << "actHelpAbout"
            << "&O programu..." << none << "Help"
            << "About"
            << "Shows the program's icon, product name and version number";
    }

    // QTEST compares a value with the column of that name in the current row.
    void commands()
    {
        QFETCH(QString, name);
        const QAction* action = command(name);
        // Checked before use: a renamed or missing command would give null, and the next line
        // would crash the whole run.
        QVERIFY(action);
        QTEST(action->text(), "caption");
        QTEST(action->shortcut(), "shortcut");
        QTEST(action->property("category").toString(), "category");
        QTEST(action->toolTip(), "shortHint");
        QTEST(action->statusTip(), "longHint");
    }

    // Guards the command list itself. A command newly added as a direct child of the window fails
    // here until it is entered in CommandNames, and so is taken into the state checks too.
    void everyCommandIsInTheTable()
    {
        QStringList names;
        for (const QAction* action :
             window->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Skips the controls that mirror a command, recognised by the underscore, and the
            // actions that stand for a whole menu.
            if (!action->objectName().contains(QLatin1Char('_')) && !action->menu())
                names << action->objectName();
        }
        // Actions without an object name are taken out, as nothing could look them up. Both lists
        // are then sorted, because the order in which the window created them does not matter.
        names.removeAll(QString());
        names.sort();
        QStringList expected = CommandNames + QStringList{"actFilePrint"};
        expected.sort();
        QCOMPARE(names, expected);
    }

    // Each item as "caption (command)", a separator line as "-".
    void menus()
    {
        // The whole menu bar becomes a list of lines, one for each menu, so a moved, missing or
        // renamed item shows up in a single comparison.
        QStringList shown;
        for (const QAction* menuAction : window->menuBar()->actions()) {
            QStringList items;
            // A separator is recognised first, as it has neither a caption nor a command. For
            // other items the part of the name before the underscore tells the command, so a right
            // caption on the wrong command is noticed too.
            for (const QAction* item : menuAction->menu()->actions())
                items << (item->isSeparator()
                              ? QStringLiteral("-")
                              : item->text() + QStringLiteral(" (") +
                                    item->objectName().section(QLatin1Char('_'), 0, 0) +
                                    QLatin1Char(')'));
            shown << menuAction->text() + QStringLiteral(": ") + items.join(QStringLiteral(", "));
        }
        QCOMPARE(shown,
                 (QStringList{
                     "Aplikacija: Izlaz (actFileExit)",
                     "Uređaj: Poveži (actConnect), Oslobodi (actDisconnect), -, Identifikacija "
                     "(actChangeIdentification), Podešavanja (actSettings), Promena mastera "
                     "(actChangeMasters), Promena lozinke (actChangePassword)",
                     "Ključevi: &Dodaj novi (actKeysAddNew), Izm&eni (actKeysEditOwner), &Izbriši "
                     "jedan (actKeysDeleteOne), Izbriši &sve (actKeysDeleteAll), -, Promena "
                     "statusa (actKeyChangeStatus), -, Uvezi ključeve u listu (actFileImport), "
                     "Sačuvaj listu ključeva (actFileExport), Štampaj listu… (actFilePrint)",
                     "&Zgrada: &Otvori registar zgrade… (actBuildingOpen), &Novi registar "
                     "zgrade… (actBuildingNew), &Registar zgrade (actBuildingShow), Š&tampaj "
                     "registar zgrade… (actBuildingPrint), -, &Dodaj "
                     "ovaj ulaz u registar (actBuildingAdoptEntrance), &Učitaj tabelu ulaza iz "
                     "registra (actBuildingLoadEntrance), -, Sve &zgrade… "
                     "(actBuildingOverview), -, De&ljenje… (actBuildingSharing), "
                     "Sin&hronizuj (actBuildingSync), Su&kobi… (actBuildingConflicts)",
                     "&Pomoć: &O programu... (actHelpAbout)"}));
        QCOMPARE(window->menuBar()->actions().at(0)->statusTip(),
                 QStringLiteral("File related commands"));
        // Looks at any depth below the window, unlike command(), and is used for the items that
        // differ from their command.
        const auto item = [this](const char* name) {
            return window->findChild<QAction*>(QLatin1String(name));
        };
        // The disconnect command has no shortcut; its menu item supplies one. The two items after
        // it have a hint of their own, spelled differently from the command's.
        QCOMPARE(item("actDisconnect_menu")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QCOMPARE(item("actKeysDeleteOne_menu")->statusTip(),
                 QStringLiteral("Izbriši označeni ključ"));
        QCOMPARE(item("actSettings_menu")->statusTip(),
                 QStringLiteral("Podešavanje parametara rada uređaja"));
    }

    // The names a screen reader reads out, by the object name of the widget. The panels need one
    // just as the input widgets do.
    void accessibleNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("tree") << "TreeView"
                              << "Uređaj";
        QTest::newRow("grid") << "dbgrdKeysTable"
                              << "Ključevi";
        QTest::newRow("search field") << "edtSearch"
                                      << "Pretraga:";
        QTest::newRow("search clear button") << "search clear button"
                                             << "Obriši pretragu";
        QTest::newRow("progress bar") << "Gauge"
                                      << "Napredak";
        QTest::newRow("hint panel") << "StatusBar1Hint"
                                    << "Opis i poruke";
        QTest::newRow("version panel") << "StatusBar1Version"
                                       << "Verzija programa";
        QTest::newRow("register panel") << "lblBuildingFile"
                                        << "Registar zgrade";
    }

    // Asks through Qt's accessibility interface, as a screen reader does, so it does not matter
    // whether a name was set directly or comes from a label.
    void accessibleNames()
    {
        QFETCH(QString, control);
        // The clear button is created by the line edit itself and has no entry under this name, so
        // it is found as the tool button inside the search field.
        QWidget* widget =
            control == QLatin1String("search clear button")
                ? window->findChild<QLineEdit*>("edtSearch")->findChild<QToolButton*>()
                : window->findChild<QWidget*>(control);
        QVERIFY(widget);
        QTEST(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), "name");
    }

    // A screen reader selects a row through the table interface; the commands then act on it.
    void rowSelectedByAScreenReaderIsCurrent()
    {
        // The serial numbers differ, so the deleted key can be recognised by its ID at the end.
        QList<KeyRecord> records;
        for (int row = 0; row < 5; ++row)
            records << KeyRecord{KeyIdFromRom(RomWithCheckByte(0x01, row + 1)),
                                 QStringLiteral("Vlasnik %1").arg(row), row, ActiveStatus};
        window->keysTable().replaceAll(records);
        window->enterConnectedState(true);
        showActive();
        QTableView* grid = window->keysGrid();
        // Starts on another row than the one selected later. A selection that never reached the
        // table would leave 1, not 3.
        grid->selectRow(1);
        QCOMPARE(window->keysTable().currentRow(), 1);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(accessible && accessible->tableInterface());
        QVERIFY(accessible->tableInterface()->selectRow(3));
        QCOMPARE(window->keysTable().currentRow(), 3);
        // Answers the coming question with yes in advance, as nobody is there to click.
        feedback.confirmations = {true};
        window->actKeysDeleteOne->trigger();
        QCOMPARE(window->keysTable().rowCount(), 4);
        // A result of -1 means not found. The key that went is the one the screen reader selected,
        // not the one selected before it.
        QCOMPARE(window->keysTable().findKeyId(records[3].KeyID, Qt::CaseSensitive), -1);
    }

    // Checks that the label belongs to the field, that both sit in line with the grid and the
    // tree, and that Tab passes through in the order seen.
    void searchFieldAboveTheGrid()
    {
        showActive();
        auto* field = window->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
        auto* label = window->findChild<QLabel*>(QStringLiteral("lblSearch"));
        QCOMPARE(label->text(), QStringLiteral("Pretraga:"));
        QCOMPARE(label->buddy(), field);
        QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name),
                 QStringLiteral("Pretraga:"));
        // Converts to window coordinates. The widgets may have different parents, so their own
        // positions could not be compared.
        const auto place = [this](const QWidget* widget) {
            return QRect(widget->mapTo(window.get(), QPoint()), widget->size());
        };
        const QRect grid = place(window->keysGrid());
        const QRect tree = place(window->treeView());
        QCOMPARE(place(label).left(), grid.left());
        QVERIFY(place(field).bottom() < grid.top());
        // The label and the field differ in height, so the higher of the two edges is the one that
        // has to line up with the top of the tree.
        QCOMPARE(qMin(place(label).top(), place(field).top()), tree.top());
        QCOMPARE(grid.bottom(), place(window->gauge()).bottom());
        // The focus goes from the tree to the search field, then to the grid.
        window->treeView()->setFocus();
        // The key is sent to the widget that holds the focus, as the keyboard would do. The next
        // one goes to the field for the same reason.
        QTest::keyClick(window->treeView(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window->keysGrid());
    }

    void statusBarPanels()
    {
        window->show();
        QCOMPARE(window->findChild<QLabel*>("StatusBar1Version")->text(),
                 QStringLiteral("   v1.08"));
        // The event Qt sends when the pointer rests on a control. Sending it directly avoids
        // moving a real pointer.
        QStatusTipEvent hint(command("actFileExit")->statusTip());
        QApplication::sendEvent(window.get(), &hint);
        QCOMPARE(window->findChild<QLabel*>("StatusBar1Hint")->text(),
                 QStringLiteral("Izlaz iz programa"));
    }

    // Connecting answers to Ctrl+L and Ctrl+P, disconnecting to Ctrl+O. The rows for the wrong
    // state expect nothing to happen, since a disabled action ignores its shortcut.
    void shortcuts_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("connectsExpected");
        QTest::addColumn<bool>("disconnectExpected");
        QTest::newRow("Ctrl+L, Disconnected")
            << State::Disconnected << int(Qt::Key_L) << 1 << false;
        QTest::newRow("Ctrl+P, Disconnected")
            << State::Disconnected << int(Qt::Key_P) << 1 << false;
        QTest::newRow("Ctrl+O, Disconnected")
            << State::Disconnected << int(Qt::Key_O) << 0 << false;
        QTest::newRow("Ctrl+L, Connected") << State::ConnectedEmpty << int(Qt::Key_L) << 0 << false;
        QTest::newRow("Ctrl+P, Connected") << State::ConnectedEmpty << int(Qt::Key_P) << 0 << false;
        QTest::newRow("Ctrl+O, Connected") << State::ConnectedEmpty << int(Qt::Key_O) << 0 << true;
    }

    void shortcuts()
    {
        QFETCH(State, state);
        QFETCH(int, key);
        // Filled so that a disconnect has a tree to clear; clearing it writes the "disconnected"
        // line looked for below.
        fillTree();
        enter(state);
        showActive();
        QTest::keyClick(window.get(), Qt::Key(key), Qt::ControlModifier);
        QTEST(connects, "connectsExpected");
        QFETCH(bool, disconnectExpected);
        QCOMPARE(feedback.lines.contains("disconnected"), disconnectExpected);
        QCOMPARE(command("actConnect")->isEnabled(),
                 state == State::Disconnected || disconnectExpected);
    }

    void ctrlQClosesAtOnce()
    {
        enter(State::ConnectedWithKeys);
        window->actWriteKeysTable->setEnabled(true); // unsaved changes ask nothing
        showActive();
        QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
        // Hidden straight after the key click, without waiting, so no question can have come in
        // between.
        QVERIFY(!window->isVisible());
        QVERIFY(feedback.lines.isEmpty());
    }

    // While a dialog or a connect keeps the window disabled, closing it is refused.
    void closeRefusedWhileDisabled()
    {
        window->show();
        window->setEnabled(false);
        // close() returns false when the window refuses, and the window must then still be on
        // screen.
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        // The same call succeeds once the window is enabled, so it was the disabled state that
        // held it back.
        window->setEnabled(true);
        QVERIFY(window->close());
    }

    void disconnectEndsTheSession()
    {
        fillTree();
        enter(State::ConnectedWithKeys);
        // The progress bar gets a value and the link is reopened first, so that the checks below
        // see the disconnect reset them and not merely the state they started in.
        window->gauge()->setValue(40);
        link->ReopenLink(0);
        window->actDisconnect->trigger();
        QCOMPARE(window->treeView()->topLevelItemCount(), 0);
        QCOMPARE(window->gauge()->value(), 0);
        QCOMPARE(window->keysTable().rowCount(), 0);
        QVERIFY(link->isClosed());
        QVERIFY(command("actConnect")->isEnabled());
        QVERIFY(!command("actKeysAddNew")->isEnabled());
    }

    // ---- unsent changes -------------------------------------------------------------------

    void unsentChangesKept_data()
    {
        // Carried as a plain int and cast back in the test, as no metatype is declared for Ending.
        QTest::addColumn<int>("ending");
        QTest::addColumn<bool>("changed");
        // The names are the row titles and use the captions an operator sees. Five endings, with
        // and without a change, give ten rows.
        const std::pair<const char*, Ending> endings[] = {
            {"Oslobodi", Ending::Disconnect},
            {"Ctrl+O", Ending::DisconnectByCtrlO},
            {"closing the window", Ending::Close},
            {"Izlaz", Ending::Exit},
            {"the gate finds the device gone", Ending::GateFindsTheDeviceGone}};
        for (const auto& [name, ending] : endings) {
            QTest::addRow("%s, changed", name) << int(ending) << true;
            QTest::addRow("%s, as connected", name) << int(ending) << false;
        }
    }

    // A table whose changes were not uploaded is kept, with a journal line, before it goes; at
    // once, without a question. One as the device holds it leaves nothing behind.
    void unsentChangesKept()
    {
        QFETCH(int, ending);
        QFETCH(bool, changed);
        fillTree();
        // Becomes part of the file name and of the journal entry, both checked below.
        window->deviceSession().Identification = "Ulaz A";
        // What the device is taken to hold. It equals the row that enter() puts into the table, so
        // at first there is no difference and nothing to keep.
        window->deviceSession().ConnectedKeys = {sampleKey()};
        enter(State::ConnectedWithKeys);
        const KeyRecord added{"0A-000000000001-01", "Ana", 3, ActiveStatus};
        if (changed) {
            window->keysTable().append(added);
            // Appending a row does not by itself stand for an edit by the operator; this call
            // tells the window that the table was changed.
            window->KeyTableChanged();
        }

        end(Ending(ending));

        // A question would appear as a line with "confirm" in it. Other lines are allowed, as the
        // unplugged device does cause messages.
        QVERIFY(!feedback.lines.join('\n').contains("confirm"));
        if (!changed) {
            // Not even a journal: the folder stays without files when there was nothing to keep.
            QCOMPARE(backupFiles(), QStringList());
            return;
        }
        const QStringList files = backupFiles();
        // The journal and the kept list. The count is checked first, as the next lines index into
        // the list.
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0], "Dnevnik upisa.csv");
        // The name carries the identification and the time of day, which the test cannot know, so
        // only its shape is compared: date, time and extension.
        QVERIFY2(
            QRegularExpression("^Neupisano_Ulaz A_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.zvk$")
                .match(files[1])
                .hasMatch(),
            qPrintable(files[1]));
        // The file is read back with the program's own reader. It must hold the table as it was on
        // screen, the device's row and the added one, before the disconnect emptied it.
        const KeyListReadResult kept = ReadKeyList(backupFolder() + '/' + files[1]);
        QCOMPARE(kept.rows, (QList<KeyRecord>{sampleKey(), added}));
        const QList<UploadJournalEntry> journal =
            ReadUploadJournal(backupFolder() + "/Dnevnik upisa.csv").value();
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal[0].identification, "Ulaz A");
        QCOMPARE(journal[0].result, "neupisano");
        // Nothing reached the device, so the entry counts no written rows, though the file holds
        // two.
        QCOMPARE(journal[0].rowsWritten, 0);
        // Counted against the device's keys: two rows in the table and one on the device make one
        // added.
        QCOMPARE(journal[0].changes.added, 1);
        // No copy of the earlier contents is made here; the only file named is the list that was
        // kept.
        QCOMPARE(journal[0].beforeFile, QString());
        QCOMPARE(journal[0].writtenFile, files[1]);
    }

    // A table that cannot be kept is emptied only once the operator has read why.
    void unsentChangesThatCannotBeKept()
    {
        // Opening for writing creates the file, and the temporary object closes it again at once.
        // A regular file of that name keeps the folder from being made.
        QVERIFY(QFile(backupFolder()).open(QIODevice::WriteOnly)); // a file where the folder goes
        fillTree();
        enter(State::ConnectedWithKeys);
        window->KeyTableChanged();
        window->actDisconnect->trigger();
        // Exactly two lines, and their order is the point: the error comes before the tree is
        // cleared. The operator thus reads the reason while the table still exists.
        QCOMPARE(feedback.lines.size(), 2);
        // The message names the folder between two carriage returns. What follows it is left open,
        // as the cause comes in other words on other systems.
        QVERIFY2(feedback.lines[0].startsWith("error: Rezervna kopija nije sačuvana:\r" +
                                              backupFolder() + '\r'),
                 qPrintable(feedback.lines[0]));
        QCOMPARE(feedback.lines[1], "disconnected");
        QCOMPARE(window->keysTable().rowCount(), 0);
    }

    // Start-up with its folders makeable, blocked or without a place to go. The temporary folder
    // is unknown when the rows are built, so the paths hold a "%1" that the test fills in.
    void folders_data()
    {
        QTest::addColumn<QString>("documentsFolder"); // below the temporary folder
        QTest::addColumn<QString>("fileInTheWay");    // a regular file where a folder goes
        QTest::addColumn<QStringList>("lines");       // "%1" is the temporary folder
        QTest::addColumn<QStringList>("folders");     // there afterwards

        const QString data = QStringLiteral("%1/docs/ZELVO-40DX Device Menagement");
        const QString keyLists = data + QStringLiteral("/Liste kljuceva");
        const QString failed = QStringLiteral("error: Neuspelo pravljenje direktorijuma: ");
        QTest::newRow("both made") << "docs"
                                   << "" << QStringList{} << QStringList{data, keyLists};
        // Only one error is expected: the key-list folder lies inside the data folder and is not
        // reported on its own once that one has failed.
        QTest::newRow("data folder blocked")
            << "docs"
            << "docs/ZELVO-40DX Device Menagement" << QStringList{failed + data} << QStringList{};
        QTest::newRow("key-list folder blocked")
            << "docs"
            << "docs/ZELVO-40DX Device Menagement/Liste kljuceva" << QStringList{failed + keyLists}
            << QStringList{data};
        // The missing parent is not created along the way: the data folder is reported as failed
        // instead.
        QTest::newRow("documents folder missing")
            << "missing/docs"
            << "" << QStringList{failed + "%1/missing/docs/ZELVO-40DX Device Menagement"}
            << QStringList{};
        // An empty path stands for a system that names no documents folder. It has a message of
        // its own, since there is no path to show.
        QTest::newRow("no documents folder")
            << ""
            << "" << QStringList{"error: Could not find MyDocuments folder location."}
            << QStringList{};
    }

    void folders()
    {
        QFETCH(QString, documentsFolder);
        QFETCH(QString, fileInTheWay);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, folders);
        QTemporaryDir root;
        // Made in each row, also for those that point elsewhere, so "missing/docs" differs only by
        // its missing parent.
        QDir(root.path()).mkdir(QStringLiteral("docs"));
        if (!fileInTheWay.isEmpty()) {
            // Creates the folders leading to the blocking file. In the key-list row this already
            // makes the data folder, so that row also shows that an existing folder is no error.
            QDir(root.path()).mkpath(QFileInfo(root.filePath(fileInTheWay)).path());
            QFile blocker(root.filePath(fileInTheWay));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // A new window, because the one from init() has already been started up with another
        // folder. Its start-up left no lines, so the comparison below sees only this one's.
        TmainForm fresh(*link, feedback);
        fresh.FormCreate(documentsFolder.isEmpty() ? QString() : root.filePath(documentsFolder));
        // A folder that cannot be made is reported but must not leave the program disabled.
        QVERIFY(fresh.isEnabled()); // start-up goes on
        for (QString& line : lines)
            line.replace(QLatin1String("%1"), root.path());
        QCOMPARE(feedback.lines, lines);
        for (const QString& folder : folders)
            QVERIFY2(QFileInfo(folder.arg(root.path())).isDir(), qPrintable(folder));
        // The two paths are compared only when both folders exist, which is the row without
        // expected messages. There the list holds the data folder first and the key-list folder
        // second.
        if (lines.isEmpty()) {
            QCOMPARE(fresh.DataFolder(), folders.at(0).arg(root.path()));
            QCOMPARE(fresh.KeyListFolder(), folders.at(1).arg(root.path()));
        }
    }

    void existingFoldersAreKept()
    {
        // The folder exists already, made when init() started the window up.
        const QString keyLists = window->KeyListFolder();
        QFile kept(keyLists + QStringLiteral("/lista.zvk"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        // Acts as the next start of the program on the same documents folder: it must neither
        // complain nor remove the list lying there.
        TmainForm again(*link, feedback);
        again.FormCreate(documents->path());
        QVERIFY(feedback.lines.isEmpty());
        QVERIFY(kept.exists());
    }

    // The beep tells the operator that there is no key to act on. It depends on the rows, not on
    // the connection, as both states are connected ones.
    void contextMenuBeepsOnAnEmptyTable_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << State::ConnectedEmpty << QStringList{"beep"};
        QTest::newRow("with a key") << State::ConnectedWithKeys << QStringList{};
    }

    void contextMenuBeepsOnAnEmptyTable()
    {
        QFETCH(State, state);
        enter(state);
        window->show();
        QTableView* grid = window->keysGrid();
        auto* menu = window->findChild<QMenu*>(QStringLiteral("PopupMenuKeys"));
        // The signal is sent directly instead of by a right click, so no position of a row has to
        // be worked out, which the empty table would not have.
        emit grid->customContextMenuRequested(QPoint(20, 20));
        QTEST(feedback.lines, "lines");
        QTRY_VERIFY(menu->isVisible()); // opens in any case
        const QList<QAction*> items = menu->actions();
        // The first entry is the command itself; the other two are separate actions with captions
        // of their own, so it is checked that they follow their command. The positions are fixed:
        // a new entry above them shifts the indexes.
        QCOMPARE(items.at(0), window->actKeyChangeStatus);
        QCOMPARE(items.at(2)->text(), QStringLiteral("Izm&eni (Edit)"));
        QCOMPARE(items.at(2)->isEnabled(), window->actKeysEditOwner->isEnabled());
        QCOMPARE(items.at(4)->isEnabled(), window->actKeysDeleteOne->isEnabled());
        // An open popup would take the keyboard and mouse of what comes next.
        menu->hide();
    }

    // The key register's print preview: also in the grid's context menu, by Ctrl+Shift+P, while
    // the key table holds a row.
    void printCommandFollowsTheKeyTable()
    {
        QAction* print = window->actFilePrint;
        auto* popup = window->findChild<QMenu*>(QStringLiteral("PopupMenuKeys"));
        QCOMPARE(popup->actions().constLast(), print);

        // Being connected is not enough, and appending a row is enough: no state is entered in
        // between, so the command must react to the table itself.
        enter(State::ConnectedEmpty);
        QVERIFY(!print->isEnabled());
        window->keysTable().append(sampleKey());
        QVERIFY(print->isEnabled());

        int pages = 0;
        QString title;
        showActive();
        // The preview is modal, and the key click below does not return until it is closed. The
        // timer fires inside the preview's own event loop, reads what is needed and closes it.
        QTimer::singleShot(0, this, [&] {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            // Without a preview the title stays empty and the page count 0, so the comparisons
            // after the key click fail instead of the test hanging.
            if (!preview)
                return;
            title = preview->windowTitle();
            pages = preview->findChild<QPrintPreviewWidget*>()->pageCount();
            preview->reject();
        });
        QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(title, QStringLiteral("Štampaj listu ključeva"));
        QCOMPARE(pages, 1);

        // Ending the session empties the table, and with the last row the command goes too.
        window->actDisconnectExecute();
        QVERIFY(!print->isEnabled());
    }

    void controlsRunTheirCommand()
    {
        enter(State::Disconnected);
        auto* menuConnect = window->findChild<QAction*>(QStringLiteral("actConnect_menu"));
        // The item adds a second shortcut to the connect command, whose own is Ctrl+L, but shows
        // the same short hint.
        QCOMPARE(menuConnect->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        QCOMPARE(menuConnect->toolTip(), QStringLiteral("Povezivanje"));
        // Triggering the item must run the command once. The second try, with the command
        // disabled, must leave the count at 1: the item is disabled along with it.
        menuConnect->trigger();
        QCOMPARE(connects, 1);
        window->actConnect->setEnabled(false);
        QVERIFY(!menuConnect->isEnabled());
        menuConnect->trigger();
        QCOMPARE(connects, 1);
    }

    // Writes the bar out as one line, "|" for a separator and the command's name for a button, and
    // checks the sizes on the way. Pairs of separators are part of the layout and count.
    void toolBarLayout()
    {
        window->show();
        auto* toolBar = window->findChild<QToolBar*>(QStringLiteral("ToolBar"));
        QStringList items;
        for (QAction* action : toolBar->actions()) {
            QWidget* widget = toolBar->widgetForAction(action);
            if (action->isSeparator()) {
                items << QStringLiteral("|");
                QCOMPARE(widget->width(), 8);
            } else {
                items << action->objectName().section(QLatin1Char('_'), 0, 0);
                QCOMPARE(widget->size(), QSize(89, 52));
                QVERIFY(widget->isVisible()); // nothing is pushed off the bar
            }
        }
        QCOMPARE(items.join(QLatin1Char(' ')),
                 QStringLiteral("| | actConnect actDisconnect | | actChangeIdentification "
                                "actSettings actChangeMasters actChangePassword | | "
                                "actKeysAddNew actKeysEditOwner actKeysDeleteOne "
                                "actKeysDeleteAll | actWriteKeysTable | |"));
        // The button has a hint of its own, with other wording than the command's. Both are
        // checked so that neither overwrites the other.
        const auto* settings = window->findChild<QAction*>(QStringLiteral("actSettings_button"));
        QCOMPARE(settings->statusTip(), QStringLiteral("Podešavanje parametara rada uređaja"));
        QCOMPARE(window->actSettings->statusTip(),
                 QStringLiteral("Podesavanje načina rada uredjaja"));
    }

    // Every command without a mouse: Tab goes from the grid's neighbours to the tool bar's
    // buttons in the order they stand, and back to the tree.
    void tabReachesTheToolBarButtonsInOrder()
    {
        enter(State::ConnectedWithKeys);
        // A disabled button is skipped by Tab, so the upload button is enabled to be reachable as
        // the last one.
        window->actWriteKeysTable->setEnabled(true);
        showActive();
        window->keysGrid()->setFocus();
        // Plain Tab stays within the grid and moves between its columns; with Ctrl it leaves the
        // grid.
        QTest::keyClick(window->keysGrid(), Qt::Key_Tab, Qt::ControlModifier);
        QStringList reached;
        // Follows Tab as long as the focus is on a tool button and notes the command of each. The
        // loop ends at the first other widget, which the last line expects to be the tree.
        while (qobject_cast<QToolButton*>(QApplication::focusWidget())) {
            reached << static_cast<QToolButton*>(QApplication::focusWidget())
                           ->defaultAction()
                           ->objectName()
                           .section(QLatin1Char('_'), 0, 0);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Connect is unavailable while Connected and is skipped.
        QCOMPARE(reached, (QStringList{"actDisconnect", "actChangeIdentification", "actSettings",
                                       "actChangeMasters", "actChangePassword", "actKeysAddNew",
                                       "actKeysEditOwner", "actKeysDeleteOne", "actKeysDeleteAll",
                                       "actWriteKeysTable"}));
        QCOMPARE(QApplication::focusWidget(), window->treeView());
    }

    // The keypad's Enter is a different key code from the main one and arrives with the keypad
    // modifier, so it needs a row of its own.
    void toolBarButtonsPressWithTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }

    void toolBarButtonsPressWithTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        enter(State::ConnectedWithKeys);
        window->actWriteKeysTable->setEnabled(true);
        showActive();
        auto* toolBar = window->findChild<QToolBar*>(QStringLiteral("ToolBar"));
        // Looked up through the command itself, which is on the bar directly. widgetForAction()
        // gives null for an action that is not.
        QWidget* upload = toolBar->widgetForAction(window->actWriteKeysTable);
        // Given with the reason Tab, as if the operator had arrived by keyboard. The focus is
        // verified next, since a key sent to a widget without it would prove less.
        upload->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), upload);
        QTest::keyClick(upload, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // One entry means the key pressed the button exactly once and passed the access check.
        QCOMPARE(opened, QList<Dialog>{Dialog::WriteKeysTable});
    }

    // In the grid Tab moves between the columns; Ctrl+Tab and Ctrl+Shift+Tab leave it, Enter
    // edits the current row and Delete asks to delete it.
    void gridKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focus"); // afterwards; empty: a key owner dialog's
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("Tab stays")
            << int(Qt::Key_Tab) << int(Qt::NoModifier) << "dbgrdKeysTable" << QStringList{};
        QTest::newRow("Ctrl+Tab to the tool bar")
            << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "actDisconnect" << QStringList{};
        // Qt reports Shift+Tab as a key of its own, Backtab, with Shift still among the modifiers.
        QTest::newRow("Ctrl+Shift+Tab to the search field")
            << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << "edtSearch"
            << QStringList{};
        QTest::newRow("Enter edits")
            << int(Qt::Key_Return) << int(Qt::NoModifier) << "" << QStringList{};
        // The question is answered with no in the test, so the expected line shows that it was
        // asked while the row stays.
        QTest::newRow("Delete deletes one")
            << int(Qt::Key_Delete) << int(Qt::NoModifier) << "dbgrdKeysTable"
            << QStringList{"confirm warning: Da li ste sigurni da zelite izbrisati kljuc?"};
    }

    void gridKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        QList<KeyRecord> records;
        for (int row = 0; row < 3; ++row)
            records << KeyRecord{KeyIdFromRom(RomWithCheckByte(0x01, row + 1)),
                                 QStringLiteral("Vlasnik %1").arg(row), row, ActiveStatus};
        window->keysTable().replaceAll(records);
        window->enterConnectedState(true);
        showActive();
        QTableView* grid = window->keysGrid();
        grid->setFocus();
        // The middle of three rows, so a key that moved the selection up or down would be noticed.
        grid->selectRow(1);
        // Used only by the Delete row; the other keys ask nothing.
        feedback.confirmations = {false};
        QTest::keyClick(grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTEST(feedback.lines, "lines");
        QCOMPARE(window->keysTable().rowCount(), 3);
        QWidget* focused = QApplication::focusWidget();
        if (focus.isEmpty()) {
            // The edit dialog is open while the test runs on, so it can be looked up and closed
            // here without a timer.
            TfrmKeyOwner* dialog = openKeyOwner();
            QVERIFY(dialog);
            QCOMPARE(dialog->mode(), TfrmKeyOwner::Mode::Edit);
            // Shows that the dialog was opened for the current row, 1, and not for the first one.
            QCOMPARE(dialog->findChild<QLineEdit*>("ledtVlasnik")->text(), records[1].Owner);
            dialog->close();
            // Asks for the window's own focus widget, not the application's, which may be unset
            // until the window is active again.
            QCOMPARE(window->focusWidget(), grid); // the keyboard goes on in the grid
            return;
        }
        // Tool buttons are recognised by the command of their action, other widgets by their own
        // object name. The focus column therefore holds either kind.
        auto* button = qobject_cast<QToolButton*>(focused);
        QCOMPARE(button ? button->defaultAction()->objectName().section(QLatin1Char('_'), 0, 0)
                        : focused->objectName(),
                 focus);
        QCOMPARE(window->keysTable().currentRow(), 1);
    }

    void doubleClickOnARowEdits()
    {
        window->keysTable().replaceAll({sampleKey()});
        window->enterConnectedState(true);
        showActive();
        QTableView* grid = window->keysGrid();
        // A cell of the first row, in its second column; the double click has to work on the row,
        // not only on the key ID.
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        // A person's double click: the first click, then the second one.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        TfrmKeyOwner* dialog = openKeyOwner();
        QVERIFY(dialog);
        QCOMPARE(dialog->mode(), TfrmKeyOwner::Mode::Edit);
        // The dialog does not block, so it is closed here to leave nothing open for the next test.
        dialog->close();
    }

    void ctrlFGoesToTheSearch()
    {
        enter(State::ConnectedWithKeys);
        showActive();
        auto* search = window->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
        // A text is already there, so that selecting it can be told from merely moving the focus.
        search->setText(QStringLiteral("ana"));
        window->keysGrid()->setFocus();
        QTest::keyClick(window->keysGrid(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), search);
        QCOMPARE(search->selectedText(), QStringLiteral("ana")); // typing replaces it
    }

    // The first panel tells what the search found, also after a hint and after a change of the
    // table; without a search it is left to the hints.
    void searchResultInTheStatusBar()
    {
        enter(State::ConnectedWithKeys);
        showActive();
        auto* search = window->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
        auto* panel = window->findChild<QLabel*>("StatusBar1Hint");
        // Typed without the diacritic and in lower case, and still expected to find "Petrović".
        // This is the sample key from enter(), hence the count of 1.
        QTest::keyClicks(search, QStringLiteral("petrovic"));
        QCOMPARE(panel->text(), QStringLiteral("Pronađeno: 1"));
        // A hint takes the panel over for as long as it lasts.
        QStatusTipEvent hint(window->actFileExit->statusTip());
        QApplication::sendEvent(window.get(), &hint);
        QCOMPARE(panel->text(), QStringLiteral("Izlaz iz programa"));
        // An event with an empty text is how Qt says that the hint is over. The panel then has to
        // return to the search result instead of going blank.
        QStatusTipEvent hintGone{QString()};
        QApplication::sendEvent(window.get(), &hintGone);
        QCOMPARE(panel->text(), QStringLiteral("Pronađeno: 1"));
        // A second matching owner is added while the search stands, so the count must go to 2
        // without another key press.
        window->keysTable().append({QStringLiteral("0A-000000000001-01"),
                                    QStringLiteral("Ana Petrović"), 3, ActiveStatus});
        QCOMPARE(panel->text(), QStringLiteral("Pronađeno: 2"));
        // The field now reads "petrovicx", which fits no owner. Zero hits have a sentence of their
        // own in place of a count.
        QTest::keyClicks(search, QStringLiteral("x"));
        QCOMPARE(panel->text(), QStringLiteral("Nema ključeva koji odgovaraju pretrazi."));
        search->clear();
        QCOMPARE(panel->text(), QString());
    }

    void aboutBox()
    {
        // Built on the stack after the window, so it is destroyed first, before the window that is
        // its parent.
        TAboutBox about(window.get());
        window->setAboutBox(&about);
        QString title;
        bool productBold = false;
        QSize iconSize;
        // The command shows the box modally and returns only when it is closed, so the values are
        // gathered from a timer running in the meantime. They are compared afterwards, where a
        // failure can end the test without leaving the box open.
        QTimer::singleShot(0, &about, [&] {
            title = about.windowTitle();
            productBold = about.findChild<QLabel*>(QStringLiteral("ProductName"))->font().bold();
            iconSize = about.findChild<QLabel*>(QStringLiteral("ProgramIcon"))->pixmap().size();
            QTest::keyClick(&about, Qt::Key_Return); // OK is the default button
        });
        window->actHelpAbout->trigger();
        QCOMPARE(title, QStringLiteral("About"));
        QVERIFY(productBold);
        QCOMPARE(iconSize, QSize(64, 64));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("ProductName"))->text(),
                 QStringLiteral("ZELVO-40DX DEVICE MENAGEMENT"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("Version"))->text(),
                 QStringLiteral("1.08.2"));
        // The Return key pressed in the timer has closed the box through its default button.
        QVERIFY(!about.isVisible());
    }
};

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// generated meta-object code, needed because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_MainWindow.moc"
