/*
 * Drives the main window's key commands against a simulated device and checks the table, the
 * summary tree, the enabled actions and the recorded feedback. Each test gets a fresh chain of
 * device, backend, link and window from init(), and connectWith() then puts the window in its
 * connected state with chosen rows. Questions are answered from a list set before the command is
 * triggered, and what the program says or beeps comes back as text lines. The later tests repeat
 * the commands with a search typed in, where grid rows and table rows are numbered differently.
 */
#include "device/mpusb.h"
#include "gui/keys/KeyOwner.h"
#include "gui/main/MainWindow.h"
#include "sim/SimulatedBackend.h"
#include "support/RecordingFeedback.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The middle part of a key id is what the owner dialog shows as the serial: the edit tests expect
// "000000000001" for OtherKey.
const QString GoodKey = QStringLiteral("AF-000000598E15-01");
const QString OtherKey = QStringLiteral("0A-000000000001-01");
// The recorded line starts with the kind of prompt, so comparing the whole line checks both that a
// warning confirmation was used and its exact wording.
const QString DeleteOneQuestion =
    QStringLiteral("confirm warning: Da li ste sigurni da zelite izbrisati kljuc?");
const QString DeleteAllQuestion = QStringLiteral(
    "confirm warning: Da li ste sigurni da zelite izbrisati sve kljuceve?\r\r(Paznja! Za ovu "
    "akciju nemate mogucnost \"Otkazi (Undo)\", a\rtakodje cete gubiti tu mogucnost i za sve "
    "prethodne akcije...)");
// The order counts: available() collects names in this order and the tests compare the lists item
// by item.
const QStringList RowCommands = {"actKeysEditOwner", "actKeysDeleteOne", "actKeysDeleteAll",
                                 "actKeyChangeStatus"};

// Rows made here differ in id and status alone. They share the owner, so a search for "Petar"
// matches each of them; tests that need to tell rows apart by owner spell the record out.
KeyRecord key(const QString& id, const QString& status = ActiveStatus)
{
    return {id, QStringLiteral("Petar"), 12, status};
}

} // namespace

class TestKeyCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<sim::Device> device;
    // Each object below is built on references to earlier ones, so the declaration order matters:
    // members are destroyed in reverse, users before what they use.
    std::unique_ptr<sim::SimulatedBackend> backend;
    std::unique_ptr<RecordingFeedback> feedback;
    std::unique_ptr<Link> link;
    std::unique_ptr<QTemporaryDir> documents;
    std::unique_ptr<TmainForm> window;

    KeyTable& table() const { return window->keysTable(); }
    // Looks at direct children of the window, and returns null for a name that is not there.
    // Callers use the result unchecked, so names must match the actions' object names exactly.
    QAction* command(const QString& name) const
    {
        return window->findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
    }
    // The enabled row commands, and "upload" when the upload is available.
    QStringList available() const
    {
        QStringList names;
        for (const QString& name : RowCommands) {
            if (command(name)->isEnabled())
                names << name;
        }
        if (window->actWriteKeysTable->isEnabled())
            names << QStringLiteral("upload");
        return names;
    }
    // "upload" goes last, as in available(), so that the two lists compare equal.
    QStringList allRowCommands(bool upload) const
    {
        return upload ? RowCommands + QStringList{"upload"} : RowCommands;
    }
    QString keyCountLine() const { return window->summaryTree().text(SummaryTree::KeyCount); }

    // Connects as the connect sequence leaves the window: the tree filled, the table read.
    void connectWith(const QList<KeyRecord>& rows)
    {
        // The rows go in before the count is taken from them, and the tree gets its nodes before
        // the count line is refreshed. enterConnectedState() comes last and is told just whether
        // there are rows.
        table().replaceAll(rows);
        for (int index = 0; index < SummaryTree::NodeCount; ++index)
            window->summaryTree().addNode(index, QStringLiteral("node %1").arg(index));
        RefreshKeyCount(window->summaryTree(), table().rowCount());
        window->enterConnectedState(!rows.isEmpty());
    }

    // The key owner dialog is a window of its own, not a child of the main window.
    static TfrmKeyOwner* keyOwner()
    {
        // Gives the first such dialog, or null when none exists. A closed dialog still waiting for
        // deletion would be found too, which is why acceptKeyOwner() flushes deletions before it
        // checks.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<TfrmKeyOwner*>(widget))
                return dialog;
        }
        return nullptr;
    }

    // The key owner dialog that the command opened, accepted with the given owner.
    void acceptKeyOwner(const QString& owner)
    {
        // A failed QVERIFY returns from this helper only; the calling test is marked failed but
        // carries on with its next statement.
        TfrmKeyOwner* dialog = keyOwner();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>("ledtVlasnik")->setText(owner);
        QTest::mouseClick(dialog->findChild<QPushButton*>("bbtnKeyOwnerOK"), Qt::LeftButton);
        // An object released with deleteLater() lives on until its event is delivered. Delivering
        // those events here lets the next line see that the dialog is really gone, without running
        // an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!keyOwner());
    }

    // Adds a key as the operator does: holds it at the reader while the dialog polls.
    void addAtReader(const QString& keyId, const QString& owner)
    {
        // The id must be one that KeyIdToRom() can convert, since the result is dereferenced
        // straight away.
        device->holdAtReader(*KeyIdToRom(keyId));
        window->actKeysAddNew->trigger();
        QVERIFY(keyOwner());
        QVERIFY(!window->isEnabled());
        // The timer's handler is called directly, so the test does not wait for real time. The key
        // is held through two polls, yet the first test expects a single beep: a key already taken
        // over must not be reported again.
        keyOwner()->tmrAutoKeyTimer();
        keyOwner()->tmrAutoKeyTimer();
        device->holdAtReader(std::nullopt);
        acceptKeyOwner(owner);
    }

private slots:
    // Windows open and close throughout the run, and by default Qt quits the application when the
    // last one closes.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Runs before each test function and each of its data rows, so no table content, feedback or
    // answer carries over. The window gets a temporary directory as its documents path, which is
    // removed along with its object.
    void init()
    {
        device = std::make_unique<sim::Device>();
        backend = std::make_unique<sim::SimulatedBackend>(*device);
        feedback = std::make_unique<RecordingFeedback>();
        link = std::make_unique<Link>(*backend, *feedback);
        documents = std::make_unique<QTemporaryDir>();
        window = std::make_unique<TmainForm>(*link, *feedback);
        window->FormCreate(documents->path());
        window->show();
    }

    void cleanup()
    {
        // The window goes first, while the link and feedback it was given still exist. Pending
        // deletions are then delivered so that no widget queued for deletion is left for
        // keyOwner() to find in the next test.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Follows one session through its states. An empty table just after connecting offers the edit
    // command alone, while a table emptied by deleting offers the upload alone, because the
    // deletion is a change still to be written. With a row present after a change, everything is
    // available.
    void availabilityThroughAddAndDelete()
    {
        connectWith({});
        QCOMPARE(available(), QStringList{"actKeysEditOwner"});

        addAtReader(GoodKey, QStringLiteral("Ana"));
        // The group stays 0 because acceptKeyOwner() fills in the owner alone, and a new key
        // starts as active.
        QCOMPARE(table().records(), QList<KeyRecord>{(KeyRecord{GoodKey, "Ana", 0, ActiveStatus})});
        QCOMPARE(feedback->lines, QStringList{"beep"}); // the poll took the key over
        QVERIFY(window->isEnabled());
        QCOMPARE(available(), allRowCommands(true));
        QCOMPARE(keyCountLine(), SummaryTree::keyCountText(1));

        // The answer has to be in place before the trigger, as the question is asked while the
        // command runs.
        feedback->confirmations = {true};
        window->actKeysDeleteOne->trigger();
        QCOMPARE(table().rowCount(), 0);
        QCOMPARE(available(), QStringList{"upload"});
        // The line is spelled out here, with its 14 blanks before the number, so the format itself
        // is tested. The other checks build their expected text with keyCountText().
        QCOMPARE(keyCountLine(), QStringLiteral("Ključeva u listi:") +
                                     QString(14, QLatin1Char(' ')) + QStringLiteral("0"));

        addAtReader(OtherKey, QStringLiteral("Marko"));
        addAtReader(GoodKey, QStringLiteral("Ana"));
        QCOMPARE(available(), allRowCommands(true));
        QCOMPARE(keyCountLine(), SummaryTree::keyCountText(2));

        // One of two keys goes and one remains, so the row commands must stay enabled; they go off
        // when the last row does.
        feedback->confirmations = {true};
        window->actKeysDeleteOne->trigger();
        QCOMPARE(table().rowCount(), 1);
        QCOMPARE(available(), allRowCommands(true));

        feedback->confirmations = {true};
        window->actKeysDeleteAll->trigger();
        QCOMPARE(table().rowCount(), 0);
        QCOMPARE(available(), QStringList{"upload"});
        QCOMPARE(keyCountLine(), SummaryTree::keyCountText(0));

        // Adding a key after the table was emptied must bring the row commands back.
        addAtReader(OtherKey, QStringLiteral("Marko"));
        QCOMPARE(available(), allRowCommands(true));
        QCOMPARE(keyCountLine(), SummaryTree::keyCountText(1));
    }

    void connectSetsTheRules_data()
    {
        QTest::addColumn<QList<KeyRecord>>("rows");
        QTest::addColumn<QStringList>("available");
        // The upload is missing from both rows: connecting has just read the table, so there is no
        // change to write yet.
        QTest::newRow("empty table") << QList<KeyRecord>{} << QStringList{"actKeysEditOwner"};
        QTest::newRow("with keys") << QList<KeyRecord>{key(GoodKey)} << RowCommands;
    }

    void connectSetsTheRules()
    {
        QFETCH(QList<KeyRecord>, rows);
        QFETCH(QStringList, available);
        connectWith(rows);
        // The fetched variable hides the method of the same name, hence the explicit this.
        QCOMPARE(this->available(), available);
        window->actKeyChangeStatus->trigger(); // any change
        if (!rows.isEmpty())
            QCOMPARE(this->available(), allRowCommands(true));
        // Connecting again must withdraw the upload that the change made available, and return to
        // the same state as the first time.
        window->enterConnectedState(!rows.isEmpty()); // the next connect
        QCOMPARE(this->available(), available);
    }

    // Each command runs with the upload off and on beforehand. A refusal must leave it as it was,
    // so code that forced it either way would fail one of the two rows.
    void noToAQuestionChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("uploadBefore");
        QTest::newRow("delete one") << "actKeysDeleteOne" << DeleteOneQuestion << false;
        QTest::newRow("delete one after a change")
            << "actKeysDeleteOne" << DeleteOneQuestion << true;
        QTest::newRow("delete all") << "actKeysDeleteAll" << DeleteAllQuestion << false;
        QTest::newRow("delete all after a change")
            << "actKeysDeleteAll" << DeleteAllQuestion << true;
    }

    void noToAQuestionChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, question);
        QFETCH(bool, uploadBefore);
        connectWith({key(GoodKey), key(OtherKey)});
        // Stands in for an earlier change without altering any record.
        window->actWriteKeysTable->setEnabled(uploadBefore);
        const QList<KeyRecord> before = table().records();
        const QStringList availableBefore = available();
        feedback->confirmations = {false};
        command(name)->trigger();
        // Exactly one line is expected: the question asked once, with no beep or message after the
        // refusal.
        QCOMPARE(feedback->lines, QStringList{question});
        QCOMPARE(table().records(), before);
        QCOMPARE(available(), availableBefore);
    }

    void deleteOneTakesTheCurrentRow()
    {
        connectWith({key(GoodKey), key(OtherKey)});
        // Picks the second key on purpose, since the current row is 0 after connecting and a
        // command that just took the first row would otherwise pass.
        table().setCurrentRow(table().findKeyId(OtherKey, Qt::CaseSensitive));
        feedback->confirmations = {true};
        window->actKeysDeleteOne->trigger();
        QCOMPARE(table().records(), QList<KeyRecord>{key(GoodKey)});
    }

    void commandsOnAnEmptyTableDoNothing()
    {
        connectWith({});
        // Calls the window's slots by name, for example actKeysDeleteOneExecute, so the handlers'
        // own check for an empty table is reached whatever the enabled state of the actions.
        for (const char* name : {"actKeysEditOwner", "actKeysDeleteOne", "actKeysDeleteAll"})
            QMetaObject::invokeMethod(window.get(),
                                      qPrintable(QLatin1String(name) + QStringLiteral("Execute")));
        QVERIFY(feedback->lines.isEmpty());
        QVERIFY(!keyOwner());
        QCOMPARE(available(), QStringList{"actKeysEditOwner"});
    }

    // The limit is 512 keys: with 511 there is room for one more and the dialog opens, with 512
    // the command answers with a message instead.
    void addRefusedWhenTheTableIsFull_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("opens");
        QTest::newRow("511 rows") << 511 << true;
        QTest::newRow("512 rows") << 512 << false;
    }

    void addRefusedWhenTheTableIsFull()
    {
        QFETCH(int, rows);
        QFETCH(bool, opens);
        // The same key repeated is enough here, because the number of rows decides and not their
        // content.
        connectWith(QList<KeyRecord>(rows, key(GoodKey)));
        window->actKeysAddNew->trigger();
        QCOMPARE(bool(keyOwner()), opens);
        if (opens) {
            QCOMPARE(keyOwner()->windowTitle(), "Dodavanje novog ključa:");
            QVERIFY(!window->isEnabled());
            QVERIFY(feedback->lines.isEmpty());
        } else {
            QCOMPARE(feedback->lines, QStringList{"message: U tabeli nema mesta za novi ključ!"});
            QVERIFY(window->isEnabled());
        }
        // Opening the dialog must not add a row yet; in the tests that add a key, the row is there
        // once the dialog has been accepted.
        QCOMPARE(table().rowCount(), rows);
    }

    // The edited key has an empty status, to show that changing owner and group leaves the id and
    // status alone and does not make the key active.
    void editChangesTheCurrentRow()
    {
        connectWith({key(GoodKey), {OtherKey, "Marko", 3, ""}});
        table().setCurrentRow(table().findKeyId(OtherKey, Qt::CaseSensitive));
        window->actKeysEditOwner->trigger();
        TfrmKeyOwner* dialog = keyOwner();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), "Promena imena vlasnika:");
        QCOMPARE(dialog->findChild<QLineEdit*>("ledtSerial")->text(), "000000000001");
        QVERIFY(!dialog->findChild<QLineEdit*>("ledtSerial")->isEnabled());
        QCOMPARE(dialog->findChild<QSpinBox*>("sedtGrupa")->value(), 3);
        dialog->findChild<QSpinBox*>("sedtGrupa")->setValue(9);
        acceptKeyOwner(QStringLiteral("Marko Markovic"));
        // The row is looked up again by id, so the check does not depend on where the edited
        // record stands.
        QCOMPARE(table().record(table().findKeyId(OtherKey, Qt::CaseSensitive)),
                 (KeyRecord{OtherKey, "Marko Markovic", 9, ""}));
        QCOMPARE(table().rowCount(), 2);
        QCOMPARE(available(), allRowCommands(true));
        QVERIFY(window->isEnabled());
    }

    // Only the exact text "Aktivan" counts as active and turns into an empty status. Anything else
    // becomes "Aktivan", including "aktivan" in lower case and an unknown word such as "Blokiran".
    void changeStatusToggles_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("active") << "Aktivan"
                                << "";
        QTest::newRow("inactive") << ""
                                  << "Aktivan";
        QTest::newRow("lower case from a file") << "aktivan"
                                                << "Aktivan";
        QTest::newRow("other text from a file") << "Blokiran"
                                                << "Aktivan";
    }

    void changeStatusToggles()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        connectWith({key(GoodKey, before)});
        window->actKeyChangeStatus->trigger();
        QCOMPARE(table().record(0).Status, after);
        QCOMPARE(feedback->lines, QStringList{"beep"});
        QCOMPARE(available(), allRowCommands(true));
    }

    // ---- with the search field set ----------------------------------------------------

    QLineEdit* searchField() const { return window->findChild<QLineEdit*>("edtSearch"); }
    // The text is typed as key presses, so the field changes letter by letter as it does for an
    // operator.
    void search(const QString& text)
    {
        searchField()->clear();
        QTest::keyClicks(searchField(), text);
    }
    // Reads what the grid shows, in grid order. With a search set, these row numbers are not those
    // of table().
    QStringList gridKeyIds() const
    {
        QStringList ids;
        const QAbstractItemModel* model = window->keysGrid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            ids << model->index(row, KeyTable::KeyIdColumn).data().toString();
        return ids;
    }

    void commandsActOnTheShownCurrentRow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("edit") << "actKeysEditOwner";
        QTest::newRow("delete one") << "actKeysDeleteOne";
        QTest::newRow("change status") << "actKeyChangeStatus";
    }

    // Typing "MARK" hides Petar's key, so Marko's key is row 0 of the grid but row 1 of the table.
    // The current row must move to it, and each command must then change that record and leave the
    // hidden one untouched.
    void commandsActOnTheShownCurrentRow()
    {
        QFETCH(QString, name);
        const KeyRecord marko{OtherKey, "Marko", 3, ActiveStatus};
        connectWith({key(GoodKey), marko});
        QCOMPARE(table().currentRow(), 0); // Petar's key
        search(QStringLiteral("MARK"));
        QCOMPARE(gridKeyIds(), QStringList{OtherKey});
        QCOMPARE(window->keysGrid()->currentIndex().row(), 0);
        QCOMPARE(table().record(table().currentRow()), marko);

        // Set for every data row, although only the delete command asks a question.
        feedback->confirmations = {true};
        command(name)->trigger();
        if (name == "actKeysEditOwner") {
            QVERIFY(keyOwner());
            QCOMPARE(keyOwner()->findChild<QLineEdit*>("ledtSerial")->text(), "000000000001");
            acceptKeyOwner(QStringLiteral("Marko Markovic"));
            QCOMPARE(
                table().records(),
                (QList<KeyRecord>{key(GoodKey), {OtherKey, "Marko Markovic", 3, ActiveStatus}}));
        } else if (name == "actKeysDeleteOne") {
            QCOMPARE(table().records(), QList<KeyRecord>{key(GoodKey)});
            // The grid is empty because the one matching key is gone, while the table still holds
            // Petar's key and the count line says 1.
            QCOMPARE(gridKeyIds(), QStringList{});
            QCOMPARE(keyCountLine(), SummaryTree::keyCountText(1)); // every row is counted
        } else {
            QCOMPARE(table().records(),
                     (QList<KeyRecord>{key(GoodKey), {OtherKey, "Marko", 3, ""}}));
        }
        QVERIFY(window->actWriteKeysTable->isEnabled());
    }

    // The actions stay enabled because the table has rows, but with none shown there is no current
    // key to act on: no question, no beep, no dialog and no change.
    void withNoRowShownTheRowCommandsDoNothing()
    {
        connectWith({key(GoodKey), key(OtherKey)});
        search(QStringLiteral("nobody"));
        QCOMPARE(gridKeyIds(), QStringList{});
        for (const char* name : {"actKeysEditOwner", "actKeysDeleteOne", "actKeyChangeStatus"})
            command(QLatin1String(name))->trigger();
        QVERIFY(feedback->lines.isEmpty());
        QVERIFY(!keyOwner());
        QCOMPARE(table().records(), (QList<KeyRecord>{key(GoodKey), key(OtherKey)}));
        QCOMPARE(available(), RowCommands); // the table still holds keys
        // Delete all empties the whole table, as its question says.
        feedback->confirmations = {true};
        window->actKeysDeleteAll->trigger();
        QCOMPARE(feedback->lines, QStringList{DeleteAllQuestion});
        QCOMPARE(table().rowCount(), 0);
    }

    // A key added while a search hides it is still counted, and the current row stays on the key
    // that is shown instead of jumping to the new one.
    void keyCountAndUploadSeeEveryRow()
    {
        connectWith({key(GoodKey)});
        search(QStringLiteral("Petar"));
        addAtReader(OtherKey, QStringLiteral("Marko")); // not shown by the search
        QCOMPARE(gridKeyIds(), QStringList{GoodKey});
        QCOMPARE(keyCountLine(), SummaryTree::keyCountText(2));
        QCOMPARE(table().record(table().currentRow()).KeyID, GoodKey);

        // Turning the filter off also empties the search field and brings the hidden key back,
        // with the current row still on the same key.
        window->switchKeyFilterOff();
        QCOMPARE(searchField()->text(), QString());
        QCOMPARE(gridKeyIds(), (QStringList{GoodKey, OtherKey}));
        QCOMPARE(table().record(table().currentRow()).KeyID, GoodKey);
    }

    // Searching "petar" hides Ana's row, so table rows 1 and 2 become grid rows 0 and 1. Clicking
    // grid row 1 must give table row 2, and setting table row 1 must select grid row 0.
    void gridSelectionAndCurrentRowFollowEachOther()
    {
        connectWith({{GoodKey, "Ana", 1, ActiveStatus},
                     {OtherKey, "Petar", 2, ActiveStatus},
                     {QStringLiteral("A1-800012345678-01"), "Petar", 3, ActiveStatus}});
        search(QStringLiteral("petar"));
        QTableView* grid = window->keysGrid();
        // The click position comes from the grid's layout, so the window has to be on screen
        // before it is computed.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QRect second = grid->visualRect(grid->model()->index(1, KeyTable::OwnerColumn));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(table().currentRow(), 2);
        // With nothing selected, value(0) yields an invalid index whose row is -1, so the
        // comparison fails cleanly instead of reading past an empty list.
        QCOMPARE(grid->selectionModel()->selectedRows().value(0).row(), 1);
        table().setCurrentRow(1); // and the grid follows the table
        QCOMPARE(grid->selectionModel()->selectedRows().value(0).row(), 0);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
QTEST_MAIN(TestKeyCommands)
#include "test_KeyCommands.moc"
