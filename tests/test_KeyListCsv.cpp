/*
 * Tests the CSV form of the key list both ways: the bytes that KeyListCsvWriter produces, and what
 * KeyListCsvReader makes of them and of tables in other spellings. A recurring check is the round
 * trip, in which rows are written, parsed and compared with what went in, once by way of
 * ImportRows into a second table. For refused input the tests fix the error, the message with its
 * line number where one applies, and that no rows come back. The last tests use files on disk, for
 * the form the save command chooses and the paths the reader accepts.
 */
#include "keys/ImportRows.h"
#include "keys/KeyListCsv.h"
#include "keys/KeyListExport.h"
#include "keys/KeyTable.h"
#include "keys/iButton.h"
#include "support/RecordingFeedback.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

// Makes both types known to Qt's meta-type system, which carries the test data; KeyListError is a
// column type in refusesBrokenFiles_data. The macro has to stand outside the namespaces.
Q_DECLARE_METATYPE(KeyRecord)
Q_DECLARE_METATYPE(KeyListError)

namespace {

// The UTF-8 byte order mark. The writer puts it first, and the reader takes files with or without
// it.
const QByteArray Bom = "\xEF\xBB\xBF";

// Serbian letters, the separator and a quote in an owner, an empty status, a line break.
QList<KeyRecord> sampleRows()
{
    // Each group here is a number, because an absent one does not survive the round trip: it is
    // written as an empty field, and an empty field reads as 0.
    return {{"AF-000000598E15-01", QStringLiteral("Petar Petrović"), 12, ActiveStatus},
            {"C2-800012345678-01", QStringLiteral("Đurđa; \"Žika\" Šćekić"), 0, ""},
            {"0A-000000000001-01", QStringLiteral("Čedomir\r\nLazić"), 250, ActiveStatus}};
}

// The rows that every spelling of readsSpreadsheetFiles holds.
QList<KeyRecord> spreadsheetRows()
{
    // Group 0 and the empty status of the second row are also what the reader gives for empty or
    // missing fields, so spellings that leave them out still compare equal.
    return {{"AF-000000598E15-01", QStringLiteral("Petar Petrović"), 12, ActiveStatus},
            {"C2-800012345678-01", QStringLiteral("Đurđa Šćekić"), 0, ""}};
}

QByteArray windows1250(const QString& text)
{
    // encode() returns a proxy that converts only when it is turned into a byte array. The return
    // type forces that while the temporary encoder still exists; with an auto return type the
    // proxy would outlive it.
    return QStringEncoder("windows-1250").encode(text);
}

} // namespace

class TestKeyListCsv : public QObject
{
    Q_OBJECT

private slots:
    void writesTheSavedForm()
    {
        // The second owner holds a separator and quotes, so the field is quoted and its quotes
        // doubled: a;b "c" becomes "a;b ""c""". The third keeps its line break inside the quotes.
        // Group 0 is written as 0, an absent group as an empty field, and the last line ends with
        // CRLF like the others.
        const QList<KeyRecord> rows = {
            {"AF-000000598E15-01", QStringLiteral("Petar Petrović"), 12, ActiveStatus},
            {"C2-800012345678-01", QStringLiteral("a;b \"c\""), 0, ""},
            {"0A-000000000001-01", QStringLiteral("x\r\ny"), std::nullopt, ""}};
        const QByteArray expected =
            Bom + QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Status\r\n"
                                 "AF-000000598E15-01;Petar Petrović;12;Aktivan\r\n"
                                 "C2-800012345678-01;\"a;b \"\"c\"\"\";0;\r\n"
                                 "0A-000000000001-01;\"x\r\ny\";;\r\n")
                      .toUtf8();
        QCOMPARE(KeyListCsvWriter::bytes(rows), expected);
    }

    // What the save writes, the import dialog brings back unchanged.
    void roundTripsThroughTheImport()
    {
        const KeyListReadResult file =
            KeyListCsvReader::parse(KeyListCsvWriter::bytes(sampleRows()));
        QVERIFY2(file.ok(), qPrintable(file.detail));
        KeyTable importTable;
        importTable.replaceAll(file.rows);
        KeyTable keyTable;
        // The target table starts empty, so the count of 3 and the equal records show that no row
        // was turned away or altered on the way.
        const ImportResult result = ImportRows(importTable, keyTable, false);
        QCOMPARE(result.imported, 3);
        QCOMPARE(keyTable.records(), sampleRows());
    }

    // A spreadsheet program would evaluate an owner such as "=1+1"; after an apostrophe it keeps
    // it as text, and the reader takes the apostrophe off again.
    void formulaLikeOwners_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("written");
        // The writer puts one apostrophe before a field that begins with =, +, -, @ or an
        // apostrophe. The last is needed to keep the reading unambiguous: an owner '=1 written as
        // it stands would come back as =1. Signs further on in the field need no guard.
        QTest::newRow("equals sign") << "=1+1"
                                     << "'=1+1";
        QTest::newRow("plus") << "+381 11 123"
                              << "'+381 11 123";
        QTest::newRow("minus") << "-Ana-"
                               << "'-Ana-";
        QTest::newRow("at sign") << "@ana"
                                 << "'@ana";
        QTest::newRow("apostrophe") << "'Neko"
                                    << "''Neko";
        QTest::newRow("two apostrophes") << "''"
                                         << "'''";
        QTest::newRow("signs further on") << "Ana =+-@'"
                                          << "Ana =+-@'";
        // The apostrophe is added before the quoting, so it lands inside the quotes, and the
        // reader meets it once the field is unquoted.
        QTest::newRow("quoted as well") << "=a;b"
                                        << "\"'=a;b\"";
    }

    void formulaLikeOwners()
    {
        QFETCH(QString, owner);
        QFETCH(QString, written);
        const QList<KeyRecord> rows{{"AF-000000598E15-01", owner, 1, ActiveStatus}};
        const QByteArray bytes = KeyListCsvWriter::bytes(rows);
        // Comparing the whole last line, up to its line end, also shows that the identifier, group
        // and status beside the owner got no apostrophe.
        QVERIFY(bytes.endsWith(("AF-000000598E15-01;" + written + ";1;Aktivan\r\n").toUtf8()));
        const KeyListReadResult file = KeyListCsvReader::parse(bytes);
        QVERIFY2(file.ok(), qPrintable(file.detail));
        QCOMPARE(file.rows, rows);
    }

    // Every column goes through the one guard and the one reader rule: an identifier that
    // begins like a formula (the import keeps such a row, to be mended) comes back as it was.
    void formulaLikeIdentifierComesBack()
    {
        const QList<KeyRecord> rows{{"-AF-000000598E15", "Ana", 1, ActiveStatus}};
        const QByteArray bytes = KeyListCsvWriter::bytes(rows);
        QVERIFY(bytes.endsWith("\r\n'-AF-000000598E15;Ana;1;Aktivan\r\n"));
        QCOMPARE(KeyListCsvReader::parse(bytes).rows, rows);
    }

    // An apostrophe before any other character is the owner's own, as a spreadsheet program
    // writes a text cell that begins with one.
    void apostropheOfTheOwnerStays()
    {
        const KeyListReadResult file =
            KeyListCsvReader::parse("AF-000000598E15-01;'Neko;1;Aktivan\r\n");
        QVERIFY2(file.ok(), qPrintable(file.detail));
        // value(0) gives a default record if the list is empty, so a missing row shows up as a
        // failed comparison and not as an access out of range.
        QCOMPARE(file.rows.value(0).Owner, "'Neko");
    }

    // The identifier is trimmed first and cut after, and a cut that ends in blanks loses them
    // too, so that what the save writes reads back.
    void identifierCutAfterTrimming_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keyId");
        // An identifier is cut to 18 characters. Cutting before trimming would spend two of them
        // on the leading blanks and leave "AF-000000598E15-", without its last two digits.
        QTest::newRow("blanks around, too long") << "  AF-000000598E15-01XYZ "
                                                 << "AF-000000598E15-01";
        for (const auto& [name, blank] : {std::pair{"tab", u'\t'}, std::pair{"vertical tab", u'\v'},
                                          std::pair{"form feed", u'\f'}}) {
            // The blank is the 18th character: the cut keeps it and drops XYZ, and the second
            // trimming leaves 17 characters. Had it stayed, the next reading would trim it and the
            // rows would differ.
            QTest::addRow("%s at the cut", name) << "AF-000000598E15-0" + QString(blank) + "XYZ"
                                                 << "AF-000000598E15-0";
            // Here 16 characters come before the blanks, so the cut keeps two of the three and
            // loses the 01. Both blanks have to go, not just the last.
            QTest::addRow("%s, three at the cut", name)
                << "AF-000000598E15-" + QString(3, blank) + "01"
                << "AF-000000598E15-";
        }
        // No blank to the reader: it stays, and reads back as it stands.
        QTest::newRow("group separator at the cut") << QStringLiteral("AF-000000598E15-0\u001DXYZ")
                                                    << QStringLiteral("AF-000000598E15-0\u001D");
    }

    void identifierCutAfterTrimming()
    {
        QFETCH(QString, field);
        const KeyListReadResult file =
            KeyListCsvReader::parse(("ID ključa;Vlasnik ključa\r\n" + field + ";Ana\r\n").toUtf8());
        QVERIFY2(file.ok(), qPrintable(file.detail));
        QTEST(file.rows.value(0).KeyID, "keyId");
        // The second pass shows that a cut identifier is stable: writing and reading it again
        // changes nothing.
        QCOMPARE(KeyListCsvReader::parse(KeyListCsvWriter::bytes(file.rows)).rows, file.rows);
    }

    void readsSpreadsheetFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString saved = QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Status\r\n"
                                             "AF-000000598E15-01;Petar Petrović;12;Aktivan\r\n"
                                             "C2-800012345678-01;Đurđa Šćekić;0;\r\n");
        // The separator is taken from the file, so commas and tabs do as well as semicolons, and a
        // bare LF ends a line too. The empty third field of the last row reads as group 0.
        QTest::newRow("comma") << QStringLiteral("ID ključa,Vlasnik ključa,Stan br.,Status\n"
                                                 "AF-000000598E15-01,Petar Petrović,12,Aktivan\n"
                                                 "C2-800012345678-01,Đurđa Šćekić,,\n")
                                      .toUtf8();
        QTest::newRow("tab, Windows-1250")
            << windows1250(QStringLiteral("ID ključa\tVlasnik ključa\tStan br.\tStatus\r\n"
                                          "AF-000000598E15-01\tPetar Petrović\t12\tAktivan\r\n"
                                          "C2-800012345678-01\tĐurđa Šćekić\t0\t\r\n"));
        // With a header, fields are found by the column names and not by their position.
        QTest::newRow("columns swapped")
            << QStringLiteral("Status;Stan br.;ID ključa;Vlasnik ključa\r\n"
                              "Aktivan;12;AF-000000598E15-01;Petar Petrović\r\n"
                              ";0;C2-800012345678-01;Đurđa Šćekić\r\n")
                   .toUtf8();
        // A column with another name is passed over, but its fields still have to be split
        // correctly: the semicolon in "ulaz; A" is inside quotes and separates nothing. The status
        // "Neaktivan" reads as empty.
        QTest::newRow("extra column, comma in a quoted owner elsewhere")
            << QStringLiteral("ID ključa;Napomena;Vlasnik ključa;Stan br.;Status\r\n"
                              "AF-000000598E15-01;\"ulaz; A\";Petar Petrović;12;Aktivan\r\n"
                              "C2-800012345678-01;;Đurđa Šćekić;0;Neaktivan\r\n")
                   .toUtf8();
        // Column names and the active status match in any case, and blanks around the status are
        // ignored. A different word, such as "ne", gives an empty status.
        QTest::newRow("header in capitals, status in any case")
            << QStringLiteral("ID KLJUČA;VLASNIK KLJUČA;STAN BR.;STATUS\r\n"
                              "AF-000000598E15-01;Petar Petrović;12; AKTIVAN \r\n"
                              "C2-800012345678-01;Đurđa Šćekić;0;ne\r\n")
                   .toUtf8();
        // Without a header the order is that of the saved form. The second row stops after the
        // owner, and its missing fields read as group 0 and an empty status.
        QTest::newRow("no header")
            << QStringLiteral("AF-000000598E15-01;Petar Petrović;12;Aktivan\r\n"
                              "C2-800012345678-01;Đurđa Šćekić\r\n")
                   .toUtf8();
        // Lines that are empty or hold separators alone are skipped, even before the header. The
        // last row has blanks around an unquoted identifier and no line end, and is read all the
        // same.
        QTest::newRow("blank lines, fields quoted, no last line end")
            << QStringLiteral("\r\n\"ID ključa\";\"Vlasnik ključa\";\"Stan br.\";\"Status\"\r\n"
                              "\r\n;;;\r\n"
                              "\"AF-000000598E15-01\";\"Petar Petrović\";\"12\";\"Aktivan\"\r\n"
                              " C2-800012345678-01 ;\"Đurđa Šćekić\";\"\";\"\"")
                   .toUtf8();
    }

    void readsSpreadsheetFiles()
    {
        QFETCH(QByteArray, bytes);
        const KeyListReadResult file = KeyListCsvReader::parse(bytes);
        QVERIFY2(file.ok(), qPrintable(file.detail));
        QCOMPARE(file.rows, spreadsheetRows());
    }

    // Each encoding is read as itself; a stray byte in UTF-8 is refused at its line, never
    // taken for Windows-1250 (which would garble every name).
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // empty: read as spreadsheetRows
        const QString saved = QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Status\r\n"
                                             "AF-000000598E15-01;Petar Petrović;12;Aktivan\r\n"
                                             "C2-800012345678-01;Đurđa Šćekić;0;\r\n");
        QByteArray stray = saved.toUtf8();
        // The byte 0x9A stands for š in Windows-1250, but in UTF-8 it can only continue a letter,
        // and here it follows a blank. The valid UTF-8 letters around it must keep the reader from
        // switching to the code page.
        stray.insert(stray.indexOf("Šćekić"), '\x9A');
        QByteArray strayInHeader = saved.toUtf8();
        strayInHeader.insert(strayInHeader.indexOf("Status"), '\xE6');
        QString tabbed = saved;
        tabbed.replace(u';', u'\t');
        // The encoder writes no byte order mark by default, so the rows below put the mark in
        // front themselves.
        const QByteArray utf16le = QStringEncoder(QStringConverter::Utf16LE).encode(tabbed);
        const QByteArray utf16be = QStringEncoder(QStringConverter::Utf16BE).encode(saved);

        QTest::newRow("UTF-8 with the mark") << Bom + saved.toUtf8() << "";
        QTest::newRow("UTF-8 without the mark") << saved.toUtf8() << "";
        QTest::newRow("Windows-1250") << windows1250(saved) << "";
        QTest::newRow("UTF-16 LE with the mark, tabs") << "\xFF\xFE" + utf16le << "";
        QTest::newRow("UTF-16 BE with the mark") << "\xFE\xFF" + utf16be << "";
        QTest::newRow("stray byte without the mark") << stray << "red 3: neispravan UTF-8 zapis";
        QTest::newRow("stray byte after the mark")
            << Bom + stray << "red 3: neispravan UTF-8 zapis";
        QTest::newRow("stray byte in the header")
            << strayInHeader << "red 1: neispravan UTF-8 zapis";
        QTest::newRow("UTF-8 cut inside a letter") << saved.toUtf8() + "\xC4"
                                                   << "red 4: neispravan UTF-8 zapis";
        QTest::newRow("UTF-16 of an odd length")
            << "\xFF\xFE" + utf16le + 'x' << "red 4: neispravan UTF-16 zapis";
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        const KeyListReadResult file = KeyListCsvReader::parse(bytes);
        if (refusal.isEmpty()) {
            QVERIFY2(file.ok(), qPrintable(file.detail));
            QCOMPARE(file.rows, spreadsheetRows());
        } else {
            QCOMPARE(file.error, KeyListError::NotKeyList);
            QCOMPARE(file.detail, refusal);
            QVERIFY(file.rows.isEmpty());
        }
    }

    // Without a header, an owner may well be called like a column.
    void firstRowIsARowWhenItBeginsWithAKey()
    {
        // The identifier in the first field decides: the line is a row, although its second field
        // is the name of a column.
        const KeyListReadResult file =
            KeyListCsvReader::parse("AF-000000598E15-01;Status;12;Aktivan\r\n");
        QVERIFY2(file.ok(), qPrintable(file.detail));
        QCOMPARE(file.rows, (QList<KeyRecord>{{"AF-000000598E15-01", "Status", 12, ActiveStatus}}));
    }

    // Widths are cut; Serbian Cyrillic comes in Serbian Latin, and other letters that the code
    // page lacks stay, for the import to refuse the row rather than store "?".
    void ownersAsTheyEnter_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("entered");
        // An owner keeps 31 characters: the four of "Ana " and 27 of the 40 x.
        QTest::newRow("cut to 31") << "Ana " + QString(40, u'x') << "Ana " + QString(27, u'x');
        QTest::newRow("Greek kept") << "Ω Ana"
                                    << "Ω Ana";
        QTest::newRow("Cyrillic in Latin") << "Ђорђе Шарић"
                                           << "Đorđe Šarić";
    }

    void ownersAsTheyEnter()
    {
        QFETCH(QString, owner);
        const KeyListReadResult file =
            KeyListCsvReader::parse(("AF-000000598E15-01;" + owner + ";7;Aktivan").toUtf8());
        QVERIFY2(file.ok(), qPrintable(file.detail));
        QTEST(file.rows.value(0).Owner, "entered");
    }

    void refusesBrokenFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<KeyListError>("error");
        QTest::addColumn<QString>("detail");
        const QByteArray header = "ID ključa;Vlasnik ključa;Stan br.;Status\r\n";
        const QByteArray good = "AF-000000598E15-01;Petar;12;Aktivan\r\n";
        QTest::newRow("empty") << QByteArray() << KeyListError::Empty
                               << QStringLiteral("datoteka je prazna");
        // Blank lines give the same error as no bytes at all, but a message of their own.
        QTest::newRow("only blank lines")
            << Bom + "\r\n;;\r\n"
            << KeyListError::Empty << QStringLiteral("datoteka nema ni zaglavlje ni redove");
        QTest::newRow("quote not closed")
            << header + good + "C2-800012345678-01;\"Đurđa;0;\r\n" + good
            << KeyListError::NotKeyList << QStringLiteral("red 3: navodnici nisu zatvoreni");
        QTest::newRow("text after the quotes")
            << header + "\r\n" + good + "C2-800012345678-01;\"Đurđa\"x;0;\r\n"
            << KeyListError::NotKeyList
            << QStringLiteral("red 4: tekst posle zatvorenih navodnika");
        QTest::newRow("quote inside a field")
            << header + "C2-800012345678-01;\"two\r\nlines\";0;\r\n" +
                   "0A-000000000001-01;5\" disk;0;\r\n"
            << KeyListError::NotKeyList
            << QStringLiteral("red 4: navodnici u polju koje nije pod navodnicima");
        QTest::newRow("apartment not a number")
            << header + good + good + "C2-800012345678-01;Đurđa;dvanaest;\r\n"
            << KeyListError::NotKeyList << QStringLiteral("red 4: „Stan br.“ nije broj: dvanaest");
        QTest::newRow("header without the key column")
            << QByteArray("Vlasnik ključa;Stan br.\r\nPetar;12\r\n") << KeyListError::NotKeyList
            << QStringLiteral("red 1: zaglavlje nema kolonu „ID ključa“");
        QTest::newRow("neither header nor key")
            << QByteArray("\r\nIme;Prezime\r\nPetar;Petrović\r\n") << KeyListError::NotKeyList
            << QStringLiteral("red 2: nije ni zaglavlje ni red sa ID ključa");
        // The quotes in the XML declaration are refused before the line is judged as a header or a
        // row, so this message appears and not the one about a missing identifier.
        QTest::newRow("key list XML")
            << QByteArray("<?xml version=\"1.0\"?><DATAPACKET/>") << KeyListError::NotKeyList
            << QStringLiteral("red 1: navodnici u polju koje nije pod navodnicima");
        // The owner alone is as long as the limit, so the identifier and separators around it take
        // the line over.
        QTest::newRow("overlong line")
            << header + good + "AF-000000598E15-01;" + QByteArray(MaxCsvLineLength, 'x') + "\r\n"
            << KeyListError::NotKeyList << QStringLiteral("red 3: duži od 65536 znakova");
        // Line breaks inside quotes do not start a new count: the limit holds for the whole row,
        // and the message names the line where it begins.
        QTest::newRow("overlong quoted field")
            << header + "AF-000000598E15-01;\"" + QByteArray(MaxCsvLineLength, '\n') + "\"\r\n"
            << KeyListError::NotKeyList << QStringLiteral("red 2: duži od 65536 znakova");
    }

    // The reader decodes long tables a piece at a time: rows, letters of several bytes and
    // lines as long as may be are read alike wherever the pieces end.
    void readsAcrossDecodedPieces_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<qsizetype>("longOwner"); // an owner this long on the last row
        QTest::addColumn<QString>("detail");      // the refusal; empty when read
        QTest::newRow("many rows") << 6000 << qsizetype(0) << QString();
        // The other fields and separators of the last row take 29 characters, so an owner 40 short
        // of the limit keeps the line just 11 below it.
        QTest::newRow("longest line after many rows") << 3000 << MaxCsvLineLength - 40 << QString();
        QTest::newRow("overlong line after many rows")
            << 3000 << MaxCsvLineLength << QStringLiteral("red 3002: duži od 65536 znakova");
    }

    void readsAcrossDecodedPieces()
    {
        QFETCH(int, rows);
        QFETCH(qsizetype, longOwner);
        QFETCH(QString, detail);
        QList<KeyRecord> table;
        // The rows differ from each other, so a lost, repeated or misplaced one is noticed. With
        // the row number the owner has at most 19 characters, below the cut at 31 that would spoil
        // the comparison; groups run from 0 to 250, and every third status is empty.
        for (int i = 0; i < rows; ++i)
            table << KeyRecord{KeyIdFromRom(RomWithCheckByte(0x01, std::uint64_t(i))),
                               QStringLiteral("Đorđe Šćekić „%1“").arg(i), i % 251,
                               i % 3 ? ActiveStatus : QString()};
        QByteArray bytes = KeyListCsvWriter::bytes(table);
        // The writer ends its last row with a line end, so these bytes start a line of their own.
        if (longOwner > 0)
            bytes += "AF-000000598E15-01;" + QByteArray(longOwner, 'x') + ";1;Aktivan\r\n";
        const KeyListReadResult file = KeyListCsvReader::parse(bytes);
        QCOMPARE(file.detail, detail);
        if (!detail.isEmpty())
            return;
        QCOMPARE(file.rows.mid(0, rows), table);
        QCOMPARE(file.rows.size(), rows + (longOwner > 0 ? 1 : 0));
        QCOMPARE(file.lines.value(rows - 1), rows + 1);
    }

    void refusesTooManyRows()
    {
        QByteArray bytes = "ID ključa\r\n";
        for (qsizetype row = 0; row <= MaxKeyListRows; ++row)
            bytes += "AF-000000598E15-01\r\n";
        const KeyListReadResult file = KeyListCsvReader::parse(bytes);
        QCOMPARE(file.error, KeyListError::NotKeyList);
        QCOMPARE(file.detail, QStringLiteral("red %1: tabela ima više od %2 redova")
                                  .arg(MaxKeyListRows + 2)
                                  .arg(MaxKeyListRows));
    }

    void refusesBrokenFiles()
    {
        QFETCH(QByteArray, bytes);
        const KeyListReadResult file = KeyListCsvReader::parse(bytes);
        QTEST(file.error, "error");
        QTEST(file.detail, "detail");
        QVERIFY(file.rows.isEmpty());
    }

    // The save command writes CSV when the chosen name ends in ".csv", else a key-list file.
    void saveWritesTheFormOfTheChosenName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("csv");
        QTest::newRow("csv") << "keys.csv" << true;
        QTest::newRow("CSV in capitals") << "KEYS.CSV" << true;
        QTest::newRow("key list") << "keys.zvk" << false;
        // Without an extension the key-list form is written, and under exactly the chosen name:
        // the test opens "keys" again with nothing added.
        QTest::newRow("no extension") << "keys" << false;
    }

    void saveWritesTheFormOfTheChosenName()
    {
        QFETCH(QString, name);
        QFETCH(bool, csv);
        QTemporaryDir dir;
        RecordingFeedback feedback;
        // The name the feedback object hands back when the export asks for a file, in place of a
        // dialog.
        feedback.fileNames = {dir.filePath(name)};
        QVERIFY(ExportKeyList(feedback, sampleRows(), QStringLiteral("Ulaz A"), dir.path(),
                              QDate(2026, 12, 21)));
        QCOMPARE(feedback.lastFilter,
                 QStringLiteral("Zelvo Key files (*.zvk);;CSV tabela (*.csv);;All files (*)"));
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 csv ? KeyListCsvWriter::bytes(sampleRows()) : KeyListBytes(sampleRows()));
    }

    void readsOnlyRegularFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const KeyListReadResult folder = KeyListCsvReader::read(dir.path());
        QCOMPARE(folder.error, KeyListError::CannotRead);
        // This device never reaches an end, so a reader that simply read to the end of the file
        // would not return.
        QCOMPARE(KeyListCsvReader::read(QStringLiteral("/dev/zero")).error,
                 KeyListError::CannotRead);
        QCOMPARE(KeyListCsvReader::read(dir.filePath("missing.csv")).error,
                 KeyListError::CannotRead);

        const QString path = dir.filePath("keys.CSV");
        QVERIFY(IsCsvPath(path));
        QVERIFY(!IsCsvPath(dir.filePath("keys.zvk")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(KeyListCsvWriter::bytes(sampleRows()));
        // Closing writes out what QFile still holds in its buffer; otherwise the read below could
        // find a file that is incomplete or empty.
        file.close();
        QCOMPARE(KeyListCsvReader::read(path).rows, sampleRows());
    }
};

// This main creates a QCoreApplication alone, so the test runs without a display.
QTEST_GUILESS_MAIN(TestKeyListCsv)
#include "test_KeyListCsv.moc"
