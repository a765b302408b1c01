/*
 * Checks the building register end to end with Qt Test: its CSV form, the rules by which a file is
 * refused, and the edits and comparisons made with a device's key table. Most checks start from a
 * fresh sample register, pass it or a small CSV text through the function under test, and compare
 * the whole result, Serbian messages included. A slot whose name ends in _data fills a table that
 * Qt Test feeds row by row to the slot of the same name, so the column names and types in both
 * must agree. Nothing is shared between slots but constants.
 */
#include "building/BuildingRegister.h"
#include "building/EntranceTable.h"
#include "building/RegisterEdits.h"
#include "device/KeyComparison.h"
#include "device/UploadBackup.h"
#include "keys/KeyListCsv.h"
#include "keys/iButton.h"
#include "support/BuildingKeys.h"
#include "support/LibreOffice.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

// Needed at global scope, outside any namespace. It makes the record known to Qt's meta-type
// system, which carries the QList<KeyRecord> columns of the data tables below.
Q_DECLARE_METATYPE(KeyRecord)

namespace {

using enum EntranceState;

// The three bytes of the UTF-8 byte order mark. Only the writer's output is checked for them;
// texts built with csv() have none, so the reader has to take UTF-8 with and without the mark.
const QByteArray Bom = "\xEF\xBB\xBF";
// Six columns, two of them entrances. As the header is row 1, the first key row of a test text is
// row 2, which is where the row numbers in the expected errors come from. Adding a column here
// shifts the column numbers and the "zaglavlje ima 6" messages.
const QString Header =
    QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz B;Napomena\r\n");

// Not in the sample register: the conflict test appends this key itself, as one that is stored at
// no entrance.
const QString Mila = QStringLiteral("20-000000000077-01");

// A key's states run parallel to the entrance names, so index 1 is Ulaz B for each key. Many tests
// rely on these positions and values: Petar is 0, Đurđa 1 and Čedomir 2, and each entrance lacks
// or disables a different set of keys. Change a state here and the expected counts and rows
// further down change too.
BuildingRegister sampleRegister()
{
    // The entrance is spelled Garaza on purpose: a name with „ž“ is refused by the reader, so the
    // sample could not be read back.
    return {{QStringLiteral("Ulaz A"), QStringLiteral("Ulaz B"), QStringLiteral("Garaza")},
            {{Petar, QStringLiteral("Petar Petrović"), 12, {Active, Inactive, NotStored}, {}},
             {Djurdja,
              QStringLiteral("Đurđa; \"Žika\" Šćekić"),
              0,
              {NotStored, Active, Active},
              QStringLiteral("Izgubljen 01.12.2026.")},
             {Cedomir, QStringLiteral("Čedomir Lazić"), 250, {Active, Active, Active}, {}}}};
}

// Encodes only after joining, so header and rows share one encoding. Rows must bring their own
// line ends.
QByteArray csv(const QString& text)
{
    return (Header + text).toUtf8();
}

} // namespace

// The class has no fields. Each slot works on its own copy of the sample, so a test may alter the
// register freely and the slots can run in any order or alone.
class TestBuildingRegister : public QObject
{
    Q_OBJECT

private slots:
    // The start of the file is compared byte by byte, because a round trip alone would also pass
    // if writer and reader changed the format together.
    void writesAndReadsBack()
    {
        // Đurđa's owner holds the separator and quotes, so the round trip fails unless such fields
        // are quoted on writing and unquoted on reading.
        const QByteArray bytes = BuildingRegisterBytes(sampleRegister());
        // In Petar's row the states Active, Inactive and NotStored become "A", "N" and an empty
        // field; the empty note follows, which gives "A;N;;" before the line end.
        QVERIFY(bytes.startsWith(Bom +
                                 "ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz B;Garaza;"
                                 "Napomena\r\nAF-000000598E15-01;Petar Petrović;12;A;N;;\r\n"));
        const BuildingRegisterReadResult read = ParseBuildingRegister(bytes);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.reg, sampleRegister());
    }

    // Owners and notes that a spreadsheet would take for a formula or a text mark, and the
    // change journal's lines of such an owner, come back exactly: read by the program, and read
    // after LibreOffice opened and saved the file.
    void formulaLikeTextsComeBack_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("throughLibreOffice");
        // Each pair is an owner and a note. The apostrophe rows check that a text's own leading
        // apostrophe survives next to whatever marks a cell as text. A spreadsheet keeps numbers
        // as doubles, good for about 15 digits, so the 19-digit text would come back altered if it
        // were ever taken for a number.
        const QList<std::pair<const char*, QStringList>> texts = {
            {"equals", {"=Upravnik", "=1+1"}},
            {"plus", {"+381 11 Portir", "+ rezervni"}},
            {"minus", {"-Minus", "-5 (stari)"}},
            {"at", {"@kuca", "@dom"}},
            {"apostrophe", {"'navodnik", "'"}},
            {"marked apostrophe", {"''dva", "'=A"}},
            {"a number", {"-1", "-250"}},
            {"a number of more digits than a spreadsheet keeps", {"-1234567890123456789", "-0"}},
        };
        for (const auto& [name, pair] : texts) {
            // Each text gives two rows, one read back directly and one after LibreOffice, so a
            // failure tells whether the program's own format or the spreadsheet's handling is at
            // fault.
            for (const bool libreOffice : {false, true})
                QTest::addRow("%s, %s", name, libreOffice ? "LibreOffice" : "program")
                    << pair[0] << pair[1] << libreOffice;
        }
    }

    void formulaLikeTextsComeBack()
    {
        QFETCH(QString, owner);
        QFETCH(QString, note);
        QFETCH(bool, throughLibreOffice);
        // QSKIP leaves only this data row, so the rows marked "program" still run on a machine
        // without LibreOffice.
        if (throughLibreOffice && !IsLibreOfficeInstalled())
            QSKIP("soffice is not installed");
        // The second key swaps the two texts, so each one is tried both as an owner and as a note.
        // The note is cut to the owner limit first, since the reader refuses a longer owner.
        const BuildingRegister reg = {{QStringLiteral("Ulaz A")},
                                      {{Petar, owner, 12, {Active}, note},
                                       {Djurdja, note.left(MaxOwnerLength), 0, {Inactive}, owner}}};
        // The first table is the state before, the second the state after: Petar's owner changes
        // from "Staro" and Đurđa's key is new. That yields one journal line of a change, with the
        // owner inside the description, and one of an addition.
        const QList<KeyDifference> differences =
            DiffKeyTable({{Petar, QStringLiteral("Staro"), 12, ActiveStatus}},
                         {{Petar, owner, 12, ActiveStatus}, {Djurdja, owner, 0, ActiveStatus}});
        QByteArray history = KeyHistoryHeader();
        // The owner text also goes in as the second argument, so it lands in the first column
        // after the time and is tested there as well.
        for (const QByteArray& line : KeyHistoryLines(QDateTime::currentDateTime(), owner,
                                                      differences, JournalResult::Written))
            history += line;
        // The order matters: index 0 is read as the register and index 1 as the journal, also
        // after both have gone through LibreOffice.
        QList<QByteArray> files = {BuildingRegisterBytes(reg), history};
        if (throughLibreOffice) {
            QString reason;
            const std::optional<QList<QByteArray>> saved = ThroughLibreOffice(files, &reason);
            QVERIFY2(saved, qPrintable(reason));
            files = *saved;
        }

        const BuildingRegisterReadResult read = ParseBuildingRegister(files[0]);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.reg, reg);
        // The journal is read from a path, not from bytes, so it needs a real file. The directory
        // is removed when this object goes out of scope at the end of the test.
        const QTemporaryDir dir;
        const QString path = dir.filePath(KeyHistoryName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(files[1]);
        // Closing flushes the buffered bytes; without it the reader, which opens the path itself,
        // could find a short or empty file.
        file.close();
        // Returns the journal lines of one key. A failed read becomes an empty list, so it shows
        // up as a failed comparison. The time is dropped because it was taken from the clock.
        const auto lines = [&](const QString& keyId) {
            QList<QStringList> fields = ReadKeyHistory(path, keyId).value_or(QList<QStringList>());
            for (QStringList& line : fields)
                line.removeFirst(); // the time
            return fields;
        };
        // The operator's column last, empty where the data folder is not shared.
        QCOMPARE(lines(Petar), (QList<QStringList>{{owner, Petar, owner, "12",
                                                    "vlasnik: Staro → " + owner, "uspešno", ""}}));
        QCOMPARE(lines(Djurdja),
                 (QList<QStringList>{{owner, Djurdja, owner, "0", "dodat", "uspešno", ""}}));
    }

    void readsSpreadsheetVariants_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The second row has an owner with a space on both sides, an empty apartment and an empty
        // first entrance. Its owner is expected back with the leading space but without the
        // trailing one, the apartment as 0 and the first state as NotStored.
        const QString rows = QStringLiteral("af-000000598e15-01;Petar Petrović;12;a;n;\r\n"
                                            "4E-000012345678-01; Đurđa ;;;A;Izgubljen 1.12.\r\n");
        QTest::newRow("UTF-8, lower case") << csv(rows);
        // The expected owner is the same Latin text for all rows of this table, so the reader has
        // to turn Cyrillic letters into Latin ones.
        QTest::newRow("UTF-8, Cyrillic owner")
            << csv(QString(rows).replace(QStringLiteral("Đurđa"), QStringLiteral("Ђурђа")));
        // The semicolons are replaced last, because the two removals before look for a leading
        // semicolon. Petar's row keeps its final separator and so has six fields under a
        // five-column header: an extra field that is empty is accepted, unlike the filled one in
        // refusesFaults.
        QTest::newRow("Windows-1250, comma, no note column")
            << QByteArray(QStringEncoder("windows-1250")
                              .encode(QString(Header + rows)
                                          .replace(QStringLiteral(";Napomena"), QString())
                                          .replace(QStringLiteral(";Izgubljen 1.12."), QString())
                                          .replace(u';', u',')));
    }

    void readsSpreadsheetVariants()
    {
        QFETCH(QByteArray, bytes);
        const BuildingRegisterReadResult read = ParseBuildingRegister(bytes);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.reg.entrances, (QStringList{"Ulaz A", "Ulaz B"}));
        QCOMPARE(read.reg.keys.size(), 2);
        // The input has this identifier in lower case, so the reader has to return it in upper
        // case. Other tests use such identifiers as well.
        QCOMPARE(read.reg.keys[0].keyId, Petar);
        QCOMPARE(read.reg.keys[0].states, (QList<EntranceState>{Active, Inactive}));
        QCOMPARE(read.reg.keys[1].owner, QStringLiteral(" Đurđa"));
        QCOMPARE(read.reg.keys[1].apartment, 0);
        QCOMPARE(read.reg.keys[1].states, (QList<EntranceState>{NotStored, Active}));
    }

    void refusesFaults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // A valid row placed before the faulty one, which puts the fault in row 3 and shows that a
        // good start does not save the file.
        const QString good = Petar + QStringLiteral(";Petar;12;A;;\r\n");
        // The middle part has 11 hexadecimal digits where an identifier has 12.
        QTest::newRow("malformed key") << csv(good + "AF-00000598E15-01;x;1;A;;\r\n")
                                       << "red 3: neispravan ID ključa: „AF-00000598E15-01“";
        // The same serial number as Petar's with AE in place of AF, so the form is right and only
        // the check byte gives it away. The message is the same as for a malformed identifier.
        QTest::newRow("wrong check byte") << csv(good + "AE-000000598E15-01;x;1;A;;\r\n")
                                          << "red 3: neispravan ID ključa: „AE-000000598E15-01“";
        // Header, good row, blank line, repeated row: the blank line is skipped but still counted,
        // so the repeat is in row 4. The lower-case copy shows that letter case does not make
        // another key.
        QTest::newRow("key twice") << csv(good + "\r\n" + good.toLower())
                                   << "red 4, kolona 1: ključ " + Petar + " je već u redu 2";
        QTest::newRow("apartment over 250")
            << csv(Petar + ";Petar;251;A;;\r\n") << "red 2: broj stana nije od 0 do 250: 251";
        QTest::newRow("apartment below 0")
            << csv(Petar + ";Petar;-1;A;;\r\n") << "red 2: broj stana nije od 0 do 250: -1";
        // A text that is no number is reported with its column, while a number outside 0 to 250,
        // as in the two cases above, is reported with the row alone.
        QTest::newRow("apartment not a number")
            << csv(Petar + ";Petar;12a;A;;\r\n")
            << "red 2, kolona 3: stan „12a“ nije broj od 0 do 250";
        QTest::newRow("owner over 30") << csv(Petar + ";" + QString(31, u'x') + ";1;A;;\r\n")
                                       << "red 2, kolona 2: vlasnik je duži od 30 znakova";
        QTest::newRow("owner not storable")
            << csv(Petar + ";Ωmega;1;A;;\r\n")
            << "red 2: ime vlasnika sadrži znakove koje uređaj ne može da sačuva: „Ωmega“";
        QTest::newRow("bad cell")
            << csv(good + Cedomir + ";x;1;A;da;\r\n")
            << "red 3, kolona 5: „da“ nije A, N ni prazno polje (ulaz „Ulaz B“)";
        // Seven fields with text in the last one. Refusing the row keeps that text from being lost
        // silently.
        QTest::newRow("field past the header")
            << csv(Petar + ";Petar;12;A;;;višak\r\n") << "red 2: 7 polja, zaglavlje ima 6";
        QTest::newRow("field short of the header")
            << csv(Petar + ";Petar;12;A;\r\n") << "red 2: 5 polja, zaglavlje ima 6";
        QTest::newRow("empty entrance name")
            << QByteArray("ID ključa;Vlasnik ključa;Stan br.;Ulaz A; ;Napomena\r\n")
            << "red 1, kolona 5: prazan naziv ulaza";
        // The leading blank line moves the header to row 2, and the message follows it. The note
        // column is left out here, as it is optional.
        QTest::newRow("entrance twice")
            << QByteArray("\r\nID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz A\r\n")
            << "red 2, kolona 5: ulaz „Ulaz A“ se ponavlja";
        // One character over the limit of 31.
        QTest::newRow("entrance name too long")
            << ("ID ključa;Vlasnik ključa;Stan br.;" + QString(32, u'U')).toUtf8()
            << "red 1, kolona 4: naziv ulaza „" + QString(32, u'U') + "“ je duži od 31 znaka";
        // „ž“ is U+017E. Entrance names are held to U+00FF, which is stricter than the rule for
        // owners, where letters such as „đ“ and „č“ are accepted.
        QTest::newRow("entrance name above U+00FF")
            << QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Garaža").toUtf8()
            << "red 1, kolona 4: naziv ulaza „Garaža“ ima znak „ž“ koji uređaj ne može da sačuva";
        QTest::newRow("no entrance") << QByteArray("ID ključa;Vlasnik ključa;Stan br.;Napomena")
                                     << "red 1, kolona 4: zaglavlje nema nijednu kolonu ulaza";
        QTest::newRow("columns out of place")
            << QByteArray("ID ključa;Stan br.;Vlasnik ključa;Ulaz A")
            << "red 1, kolona 2: zaglavlje nema kolonu „Vlasnik ključa“";
        // The open quote takes in the separators and the line end up to the end of the input. The
        // message names row 3, where the quote was opened.
        QTest::newRow("quote not closed")
            << csv(good + Cedomir + ";\"x;1;A;;\r\n") << "red 3: navodnici nisu zatvoreni";
        QTest::newRow("empty") << QByteArray() << "datoteka je prazna";
        // A line of nothing but separators counts as blank, so there are bytes but no header,
        // which gives another message than an empty file.
        QTest::newRow("blank lines only") << QByteArray("\r\n;;\r\n") << "datoteka nema zaglavlje";
        // A Status column and no entrance columns mark the other table. The user is told which
        // kind of file it is, not that an entrance is missing.
        QTest::newRow("key list") << QByteArray("ID ključa;Vlasnik ključa;Stan br.;Status\r\n")
                                  << "Datoteka je lista ključeva, a ne registar zgrade.";
        QTest::newRow("key-list file")
            << QByteArray(
                   "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\">")
            << "Datoteka je lista ključeva (.zvk), a ne registar zgrade.";
        // Without a header the kind of table has to be recognised from the row itself, here four
        // fields ending in a status word.
        QTest::newRow("key list without header")
            << (Petar + ";Petar;12;Aktivan\r\n").toUtf8()
            << "Datoteka je lista ključeva, a ne registar zgrade.";
    }

    void refusesFaults()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const BuildingRegisterReadResult read = ParseBuildingRegister(bytes);
        QCOMPARE(read.error, error);
        // A refused file gives an empty register, not the rows read before the fault, so a caller
        // cannot go on with half a building.
        QCOMPARE(read.reg, BuildingRegister());
    }

    // Ulaz A stores 512 keys, as many as a device holds; Ulaz B all of them.
    void refusesAnEntranceOverCapacity_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<QString>("error");
        QTest::newRow("512") << 512 << QString();
        QTest::newRow("530") << 530 << "Ulaz B: 530 ključeva; uređaj prima najviše 512";
    }

    void refusesAnEntranceOverCapacity()
    {
        QFETCH(int, keys);
        QFETCH(QString, error);
        QString rows;
        for (int serial = 1; serial <= keys; ++serial) {
            const RomCode rom = RomWithCheckByte(0x01, std::uint64_t(serial));
            // With 530 keys, serials 513 to 530 get an empty cell for Ulaz A. That entrance stays
            // at exactly 512, so the error must name Ulaz B alone: the limit counts the keys
            // stored at one entrance, not the rows of the file.
            rows += KeyIdFromRom(rom) + QStringLiteral(";;0;%1;A;\r\n")
                                            .arg(serial <= 512 ? QStringLiteral("A") : QString());
        }
        QCOMPARE(ParseBuildingRegister(csv(rows)).error, error);
    }

    // Both tables end in ".csv": each reader knows the other's.
    void keyListReaderKnowsARegister_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QList<KeyRecord>>("rows");
        QTest::newRow("register") << BuildingRegisterBytes(sampleRegister())
                                  << "Datoteka je registar zgrade, a ne lista ključeva."
                                  << QList<KeyRecord>();
        // The note "A" looks like a cell of a register but must not be read as a state or an
        // apartment: with no status column each key is active, and the missing apartment is 0.
        QTest::newRow("no status column: active")
            << QByteArray("ID ključa;Vlasnik ključa;Napomena\r\nAF-000000598E15-01;Petar;A\r\n"
                          "0A-000000000001-01;Čeda;bez kartice\r\n")
            << QString()
            << QList<KeyRecord>{{Petar, "Petar", 0, ActiveStatus},
                                {Cedomir, "Čeda", 0, ActiveStatus}};
        QTest::newRow("no header, three fields: active")
            << QByteArray("AF-000000598E15-01;Petar;12\r\n") << QString()
            << QList<KeyRecord>{{Petar, "Petar", 12, ActiveStatus}};
        // An entrance-like column does not make a register when there is a Status column. The "A"
        // under Ulaz A is ignored, and the empty status leaves the key inactive.
        QTest::newRow("status column decides")
            << QByteArray("ID ključa;Ulaz A;Status\r\nAF-000000598E15-01;A;\r\n") << QString()
            << QList<KeyRecord>{{Petar, "", 0, ""}};
    }

    void keyListReaderKnowsARegister()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, detail);
        QFETCH(QList<KeyRecord>, rows);
        const KeyListReadResult file = KeyListCsvReader::parse(bytes);
        QCOMPARE(file.detail, detail);
        QCOMPARE(file.rows, rows);
    }

    // Being lost is read from the note alone. A note that merely contains the word further on does
    // not count, and neither does an empty one, so rewording LostNote would affect what IsLost
    // finds.
    void lostRule()
    {
        RegisterKey key;
        QVERIFY(!IsLost(key));
        key.note = LostNote(QDate(2026, 12, 1));
        QCOMPARE(key.note, QStringLiteral("Izgubljen 01.12.2026."));
        QVERIFY(IsLost(key));
        key.note = QStringLiteral("Nije Izgubljen");
        QVERIFY(!IsLost(key));
    }

    // Kept keys stay in the device's order, dropped ones leave, new ones follow in register
    // order; keys the register does not know leave unless kept.
    void entranceUploadRows_data()
    {
        QTest::addColumn<bool>("keepUnknown");
        QTest::addColumn<QList<KeyRecord>>("expected");
        const KeyRecord cedomir = {Cedomir, QStringLiteral("Čedomir Lazić"), 250, ActiveStatus};
        const KeyRecord petar = {Petar, QStringLiteral("Petar Petrović"), 12, ActiveStatus};
        const KeyRecord extra = {Extra, QStringLiteral("Neko"), 3, ActiveStatus};
        // Čedomir comes first because the device has it first, but with the identifier, owner and
        // apartment of the register. Petar is new to the device and is appended. Đurđa goes in
        // both cases: the register knows that key and does not store it at Ulaz A, so keepUnknown
        // does not cover it.
        QTest::newRow("unknown dropped") << false << QList<KeyRecord>{cedomir, petar};
        QTest::newRow("unknown kept") << true << QList<KeyRecord>{cedomir, extra, petar};
    }

    void entranceUploadRows()
    {
        QFETCH(bool, keepUnknown);
        QFETCH(QList<KeyRecord>, expected);
        // Ulaz A holds Čedomir under an old name, an unknown key, and Đurđa, which the
        // register does not store there.
        const QList<KeyRecord> device = {{Cedomir.toLower(), "Stari", 1, ""},
                                         {Extra, "Neko", 3, ActiveStatus},
                                         {Djurdja, "Đurđa", 0, ActiveStatus}};
        QCOMPARE(EntranceUploadRows(sampleRegister(), 0, device, keepUnknown), expected);
    }

    // An upload may take at most half of what a device holds; a device of fewer than 4 keys may
    // lose them all; an empty register may take none.
    void removalGuard_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("emptyRegister");
        QTest::addColumn<int>("removed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("nothing removed") << 142 << 142 << false << 0 << false;
        // The boundary: 2 of 4 is allowed, 3 of 4 in the next row is not.
        QTest::newRow("half exactly") << 4 << 2 << false << 2 << false;
        QTest::newRow("more than half") << 4 << 1 << false << 3 << true;
        QTest::newRow("almost all") << 142 << 2 << false << 140 << true;
        QTest::newRow("3 keys, all removed") << 3 << 0 << false << 3 << false;
        QTest::newRow("empty register, 2 keys") << 2 << 0 << true << 2 << true;
        // Nothing is held, so nothing is removed, and even an empty register is not refused.
        QTest::newRow("empty register, empty device") << 0 << 0 << true << 0 << false;
    }

    void removalGuard()
    {
        QFETCH(int, held);
        QFETCH(int, kept);
        QFETCH(bool, emptyRegister);
        BuildingRegister reg = sampleRegister();
        // Only the keys are cleared; the entrances stay, so this is a register with columns but no
        // rows.
        if (emptyRegister)
            reg.keys.clear();
        QList<KeyRecord> device;
        for (int key = 0; key < held; ++key)
            device.append({KeyIdFromRom(RomWithCheckByte(0x01, std::uint64_t(key + 1))),
                           {},
                           0,
                           ActiveStatus});
        // A key held twice, in the other letter case, is one key.
        if (held > 0)
            device.append({device.first().KeyID.toLower(), {}, 0, ActiveStatus});
        const QList<KeyRecord> upload = device.mid(0, kept);
        const EntranceRemoval removal = CheckEntranceRemoval(reg, device, upload);
        QCOMPARE(removal.held, held);
        QTEST(removal.removed, "removed");
        QTEST(removal.refused, "refused");
    }

    void removalText()
    {
        // The initialiser gives removed, held and refused in that order. The Serbian noun follows
        // the second number: 142 takes "ključa" and 5 takes "ključeva", though 140 on its own
        // would take the latter.
        QCOMPARE(EntranceRemovalText({140, 142, true}),
                 QStringLiteral("registar bi uklonio 140 od 142 ključa"));
        QCOMPARE(EntranceRemovalText({5, 5, true}),
                 QStringLiteral("registar bi uklonio 5 od 5 ključeva"));
    }

    // Entrance names hold commas, so the printed column separates them otherwise.
    void printedRowsNameTheEntrancesOpened()
    {
        BuildingRegister reg;
        reg.entrances = {"Ulaz A, Bulevar 12", "Ulaz B, Bulevar 12", "Garaza"};
        reg.keys = {{Petar, "Petar", 12, {Active, Active, Inactive}, {}},
                    {Cedomir, "Čedomir", 7, {NotStored, Inactive, NotStored}, {}}};
        const PrintedRegisterRows printed = RegisterPrintRows(reg);
        // Opened runs parallel to the printed rows and lists only active entrances. Čedomir,
        // inactive at one and stored at no other, gets an empty text, not a missing element. The
        // status is active as soon as one entrance is.
        QCOMPARE(printed.opened, (QStringList{"Ulaz A, Bulevar 12; Ulaz B, Bulevar 12", ""}));
        QCOMPARE(printed.rows.at(0).Status, ActiveStatus);
        QCOMPARE(printed.rows.at(1).Status, QString());
    }

    void setEntranceTable_data()
    {
        QTest::addColumn<bool>("takeOwners");
        QTest::addColumn<QString>("petarOwner");
        QTest::addColumn<int>("petarApartment");
        QTest::newRow("the register's owners stay") << false << "Petar Petrović" << 12;
        QTest::newRow("the table's owners win") << true << "Petar P." << 14;
    }

    // Ulaz A's table: a key new to the register first, then Petar with another owner and
    // apartment, then Petar again, and Čedomir inactive. The new key brings its owner either
    // way; what the register has for Petar changes only when asked; the first row counts.
    void setEntranceTable()
    {
        QFETCH(bool, takeOwners);
        QFETCH(QString, petarOwner);
        QFETCH(int, petarApartment);
        BuildingRegister reg = sampleRegister();
        // The index picks the entrance whose states the table replaces; the other entrances keep
        // theirs. The second Petar row has an empty status, so if it counted, Petar would end up
        // inactive at Ulaz A.
        SetEntranceTable(reg, 0,
                         {{Extra.toLower(), "Novak", 9, ActiveStatus},
                          {Petar, "Petar P.", 14, ActiveStatus},
                          {Petar, "Treći", 1, ""},
                          {Cedomir, "Čedomir Lazić", 250, ""}},
                         takeOwners);
        QCOMPARE(reg.keys.size(), 4);
        // The new key is appended after the existing ones, with its identifier in upper case and
        // NotStored at the entrances the table says nothing about.
        QCOMPARE(reg.keys[3], RegisterKey({Extra, "Novak", 9, {Active, NotStored, NotStored}, {}}));
        QCOMPARE(reg.keys[0].owner, petarOwner);
        QCOMPARE(reg.keys[0].apartment, petarApartment);
        QCOMPARE(reg.keys[0].states, QList<EntranceState>({Active, Inactive, NotStored}));
        QCOMPARE(reg.keys[1].states, QList<EntranceState>({NotStored, Active, Active}));
        // The empty status in the table turns Ulaz A from Active to Inactive. Being listed means
        // the key is stored there, so the state is not NotStored.
        QCOMPARE(reg.keys[2].states, QList<EntranceState>({Inactive, Active, Active}));
    }

    void entranceConflicts_data()
    {
        QTest::addColumn<QList<KeyRecord>>("table");
        QTest::addColumn<QStringList>("conflicts");
        const KeyRecord petar = {Petar, "Petar Petrović", 12, ActiveStatus};
        const KeyRecord movedPetar = {Petar, "Petar Petrović", 14, ActiveStatus};
        QTest::newRow("same values, a new key: none")
            << QList<KeyRecord>{{Extra, "Novak", 9, ActiveStatus}, petar} << QStringList();
        // An inactive key counts as stored, so Ulaz B is listed for Petar, while Garaza, where the
        // key is not stored, is left out. The new key before it raises no conflict.
        QTest::newRow("another apartment, the register's at each entrance that stores it")
            << QList<KeyRecord>{{Extra, "Novak", 9, ActiveStatus}, movedPetar}
            << QStringList{"Sukob: " + Petar +
                           " — Ulaz A: Petar Petrović, stan 12; Ulaz B: Petar Petrović, stan 12; "
                           "Podrum: Petar Petrović, stan 14"};
        QTest::newRow("another owner, an inactive row, a lower-case identifier")
            << QList<KeyRecord>{{Cedomir.toLower(), "Čeda", 250, ""}}
            << QStringList{"Sukob: " + Cedomir +
                           " — Ulaz A: Čedomir Lazić, stan 250; Ulaz B: Čedomir Lazić, stan 250; "
                           "Garaza: Čedomir Lazić, stan 250; Podrum: Čeda, stan 250"};
        // With no entrance to quote, the register itself is named as the source of the other
        // value.
        QTest::newRow("a key the register stores nowhere")
            << QList<KeyRecord>{{Mila, "Mila", 2, ActiveStatus}}
            << QStringList{"Sukob: " + Mila +
                           " — Registar zgrade: Mila Mitić, stan 2; Podrum: Mila, stan 2"};
        QTest::newRow("a key twice: its first row counts")
            << QList<KeyRecord>{petar, movedPetar} << QStringList();
    }

    // Adding the cellar's table to the register: each key the register has with another owner
    // or apartment is a conflict, in the order of the table.
    void entranceConflicts()
    {
        QFETCH(QList<KeyRecord>, table);
        QFETCH(QStringList, conflicts);
        BuildingRegister reg = sampleRegister();
        // Appended for all rows of the table; it leads to a conflict only where the table holds
        // this key.
        reg.keys.append({Mila, "Mila Mitić", 2, {NotStored, NotStored, NotStored}, {}});
        QCOMPARE(EntranceConflicts(reg, {"Podrum", table}), conflicts);
    }

    // The conflicts of adding an entrance read as adopt lists them for the same devices.
    void entranceConflictsReadAsAdopt()
    {
        const EntranceTable first = {"Ulaz A", {{Petar, "Petar", 12, ActiveStatus}}};
        const EntranceTable second = {"Ulaz B",
                                      {{Extra, "Novak", 9, ActiveStatus}, {Petar, "Pera", 12, ""}}};
        // Only Petar differs, by owner. Extra is at one entrance only and so cannot conflict.
        const AdoptedRegister adopted = AdoptRegister({first, second});
        QCOMPARE(adopted.conflicts.size(), 1);
        QCOMPARE(EntranceConflicts(AdoptRegister({first}).reg, second), adopted.conflicts);
    }

    // A long list is cut so that the box fits the screen, and says how long it was; a single
    // long line still shows.
    void conflictQuestion()
    {
        QStringList conflicts;
        // Each line is one twentieth of the length limit, so twenty lines are shown and five are
        // left out. The padding only lengthens a text, so a twentieth of the limit must stay
        // longer than "Sukob 25 " for this to hold.
        for (int line = 1; line <= 25; ++line)
            conflicts.append(QStringLiteral("Sukob %1 ")
                                 .arg(line)
                                 .leftJustified(ShownConflictsLength / 20, u'x'));
        const QString question = EntranceConflictQuestion("Podrum", conflicts);
        QCOMPARE(question.section(u'\r', 0, 0),
                 QStringLiteral("Registar zgrade: ulaz „Podrum“ ima druge vlasnike ili stanove "
                                "za ove ključeve:"));
        // Lines are separated by a carriage return. Section 0 is the heading, 1 to 20 are the
        // conflicts, and what follows is the total and the closing question.
        QCOMPARE(question.section(u'\r', 1, 20), conflicts.mid(0, 20).join(u'\r'));
        QCOMPARE(question.section(u'\r', 21),
                 QStringLiteral("… ukupno sukoba: 25\r\rIzaberite čije vrednosti važe."));

        // One character over the limit on its own. The line is shown whole and no total follows,
        // since nothing was left out.
        const QString longLine(ShownConflictsLength + 1, u'x');
        QCOMPARE(EntranceConflictQuestion("Podrum", {longLine}).section(u'\r', 1, 3),
                 longLine + QStringLiteral("\r\rIzaberite čije vrednosti važe."));
    }

    // What a status counts for an entrance, each count on its own: keys the same on the device
    // as in the register, to add, to delete, to change, and keys the register does not know. A
    // changed key is not the same as well.
    void countsOfAnEntrance_data()
    {
        QTest::addColumn<int>("entrance");
        QTest::addColumn<QList<KeyRecord>>("device");
        QTest::addColumn<QList<int>>("counts"); // same, added, deleted, changed, unknown
        const BuildingRegister reg = sampleRegister();
        const QList<KeyRecord> ulazB = EntranceRows(reg, 1); // Petar inactive, Đurđa, Čedomir
        // Returns a copy of Ulaz B's rows with one row changed, so the cases do not affect each
        // other. Row numbers follow the register: 0 is Petar, 1 Đurđa, 2 Čedomir.
        const auto with = [&ulazB](int row, const auto& change) {
            QList<KeyRecord> rows = ulazB;
            change(rows[row]);
            return rows;
        };
        const KeyRecord extra{Extra, "Neko", 3, ActiveStatus};
        QTest::newRow("in line") << 1 << ulazB << QList<int>{3, 0, 0, 0, 0};
        // The counts describe what would bring the device in line with the register: Čedomir is
        // missing on the device, so that key is to be added.
        QTest::newRow("a key to add") << 1 << ulazB.mid(0, 2) << QList<int>{2, 1, 0, 0, 0};
        QTest::newRow("a key taken off the entrance") // Đurđa, not at Ulaz A
            << 0 << EntranceRows(reg, 0) + QList<KeyRecord>{ulazB[1]} << QList<int>{2, 0, 1, 0, 0};
        QTest::newRow("an owner changed")
            << 1 << with(2, [](KeyRecord& key) { key.Owner = "Neko drugi"; })
            << QList<int>{2, 0, 0, 1, 0};
        QTest::newRow("an apartment changed")
            << 1 << with(0, [](KeyRecord& key) { key.Group = 13; }) << QList<int>{2, 0, 0, 1, 0};
        QTest::newRow("active on the device")
            << 1 << with(0, [](KeyRecord& key) { key.Status = ActiveStatus; })
            << QList<int>{2, 0, 0, 1, 0};
        QTest::newRow("a key unknown to the register")
            << 1 << ulazB + QList<KeyRecord>{extra} << QList<int>{3, 0, 0, 0, 1};
        // Extra is unknown, Petar has another owner, Đurđa matches and Čedomir is missing: 1 same,
        // 1 added, 0 deleted, 1 changed, 1 unknown.
        QTest::newRow("several at once")
            << 1
            << QList<KeyRecord>{extra, with(0, [](KeyRecord& key) { key.Owner = "P. P."; })[0],
                                ulazB[1]}
            << QList<int>{1, 1, 0, 1, 1};
    }

    void countsOfAnEntrance()
    {
        QFETCH(int, entrance);
        QFETCH(QList<KeyRecord>, device);
        const EntranceComparison comparison = CompareEntrance(sampleRegister(), entrance, device);
        const KeyChangeCounts counts = comparison.counts();
        // The order has to match the list in the data table. The size is cast because a braced
        // list does not allow the narrowing to int.
        QTEST((QList<int>{comparison.same, counts.added, counts.deleted, counts.changed,
                          int(comparison.unknown.size())}),
              "counts");
    }

    void comparesAnEntrance()
    {
        BuildingRegister reg = sampleRegister();
        // Ulaz B holds Petar inactive and Đurđa active, as the register has them, lacks Čedomir
        // and holds a key the register does not know; Đurđa's key is lost, yet still active.
        const QList<KeyRecord> device = {
            {Petar, QStringLiteral("Petar Petrović"), 12, ""},
            {Djurdja, QStringLiteral("Đurđa; \"Žika\" Šćekić"), 0, ActiveStatus},
            {Extra, "Neko", 3, ActiveStatus}};
        EntranceComparison comparison = CompareEntrance(reg, 1, device);
        QCOMPARE(comparison.same, 2);
        QCOMPARE(comparison.counts().added, 1);
        QCOMPARE(comparison.counts().deleted, 0);
        QCOMPARE(comparison.unknown, (QList<KeyRecord>{device[2]}));
        QCOMPARE(comparison.lostStillActive, QStringList{Djurdja});
        // The summary gives four counts and does not mention the unknown key, although the
        // comparison holds one.
        QCOMPARE(EntranceSummaryLine("Ulaz B", comparison),
                 QStringLiteral("Ulaz B: isto 2, novih 1, obrisanih 0, izmenjenih 0"));

        // Taken off Ulaz B in the register: deleted, not unknown.
        reg.keys[1].states[1] = NotStored;
        comparison = CompareEntrance(reg, 1, device);
        QCOMPARE(comparison.counts().deleted, 1);
        QCOMPARE(comparison.same, 1);
        QCOMPARE(comparison.unknown.size(), 1);

        // Rows taken from the register itself must compare as equal, which ties EntranceRows and
        // CompareEntrance together; the summary then shortens to one word.
        const QList<KeyRecord> inLine = EntranceRows(reg, 0);
        comparison = CompareEntrance(reg, 0, inLine);
        QVERIFY(comparison.inLine());
        QCOMPARE(EntranceSummaryLine("Ulaz A", comparison), QStringLiteral("Ulaz A: usklađen"));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file has to be
// included after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestBuildingRegister)
#include "test_BuildingRegister.moc"
