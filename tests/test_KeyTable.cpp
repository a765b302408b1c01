/*
 * Exercises KeyTable, a sorted table model of key records with one current row, through its public
 * calls, its signals and its lookup by key id. Each test builds its own table, so no state passes
 * between tests. Expected row orders are written as strings of fixture letters, which letters()
 * computes back from the table's records. Signal spies are created after the setup steps, so their
 * counts cover just the change under test. Tests with a matching _data slot run once for each row
 * that slot adds.
 */
#include "keys/KeyTable.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// An apartment number of {} means none, which differs from 0. Status defaults to active, so a
// fixture row shows a status just where it is empty.
KeyRecord key(const QString& id, const QString& owner, std::optional<int> group,
              const QString& status = ActiveStatus)
{
    return {id, owner, group, status};
}

// Rows with ties on every field and an empty value in each; named A to H in this order.
const QList<KeyRecord> Fixture = {
    key("K5", "Petar", 12),    // A
    key("K2", "Petar", 3, ""), // B
    key("K1", "Petar", 12),    // C
    key("K4", "", 7),          // D
    key("K3", "Ana", {}, ""),  // E
    key("K6", "Marko", 10),    // F
    key("K3", "Ana", 2),       // G
    key("K3", "", 2, ""),      // H
};

// The fixture letters of the table's rows, in table order.
QString letters(const KeyTable& table)
{
    // The lookup compares whole records, because three fixture rows share the id K3 and differ
    // only in the other fields. It works because the fixture texts are short and have no trailing
    // blanks, so storing leaves them unchanged. A record that is not in the fixture gives index -1
    // and shows up as '@', the character before 'A'.
    QString result;
    for (const KeyRecord& row : table.records())
        result.append(QChar(char16_t('A' + Fixture.indexOf(row))));
    return result;
}

} // namespace

class TestKeyTable : public QObject
{
    Q_OBJECT

    // ASCII texts under an English collation, so that the machine's locale does not matter.
    void prepare(KeyTable& table, const QList<KeyRecord>& rows = Fixture)
    {
        table.setCollationLocale(QLocale(QLocale::English));
        // No sort order is set at this point in any caller, so the rows keep the order of the
        // list: with the fixture, A is row 0 and H is row 7.
        table.replaceAll(rows);
    }

private slots:
    // The owner column is the one exception to centred alignment, and header and cells must agree
    // on it. Cells can be selected but not edited in place; a record changes through calls such as
    // updateCurrent().
    void columnsTitlesAndCells()
    {
        KeyTable table;
        QCOMPARE(table.objectName(), QStringLiteral("cdsKeysTable"));
        table.append(key("AF-000000598E15-01", "Petar Petrović", {}, ""));
        QCOMPARE(table.columnCount(), 4);
        const QStringList titles = {"ID ključa", "Vlasnik ključa", "Stan br.", "Status"};
        for (int column = 0; column < 4; ++column) {
            const int alignment = column == KeyTable::OwnerColumn
                                      ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                      : int(Qt::AlignCenter);
            QCOMPARE(table.headerData(column, Qt::Horizontal).toString(), titles[column]);
            QCOMPARE(table.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                     alignment);
            const QModelIndex cell = table.index(0, column);
            QCOMPARE(table.data(cell, Qt::TextAlignmentRole).toInt(), alignment);
            QVERIFY(!(table.flags(cell) & Qt::ItemIsEditable));
            QVERIFY(table.flags(cell) & Qt::ItemIsSelectable);
        }
        QCOMPARE(table.data(table.index(0, 0)).toString(), QStringLiteral("AF-000000598E15-01"));
        QCOMPARE(table.data(table.index(0, 1)).toString(), QStringLiteral("Petar Petrović"));
        QVERIFY(!table.data(table.index(0, 2)).isValid()); // no apartment number: empty cell
        // The append above made row 0 current, so this replaces that record. Status is left to its
        // default here, which is why the last cell goes from empty to active.
        table.updateCurrent(key("AF-000000598E15-01", "Petar Petrović", 12));
        QCOMPARE(table.data(table.index(0, 2)).toInt(), 12);
        QCOMPARE(table.data(table.index(0, 3)).toString(), ActiveStatus);
    }

    // The rows pin down the order of the steps: characters outside the supported set become '?',
    // the text is cut to the width, and then trailing blanks go. Leading and inner blanks stay.
    void storedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trailing blanks") << "Petar Petrović   " << 31 << "Petar Petrović";
        QTest::newRow("leading and inner blanks") << "  Petar  Ana" << 31 << "  Petar  Ana";
        QTest::newRow("only blanks") << "    " << 31 << "";
        QTest::newRow("35 cut to 31")
            << "Vlasnik sa jako dugim imenom 123456" << 31 << "Vlasnik sa jako dugim imenom 12";
        // 33 characters are cut to 31, which leaves 30 letters and one blank. That blank must go
        // too, so the result has 30 characters; trimming before the cut alone would leave it in
        // place.
        QTest::newRow("cut leaves a blank at the end")
            << QString(30, 'a') + "  b" << 31 << QString(30, 'a');
        QTest::newRow("key id cut to 18") << "AF-000000598E15-012" << 18 << "AF-000000598E15-01";
        QTest::newRow("status cut to 8") << "Aktivan!!" << 8 << "Aktivan!";
        QTest::newRow("Serbian letters") << "ČćĐđŠšŽž Ünal" << 31 << "ČćĐđŠšŽž Ünal";
        QTest::newRow("euro and no-break space") << "€\u00A0x" << 31 << "€\u00A0x";
        // Replacement goes letter by letter: Ñ and à turn into '?', while ú in the same text is
        // kept.
        QTest::newRow("letters outside the code page") << "Ñandú à" << 31 << "?andú ?";
        QTest::newRow("Cyrillic") << "Петар" << 31 << "?????";
        // In UTF-16 the emoji takes two code units, yet it must give one '?', so surrogate pairs
        // are converted as a unit. The next row covers half a pair, which also gives one '?'.
        QTest::newRow("emoji is one character") << "Ana 😀 B" << 31 << "Ana ? B";
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << 31 << "?x";
        // The literal is split because a hex escape takes in every hex digit that follows: written
        // together, the b would become part of the character number.
        QTest::newRow("control character kept") << "a\x1A"
                                                   "b"
                                                << 31
                                                << "a\x1A"
                                                   "b";
    }

    void storedText()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, stored);
        // The leading :: is needed because this slot has the same name as the free function and
        // would hide it.
        QCOMPARE(::storedText(text, width), stored);
    }

    // Append, update and replace must all apply the same normalisation, or equal records could
    // compare as different depending on how they arrived. Trailing blanks go and the owner is cut
    // from 35 to 31 characters, but the lower case of the id is kept.
    void everyWayInStoresNormalisedRecords()
    {
        const KeyRecord raw = key("af-000000598e15-01  ", QString(35, 'x'), 4, "Aktivan ");
        const KeyRecord stored = key("af-000000598e15-01", QString(31, 'x'), 4, ActiveStatus);
        KeyTable table;
        table.append(raw);
        QCOMPARE(table.record(0), stored);
        table.updateCurrent(raw);
        QCOMPARE(table.record(0), stored);
        table.replaceAll({raw});
        QCOMPARE(table.record(0), stored);
    }

    // A previousColumn of -1 means the table was not sorted before. A missing apartment number
    // sorts before every number, and empty text sorts before other text.
    void sortOrders_data()
    {
        QTest::addColumn<int>("previousColumn");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("rows");
        // The three K3 rows show the tie-breakers at work: E has no apartment and comes first,
        // then H and G share apartment 2 and the empty owner of H goes before Ana.
        QTest::newRow("KeyID") << -1 << int(KeyTable::KeyIdColumn)
                               << QStringList{"KeyID", "Group", "Owner"} << "CBEHGDAF";
        // Petar's rows come out as B, C, A: B has apartment 3, while C and A share 12 and are
        // split by K1 before K5.
        QTest::newRow("Owner") << -1 << int(KeyTable::OwnerColumn)
                               << QStringList{"Owner", "Group", "KeyID"} << "HDEGFBCA";
        QTest::newRow("Group") << -1 << int(KeyTable::GroupColumn)
                               << QStringList{"Group", "Owner", "KeyID"} << "EHGBDFCA";
        // Status has no tie-breakers, so rows with equal status keep the order they had: B, E, H
        // with an empty status, then A, C, D, F, G.
        QTest::newRow("Status") << -1 << int(KeyTable::StatusColumn) << QStringList{"Status"}
                                << "BEHACDFG";
        // The first sort gives HDEGFBCA. The stable second sort then takes the empty statuses H,
        // E, B and after them D, G, F, C, A, each group still in owner order.
        QTest::newRow("Status after Owner keeps owner order among ties")
            << int(KeyTable::OwnerColumn) << int(KeyTable::StatusColumn) << QStringList{"Status"}
            << "HEBDGFCA";
    }

    void sortOrders()
    {
        QFETCH(int, previousColumn);
        QFETCH(int, column);
        QFETCH(QStringList, order);
        QFETCH(QString, rows);
        KeyTable table;
        prepare(table);
        if (previousColumn >= 0)
            table.sortByColumn(previousColumn);
        // Moves off row 0 first, so that the final check shows sortByColumn() going back to the
        // first row.
        table.setCurrentRow(5);
        table.sortByColumn(column);
        QCOMPARE(table.sortOrder(), order);
        QCOMPARE(letters(table), rows);
        QCOMPARE(table.currentRow(), 0);
    }

    // Sort routines often handle short ranges by insertion, which keeps ties in order even when
    // the routine as a whole does not. The eight fixture rows could hide that, so this uses 300
    // rows: 100 with an empty status and 200 active.
    void sortKeepsTheOrderOfTiesInLargeTables()
    {
        QList<KeyRecord> rows;
        // Ids are padded to three digits so that text order equals insertion order; without
        // padding, K10 would compare as less than K9.
        for (int i = 0; i < 300; ++i)
            rows.append(key(QString("K%1").arg(i, 3, 10, QChar('0')), "Ana", 1,
                            i % 3 ? ActiveStatus : QString()));
        KeyTable table;
        prepare(table, rows);
        table.sortByColumn(KeyTable::StatusColumn);
        for (int row = 1; row < table.rowCount(); ++row) {
            const KeyRecord& before = table.record(row - 1);
            const KeyRecord& after = table.record(row);
            QVERIFY(before.Status < after.Status ||
                    (before.Status == after.Status && before.KeyID < after.KeyID));
        }
    }

    // The owners are added in exactly the reverse of the expected order. Comparing by character
    // code would put Čedomir, Ćirko, Đura and Šana after Zoran, so the result depends on the
    // collation locale.
    void sortFollowsTheSerbianAlphabet()
    {
        KeyTable table;
        table.setCollationLocale(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
        const QStringList owners = {"Zoran",  "Šana",  "Sava",    "Đura",   "Džon",
                                    "Dragan", "Ćirko", "Čedomir", "Cvijeta"};
        for (int i = 0; i < owners.size(); ++i)
            table.append(key(QString("K%1").arg(i), owners[i], 1));
        table.sortByColumn(KeyTable::OwnerColumn);
        QStringList sorted;
        for (const KeyRecord& row : table.records())
            sorted.append(row.Owner);
        QCOMPARE(sorted, QStringList({"Cvijeta", "Čedomir", "Ćirko", "Dragan", "Džon", "Đura",
                                      "Sava", "Šana", "Zoran"}));
    }

    // Views hold persistent indexes for selection and the like, and a reset would invalidate them.
    // A sort therefore has to be reported as one layout change that remaps them: A goes from row 0
    // to row 7 in EHGBDFCA. Unlike sortByColumn(), setSortOrder() leaves the same record current.
    void sortKeepsPersistentIndexesOnTheirRecords()
    {
        KeyTable table;
        prepare(table);
        table.setCurrentRow(5);                                                   // F
        const QPersistentModelIndex owner(table.index(0, KeyTable::OwnerColumn)); // A
        QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(&table, &QAbstractItemModel::layoutChanged);
        table.setSortOrder({"Group", "Owner", "KeyID"});
        QCOMPARE(layouts.count(), 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(owner.row(), 7);
        QCOMPARE(owner.column(), int(KeyTable::OwnerColumn));
        QCOMPARE(table.record(table.currentRow()), Fixture[5]);
    }

    // The sort order belongs to the table, not to its rows. It has to give the same result whether
    // the rows return in one replaceAll() or one by one, where each append finds its own place.
    void sortOrderSurvivesEmptyingAndRefilling()
    {
        KeyTable table;
        prepare(table);
        table.sortByColumn(KeyTable::OwnerColumn);
        table.clear();
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.currentRow(), -1);
        QCOMPARE(table.sortOrder(), KeyTable::titleClickOrder(KeyTable::OwnerColumn));
        table.replaceAll(Fixture);
        QCOMPARE(letters(table), QStringLiteral("HDEGFBCA"));
        QCOMPARE(table.currentRow(), 0);
        table.clear();
        for (const KeyRecord& row : Fixture)
            table.append(row);
        QCOMPARE(letters(table), QStringLiteral("HDEGFBCA"));
    }

    void appendGoesToItsSortedPlaceAfterEqualRows()
    {
        KeyTable table;
        prepare(table);
        table.sortByColumn(KeyTable::StatusColumn); // BEH ACDFG
        QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
        QSignalSpy current(&table, &KeyTable::currentRowChanged);
        QSignalSpy count(&table, &KeyTable::rowCountChanged);
        // The empty status ties with B, E and H on rows 0 to 2, so the new row goes after them to
        // row 3 and becomes current.
        table.append(key("K9", "Nova", 1, ""));
        QCOMPARE(table.record(3).KeyID, QStringLiteral("K9"));
        QCOMPARE(table.currentRow(), 3);
        QCOMPARE(inserted.count(), 1);
        // Argument 1 of rowsInserted is the first inserted row; argument 0 is the parent index.
        QCOMPARE(inserted[0][1].toInt(), 3);
        QCOMPARE(current.count(), 1);
        QCOMPARE(count.count(), 1);
        QCOMPARE(count[0][0].toInt(), 9);
    }

    void appendWithoutSortOrderGoesLast()
    {
        KeyTable table;
        prepare(table);
        // K0 is lower than every id in the fixture, so landing on row 8 shows that nothing is
        // sorted until an order has been chosen.
        table.append(key("K0", "Ana", 1));
        QCOMPARE(table.currentRow(), 8);
        QCOMPARE(table.record(8).KeyID, QStringLiteral("K0"));
    }

    void updateCurrentMovesTheRowAndKeepsItCurrent()
    {
        KeyTable table;
        prepare(table);
        table.sortByColumn(KeyTable::GroupColumn); // EHGBDFCA
        const QPersistentModelIndex edited(table.index(0, 0));
        const QPersistentModelIndex passed(table.index(5, 0)); // F
        QSignalSpy moved(&table, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
        // With apartment 11, E belongs between F with 10 and C with 12. Taking it out of row 0
        // shifts F from row 5 to row 4, and E lands on row 5. One move and one data change are
        // reported, so persistent indexes on both records follow them.
        table.updateCurrent(key("K3", "Ana", 11, "")); // E gets apartment 11
        QCOMPARE(moved.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(edited.row(), 5);
        QCOMPARE(passed.row(), 4);
        QCOMPARE(table.currentRow(), 5);
        QCOMPARE(table.record(5), key("K3", "Ana", 11, ""));
        QCOMPARE(table.record(4), Fixture[5]); // F, apartment 10
        QCOMPARE(table.record(6), Fixture[2]); // C, apartment 12
    }

    void updateThatKeepsTheSortFieldsKeepsThePlace()
    {
        KeyTable table;
        prepare(table);
        table.sortByColumn(KeyTable::StatusColumn); // BEH ACDFG
        table.setCurrentRow(4);                     // C, among equal active rows
        QSignalSpy moved(&table, &QAbstractItemModel::rowsMoved);
        // Only the owner changes, and the order here is by status. Treating the update as a
        // removal and a fresh insert after equal rows would send C to row 7, so a row whose sort
        // fields are unchanged must stay where it is.
        table.updateCurrent(key("K1", "Petar Petrović", 12));
        QCOMPARE(moved.count(), 0);
        QCOMPARE(table.currentRow(), 4);
        QCOMPARE(table.record(4).Owner, QStringLiteral("Petar Petrović"));
    }

    void removeMarkedRowsKeepsTheOthersInOrder()
    {
        KeyTable table;
        prepare(table);
        table.sortByColumn(KeyTable::OwnerColumn); // HDEGFBCA
        table.setCurrentRow(5);
        QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
        QSignalSpy count(&table, &KeyTable::rowCountChanged);
        // Marks go by row number in the present order HDEGFBCA, so H, E, G and C are removed. The
        // list has seven marks for eight rows; a row beyond its end, here A, counts as unmarked
        // and stays.
        table.removeMarkedRows({true, false, true, true, false, false, true});
        QCOMPARE(letters(table), QStringLiteral("DFBA"));
        QCOMPARE(table.currentRow(), 0);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(count.count(), 1);
        // K5 is record A, now on row 3. All three K3 records were removed, so the lookup must find
        // none of them.
        QCOMPARE(table.findKeyId("k5", Qt::CaseInsensitive), 3);
        QCOMPARE(table.findKeyId("k3", Qt::CaseInsensitive), -1);
        table.removeMarkedRows(QList<bool>(4, true));
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.currentRow(), -1);
    }

    // The row number stays the same, so the record after the removed one becomes current. Removing
    // the last row steps back by one, and removing the only row leaves -1, for which nextKey is
    // not compared.
    void removeCurrentMovesTheCurrentRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("nextCurrent");
        QTest::addColumn<QString>("nextKey");
        QTest::newRow("first") << 3 << 0 << 0 << "K2";
        QTest::newRow("middle") << 3 << 1 << 1 << "K3";
        QTest::newRow("last") << 3 << 2 << 1 << "K2";
        QTest::newRow("only") << 1 << 0 << -1 << "";
    }

    void removeCurrentMovesTheCurrentRow()
    {
        QFETCH(int, rows);
        QFETCH(int, current);
        QFETCH(int, nextCurrent);
        QFETCH(QString, nextKey);
        KeyTable table;
        for (int i = 1; i <= rows; ++i)
            table.append(key(QString("K%1").arg(i), "Ana", i));
        // Each append makes its own row current, so the row to be removed has to be chosen
        // afterwards.
        table.setCurrentRow(current);
        QSignalSpy count(&table, &KeyTable::rowCountChanged);
        table.removeCurrent();
        QCOMPARE(table.rowCount(), rows - 1);
        QCOMPARE(table.currentRow(), nextCurrent);
        if (nextCurrent >= 0)
            QCOMPARE(table.record(nextCurrent).KeyID, nextKey);
        QCOMPARE(count.count(), 1);
        QCOMPARE(count[0][0].toInt(), rows - 1);
    }

    void currentRowStaysInsideTheTable()
    {
        KeyTable table;
        table.first();
        QCOMPARE(table.currentRow(), -1);
        table.append(key("K1", "Ana", 1));
        table.append(key("K2", "Ana", 1));
        // The second append left row 1 current. Both out-of-range requests leave it there;
        // limiting -1 to the nearest valid row would have given 0.
        table.setCurrentRow(5);
        table.setCurrentRow(-1);
        QCOMPARE(table.currentRow(), 1);
        table.first();
        QCOMPARE(table.currentRow(), 0);
        table.removeCurrent();
        table.removeCurrent();
        table.removeCurrent(); // nothing left to remove
        // With no current row, an update changes nothing and must not add the record.
        table.updateCurrent(key("K3", "Ana", 1));
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.currentRow(), -1);
    }

    // The table in findKeyId() holds four ids in append order, and rows 2 and 3 differ only in
    // case. The expected numbers are row positions, with -1 for no match.
    void findKeyId_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("exact");
        QTest::addColumn<int>("ignoringCase");
        QTest::newRow("same text") << "AF-000000598E15-01" << 1 << 1;
        QTest::newRow("other case") << "af-000000598E15-01" << -1 << 1;
        QTest::newRow("stored lower, asked upper") << "A2-00000001B81C-02" << -1 << 0;
        // The exact search skips row 2 and finds row 3, while the search ignoring case returns the
        // lowest matching row, 2.
        QTest::newRow("first of keys equal but for case") << "0a-000000000001-01" << 3 << 2;
        // Stored ids have no trailing blanks, so a blank at the end of the query must not prevent
        // a match, with or without case.
        QTest::newRow("trailing blank") << "AF-000000598E15-01 " << 1 << 1;
        QTest::newRow("missing") << "0B-000000000001-01" << -1 << -1;
        QTest::newRow("empty") << "" << -1 << -1;
    }

    void findKeyId()
    {
        QFETCH(QString, query);
        QFETCH(int, exact);
        QFETCH(int, ignoringCase);
        KeyTable table;
        for (const char* id : {"a2-00000001b81c-02", "AF-000000598E15-01", "0A-000000000001-01",
                               "0a-000000000001-01"})
            table.append(key(id, "Ana", 1));
        QCOMPARE(table.findKeyId(query, Qt::CaseSensitive), exact);
        QCOMPARE(table.findKeyId(query, Qt::CaseInsensitive), ignoringCase);
    }

    // Row numbers shift with every sort, insertion and removal, so a position found earlier must
    // not be returned after a change. Each step here moves, removes or renames a record and then
    // asks again.
    void findIgnoringCaseFollowsEveryChange()
    {
        KeyTable table;
        prepare(table);
        QCOMPARE(table.findKeyId("k6", Qt::CaseInsensitive), 5);
        table.sortByColumn(KeyTable::OwnerColumn); // HDEGFBCA
        QCOMPARE(table.findKeyId("k6", Qt::CaseInsensitive), 4);
        // H, E and G all have the id K3; the first of them in owner order is H on row 0. Once H is
        // removed, E on row 1 is the answer.
        QCOMPARE(table.findKeyId("k3", Qt::CaseInsensitive), 0);
        table.removeCurrent(); // H
        QCOMPARE(table.findKeyId("k3", Qt::CaseInsensitive), 1);
        table.updateCurrent(key("K7", "", 7)); // D becomes K7
        QCOMPARE(table.findKeyId("k4", Qt::CaseInsensitive), -1);
        QCOMPARE(table.findKeyId("k7", Qt::CaseInsensitive), 0);
        table.append(key("K8", "Zoran", 1));
        QCOMPARE(table.findKeyId("k8", Qt::CaseInsensitive), 7);
        // An empty owner with apartment 1 sorts before K7 with apartment 7, so K9 goes to row 0
        // and pushes K8 from row 7 to row 8.
        table.append(key("K9", "", 1));
        QCOMPARE(table.findKeyId("k8", Qt::CaseInsensitive), 8);
        table.clear();
        QCOMPARE(table.findKeyId("k8", Qt::CaseInsensitive), -1);
    }

    // Within a BulkChange scope the table can be changed and searched as usual, but sorting and
    // signals wait for the end of the outermost scope. Listeners then see one reset, one row count
    // and one current row change, however many calls were made.
    void bulkChangeIsOneReset()
    {
        KeyTable table;
        prepare(table);
        table.sortByColumn(KeyTable::OwnerColumn);
        QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&table, &QAbstractItemModel::rowsRemoved);
        QSignalSpy count(&table, &KeyTable::rowCountChanged);
        QSignalSpy current(&table, &KeyTable::currentRowChanged);
        {
            KeyTable::BulkChange bulk(table);
            table.clear();
            for (int i = 0; i < 600; ++i) {
                const QString id = QString("K%1").arg(i, 4, 10, QChar('0'));
                // Searching before and after every append checks that lookups stay correct in the
                // middle of a bulk change. The row found is i because appended rows stay in
                // arrival order; owners run downwards, so sorting at once would put each new row
                // at 0.
                QCOMPARE(table.findKeyId(id.toLower(), Qt::CaseInsensitive), -1);
                table.append(key(id, QString("Owner %1").arg(599 - i, 3, 10, QChar('0')), 1));
                QCOMPARE(table.findKeyId(id.toLower(), Qt::CaseInsensitive), i);
            }
            // The inner scope closes first and must not end the bulk change; the single reset
            // counted below belongs to the outer one.
            KeyTable::BulkChange nested(table);
            table.setCurrentRow(0); // K0000, the last owner
            table.removeCurrent();  // K0001 becomes current
        }
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(count.count(), 1);
        QCOMPARE(count[0][0].toInt(), 599);
        QCOMPARE(current.count(), 1);
        QCOMPARE(table.rowCount(), 599);
        QCOMPARE(table.record(0).Owner, QStringLiteral("Owner 000"));
        QCOMPARE(table.record(598).Owner, QStringLiteral("Owner 598"));
        // K0001 was on row 0 when it became current. Its owner is 599 - 1 = 598, the highest one
        // left, so the final sort takes it to row 598 and the current row goes with it.
        QCOMPARE(table.currentRow(), 598);
        QCOMPARE(table.record(598).KeyID, QStringLiteral("K0001"));
        QCOMPARE(table.findKeyId("k0001", Qt::CaseInsensitive), 598);
    }

    void replaceAllIsOneResetAndStartsAtTheFirstRow()
    {
        KeyTable table;
        table.setCollationLocale(QLocale(QLocale::English));
        // The order is chosen while the table is still empty, so the rows must be sorted as part
        // of replaceAll() and covered by the same single reset.
        table.sortByColumn(KeyTable::GroupColumn);
        QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
        QSignalSpy count(&table, &KeyTable::rowCountChanged);
        table.replaceAll(Fixture);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(count.count(), 1);
        QCOMPARE(letters(table), QStringLiteral("EHGBDFCA"));
        QCOMPARE(table.currentRow(), 0);
        table.replaceAll({});
        QCOMPARE(table.currentRow(), -1);
    }

    void everyChangeKeepsTheModelContract()
    {
        KeyTable table;
        // The tester is attached before the first change, so it checks the model's signals and
        // indexes at every later step and reports a violation as a test failure. That is why most
        // of the steps below have no checks of their own.
        QAbstractItemModelTester tester(&table,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        prepare(table);
        table.sortByColumn(KeyTable::GroupColumn);
        table.append(key("K9", "Nova", 5));
        // K9 starts on row 4, between apartments 3 and 7. Apartment 1 takes it up to row 1, behind
        // E with no number, and 99 takes it down to row 8, so row moves in both directions are
        // covered.
        table.updateCurrent(key("K9", "Nova", 1));  // moves up
        table.updateCurrent(key("K9", "Nova", 99)); // moves down to the end
        table.setCurrentRow(3);
        table.removeCurrent();
        table.sortByColumn(KeyTable::OwnerColumn);
        {
            KeyTable::BulkChange bulk(table);
            table.append(key("K10", "Ana", 1));
            table.removeCurrent();
        }
        table.clear();
    }
};

// The model needs an event loop application but no windows, so the tests run without a display.
// The .moc include below is required because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_GUILESS_MAIN(TestKeyTable)
#include "test_KeyTable.moc"
