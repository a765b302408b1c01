/*
 * Tests KeyFilter, the model that shows those rows of a KeyTable that match a search text, and
 * SearchTextMatches, which compares one text with one search. Each test starts from a new table
 * holding the same six records and a filter built on it. Results are read as letters: a shown or
 * current record is looked up by value in the fixture, so an expected order is a short string such
 * as "DCFB". The filter numbers its shown rows itself, while the current row is a row of the
 * table, and the helpers take care of the difference.
 */
#include "keys/KeyFilter.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The status defaults to active, so B alone carries an empty one. The group is optional: {} as for
// D makes a record without a number, which is not the same as group 0.
KeyRecord key(const QString& id, const QString& owner, std::optional<int> group,
              const QString& status = ActiveStatus)
{
    return {id, owner, group, status};
}

// Named A to F in this order.
const QList<KeyRecord> Fixture = {
    key("AF-000000598E15-01", "Petar Petrović", 12),   // A
    key("0A-000000000012-01", "Marko", 3, ""),         // B
    key("A1-800012345678-01", "Ana Petrović", 7),      // C
    key("3C-000000000003-01", "", {}),                 // D
    key("B2-0000000000AB-01", "Čedomir 12", 250),      // E
    key("C4-00000000000C-01", "Jovana", 3, "Aktivan"), // F
};

// The lookup is by value, so it still works after sorting or deleting has moved the rows, and it
// needs the fixture records to stay distinct. Index 0 gives 'A' and index 5 gives 'F'; a record
// that a test has added or edited equals none of them and gives '?'.
QChar letterOf(const KeyRecord& record)
{
    const qsizetype index = Fixture.indexOf(record);
    return index < 0 ? QLatin1Char('?') : QChar(char16_t('A' + index));
}

} // namespace

class TestKeyFilter : public QObject
{
    Q_OBJECT

    std::unique_ptr<KeyTable> table;
    // Built on *table, so the table has to outlive it. Members are destroyed in reverse order of
    // declaration, which keeps to that as cleanup() does.
    std::unique_ptr<KeyFilter> filter;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // The fixture letters of the shown rows, in the filter's order.
    QString shown() const
    {
        QString letters;
        // index() and mapToSource() turn a row of the filter into the row of the table that
        // record() expects. With the search "3", filter row 0 is table row 1, hence B.
        for (int row = 0; row < filter->rowCount(); ++row)
            letters.append(
                letterOf(table->record(filter->mapToSource(filter->index(row, 0)).row())));
        return letters;
    }
    // The filter's currentRow() is already a row of the table and goes to record() without
    // mapping. A negative value means that no shown row is current and gives an empty string.
    QString current() const
    {
        return filter->currentRow() < 0 ? QString()
                                        : QString(letterOf(table->record(filter->currentRow())));
    }
    // Looks for the record in the table as it stands now, not at its fixture position. The letter
    // must be A to F, since it indexes the fixture directly.
    void makeCurrent(QChar letter)
    {
        table->setCurrentRow(table->records().indexOf(Fixture[letter.unicode() - 'A']));
    }

private slots:
    // Qt Test calls this before each test function and again for each of its data rows, so no
    // search text, current row or edit carries over.
    void init()
    {
        table = std::make_unique<KeyTable>();
        // A fixed locale keeps the order of a sorted table independent of the language settings of
        // the machine; keepsTheTableOrder compares such an order.
        table->setCollationLocale(QLocale(QLocale::English));
        table->replaceAll(Fixture);
        filter = std::make_unique<KeyFilter>(*table);
        // In this mode a broken model rule, such as a row count that changes without the matching
        // signals, is reported as a failure of the running test.
        tester = std::make_unique<QAbstractItemModelTester>(
            filter.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        // The reverse of the order in init(): the tester watches the filter, and the filter was
        // given a reference to the table.
        tester.reset();
        filter.reset();
        table.reset();
    }

    void matching_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rows");
        QTest::newRow("empty") << ""
                               << "ABCDEF";
        QTest::newRow("only blanks") << "   "
                                     << "ABCDEF";
        QTest::newRow("owner, other case") << "PETROVIĆ"
                                           << "AC";
        QTest::newRow("owner, Serbian letter in lower case") << "čed"
                                                             << "E";
        QTest::newRow("blanks around are ignored") << "  ana "
                                                   << "CF";
        QTest::newRow("key identifier, lower case") << "af-0000"
                                                    << "A";
        QTest::newRow("key identifier, middle") << "598e15"
                                                << "A";
        // A is found by its group, B and C by the 12 inside their identifiers, and E by its owner
        // "Čedomir 12".
        QTest::newRow("number: group, key identifiers and owners holding it") << "12"
                                                                              << "ABCE";
        // B and F are in group 3. C has a 3 inside 800012345678, and D, which has no group at all,
        // has one in its identifier.
        QTest::newRow("number: group 3 and key identifiers with a 3") << "3"
                                                                      << "BCDF";
        QTest::newRow("number only as a group") << "250"
                                                << "E";
        // No fixture text contains "007". C is found because the search, read as a number, is 7,
        // which is its group.
        QTest::newRow("number with leading zeros is its value") << "007"
                                                                << "C";
        QTest::newRow("status is not searched") << "Aktivan"
                                                << "";
        QTest::newRow("nothing matches") << "nobody"
                                         << "";
    }

    void matching()
    {
        QFETCH(QString, text);
        filter->setSearchText(text);
        QTEST(shown(), "rows");
        // The filter keeps the text trimmed: "  ana " is given back as "ana", and a search of
        // blanks alone as an empty one.
        QCOMPARE(filter->searchText(), text.trimmed());
        filter->setSearchText({}); // clearing shows every row again
        QCOMPARE(shown(), QStringLiteral("ABCDEF"));
    }

    // How an operator types Serbian names on a keyboard without the Serbian letters.
    void folding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        QTest::newRow("š and ć typed as s and c") << "Šarić"
                                                  << "saric" << true;
        QTest::newRow("capitals of a plain search") << "Šarić"
                                                    << "SARIC" << true;
        QTest::newRow("č typed as c") << "Čačak"
                                      << "cacak" << true;
        QTest::newRow("ž typed as z") << "Živković"
                                      << "zivkovic" << true;
        QTest::newRow("a diacritic in the search") << "Saric"
                                                   << "šarić" << true;
        QTest::newRow("đ typed as d") << "Đorđe"
                                      << "dorde" << true;
        QTest::newRow("đ typed as dj") << "Đorđe"
                                       << "djordje" << true;
        QTest::newRow("đ typed as DJ") << "Đorđe"
                                       << "DJORDJE" << true;
        // The folding applies to both sides: d, đ and dj have to come out alike whether the name
        // or the search holds them.
        QTest::newRow("dj in the name, đ typed") << "Djordje"
                                                 << "đorđe" << true;
        QTest::newRow("dj in the name, d typed") << "Djordje"
                                                 << "dorde" << true;
        QTest::newRow("dj typed, a plain d in the name") << "Dorde"
                                                         << "djordje" << true;
        QTest::newRow("Đurđa typed durda") << "Đurđa Šćekić"
                                           << "durda" << true;
        QTest::newRow("Đurđa typed djurdja") << "Đurđa Šćekić"
                                             << "djurdja" << true;
        QTest::newRow("Đurđa typed in Cyrillic") << "Đurđa Šćekić"
                                                 << "Ђурђа" << true;
        QTest::newRow("Čedomir typed in Cyrillic") << "Čedomir Ilić"
                                                   << "Чедомир" << true;
        QTest::newRow("a Cyrillic name typed in Latin") << "Љубица Ћосић"
                                                        << "ljubica cosic" << true;
        QTest::newRow("ć typed as c") << "Ćosić"
                                      << "cosic" << true;
        QTest::newRow("other diacritics") << "Renée Müller"
                                          << "renee muller" << true;
        // Dropping the diacritic turns Š into s, so a search that begins with c must still miss.
        QTest::newRow("c is not s") << "Šarić"
                                    << "caric" << false;
        QTest::newRow("inside a name") << "Petar Đurđević"
                                       << "urdjev" << true;
        QTest::newRow("longer than the name") << "Ana"
                                              << "anaa" << false;
        QTest::newRow("empty search") << "Ana"
                                      << "" << true;
    }

    void folding()
    {
        QFETCH(QString, text);
        QFETCH(QString, search);
        // The name comes first and the search second. The order matters, as "urdjev" is found
        // inside "Petar Đurđević" and not the other way round.
        QTEST(SearchTextMatches(text, search), "matches");
    }

    // The grid's filter compares as the folding does, and the status bar tells what it found.
    void resultText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("result");
        // Without a search the text is empty, not a count of all six rows. Otherwise it counts the
        // shown rows, and zero has a sentence of its own.
        QTest::newRow("no search") << ""
                                   << "ABCDEF"
                                   << "";
        QTest::newRow("plain letters find Serbian ones") << "petrovic"
                                                         << "AC"
                                                         << "Pronađeno: 2";
        QTest::newRow("c for č") << "cedomir"
                                 << "E"
                                 << "Pronađeno: 1";
        QTest::newRow("none") << "nobody"
                              << ""
                              << "Nema ključeva koji odgovaraju pretrazi.";
    }

    void resultText()
    {
        QFETCH(QString, text);
        filter->setSearchText(text);
        QTEST(shown(), "rows");
        QTEST(filter->resultText(), "result");
    }

    void hiddenCurrentRowGivesWayToTheFirstShown_data()
    {
        QTest::addColumn<QChar>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        // A new search picks the first shown row, not the nearest: "petrović" shows A and C, and A
        // takes over from F although C is closer to it.
        QTest::newRow("current hidden") << QChar('F') << "petrović"
                                        << "A";
        QTest::newRow("current still shown") << QChar('C') << "petrović"
                                             << "C";
        QTest::newRow("nothing shown") << QChar('C') << "nobody"
                                       << "";
    }

    void hiddenCurrentRowGivesWayToTheFirstShown()
    {
        QFETCH(QChar, before);
        QFETCH(QString, text);
        QFETCH(QString, after);
        makeCurrent(before);
        QSignalSpy settled(filter.get(), &KeyFilter::currentRowChanged);
        filter->setSearchText(text);
        QCOMPARE(current(), after);
        // One change of the search gives exactly one signal, even where C stays current or no row
        // is shown.
        QCOMPARE(settled.count(), 1);
        QCOMPARE(settled.last().at(0).toInt(), filter->currentRow());
        if (after.isEmpty()) // the table keeps its current row, which no command reaches
            QCOMPARE(letterOf(table->record(table->currentRow())), before);
        // Clearing the search does not bring back a row that gave way: A stays current, not F.
        // Where nothing was shown, the table had kept C, which is current again now.
        filter->setSearchText({});
        QCOMPARE(current(), after.isEmpty() ? QString(before) : after);
    }

    // Changes of the table that leave its current row hidden move it to the nearest shown row,
    // the next one down, else the one above.
    void tableChangesKeepTheCurrentRowShown_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QChar>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("rows");
        // Each case runs under the search "3", which shows B, C, D and F. Below C the next shown
        // row is D; below F there is none, so D above it is taken.
        QTest::newRow("delete: the next shown row") << "delete" << QChar('C') << "D"
                                                    << "BDF";
        QTest::newRow("delete the last shown: the one above") << "delete" << QChar('F') << "D"
                                                              << "BCD";
        QTest::newRow("edit that hides it") << "edit" << QChar('F') << "D"
                                            << "BCD";
        // The appended record becomes current, at the end of the table. Group 1 hides it and
        // nothing follows it, so the nearest shown row above is F, not the C that was current
        // before.
        QTest::newRow("append a hidden key") << "append hidden" << QChar('C') << "F"
                                             << "BCDF";
        QTest::newRow("append a shown key") << "append shown" << QChar('C') << "?"
                                            << "BCDF?";
    }

    void tableChangesKeepTheCurrentRowShown()
    {
        QFETCH(QString, change);
        QFETCH(QChar, before);
        filter->setSearchText(QStringLiteral("3"));
        makeCurrent(before);
        QSignalSpy settled(filter.get(), &KeyFilter::currentRowChanged);
        if (change == "delete") {
            table->removeCurrent();
        } else if (change == "edit") {
            KeyRecord record = table->record(table->currentRow());
            record.Group = 4;
            table->updateCurrent(record);
        } else {
            table->append(key("FF-000000000001-01", "Ivan", change == "append shown" ? 3 : 1));
        }
        QTEST(current(), "after");
        QTEST(shown(), "rows");
        // Here just the last signal is compared, so a table change may signal more than once on
        // its way, unlike a new search.
        QVERIFY(!settled.isEmpty());
        QCOMPARE(settled.last().at(0).toInt(), filter->currentRow());
    }

    void keepsTheTableOrder()
    {
        filter->setSearchText(QStringLiteral("3"));
        table->sortByColumn(KeyTable::OwnerColumn); // "", Ana, Jovana, Marko
        QCOMPARE(shown(), QStringLiteral("DCFB"));
        // A proxy model with sort column -1 keeps the order of its source, so the new order comes
        // from the table alone. D, now the top row, is expected to be current.
        QCOMPARE(filter->sortColumn(), -1);
        QCOMPARE(current(), QStringLiteral("D"));
    }

    // The table's bulk changes are one reset: a search set inside one applies at its end.
    void searchDuringABulkChange()
    {
        filter->setSearchText(QStringLiteral("petrović"));
        makeCurrent('C');
        {
            // The bulk change lasts as long as this object, and the inner braces end it before the
            // checks. B would be hidden by "petrović" but is shown once the cleared search
            // applies.
            KeyTable::BulkChange bulk(*table);
            table->append(key("FF-000000000001-01", "Ivan Petrović", 1));
            filter->setSearchText({});
            table->setCurrentRow(1); // B
        }
        QCOMPARE(shown(), QStringLiteral("ABCDEF?"));
        QCOMPARE(current(), QStringLiteral("B"));

        filter->setSearchText(QStringLiteral("marko"));
        // The search outlives a replacement of all rows: "marko" finds B and the added record,
        // which appears as '?'.
        table->replaceAll(Fixture + QList{key("FF-000000000002-01", "Marko Marković", 2)});
        QCOMPARE(shown(), QStringLiteral("B?"));
        QCOMPARE(current(), QStringLiteral("B")); // the first row was hidden
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included at the end of that same file.
QTEST_MAIN(TestKeyFilter)
#include "test_KeyFilter.moc"
