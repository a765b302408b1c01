/*
 * Follows a key list from file to key table: loading it into the dialog's import table, moving all
 * or selected rows into the key table, and checking the summaries, selections and current rows
 * that result. Most tests use a dialog that init makes over the fixture's own table, load a file
 * written for the purpose and show the dialog without a modal loop, so that simulated clicks can
 * follow. Two tests drive the whole main window through ConnectedWindow, where the modal dialog is
 * answered from a zero timer. Messages gather in one recorder, whose lines are cleared between
 * steps.
 */
#include "device/mpusb.h"
#include "gui/keys/ModalImportKeys.h"
#include "gui/main/MainWindow.h"
#include "keys/ImportRows.h"
#include "keys/KeyEntry.h"
#include "keys/KeyListCsv.h"
#include "keys/KeyListFile.h"
#include "keys/KeyTable.h"
#include "keys/iButton.h"
#include "sim/SimulatedBackend.h"
#include "support/RecordingFeedback.h"
#include "support/RowCases.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Registers the type so that test tables can hold it; columns of QList<KeyRecord> follow from this
// without a declaration of their own.
Q_DECLARE_METATYPE(KeyRecord)

namespace {

// An empty group means that the key has no apartment number, which is not the same value as 0.
KeyRecord key(const QString& id, const QString& owner, std::optional<int> group,
              const QString& status = ActiveStatus)
{
    return {id, owner, group, status};
}

// Five keys with distinct ids that the tests below share. B and E carry an empty status and C has
// no group, so lists made of them cover those cases too.
const KeyRecord A = key("AF-000000598E15-01", "Petar Petrović", 12);
const KeyRecord B = key("C2-800012345678-01", "Ana Marić", 3, "");
const KeyRecord C = key("0A-000000000001-01", "Zoran Ilić", {});
const KeyRecord D = key("06-0000001A2B3C-01", "Marko Đurić", 7);
const KeyRecord E = key("AB-00000000ABCD-01", "Ivana Šarić", 250, "");

// KeyTableCapacity - free distinct keys, none of them among A to E.
QList<KeyRecord> nearlyFullTable(int free)
{
    QList<KeyRecord> rows;
    // The counter gives each key its own id, and the remainder keeps the group between 0 and 250:
    // key 250 gets 250, key 251 starts again at 0. With free at 0 the table is full.
    for (int i = 0; i < KeyTableCapacity - free; ++i)
        rows.append(key(KeyIdFromRom(RomWithCheckByte(0x02, i)), "Vlasnik", i % 251));
    return rows;
}

KeyRecord withStatus(KeyRecord record, const QString& status)
{
    record.Status = status;
    return record;
}

// Used on C to say what an import makes of it: a missing group is stored as 0.
KeyRecord withGroup(KeyRecord record, int group)
{
    record.Group = group;
    return record;
}

// Line feed first, then carriage return. The expected texts are compared character by character,
// so this order matters; the load errors separate their lines with a carriage return alone.
const QString Nl = QStringLiteral("\n\r");
const QString LeftNote = QStringLiteral("(duplikati su ostali u listi neuvezenih...)");
const QString LeftSelectedNote =
    QStringLiteral("(duplikati su ostali označeni u listi neuvezenih...");
// Noted when a file is asked for, so it comes first even where the operator then cancels.
const QString OpenLine = QStringLiteral("open: Učitaj listu ključeva sa diska:");

// Gives the three lines that begin the summary of a full import. Rows left out for lack of room or
// for bad data are in n but in neither other number, and the caller appends a line for them: 5
// rows can be 2 imported, 1 duplicate and 2 without room.
QString allSummary(int n, int imported, int duplicates)
{
    return QString("message: U listi je ključeva: %1\n\rUvezeno je: %2\n\r"
                   "Neuvezenih je (duplikata): %3")
        .arg(n)
        .arg(imported)
        .arg(duplicates);
}

// A connected main window over a simulated device, with the import dialog that the program
// start gives it.
struct ConnectedWindow
{
    // Members are built in the order of their declaration, not of this list: the link needs the
    // backend, the window the link, and the dialog the window's key table.
    explicit ConnectedWindow(Feedback& feedback)
        : link(backend, feedback), window(link, feedback),
          dialog(window.keysTable(), feedback, &window)
    {
        window.FormCreate(documents.path());
        for (int index = 0; index < SummaryTree::NodeCount; ++index)
            window.summaryTree().addNode(index, QString());
        window.enterConnectedState(false);
        window.setImportDialog(&dialog);
    }

    QString listPath(const QString& name) const
    {
        return QDir(window.KeyListFolder()).filePath(name);
    }

    // Clicks "Uvezi SVE" in the dialog once it is open, and closes it if it stays.
    void importAllWhenOpen()
    {
        // To be queued before the command is triggered: the trigger blocks in the modal dialog,
        // and that dialog's event loop is what fires the timer. Without the closing call a dialog
        // that keeps duplicates would hold the test up for good.
        QTimer::singleShot(0, &dialog, [this] {
            QTest::mouseClick(dialog.findChild<QPushButton*>("bbtnImportAll"), Qt::LeftButton);
            dialog.reject();
        });
    }

    sim::Device device;
    sim::SimulatedBackend backend{device};
    QTemporaryDir documents;
    Link link;
    TmainForm window;
    TfrmModalImportKeys dialog;
};

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

    QTemporaryDir folder_;
    RecordingFeedback feedback_;
    KeyTable keys_;
    std::unique_ptr<TfrmModalImportKeys> dialog_;

    QString writeFile(const QString& name, const QList<KeyRecord>& rows)
    {
        const QString path = folder_.filePath(name);
        // qFatal ends the run. QVERIFY would not compile here, since it returns without a value
        // from a function that has to give a path.
        if (!WriteKeyList(path, rows))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Writes raw contents, such as CSV or text that is no key list. The file is closed, and with
    // that flushed, on leaving the function, before a caller reads it.
    QString writeBytes(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The load command up to the dialog, for the file at `path`.
    bool loadFile(const QString& path)
    {
        // Takes the place of the file dialog: the recorder hands out this path. A null path plays
        // the cancelling operator.
        feedback_.fileNames = {path};
        return LoadImportTable(feedback_, folder_.path(), dialog_->importTable());
    }

    // Loads the rows and shows the dialog without a modal loop, so that a test can click on.
    void showWithRows(const QList<KeyRecord>& rows)
    {
        QVERIFY(loadFile(writeFile("list.zvk", rows)));
        dialog_->show();
        // Cell rectangles and clicks need a window that is laid out and on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
        // Drops the lines of the load, so a test compares just what its own clicks report.
        feedback_.lines.clear();
    }

    template <typename T> T* control(const char* name)
    {
        T* found = dialog_->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    QTableView* grid() { return control<QTableView>("dbgrdKeysImportTable"); }

    void click(const char* button)
    {
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
    }

    void ctrlClickRow(int row)
    {
        // visualRect is in viewport coordinates, so the click goes to the viewport. The row has to
        // be within the visible part of the grid.
        const QRect cell = grid()->visualRect(grid()->model()->index(row, 1));
        // With Ctrl the row is added to the selection and becomes current; a second click on it
        // would take it out again.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    }

    QList<int> selectedRows()
    {
        QList<int> rows;
        for (const QModelIndex& index : grid()->selectionModel()->selectedRows())
            rows.append(index.row());
        // The selection model promises no order, while the tests compare with rising row numbers.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

private slots:
    void init()
    {
        // The folder lasts for the whole run, so tests that reuse a name such as list.zvk
        // overwrite the earlier file.
        QVERIFY(folder_.isValid());
        feedback_ = RecordingFeedback();
        keys_.clear();
        dialog_ = std::make_unique<TfrmModalImportKeys>(keys_, feedback_);
    }

    void cleanup() { dialog_.reset(); }

    void windowAndControls()
    {
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("Odaberite ključeve za uvoz:"));
        QCOMPARE(dialog_->importTable().objectName(), QStringLiteral("cdsKeysImportTable"));
        // The grid shows the import table through a proxy: tool tips and markings are read from
        // the grid's model, records from the table beneath.
        const auto* shown = qobject_cast<QAbstractProxyModel*>(grid()->model());
        QVERIFY(shown);
        QCOMPARE(shown->sourceModel(), &dialog_->importTable());
        QCOMPARE(grid()->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(grid()->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!control<QCheckBox>("cbxMakeActive")->isChecked());
        QCOMPARE(control<QCheckBox>("cbxMakeActive")->text(),
                 QStringLiteral("Uvezi odabrane ključeve sa statusom \"AKTIVAN\""));
        QCOMPARE(control<QPushButton>("bbtnCancel")->text(), QStringLiteral("Odustani"));
        QCOMPARE(control<QPushButton>("bbtnImportAll")->text(), QStringLiteral("Uvezi SVE"));
        QCOMPARE(control<QPushButton>("bbtnImportSelected")->text(),
                 QStringLiteral("Uvezi OZNAČENE"));
        QVERIFY(control<QPushButton>("bbtnImportSelected")->isDefault());
        QCOMPARE(control<QLabel>("StaticText1")->text(),
                 QStringLiteral("Možete odabrati više ključeva odjednom"));
        QCOMPARE(control<QLabel>("StaticText2")->text(),
                 QStringLiteral("(držite pritisnut CTRL dok birate)"));

        showWithRows({A, B});
        QCOMPARE(dialog_->size(),
                 QSize(TfrmModalImportKeys::ClientWidth, TfrmModalImportKeys::ClientHeight));
        QCOMPARE(dialog_->minimumSize(), dialog_->size());
        for (const QSize size : {QSize(1000, 700), dialog_->minimumSize()}) {
            dialog_->resize(size);
            QCOMPARE(grid()->columnWidth(0), 160);
            // The other three columns take 160, 80 and 80, together 320, and the owner column gets
            // what is left: 280 in a viewport of 600. The width settles with the layout, hence the
            // retry.
            QTRY_COMPARE(grid()->columnWidth(1), grid()->viewport()->width() - 320);
            QCOMPARE(grid()->columnWidth(2), 80);
            QCOMPARE(grid()->columnWidth(3), 80);
            QCOMPARE(grid()->horizontalScrollBar()->maximum(), 0);
        }
    }

    // The row numbers take their width only once the rows are laid out, after the dialog has
    // been shown; a full device's list also brings the vertical scroll bar.
    void listFitsTheGridWhenShown_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("three rows") << 3 << false;
        QTest::newRow("full device") << int(KeyTableCapacity) << true;
    }

    void listFitsTheGridWhenShown()
    {
        QFETCH(int, count);
        QFETCH(bool, scrolls);
        QList<KeyRecord> rows;
        for (int row = 0; row < count; ++row)
            rows << key(KeyIdFromRom(RomWithCheckByte(0x01, row + 1)), "Vlasnik", row % 250);
        showWithRows(rows);
        // Awaited first, as the scroll bar and the row numbers both take width away from the
        // viewport that the owner column is measured against.
        QTRY_COMPARE(grid()->verticalScrollBar()->isVisible(), scrolls);
        QTRY_VERIFY(grid()->verticalHeader()->width() > 0);
        QTRY_COMPARE(grid()->columnWidth(1), grid()->viewport()->width() - 320);
        QCOMPARE(grid()->horizontalScrollBar()->maximum(), 0);
    }

    // A screen reader adds a row to the selection through the table interface.
    void rowSelectedByAScreenReaderIsCurrent()
    {
        showWithRows({A, B, D});
        ctrlClickRow(0);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(grid());
        QVERIFY(accessible && accessible->tableInterface());
        // Row 0 was selected and current before; the call has to add row 2 without dropping it and
        // to move the current row in both the grid and the import table.
        QVERIFY(accessible->tableInterface()->selectRow(2));
        QCOMPARE(selectedRows(), (QList{0, 2}));
        QCOMPARE(grid()->currentIndex().row(), 2);
        QCOMPARE(dialog_->importTable().currentRow(), 2);
    }

    void importAll_data()
    {
        // table and file are the states before the import; listAfter is what stays in the dialog.
        // currentKey belongs to the row that is current afterwards: the last key imported or found
        // to be there already. Rows without room do not move it.
        QTest::addColumn<QList<KeyRecord>>("table");
        QTest::addColumn<QList<KeyRecord>>("file");
        QTest::addColumn<bool>("makeActive");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QList<KeyRecord>>("tableAfter");
        QTest::addColumn<QList<KeyRecord>>("listAfter");
        QTest::addColumn<QString>("currentKey");

        const QList<KeyRecord> none;
        const QList<KeyRecord> abc = {A, B, withGroup(C, 0)};
        QTest::newRow("three new, one without apartment number")
            << none << QList{A, B, C} << false << allSummary(3, 3, 0) << abc << none << C.KeyID;
        // The keys left in the list are as they were loaded, so C still has no group there.
        QTest::newRow("the same three again")
            << abc << QList{A, B, C} << false << allSummary(3, 0, 3) + Nl + Nl + LeftNote << abc
            << QList{A, B, C} << C.KeyID;
        QTest::newRow("two, the first already in the table")
            << QList{A} << QList{A, D} << false << allSummary(2, 1, 1) + Nl + Nl + LeftNote
            << QList{A, D} << QList{A} << D.KeyID;
        // Ids are matched without regard to letter case, and the record already in the table stays
        // untouched.
        QTest::newRow("differs only in letter case")
            << QList{A} << QList{withStatus(key(A.KeyID.toLower(), "Drugi", 1), "")} << false
            << allSummary(1, 0, 1) + Nl + Nl + LeftNote << QList{A}
            << QList{key(A.KeyID.toLower(), "Drugi", 1, "")} << A.KeyID;
        // The first of the two is imported and makes the second a duplicate, although their status
        // differs.
        QTest::newRow("a key twice in the file")
            << none << QList{B, withStatus(B, ActiveStatus)} << false
            << allSummary(2, 1, 1) + Nl + Nl + LeftNote << QList{B}
            << QList{withStatus(B, ActiveStatus)} << B.KeyID;
        QTest::newRow("check box makes every key active")
            << none << QList{B, withStatus(E, "Inaktiv")} << true << allSummary(2, 2, 0)
            << QList{withStatus(B, ActiveStatus), withStatus(E, ActiveStatus)} << none << E.KeyID;
        QTest::newRow("unchecked keeps the status of the file")
            << none << QList{B, withStatus(E, "Inaktiv")} << false << allSummary(2, 2, 0)
            << QList{B, withStatus(E, "Inaktiv")} << none << E.KeyID;

        const QList<KeyRecord> nearlyFull = nearlyFullTable(2);
        // A takes the first free place, the known key needs none and B takes the last, so C and D
        // stay. Five rows are 2 imported, 1 duplicate and 2 without room.
        QTest::newRow("room for two of four new keys")
            << nearlyFull << QList{A, nearlyFull[5], B, C, D} << false
            << allSummary(5, 2, 1) + Nl + "Neuvezenih je (nema mesta u tabeli): 2" + Nl + Nl +
                   LeftNote
            << nearlyFull + QList{A, B} << QList{nearlyFull[5], C, D} << B.KeyID;
        const QList<KeyRecord> full = nearlyFullTable(0);
        QTest::newRow("full table, no duplicates")
            << full << QList{A, B} << false
            << allSummary(2, 0, 0) + Nl + "Neuvezenih je (nema mesta u tabeli): 2" << full
            << QList{A, B} << full[0].KeyID;
    }

    void importAll()
    {
        QFETCH(QList<KeyRecord>, table);
        QFETCH(QList<KeyRecord>, file);
        QFETCH(bool, makeActive);
        QFETCH(QString, summary);
        QFETCH(QList<KeyRecord>, tableAfter);
        QFETCH(QList<KeyRecord>, listAfter);
        QFETCH(QString, currentKey);

        keys_.replaceAll(table);
        control<QCheckBox>("cbxMakeActive")->setChecked(makeActive);
        showWithRows(file);
        QSignalSpy imported(dialog_.get(), &TfrmModalImportKeys::keysImported);
        click("bbtnImportAll");

        QCOMPARE(feedback_.lines, QStringList{summary});
        QCOMPARE(keys_.records(), tableAfter);
        QCOMPARE(dialog_->importTable().records(), listAfter);
        QCOMPARE(keys_.record(keys_.currentRow()).KeyID, currentKey);
        // The dialog closes itself once its list is empty and stays open for rows left behind.
        QCOMPARE(dialog_->isVisible(), !listAfter.isEmpty());
        const int added = int(tableAfter.size() - table.size());
        QCOMPARE(imported.count(), added > 0 ? 1 : 0);
        if (added > 0)
            QCOMPARE(imported[0][0].toInt(), added);
    }

    // A row that the device cannot store as it stands stays in the list, marked, and is counted
    // apart; the sound rows are imported and the dialog stays open.
    void refusesRowsTheDeviceCannotStore_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<KeyRecord>("row");
        QTest::addColumn<bool>("sound");
        for (const RowCase& c : RowCases()) {
            const QList<KeyRecord> rows{A, c.row};
            QTest::addRow("CSV, %s", c.name)
                << "table.csv" << KeyListCsvWriter::bytes(rows) << c.row << c.sound;
            QTest::addRow("key list, %s", c.name)
                << "list.zvk" << Utf8KeyList(rows) << c.row << c.sound;
        }
    }

    void refusesRowsTheDeviceCannotStore()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(KeyRecord, row);
        QFETCH(bool, sound);
        QVERIFY(loadFile(writeBytes(file, bytes)));
        dialog_->show();
        feedback_.lines.clear();
        const QModelIndex shown = grid()->model()->index(1, 0);
        // The reason comes from RowFault, so the test follows its wording; a sound row has neither
        // tool tip nor icon.
        QCOMPARE(shown.data(Qt::ToolTipRole).toString(),
                 sound ? QString() : "Ne može se uvesti: " + RowFault(row));
        QCOMPARE(shown.data(Qt::DecorationRole).isNull(), sound);

        click("bbtnImportAll");
        if (sound) {
            QCOMPARE(feedback_.lines, QStringList{allSummary(2, 2, 0)});
            QCOMPARE(keys_.rowCount(), 2);
            QVERIFY(!dialog_->isVisible());
            return;
        }
        QCOMPARE(feedback_.lines,
                 QStringList{allSummary(2, 1, 0) + Nl + "Neuvezenih je (neispravni podaci): 1"});
        QCOMPARE(keys_.records(), QList{A});
        QCOMPARE(dialog_->importTable().records(), QList{row});
        QVERIFY(dialog_->isVisible());
    }

    void importSelected_data()
    {
        QTest::addColumn<QList<KeyRecord>>("table");
        QTest::addColumn<QList<KeyRecord>>("list");
        // Row numbers before the import in select, after it in selectedAfter: rows that leave the
        // list shift those below them up.
        QTest::addColumn<QList<int>>("select");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QList<KeyRecord>>("listAfter");
        QTest::addColumn<QList<int>>("selectedAfter");

        QTest::newRow("two of five")
            << QList<KeyRecord>{} << QList{A, B, C, D, E} << QList{1, 3}
            << "message: Odabrali ste ključeva: 2\n\rUvezeno je: 2\n\rNeuvezenih je (duplikata): 0"
            << QList{A, C, E} << QList<int>{};
        // Rows 0, 3 and 4 are A, D and E. A and E are imported and go, so the duplicate D moves
        // from row 3 to row 2 and stays selected.
        QTest::newRow("three of five, one a duplicate")
            << QList{D} << QList{A, B, C, D, E} << QList{0, 3, 4}
            << "message: Odabrali ste ključeva: 3\n\rUvezeno je: 2\n\rNeuvezenih je (duplikata): "
               "1" +
                   Nl + Nl + LeftSelectedNote
            << QList{B, C, D} << QList{2};
        const KeyRecord refused = key(RightKeyId, "Ana", 999);
        QTest::newRow("a refused row stays selected")
            << QList<KeyRecord>{} << QList{A, refused, C} << QList{1, 2}
            << "message: Odabrali ste ključeva: 2\n\rUvezeno je: 1\n\rNeuvezenih je (duplikata): "
               "0\n\rNeuvezenih je (neispravni podaci): 1"
            << QList{A, refused} << QList{1};
    }

    void importSelected()
    {
        QFETCH(QList<KeyRecord>, table);
        QFETCH(QList<KeyRecord>, list);
        QFETCH(QList<int>, select);
        QFETCH(QString, summary);
        QFETCH(QList<KeyRecord>, listAfter);
        QFETCH(QList<int>, selectedAfter);

        keys_.replaceAll(table);
        showWithRows(list);
        for (int row : select)
            ctrlClickRow(row);
        QCOMPARE(selectedRows(), select);
        click("bbtnImportSelected");

        QCOMPARE(feedback_.lines, QStringList{summary});
        QCOMPARE(dialog_->importTable().records(), listAfter);
        QCOMPARE(selectedRows(), selectedAfter);
        // Here the dialog closes when no selected row is left over, even if unselected ones are
        // still in the list.
        QCOMPARE(dialog_->isVisible(), !selectedAfter.isEmpty());
        // Selected rows that do not stay selected were imported: in the second case 1 + 3 - 1 = 3
        // keys.
        QCOMPARE(keys_.rowCount(), table.size() + select.size() - selectedAfter.size());
    }

    void importAllKeepsTheSelectionOfTheDuplicates()
    {
        keys_.replaceAll({B, D});
        showWithRows({A, B, C, D, E});
        ctrlClickRow(1); // B, a duplicate
        ctrlClickRow(2); // C, imported
        // C, clicked last, is current but leaves the list, so the current row falls back to the
        // selected B, now row 0.
        click("bbtnImportAll");
        QCOMPARE(dialog_->importTable().records(), (QList{B, D}));
        QCOMPARE(selectedRows(), QList{0});
        QCOMPARE(grid()->currentIndex().row(), 0);
    }

    void nothingToImportOnlyBeeps()
    {
        showWithRows({});
        // The list is empty, so both buttons have nothing to work on; further down the list has
        // two rows but none is selected.
        click("bbtnImportAll");
        click("bbtnImportSelected");
        QCOMPARE(feedback_.lines, (QStringList{"beep", "beep"}));
        QVERIFY(dialog_->isVisible());

        QVERIFY(loadFile(writeFile("two.zvk", {A, B})));
        feedback_.lines.clear();
        click("bbtnImportSelected");
        QCOMPARE(feedback_.lines, QStringList{"beep"});
        QCOMPARE(dialog_->importTable().rowCount(), 2);
        QCOMPARE(keys_.rowCount(), 0);
    }

    // Rows are imported in the order shown, so the sort decides which of two equal keys wins.
    void titleClickSortsAndKeepsTheCurrentRowAndSelection()
    {
        const KeyRecord lower = key(A.KeyID.toLower(), "Ana", 1);
        showWithRows({A, D, lower});
        ctrlClickRow(0); // also the current row
        const QHeaderView* header = grid()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(KeyTable::OwnerColumn) + 5,
                                 header->height() / 2));
        // By owner the rows run Ana, Marko, Petar, so A goes from row 0 to row 2 and takes the
        // current mark and the selection along.
        QCOMPARE(dialog_->importTable().records(), (QList{lower, D, A}));
        QCOMPARE(grid()->currentIndex().row(), 2);
        QCOMPARE(selectedRows(), QList{2});

        // lower now comes before A, so it is imported and A, the same id in capitals, is the
        // duplicate that stays. In the loaded order A would have won.
        click("bbtnImportAll");
        QCOMPARE(keys_.records(), (QList{lower, D}));
        QCOMPARE(dialog_->importTable().records(), QList{A});
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("text that is not XML") << QByteArray("Petar Petrović, 12\r\n") << true;
        QTest::newRow("XML that is not a key list")
            << QByteArray("<?xml version=\"1.0\"?><html><body/></html>") << true;
        QTest::newRow("missing file") << QByteArray() << false;
    }

    // A refused file shows the load error, drops the previous list and changes no key.
    void load()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        // One key in the table and a good list in the dialog, so the test can tell that the first
        // survives and the second is dropped.
        keys_.replaceAll({A});
        QVERIFY(loadFile(writeFile("good.zvk", {B, C})));
        const QString path =
            exists ? writeBytes("bad.zvk", bytes) : folder_.filePath("nowhere.zvk");
        feedback_.lines.clear();

        QVERIFY(!loadFile(path));
        QCOMPARE(feedback_.lines,
                 (QStringList{OpenLine, "error: Greška pri učitavanju: " + path +
                                            "\rNemoguće je učitati listu ključeva!"}));
        QCOMPARE(dialog_->importTable().rowCount(), 0);
        QCOMPARE(keys_.records(), QList{A});
    }

    void loadFillsTheListInFileOrder()
    {
        // An earlier sort must not carry over: loading puts the rows in file order and empties the
        // sort order.
        dialog_->importTable().sortByColumn(KeyTable::OwnerColumn);
        QVERIFY(loadFile(writeFile("list.zvk", {E, A, C})));
        QCOMPARE(feedback_.lines, QStringList{OpenLine});
        QCOMPARE(feedback_.lastFilter, KeyListFilter);
        QCOMPARE(feedback_.lastFolder, folder_.path());
        QCOMPARE(dialog_->importTable().records(), (QList{E, A, C}));
        QVERIFY(dialog_->importTable().sortOrder().isEmpty());
    }

    // A spreadsheet's table loads as a key list does; a broken line is named in the box.
    void loadReadsCsvTables()
    {
        QVERIFY(
            loadFile(writeBytes("table.csv", KeyListCsvWriter::bytes({E, A, withGroup(C, 0)}))));
        QCOMPARE(feedback_.lines, QStringList{OpenLine});
        QCOMPARE(dialog_->importTable().records(), (QList{E, A, withGroup(C, 0)}));

        // The ending counts as CSV in capitals too. The first line is sound, but the error in the
        // second refuses the whole file, and lines are counted from 1.
        const QString broken = writeBytes("broken.CSV", "AF-000000598E15-01;Petar;12\r\n"
                                                        "C2-800012345678-01;Ana;tri\r\n");
        feedback_.lines.clear();
        QVERIFY(!loadFile(broken));
        QCOMPARE(feedback_.lines,
                 (QStringList{OpenLine, "error: Greška pri učitavanju: " + broken +
                                            "\rNemoguće je učitati listu ključeva!"
                                            "\rred 2: „Stan br.“ nije broj: tri"}));
        QCOMPARE(dialog_->importTable().rowCount(), 0);
    }

    void loadStopsWithoutAFileOrAFolder()
    {
        QVERIFY(loadFile(writeFile("list.zvk", {A})));
        feedback_.lines.clear();
        // Cancelling shows no error, yet the list loaded before is emptied.
        QVERIFY(!loadFile(QString())); // the operator cancels
        QCOMPARE(feedback_.lines, QStringList{OpenLine});
        QCOMPARE(dialog_->importTable().rowCount(), 0);

        feedback_.lines.clear();
        feedback_.fileNames = {folder_.filePath("list.zvk")};
        // A folder that does not exist, and below an empty folder name, end with a beep before a
        // file is asked for, although a name is ready.
        QVERIFY(!LoadImportTable(feedback_, folder_.filePath("Liste kljuceva"),
                                 dialog_->importTable()));
        QVERIFY(!LoadImportTable(feedback_, QString(), dialog_->importTable()));
        QCOMPARE(feedback_.lines, (QStringList{"beep", "beep"}));
    }

    // The dialog is kept for the run: its check box carries over to the next import.
    void modalImportsKeepTheCheckBox()
    {
        // Queues the clicks for the next modal showing. check is captured by value because the
        // parameter is gone by the time the timer fires.
        const auto importAllInside = [&](bool check) {
            QTimer::singleShot(0, dialog_.get(), [&, check] {
                if (check)
                    QTest::mouseClick(control<QCheckBox>("cbxMakeActive"), Qt::LeftButton);
                click("bbtnImportAll");
            });
        };
        QVERIFY(loadFile(writeFile("one.zvk", {B})));
        importAllInside(true);
        QCOMPARE(dialog_->showLoadedList(), int(QDialog::Accepted));
        QVERIFY(loadFile(writeFile("two.zvk", {E})));
        // The box is left alone this time; E has an empty status in the file and still arrives
        // active.
        importAllInside(false);
        QCOMPARE(dialog_->showLoadedList(), int(QDialog::Accepted));
        QVERIFY(control<QCheckBox>("cbxMakeActive")->isChecked());
        QCOMPARE(keys_.records(),
                 (QList{withStatus(B, ActiveStatus), withStatus(E, ActiveStatus)}));

        QVERIFY(loadFile(writeFile("three.zvk", {B})));
        QTimer::singleShot(0, dialog_.get(), [&] { click("bbtnCancel"); });
        QCOMPARE(dialog_->showLoadedList(), int(QDialog::Rejected));
        QCOMPARE(keys_.rowCount(), 2);
    }

    // "Uvezi ključeve u listu" in the connected main window: the count line and the commands
    // follow an import that added keys, and only such an import.
    void mainWindowLoadCommand()
    {
        ConnectedWindow connected(feedback_);
        TmainForm& window = connected.window;
        TfrmModalImportKeys& dialog = connected.dialog;
        const QString path = connected.listPath("three.zvk");
        QVERIFY(WriteKeyList(path, {A, B, D}));

        // The order counts: first the file to hand out, then the queued clicks, then the trigger,
        // which returns when the dialog has closed.
        feedback_.fileNames = {path};
        connected.importAllWhenOpen();
        window.actFileImport->trigger();
        QCOMPARE(feedback_.lines, (QStringList{OpenLine, allSummary(3, 3, 0)}));
        QCOMPARE(feedback_.lastFolder, window.KeyListFolder());
        QCOMPARE(window.keysTable().records(), (QList{A, B, D}));
        QCOMPARE(window.summaryTree().text(SummaryTree::KeyCount), SummaryTree::keyCountText(3));
        for (QAction* command :
             {window.actWriteKeysTable, window.actKeysEditOwner, window.actKeysDeleteOne,
              window.actKeysDeleteAll, window.actKeyChangeStatus})
            QVERIFY2(command->isEnabled(), qPrintable(command->objectName()));

        window.actWriteKeysTable->setEnabled(false); // as after an upload
        feedback_.lines.clear();
        feedback_.fileNames = {path};
        connected.importAllWhenOpen();
        window.actFileImport->trigger();
        QCOMPARE(feedback_.lines,
                 (QStringList{OpenLine, allSummary(3, 0, 3) + Nl + Nl + LeftNote}));
        QVERIFY(!window.actWriteKeysTable->isEnabled());
        QCOMPARE(window.keysTable().rowCount(), 3);

        feedback_.lines.clear();
        feedback_.fileNames = {writeBytes("bad.zvk", "not a key list")};
        bool shown = false;
        // Would catch the dialog if it opened after the failed load, and close it so that the test
        // can go on.
        QTimer::singleShot(0, &dialog, [&] {
            shown = dialog.isVisible();
            dialog.reject();
        });
        window.actFileImport->trigger();
        // With no dialog loop to fire it, the timer runs here, while the variables it refers to
        // still exist.
        QTest::qWait(0);
        QVERIFY(!shown);
        QCOMPARE(feedback_.lines.size(), 2);
        QVERIFY(feedback_.lines[1].startsWith("error: Greška pri učitavanju: "));
        QCOMPARE(window.keysTable().records(), (QList{A, B, D}));
    }

    // "Sačuvaj listu" and then "Uvezi ključeve u listu" of that file into an emptied table
    // bring every key back as it was.
    void mainWindowSaveThenImportBringsEveryKeyBack()
    {
        ConnectedWindow connected(feedback_);
        TmainForm& window = connected.window;
        // C gets the group 0 since an import stores a missing one so. The last key has an
        // apostrophe, an ampersand, quotes and angle brackets in its owner, characters with a
        // meaning in XML that must come back unchanged.
        const QList<KeyRecord> rows = {
            A, B, withGroup(C, 0), D, E, key("6B-0000000000FF-01", "O'Brien & \"sin\" <3>", 0, "")};
        window.keysTable().replaceAll(rows);
        window.deviceSession().Identification = "Ulaz A";
        const QString path = connected.listPath("saved.zvk");

        feedback_.fileNames = {path};
        window.actFileExport->trigger();
        QVERIFY(QFileInfo(path).isFile());
        window.keysTable().clear();
        feedback_.fileNames = {path};
        connected.importAllWhenOpen();
        window.actFileImport->trigger();

        QCOMPARE(feedback_.lines, (QStringList{"save: Sačuvaj listu ključeva na disk:", OpenLine,
                                               allSummary(6, 6, 0)}));
        QCOMPARE(window.keysTable().records(), rows);
    }
};

QTEST_MAIN(TestImport)
#include "test_Import.moc"
