/*
 * Drives the register window and its key dialog as an operator would, with clicks, keys and
 * triggered commands, and checks the result in the model, in the recorded feedback and in the
 * focus. The layout tests build a window directly on a generated register. The dialog tests use
 * KeyDialogBench, which joins the window to a simulated device whose reader holds whatever key the
 * test puts there. A bench test opens the dialog, finds its controls by object name, fills and
 * accepts it, then compares the register. Undo is tested by changing the model directly and
 * watching the window's commands follow.
 */
#include "app/BuildingWindow.h"
#include "app/RegisterHistory.h"
#include "device/mpusb.h"
#include "keys/KeyOwnerFields.h"
#include "sim/SimulatedBackend.h"
#include "support/RecordingFeedback.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A building of the given entrances, each key stored at all of them; Petar's key first.
BuildingRegister building(int entrances, int keys)
{
    BuildingRegister reg;
    // The letter follows the index: entrance 0 is "Ulaz A, Bulevar 12", entrance 9 is "Ulaz J,
    // Bulevar 12".
    for (int entrance = 0; entrance < entrances; ++entrance)
        reg.entrances << QStringLiteral("Ulaz %1, Bulevar 12").arg(QChar(u'A' + entrance));
    // A key needs one state per entrance, in the order of reg.entrances.
    const QList<EntranceState> everywhere(entrances, EntranceState::Active);
    reg.keys.append({QStringLiteral("AF-000000598E15-01"),
                     QStringLiteral("Petar Petrović"),
                     12,
                     everywhere,
                     {}});
    // Starts at 1 because Petar is key 0, so 40 keys give 39 numbered residents. The number is
    // padded to the 12 digits of a serial: key 7 becomes 01-000000000007-01, in apartment 7.
    for (int key = 1; key < keys; ++key)
        reg.keys.append({QStringLiteral("01-%1-01").arg(key, 12, 10, QLatin1Char('0')),
                         QStringLiteral("Stanar %1").arg(key),
                         key,
                         everywhere,
                         {}});
    return reg;
}

// A building of ten entrances, one key stored at each.
BuildingRegister tenEntrances()
{
    return building(10, 1);
}

// The key in row 0 of the bench's register, also used to name it in the undo texts.
const QString RegisterKeyId = QStringLiteral("AF-000000598E15-01");
// The bench reports this as the master key of the connected device; the dialog must refuse to take
// it from the reader.
const QString MasterKeyId = QStringLiteral("A2-00000001B81C-02");

// The register window in a main window, its key dialog reading the reader of a simulated
// device while `connected` says the program is connected to it.
struct KeyDialogBench
{
    // The order of these members matters: the backend refers to the device, the link to the
    // backend and feedback, the history to the model. They are built in this order and destroyed
    // in reverse, so each outlives what refers to it.
    sim::Device device;
    sim::SimulatedBackend backend{device};
    RecordingFeedback feedback;
    Link link{backend, feedback};
    BuildingRegisterModel model;
    RegisterHistory history{model};
    QWidget mainWindow;
    // Owned by mainWindow as its child. mainWindow is declared after the model and history, so the
    // window is destroyed before them.
    BuildingWindow* window;
    // Looked up whenever the window asks for the device's master keys, so a test can change it
    // after the bench is built but must do so before opening the dialog.
    bool connected = true;

    KeyDialogBench()
    {
        BuildingRegister reg;
        reg.entrances = {QStringLiteral("Ulaz A"), QStringLiteral("Ulaz B"),
                         QStringLiteral("Garaza")};
        reg.keys.append({RegisterKeyId,
                         QStringLiteral("Petar Petrović"),
                         12,
                         {EntranceState::Active, EntranceState::Active, EntranceState::NotStored},
                         {}});
        // The path is only a name here: reset does not read it. A test that saves must give a path
        // of its own.
        model.reset(reg, QStringLiteral("/nonexistent/reg.csv"));
        window = new BuildingWindow(model, history, feedback, &mainWindow);
        // The last function answers two questions at once: no value means that no device is
        // connected, and a list means connected, with the master keys of that device. It holds the
        // bench's address, so a bench must stay where it was built.
        window->setKeyDevice({link, &mainWindow, [] { return nullptr; },
                              [this]() -> std::optional<QStringList> {
                                  if (!connected)
                                      return std::nullopt;
                                  return QStringList{MasterKeyId};
                              }});
        mainWindow.resize(800, 600);
        mainWindow.show();
        window->show();
    }

    // A dialog left open goes before the link and the register it works with.
    ~KeyDialogBench() { delete opened; }

    // The key dialog the command opened, shown.
    BuildingKeyDialog* open(QAction* command)
    {
        // The command returns while the dialog is still open, which lets the test go on to work
        // with it.
        command->trigger();
        // The command hands back no dialog, so it is looked for among the top-level widgets. The
        // visibility check passes over a closed dialog that has not been deleted yet.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<BuildingKeyDialog*>(widget);
                dialog && dialog->isVisible())
                opened = dialog;
        }
        // Null if the first command opened nothing, which the tests check before using the dialog.
        return opened;
    }

    // Becomes null by itself when the dialog is deleted on closing, so the destructor cannot
    // delete it twice.
    QPointer<BuildingKeyDialog> opened;
};

// Finds a child at any depth by its object name, and by its type if one is given. A misspelt name
// stops a debug build at the assert, with the name in the message.
template <typename T = QWidget> T* control(QWidget* dialog, const char* name)
{
    T* found = dialog->findChild<T*>(QLatin1String(name));
    Q_ASSERT_X(found, "control", name);
    return found;
}

// The ID comes in its three groups: check byte, serial, last group. A list with fewer entries
// empties the fields it does not reach.
void fill(QWidget* dialog, const QStringList& keyId, const QString& owner)
{
    control<QLineEdit>(dialog, "ledtCRC")->setText(keyId.value(0));
    control<QLineEdit>(dialog, "ledtSerial")->setText(keyId.value(1));
    control<QLineEdit>(dialog, "ledtFW")->setText(keyId.value(2));
    control<QLineEdit>(dialog, "ledtVlasnik")->setText(owner);
}

// Clicks the OK button instead of calling the dialog's slot, so the dialog's own checks run.
// Afterwards the dialog may be gone; a caller that still needs it holds a QPointer or expects a
// refusal.
void accept(QWidget* dialog)
{
    QTest::mouseClick(control<QPushButton>(dialog, "btnBuildingKeyOK"), Qt::LeftButton);
}

// The three groups in the order that fill() takes them, so the two can be compared directly.
QStringList shownKeyId(QWidget* dialog)
{
    return {control<QLineEdit>(dialog, "ledtCRC")->text(),
            control<QLineEdit>(dialog, "ledtSerial")->text(),
            control<QLineEdit>(dialog, "ledtFW")->text()};
}

// The ID must be a valid one, since the result is dereferenced without a check.
RomCode rom(const QString& keyId)
{
    return *KeyIdToRom(keyId);
}

using RegisterEdit = std::function<QString(BuildingRegisterModel&)>;

} // namespace

// Lets a test data column carry a function. The macro has to stand at global scope, so it comes
// after the unnamed namespace is closed.
Q_DECLARE_METATYPE(RegisterEdit)

class TestBuildingWindow : public QObject
{
    Q_OBJECT

private slots:
    // Every command is in the window's menu with a caption and a shortcut of its own, and each
    // view and field is named for a screen reader.
    void everyCommandByKeyboard()
    {
        BuildingRegisterModel model;
        model.reset(tenEntrances(), QStringLiteral("/nonexistent/reg.csv"));
        RecordingFeedback feedback;
        RegisterHistory history(model);
        BuildingWindow window(model, history, feedback);
        // Collects the shortcuts seen so far; each command is compared with those before it, which
        // covers every pair.
        QList<QKeySequence> shortcuts;
        for (QAction* command :
             {window.actBuildingAddKey, window.actBuildingEditKey, window.actBuildingRemoveKey,
              window.actBuildingLostKey, window.actBuildingReplaceKey,
              window.actBuildingAddEntrance, window.actBuildingSave}) {
            QVERIFY(!command->text().isEmpty());
            QVERIFY2(!command->shortcut().isEmpty(), qPrintable(command->text()));
            QVERIFY(!shortcuts.contains(command->shortcut()));
            shortcuts << command->shortcut();
        }
        // The platform's standard key for saving, not a fixed combination.
        QCOMPARE(window.actBuildingSave->shortcut(), QKeySequence(QKeySequence::Save));
        for (const char* name : {"tvBuildingKeys", "tvBuildingEntrances", "edtBuildingSearch"})
            QVERIFY(!window.findChild<QWidget*>(name)->accessibleName().isEmpty());
    }

    // Ten entrances fit a 1366×768 screen: the entrance columns scroll while ID and owner stay
    // in a view of their own.
    void tenEntrancesFitTheScreen()
    {
        BuildingRegisterModel model;
        model.reset(tenEntrances(), QStringLiteral("/nonexistent/reg.csv"));
        RecordingFeedback feedback;
        RegisterHistory history(model);
        BuildingWindow window(model, history, feedback);
        window.show();
        // The frame around a window is known only once it is on screen, and the size checks below
        // include it.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.frameGeometry().width() <= 1366);
        QVERIFY(window.frameGeometry().height() <= 768);
        auto* fixed = window.findChild<QTableView*>("tvBuildingKeys");
        auto* entrances = window.findChild<QTableView*>("tvBuildingEntrances");
        // Both views have the same columns and hide opposite parts. With ten entrances there are 3
        // + 10 + 1 = 14: columns 0 and 1 show in the fixed view, the other 12 in the scrolling
        // one.
        for (int column = 0; column < model.columnCount(); ++column) {
            const bool idOrOwner = column <= BuildingRegisterModel::OwnerColumn;
            QCOMPARE(fixed->isColumnHidden(column), !idOrOwner);
            QCOMPARE(entrances->isColumnHidden(column), idOrOwner);
        }
        // The ID and owner must be fully visible, because they are what tells the operator which
        // key a row of entrance cells belongs to.
        QVERIFY(fixed->width() >= fixed->columnWidth(0) + fixed->columnWidth(1));
        // The header's length is the sum of its visible columns. Being wider than the viewport
        // proves that the columns really scroll and were not squeezed to fit.
        QVERIFY(entrances->horizontalHeader()->length() > entrances->viewport()->width());
        // The search of the main window: case and diacritics ignored.
        window.findChild<QLineEdit*>("edtBuildingSearch")->setText(QStringLiteral("PETROVIC"));
        // The count comes from the view's own model, which the search filters; the register itself
        // keeps its key. "PETROVIC" finds "Petrović", "Marko" finds nobody.
        QCOMPARE(fixed->model()->rowCount(), 1);
        window.findChild<QLineEdit*>("edtBuildingSearch")->setText(QStringLiteral("Marko"));
        QCOMPARE(fixed->model()->rowCount(), 0);
    }
    // A key's ID and owner stand on the line of its own cells, with the grid at its top and
    // scrolled to its end, whether or not the entrance columns need to scroll sideways.
    void rowsLineUp_data()
    {
        QTest::addColumn<int>("entrances");
        // Three entrances and ten differ in whether a horizontal scroll bar is needed. Such a bar
        // takes height from one view only, which is what could push the rows apart.
        QTest::newRow("three entrances") << 3;
        QTest::newRow("ten entrances") << 10;
    }

    void rowsLineUp()
    {
        QFETCH(int, entrances);
        BuildingRegisterModel model;
        // Forty keys are more than the window shows at once, so the grid has to scroll down.
        model.reset(building(entrances, 40), QStringLiteral("/nonexistent/reg.csv"));
        RecordingFeedback feedback;
        RegisterHistory history(model);
        BuildingWindow window(model, history, feedback);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* fixed = window.findChild<QTableView*>("tvBuildingKeys");
        auto* cells = window.findChild<QTableView*>("tvBuildingEntrances");
        // Used twice, at the top of the grid and at its end. A failed comparison leaves only this
        // lambda, but the test is still recorded as failed.
        const auto verifyRowsLineUp = [&] {
            // Each viewport has its own origin, so the cell's corner is converted to window
            // coordinates before the two views are compared.
            const auto top = [&window](QTableView* view, int row, int column) {
                const QRect cell = view->visualRect(view->model()->index(row, column));
                return view->viewport()->mapTo(&window, cell.topLeft()).y();
            };
            const auto bottom = [&window](QTableView* view) {
                return view->viewport()->mapTo(&window, view->viewport()->rect().bottomLeft()).y();
            };
            // Equal tops alone are not enough: with viewports of different height the two views
            // would have different scroll ranges and part at the end.
            QCOMPARE(bottom(fixed), bottom(cells));
            // Rows outside the visible part have a position too, so all forty are compared.
            for (int row = 0; row < model.rowCount(); ++row)
                QCOMPARE(top(fixed, row, BuildingRegisterModel::OwnerColumn),
                         top(cells, row, BuildingRegisterModel::ApartmentColumn));
        };
        verifyRowsLineUp();
        fixed->setCurrentIndex(fixed->model()->index(0, 0));
        // Ctrl+End goes to the fixed view alone; the cells view has to follow it.
        QTest::keyClick(fixed, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(fixed->currentIndex().row(), model.rowCount() - 1);
        // Proves that the other view has scrolled, otherwise the second check would only repeat
        // the first.
        QVERIFY(cells->verticalScrollBar()->value() > 0);
        verifyRowsLineUp();
    }

    // A new key goes into the register with the entrances checked for it, its owner in Serbian
    // Latin, and becomes the grid's current row; the dialog has the main window disabled, the
    // register window in it, until it closes.
    void addKeyWithEntranceChecks_data()
    {
        QTest::addColumn<QString>("typedOwner");
        QTest::addColumn<QString>("owner");
        // One check per entrance in register order, with the state expected in the same place:
        // {true, false, true} must give {Active, NotStored, Active}.
        QTest::addColumn<QList<bool>>("checks");
        QTest::addColumn<QList<EntranceState>>("states");
        const auto A = EntranceState::Active;
        const auto N = EntranceState::NotStored;
        QTest::newRow("Ulaz A and the garage")
            << "Marko Marković"
            << "Marko Marković" << QList<bool>{true, false, true} << QList<EntranceState>{A, N, A};
        // Љ turns into the two letters Lj, Ђ into Đ and ћ into ć.
        QTest::newRow("Cyrillic owner")
            << "Љиљана Ђурић"
            << "Ljiljana Đurić" << QList<bool>{false, true, false} << QList<EntranceState>{N, A, N};
    }

    void addKeyWithEntranceChecks()
    {
        QFETCH(QString, typedOwner);
        QFETCH(QString, owner);
        QFETCH(QList<bool>, checks);
        QFETCH(QList<EntranceState>, states);
        KeyDialogBench bench;
        // A QPointer, because accepting the dialog may delete it and the test looks at it
        // afterwards.
        QPointer<BuildingKeyDialog> dialog = bench.open(bench.window->actBuildingAddKey);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), "Dodaj ključ");
        QVERIFY(!bench.mainWindow.isEnabled());
        QVERIFY(!bench.window->isEnabled());
        fill(dialog, {"0A", "000000000001", "01"}, typedOwner);
        control<QSpinBox>(dialog, "sedtGrupa")->setValue(7);
        control<QLineEdit>(dialog, "edtNote")->setText(QStringLiteral("rezervni"));
        // The check boxes are numbered by entrance. setChecked gives a full check or none, so an
        // inactive state does not arise here.
        for (int entrance = 0; entrance < checks.size(); ++entrance)
            control<QCheckBox>(dialog, qPrintable(QStringLiteral("chkEntrance%1").arg(entrance)))
                ->setChecked(checks[entrance]);
        accept(dialog);

        // Neither a refusal nor any other message may appear when a key is accepted.
        QVERIFY(bench.feedback.lines.isEmpty());
        QVERIFY(!dialog || !dialog->isVisible());
        QVERIFY(bench.mainWindow.isEnabled());
        QCOMPARE(bench.model.reg().keys.size(), 2);
        const RegisterKey expected{QStringLiteral("0A-000000000001-01"), owner, 7, states,
                                   QStringLiteral("rezervni")};
        QCOMPARE(bench.model.reg().keys.back(), expected);
        QVERIFY(bench.model.isModified());
        auto* grid = bench.window->findChild<QTableView*>("tvBuildingKeys");
        // The current cell is in the ID column of the new row, so its text is the new key's ID.
        QCOMPARE(grid->currentIndex().data().toString(), "0A-000000000001-01");
    }

    // Each refusal is shown as the key owner dialog shows it, with the focus where the
    // operator mends it; the dialog stays open and the register is left as it was.
    void refusalsLeaveTheRegister_data()
    {
        QTest::addColumn<QStringList>("keyId");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("checked");
        // The recorded line starts with the kind of message, so a row also fixes whether the
        // operator sees an error or a warning.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("focus");
        const QStringList good = {"0A", "000000000001", "01"};
        // The serial has 11 digits instead of 12. The owner is empty as well, yet only the
        // identifier is reported, so it is checked first.
        QTest::newRow("identifier not whole")
            << QStringList{"0A", "00000000001", "01"} << "" << true
            << "error: Popunite do kraja polja za ID kljuca!"
            << "ledtCRC";
        QTest::newRow("no owner") << good << "" << true
                                  << "error: Polje za ime vlasnika ne sme ostati prazno!"
                                  << "ledtVlasnik";
        QTest::newRow("owner the device cannot store")
            << good << "Ωmega" << true << "error: " + UnstorableOwnerText << "ledtVlasnik";
        // Petar's ID with F6 in place of its check byte AF. All fields are full, so only the check
        // byte can be refused.
        QTest::newRow("wrong check byte") << QStringList{"F6", "000000598E15", "01"} << "Marko"
                                          << true << "error: Niste pravilno uneli ID kljuca!"
                                          << "ledtCRC";
        // The ID is valid and belongs to row 0 of the bench's register.
        QTest::newRow("already in the register")
            << QStringList{"AF", "000000598E15", "01"} << "Marko" << true
            << "warning: U tabeli vec postoji kljuc sa tim ID-om!"
            << "ledtCRC";
        // The other entrances are left as the dialog opened them, which for a new key is
        // unchecked.
        QTest::newRow("no entrance checked")
            << good << "Marko" << false << "warning: " + BuildingKeyDialog::NoEntranceText
            << "chkEntrance0";
    }

    void refusalsLeaveTheRegister()
    {
        QFETCH(QStringList, keyId);
        QFETCH(QString, owner);
        QFETCH(bool, checked);
        QFETCH(QString, line);
        QFETCH(QString, focus);
        KeyDialogBench bench;
        // A copy, not a reference, so that it keeps the register as it was before the dialog.
        const BuildingRegister before = bench.model.reg();
        BuildingKeyDialog* dialog = bench.open(bench.window->actBuildingAddKey);
        QVERIFY(dialog);
        fill(dialog, keyId, owner);
        control<QCheckBox>(dialog, "chkEntrance1")->setChecked(checked);
        // Puts the focus on a control that no row expects, so the focus found later must have been
        // set by the refusal.
        control<QPushButton>(dialog, "btnBuildingKeyCancel")->setFocus();
        accept(dialog);

        // Exactly one message: the dialog stops at the first thing wrong and does not list the
        // rest.
        QCOMPARE(bench.feedback.lines, QStringList{line});
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->focusWidget()->objectName(), focus);
        QCOMPARE(bench.model.reg(), before);
        QVERIFY(!bench.model.isModified());
        // Still disabled, because the dialog is still open.
        QVERIFY(!bench.mainWindow.isEnabled());
    }

    // The reader of the connected device fills the identifier at a key's second sighting, as
    // in the key owner dialog; the device's master key at the reader is never taken.
    void readerFillsTheIdentifierButNotAMaster()
    {
        KeyDialogBench bench;
        // The master key is at the reader before the dialog opens, so the very first poll meets
        // it.
        bench.device.readerKey = rom(MasterKeyId);
        BuildingKeyDialog* dialog = bench.open(bench.window->actBuildingAddKey);
        QVERIFY(dialog);
        QVERIFY(control<QTimer>(dialog, "tmrAutoKey")->isActive());
        auto* fields = dialog->findChild<KeyOwnerFields*>();
        auto* masterLine = control<QLabel>(dialog, "lblMasterAtReader");
        // Polled by hand so that the test does not wait for the timer. Two sightings would be
        // enough to fill in an ordinary key, so the empty fields show that the master was refused
        // and not merely seen too few times.
        fields->pollReader();
        fields->pollReader();
        QCOMPARE(shownKeyId(dialog), (QStringList{"", "", ""}));
        QVERIFY(masterLine->isVisible());
        // A master is not even counted as a first sighting, so it cannot shorten the wait for the
        // next key.
        QVERIFY(!dialog->KeySeenOnce());

        bench.device.readerKey = rom(QStringLiteral("0A-000000000001-01"));
        fields->pollReader(); // the first sighting is ignored
        QCOMPARE(shownKeyId(dialog), (QStringList{"", "", ""}));
        fields->pollReader();
        QCOMPARE(shownKeyId(dialog), (QStringList{"0A", "000000000001", "01"}));
        // The line about the master goes away once another key is at the reader.
        QVERIFY(!masterLine->isVisible());
        // With the identifier filled, the focus moves on to the next thing to enter, the
        // apartment.
        QCOMPARE(dialog->focusWidget()->objectName(), "sedtGrupa");
        // One beep, for the key that was taken; the polls that met the master made no sound.
        QCOMPARE(bench.feedback.lines, QStringList{"beep"});
        // The link is closed again after polling, so the dialog does not hold the device while it
        // is open.
        QVERIFY(bench.link.isClosed());

        control<QLineEdit>(dialog, "ledtVlasnik")->setText(QStringLiteral("Ana Anić"));
        control<QCheckBox>(dialog, "chkEntrance2")->setChecked(true);
        accept(dialog);
        // The ID read from the reader, not typed, is what the register stores.
        QCOMPARE(bench.model.reg().keys.back().keyId, "0A-000000000001-01");
    }

    // Without a connected device, and for a key already in the register, the reader is never
    // asked.
    void noReaderWithoutAConnectedDeviceOrForAnEdit_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("edit");
        QTest::newRow("not connected") << false << false;
        QTest::newRow("edit") << true << true;
    }

    void noReaderWithoutAConnectedDeviceOrForAnEdit()
    {
        QFETCH(bool, connected);
        QFETCH(bool, edit);
        KeyDialogBench bench;
        // Has to be set before the command opens the dialog.
        bench.connected = connected;
        // A key that the dialog could take lies at the reader, so untouched fields cannot be
        // explained by an empty reader.
        bench.device.readerKey = rom(QStringLiteral("0A-000000000001-01"));
        // The edit command works on the current row; adding a key does not need one.
        bench.window->findChild<QTableView*>("tvBuildingKeys")->selectRow(0);
        // Counted before the dialog opens, so an exchange made while opening would show up too.
        const int exchanges = bench.backend.exchanges();
        BuildingKeyDialog* dialog =
            bench.open(edit ? bench.window->actBuildingEditKey : bench.window->actBuildingAddKey);
        QVERIFY(dialog);
        // Waits two poll intervals, long enough for a running timer to fire at least once and be
        // seen in the exchange count.
        QTest::qWait(2 * KeyOwnerFields::PollInterval);
        QVERIFY(!control<QTimer>(dialog, "tmrAutoKey")->isActive());
        QCOMPARE(bench.backend.exchanges(), exchanges);
        QVERIFY(bench.feedback.lines.isEmpty());
    }

    // An edit shows the key with its identifier locked and its entrance cells as checks; owner,
    // apartment, note and the checks change, each check stepped by Space or a click in the
    // cells' order.
    void editKeepsTheIdentifierAndStepsTheChecks()
    {
        KeyDialogBench bench;
        bench.window->findChild<QTableView*>("tvBuildingKeys")->selectRow(0);
        BuildingKeyDialog* dialog = bench.open(bench.window->actBuildingEditKey);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), "Izmeni ključ");
        QCOMPARE(shownKeyId(dialog), (QStringList{"AF", "000000598E15", "01"}));
        // The button that clears the identifier is locked with the fields, since it would change
        // them.
        for (const char* locked : {"ledtCRC", "ledtSerial", "ledtFW", "btnDeleteID"})
            QVERIFY2(!control(dialog, locked)->isEnabled(), locked);
        const QList<Qt::CheckState> shown = {
            control<QCheckBox>(dialog, "chkEntrance0")->checkState(),
            control<QCheckBox>(dialog, "chkEntrance1")->checkState(),
            control<QCheckBox>(dialog, "chkEntrance2")->checkState()};
        // The stored states {Active, Active, NotStored} as checks.
        QCOMPARE(shown, QList<Qt::CheckState>({Qt::Checked, Qt::Checked, Qt::Unchecked}));
        QCOMPARE(control<QSpinBox>(dialog, "sedtGrupa")->value(), 12);

        // An edit keeps the rule that the owner may not be empty, and after the refusal the same
        // dialog can be corrected and accepted.
        control<QLineEdit>(dialog, "ledtVlasnik")->clear();
        accept(dialog);
        QCOMPARE(bench.feedback.lines,
                 QStringList{"error: Polje za ime vlasnika ne sme ostati prazno!"});
        QVERIFY(dialog->isVisible());

        control<QLineEdit>(dialog, "ledtVlasnik")->setText(QStringLiteral("Јован Јовић"));
        control<QSpinBox>(dialog, "sedtGrupa")->setValue(14);
        control<QLineEdit>(dialog, "edtNote")->setText(QStringLiteral("preselio se"));
        // Active → inactive by Space; not stored → active → inactive → not stored → active by
        // clicks.
        QTest::keyClick(control(dialog, "chkEntrance1"), Qt::Key_Space);
        // Four clicks are one full round of the three states and one step more, so the box ends at
        // active, having passed through each state.
        auto* garage = control<QCheckBox>(dialog, "chkEntrance2");
        // The click lands near the left edge at half height, where the box itself is drawn, not in
        // the middle of the widget.
        for (int click = 0; click < 4; ++click)
            QTest::mouseClick(garage, Qt::LeftButton, {}, QPoint(4, garage->height() / 2));
        accept(dialog);
        const RegisterKey expected{
            RegisterKeyId,
            QStringLiteral("Jovan Jović"),
            14,
            {EntranceState::Active, EntranceState::Inactive, EntranceState::Active},
            QStringLiteral("preselio se")};
        // Compares the whole list, so an edit that added a second row would fail as well.
        QCOMPARE(bench.model.reg().keys, QList<RegisterKey>{expected});
    }

    // Every control of the dialog is named for a screen reader and reached with the Tab key;
    // the fields carry the key owner dialog's names.
    void dialogByKeyboardAndNamed()
    {
        KeyDialogBench bench;
        BuildingKeyDialog* dialog = bench.open(bench.window->actBuildingAddKey);
        QVERIFY(dialog);
        // Asks for the name as a screen reader gets it, which may come from a label or caption and
        // not just from the property set on the widget.
        const auto name = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        QCOMPARE(name(control(dialog, "ledtCRC")), "ID Kljuca:");
        // One visible label stands before several fields, so the later ones add what they hold to
        // its text.
        QCOMPARE(name(control(dialog, "ledtSerial")), "ID Kljuca: serijski broj");
        QCOMPARE(name(control(dialog, "sedtGrupa")), "Stan br. (0-250):");
        QCOMPARE(name(control(dialog, "ledtVlasnik")), "Vlasnik kljuca:");
        QCOMPARE(name(control(dialog, "edtNote")), "Napomena:");
        // The caption of the group comes before the entrance, since "Garaza" alone would not say
        // what the check is for.
        QCOMPARE(name(control(dialog, "chkEntrance2")), "Ulazi: Garaza");
        QCOMPARE(name(control(dialog, "btnDeleteGroup")), "Izbrisi tekst za Stan br.");

        QList<QWidget*> reached;
        QWidget* widget = control(dialog, "ledtCRC");
        // The focus chain is a ring, so the walk ends when it is back at the field where it began.
        // The body runs first because the start and end test are the same widget.
        do {
            if (widget->focusPolicy() & Qt::TabFocus)
                reached << widget;
            widget = widget->nextInFocusChain();
        } while (widget != control(dialog, "ledtCRC"));
        // Children that Tab does not stop at, hidden ones, and those with a focus proxy are passed
        // over. The line edit inside a spin box is one of the last: its focus belongs to the spin
        // box.
        for (QWidget* child : dialog->findChildren<QWidget*>()) {
            if (!(child->focusPolicy() & Qt::TabFocus) || !child->isVisibleTo(dialog) ||
                child->focusProxy())
                continue;
            QVERIFY2(reached.contains(child), qPrintable(child->objectName()));
            QVERIFY2(!name(child).isEmpty(), qPrintable(child->objectName()));
        }
    }

    // The grid by keys alone: arrows move by cell from one view into the other, Space steps
    // an entrance cell empty → active → inactive → empty, F2 and Enter edit the key with its
    // entrance checks, Delete asks and deletes.
    void gridByKeys()
    {
        KeyDialogBench bench;
        bench.window->activateWindow();
        // The focus checks below hold only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(bench.window));
        auto* fixed = bench.window->findChild<QTableView*>("tvBuildingKeys");
        auto* entrances = bench.window->findChild<QTableView*>("tvBuildingEntrances");
        fixed->setFocus();
        QCOMPARE(fixed->currentIndex().column(), int(BuildingRegisterModel::KeyIdColumn));
        // From the ID to the owner, then out of the fixed view: the second step has to move both
        // the current cell and the keyboard focus to the apartment in the other view.
        QTest::keyClick(fixed, Qt::Key_Right);
        QTest::keyClick(fixed, Qt::Key_Right);
        QVERIFY(entrances->hasFocus());
        QCOMPARE(entrances->currentIndex().column(), int(BuildingRegisterModel::ApartmentColumn));
        // From the apartment in column 2 over 3 and 4 to column 5, the third entrance.
        for (int step = 0; step < 3; ++step)
            QTest::keyClick(entrances, Qt::Key_Right);
        const int garage = bench.model.entranceColumn(2);
        QCOMPARE(entrances->currentIndex().column(), garage);
        // Reads the register afresh each time, so it sees the effect of every key press.
        const auto cell = [&] { return bench.model.reg().keys[0].stateAt(2); };
        QList<EntranceState> stepped;
        for (int step = 0; step < 3; ++step) {
            QTest::keyClick(entrances, Qt::Key_Space);
            stepped << cell();
        }
        // "Garaza" starts as not stored, so three steps go once round and leave the register as it
        // was.
        QCOMPARE(stepped, QList<EntranceState>({EntranceState::Active, EntranceState::Inactive,
                                                EntranceState::NotStored}));
        // Back from column 5 over 4, 3 and 2 to column 1, the owner, which lies in the fixed view
        // again.
        for (int step = 0; step < 4; ++step)
            QTest::keyClick(entrances, Qt::Key_Left);
        QVERIFY(fixed->hasFocus());
        QCOMPARE(fixed->currentIndex().column(), int(BuildingRegisterModel::OwnerColumn));

        for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Return}) {
            QTest::keyClick(fixed, key);
            QPointer<BuildingKeyDialog> edit;
            // Here a key press opens the dialog, not a command, so it is looked for directly. The
            // title tells the edit dialog from the one for a new key.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* shown = qobject_cast<BuildingKeyDialog*>(widget);
                    shown && shown->isVisible() && shown->windowTitle() == "Izmeni ključ")
                    edit = shown;
            }
            QVERIFY2(edit, qPrintable(QKeySequence(key).toString()));
            QCOMPARE(control<QCheckBox>(edit, "chkEntrance1")->checkState(), Qt::Checked);
            // Rejected without changes, so the second key of the loop finds the same row and
            // state.
            edit->reject();
            QVERIFY(bench.window->isEnabled());
            // The closed dialog had the focus; the window must be active again before the next key
            // is sent.
            bench.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(bench.window));
        }

        // The answer given in advance to the question that Delete asks; without it the deletion
        // would not be confirmed.
        bench.feedback.confirmations = {true};
        QTest::keyClick(fixed, Qt::Key_Delete);
        QVERIFY(bench.model.reg().keys.isEmpty());
    }

    void undoAndRedo_data()
    {
        // The change itself is the test data, so one test body covers every kind of edit. Each
        // function returns the model's answer, empty when the edit was made.
        QTest::addColumn<RegisterEdit>("edit");
        QTest::addColumn<QString>("step");
        const QDate day(2026, 12, 1);
        const RegisterKey marko{QStringLiteral("F2-00000000000A-01"),
                                QStringLiteral("Marko"),
                                9,
                                QList<EntranceState>(3, EntranceState::Active),
                                {}};
        // The functions run after this one has returned, so they copy marko and day instead of
        // referring to them.
        QTest::newRow("add") << RegisterEdit([=](BuildingRegisterModel& m) {
            return m.addKey(marko);
        }) << "dodavanje ključa F2-00000000000A-01";
        QTest::newRow("edit") << RegisterEdit([](BuildingRegisterModel& m) {
            return m.editKey(0, QStringLiteral("Petar P."), 13, {}, m.reg().keys[0].states);
        }) << "izmena ključa " + RegisterKeyId;
        // Steps Petar's "Garaza" cell from not stored to active.
        QTest::newRow("cell") << RegisterEdit([](BuildingRegisterModel& m) {
            return m.stepEntranceCell(0, 2);
        }) << "ulaz „Garaza“ za ključ " + RegisterKeyId;
        QTest::newRow("delete") << RegisterEdit([](BuildingRegisterModel& m) {
            return m.removeKey(0);
        }) << "brisanje ključa " + RegisterKeyId;
        QTest::newRow("lost") << RegisterEdit([=](BuildingRegisterModel& m) {
            return m.reportLost(0, day);
        }) << "gubitak ključa " + RegisterKeyId;
        // Changes two rows, the lost key and its replacement, yet is one step named after the lost
        // key; a single undo takes both back.
        QTest::newRow("replace") << RegisterEdit([=](BuildingRegisterModel& m) {
            return m.reportLost(0, day, marko.keyId);
        }) << "zamena ključa " + RegisterKeyId;
        // A new entrance column and a new key, Marko, come in together and are undone together.
        QTest::newRow("new entrance") << RegisterEdit([=](BuildingRegisterModel& m) {
            return m.addEntrance(QStringLiteral("Ulaz C"),
                                 {{marko.keyId, "Marko", 9, ActiveStatus}});
        }) << "dodavanje ulaza „Ulaz C“";
        // The only row of the table has an empty status, which is how an entrance lists a key that
        // is stored but inactive.
        QTest::newRow("load from an entrance") << RegisterEdit([=](BuildingRegisterModel& m) {
            return m.setEntranceTable(1, {{marko.keyId, "Marko", 9, {}}});
        }) << "tabela ulaza „Ulaz B“";
    }

    // Every kind of change is undone and redone through the window's "Otkaži" and "Ponovi",
    // their tool tips naming it; the saved register is the clean state.
    void undoAndRedo()
    {
        QFETCH(RegisterEdit, edit);
        QFETCH(QString, step);
        KeyDialogBench bench;
        bench.window->activateWindow();
        // Shortcuts are delivered to the active window, and the test uses them below.
        QVERIFY(QTest::qWaitForWindowActive(bench.window));
        QTemporaryDir folder;
        QString reason;
        // Gives the register a real file, as the bench's own path cannot be written, and marks
        // this register as the clean state.
        QVERIFY2(bench.model.save(&reason, folder.filePath("reg.csv")), qPrintable(reason));
        QAction* undo = bench.window->actBuildingUndo;
        QAction* redo = bench.window->actBuildingRedo;
        QCOMPARE(undo->text(), QStringLiteral("Otkaži"));
        QCOMPARE(redo->text(), QStringLiteral("Ponovi"));
        QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(redo->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y),
                                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
        // Loading and saving are not steps to undo.
        QVERIFY(!undo->isEnabled());
        const BuildingRegister before = bench.model.reg();
        // The edit goes straight to the model, past the window, so the history must notice it by
        // itself.
        QCOMPARE(edit(bench.model), QString());
        const BuildingRegister after = bench.model.reg();
        QVERIFY(after != before);
        QVERIFY(bench.model.isModified());
        QCOMPARE(undo->toolTip(), "Otkaži: " + step);

        QTest::keyClick(bench.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(bench.model.reg(), before);
        QVERIFY(!bench.model.isModified()); // back at the saved register
        QCOMPARE(redo->toolTip(), "Ponovi: " + step);
        // The exact title: back at the clean state, it shows the file's name and nothing more.
        QCOMPARE(bench.window->windowTitle(), QStringLiteral("Registar zgrade — reg.csv"));
        QTest::keyClick(bench.window, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(bench.model.reg(), after);
        QVERIFY(bench.model.isModified());
        undo->trigger();
        // The second shortcut for redo; Ctrl+Y was used above.
        QTest::keyClick(bench.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(bench.model.reg(), after);

        // Saved here, this is the clean state; the undo makes it modified again.
        QVERIFY(bench.model.save(&reason));
        // The clean state has moved to the edited register, so the starting one, though it was
        // saved earlier, now counts as modified.
        undo->trigger();
        QVERIFY(bench.model.isModified());
        QCOMPARE(bench.model.reg(), before);
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestBuildingWindow)
#include "test_BuildingWindow.moc"
