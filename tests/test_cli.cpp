/*
 * Runs the command-line tool as a child process and checks what a script can observe of it: exit
 * status, standard output, standard error and the files it leaves behind. A typical test writes a
 * JSON state for the simulated device into a shared temporary folder, builds the arguments with
 * device(), runs the tool, and reads the state back with loadState() or byte by byte. In these
 * tests, status 0 means the work was done, 1 that it failed or found differences, and 2 that the
 * command line was wrong. With --trace the tool writes its requests as ">" lines and the replies
 * as "<" lines, so counting them proves what reached the device and in which order. Tests that
 * need a failing write lower the file size limit inside the child.
 */
#include "keys/KeyEntry.h"
#include "keys/KeyListCsv.h"
#include "keys/KeyListFile.h"
#include "keys/iButton.h"
#include "sim/Device.h"
#include "sim/StateFile.h"
#include "support/CliRun.h"
#include "support/NonRegularFiles.h"
#include "support/RowCases.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// Lets QTest carry a KeyRecord in a data column, which rowsTheDeviceCannotStore_data() adds and
// its test fetches. It has to stand at global scope and before that use.
Q_DECLARE_METATYPE(KeyRecord)

// The command-line tool, run as a process the way scripts run it.

namespace {

using Run = CliRun;

// A device with three keys (one inactive) and one master, already authorised.
const char* ThreeKeyState = R"({
  "identification": "Ulaz A",
  "authorised": true,
  "masters": ["A2-00000001B81C-02", null, null],
  "settings": { "mode": 1, "lockOnTime": 25, "protectivePause": 10 },
  "slots": [
    { "index": 300, "key": "0A-000000000001-01", "owner": "Ana", "group": 3 },
    { "index": 0, "key": "AF-000000598E15-01", "owner": "Petar Petrović", "group": 12 },
    { "index": 7, "key": "4E-800012345678-01", "owner": "", "group": 0 }
  ]
})";

// There is no "authorised" member here, unlike in ThreeKeyState, so a connect gets through only
// with the password tajna1. Tests that check for a leaked password search the output for this same
// text.
const char* PasswordState = R"({ "identification": "Ulaz A", "password": "tajna1" })";

// The Status text of an active key. An inactive key has an empty Status, not some other word.
const QString Active = QStringLiteral("Aktivan");

// A group of nullopt is a row without a Group, which is not the same as 0 in a key list: the
// attribute is left out when the list is saved. In a device slot the difference is gone, since a
// missing Group is stored as 0.
KeyRecord row(const char* keyId, const QString& owner, std::optional<int> group,
              const QString& status)
{
    return KeyRecord{QString::fromLatin1(keyId), owner, group, status};
}

QList<KeyRecord> threeKeyRows()
{
    // The rows of ThreeKeyState in slot order 0, 7, 300, although the JSON names slot 300 first.
    // The middle key is stored as 4E-800012345678-01: the leading 8 of the serial marks it
    // inactive, so it reads back as 4E-000012345678-01 with an empty Status. A test that compares
    // with these rows therefore checks both the order and the mark.
    return {row("AF-000000598E15-01", QStringLiteral("Petar Petrović"), 12, Active),
            row("4E-000012345678-01", {}, 0, {}),
            row("0A-000000000001-01", QStringLiteral("Ana"), 3, Active)};
}

// A full table and more: serials 0x1000 and up, every key active, apartments 0 to 249.
QList<KeyRecord> numberedRows(int count)
{
    QList<KeyRecord> rows;
    // Row 511, the last that fits the device, gets serial 0x1000 + 511 = 0x11FF and group 511 %
    // 250 = 11. uploadVerify_data() relies on both values in its expected text.
    for (int i = 0; i < count; ++i)
        rows << KeyRecord{KeyIdFromRom(RomWithCheckByte(0x01, 0x1000 + i)), {}, i % 250, Active};
    return rows;
}

QString hexOf(const QByteArray& text)
{
    // Upper case with a space between bytes, as the trace prints frames, so the result can be
    // looked for inside a trace line: "AB" becomes "41 42".
    return QString::fromLatin1(text.toHex(' ').toUpper());
}

} // namespace

// QTest calls the slots in the order they are declared and pairs a test with the slot of the same
// name ending in _data, running it once per data row. Tests with data rows therefore write their
// input files anew at the start, so that an upload of one row cannot colour the next.
class TestCli : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole class and goes away with the object. Files of earlier tests stay
    // in it, so a test that lists the folder by a pattern such as "held.json*" needs a state file
    // name that no other test uses.
    QTemporaryDir dir_;

    // The input becomes the child's standard input, which is how passwords reach the tool. The
    // childSetup function is for limits that must hold for the tool alone; set in this process,
    // they would also break the writes of the tests that follow.
    Run run(const QStringList& arguments, const QByteArray& input = {},
            const std::function<void()>& childSetup = {})
    {
        return RunCli(arguments, input, childSetup);
    }

    // Only builds the name and creates nothing, so it also serves for files that must be missing
    // before or after a run.
    QString path(const QString& name) const { return dir_.filePath(name); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        // WriteOnly empties a file that is already there, which gives each data row a fresh copy.
        // If the file cannot be opened the result is an empty path.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        // The QFile goes out of scope on return, which flushes and closes it. The bytes are
        // therefore on disk before the caller starts the tool.
        return file.fileName();
    }

    QByteArray readFile(const QString& filePath)
    {
        QFile file(filePath);
        // A file that is missing or unreadable gives the same empty result as an empty one. Tests
        // that care about the difference ask QFile::exists() instead.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString writeKeyList(const QString& name, const QList<KeyRecord>& rows)
    {
        // KeyListBytes() also gives the expected bytes in the convert and dump tests, so lists
        // written here are already in the form the tool saves.
        return writeFile(name, KeyListBytes(rows));
    }

    sim::Device loadState(const QString& statePath)
    {
        sim::Device device;
        QString error;
        // A state that does not load is reported as a warning and not as a failure, because a
        // QVERIFY in a helper that returns a value cannot end the test. The text then explains why
        // the caller's comparison fails.
        if (!sim::loadDeviceState(statePath, device, &error))
            qWarning("%s", qPrintable(error));
        return device;
    }

    QStringList device(const QString& statePath, const QStringList& rest)
    {
        // The simulated device comes right after "device", ahead of the subcommand, and rest may
        // start with options of its own: {"--trace", "info"} gives device --simulated FILE --trace
        // info.
        return QStringList{QStringLiteral("device"), QStringLiteral("--simulated"), statePath} +
               rest;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Uploads keep their record in the documents folder of a home of the test's own.
        qputenv("HOME", path("home").toUtf8());
        // The child inherits this environment, so both changes must be made before the first run.
        // With XDG_CONFIG_HOME still set, Qt could look up the documents folder in the real user's
        // configuration and the uploads would leave their records there, in spite of the new HOME.
        qunsetenv("XDG_CONFIG_HOME");
    }

    void usageErrors_data()
    {
        // The reason is a fragment of the message, not the whole of it. The files named in these
        // rows, such as a.zvk, are not created: the expected status 2 shows that the command line
        // is judged before any of them is opened, since a missing file would give 1.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing") << QStringList{} << "nedostaje komanda";
        QTest::newRow("unknown") << QStringList{"frobnicate"} << "nepoznata komanda frobnicate";
        QTest::newRow("check-id alone") << QStringList{"check-id"} << "check-id: navedite";
        QTest::newRow("list alone")
            << QStringList{"list"} << "list: broj argumenata treba da bude 1";
        QTest::newRow("convert one")
            << QStringList{"convert", "a.zvk"} << "convert: broj argumenata treba da bude 2";
        QTest::newRow("device alone") << QStringList{"device"} << "nedostaje podkomanda";
        QTest::newRow("bad option")
            << QStringList{"device", "--fast", "info"} << "nepoznata opcija";
        // The option stands last here, so there is nothing left to serve as its value. The row for
        // --usb without a path works the same way.
        QTest::newRow("no state") << QStringList{"device", "info", "--simulated"}
                                  << "--simulated traži";
        QTest::newRow("upload no yes") << QStringList{"device", "upload", "in.zvk"} << "--yes";
        QTest::newRow("yes on info")
            << QStringList{"device", "info", "--yes"} << "idu samo uz upload";
        QTest::newRow("verify on diff")
            << QStringList{"device", "diff", "f", "--verify"} << "idu samo uz upload";
        QTest::newRow("dump no file")
            << QStringList{"device", "dump"} << "dump: broj argumenata treba da bude 1";
        QTest::newRow("usb and simulated")
            << QStringList{"device", "--usb", "1-1", "--simulated", "s.json", "info"}
            << "simulirani uređaj ga nema";
        QTest::newRow("usb without path")
            << QStringList{"device", "info", "--usb"} << "--usb traži";
        QTest::newRow("register one")
            << QStringList{"register", "a.zvk"} << "register: broj argumenata treba da bude 2";
        QTest::newRow("devices with operand")
            << QStringList{"devices", "x"} << "devices: broj argumenata treba da bude 0";
        QTest::newRow("help and more") << QStringList{"--help", "list"} << "posle --help ne sme";
        QTest::newRow("version and more")
            << QStringList{"--version", "extra"} << "posle --version ne sme";
        QTest::newRow("format unknown")
            << QStringList{"convert", "a.zvk", "-", "--format", "xls"} << "--format traži zvk";
        QTest::newRow("format on diff")
            << QStringList{"device", "diff", "f", "--format", "csv"} << "--format ide samo uz dump";
        // The password and the list would both have to come from the one standard input, so the
        // combination is refused before anything is read.
        QTest::newRow("password and list on standard input")
            << QStringList{"device", "--password-stdin", "upload", "-", "--yes"}
            << "--password-stdin čita standardni ulaz";
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        const Run r = run(arguments);
        QCOMPARE(r.exitCode, 2);
        // One line: the reason and where to read more, not the whole usage.
        QVERIFY2(r.err.startsWith("zelvo40dx-cli: "), qPrintable(r.err));
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY2(r.err.endsWith(" (pogledajte zelvo40dx-cli --help)\n"), qPrintable(r.err));
        QCOMPARE(r.errLines().size(), 1);
        QVERIFY(r.out.isEmpty());
    }

    // Help that was asked for is a result, not an error: it goes to standard output with status 0,
    // so it can be piped, while usageErrors() expects only a pointer to it on standard error.
    void help()
    {
        const Run r = run({"--help"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith("Upotreba:\n"));
        QVERIFY(r.out.contains("device [--simulated STANJE] [--trace] [--password-stdin] info"));
        QVERIFY(r.err.isEmpty());
    }

    // --version wins over any command beside it, as --help does.
    void version()
    {
        // What stands before --version is disregarded, here a device command without any device.
        // What follows it is not: usageErrors_data() has "--version extra" as an error.
        const Run r = run({"device", "info", "--version"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("zelvo40dx-cli " ZELVO_VERSION "\n"));
        QVERIFY(r.err.isEmpty());
    }

    void uploadWithoutYesLeavesTheDeviceAlone()
    {
        const QString state = writeFile("noyes.json", ThreeKeyState);
        // An empty list is a valid one, which leaves the missing --yes as the one thing wrong with
        // the command.
        const QString list = writeKeyList("noyes.zvk", {});
        const Run r = run(device(state, {"upload", list}));
        QCOMPARE(r.exitCode, 2);
        // Comparing bytes is stricter than comparing devices: a state file that was saved again
        // with the same content but another layout would fail here too.
        QCOMPARE(readFile(state), QByteArray(ThreeKeyState));
    }

    void checkId_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("exitCode");
        // Lower-case digits are accepted and printed back as they were typed, not normalised, so a
        // script can match the output to its own input.
        QTest::newRow("all valid")
            << QStringList{"AF-000000598E15-01", "a2-00000001b81c-02"}
            << QStringList{"AF-000000598E15-01\tvalid", "a2-00000001b81c-02\tvalid"} << 0;
        // The first two digits are the check byte over the rest. Serial 000012345678 with ending
        // 01 belongs to 4E, as in threeKeyRows(), so A1 does not fit. One invalid identifier makes
        // the status 1, yet the valid one still gets its line.
        QTest::newRow("one bad check byte")
            << QStringList{"AF-000000598E15-01", "A1-000012345678-01"}
            << QStringList{"AF-000000598E15-01\tvalid", "A1-000012345678-01\tinvalid"} << 1;
        QTest::newRow("not a key")
            << QStringList{"hello", ""} << QStringList{"hello\tinvalid", "\tinvalid"} << 1;
    }

    void checkId()
    {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, lines);
        QFETCH(int, exitCode);
        const Run r = run(QStringList{"check-id"} + ids);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, lines.join(u'\n') + u'\n');
    }

    void listPrintsRowsInFileOrder()
    {
        // Indented, with the fields in another order and one row without a Group.
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<DATAPACKET Version=\"2.0\">\n"
                               "   <METADATA>\n"
                               "      <FIELDS>\n"
                               "         <FIELD attrname=\"KeyID\" fieldtype=\"string\"/>\n"
                               "         <FIELD attrname=\"Owner\" fieldtype=\"string\"/>\n"
                               "         <FIELD attrname=\"Group\" fieldtype=\"i4\"/>\n"
                               "         <FIELD attrname=\"Status\" fieldtype=\"string\"/>\n"
                               "      </FIELDS>\n"
                               "   </METADATA>\n"
                               "   <ROWDATA>\n"
                               "      <ROW Owner=\"Petar Petrović\" KeyID=\"AF-000000598E15-01\" "
                               "Group=\"12\" Status=\"Aktivan\"/>\n"
                               "      <ROW KeyID=\"0A-000000000001-01\" Owner=\"Bez stana\"/>\n"
                               "   </ROWDATA>\n"
                               "</DATAPACKET>\n";
        const Run r = run({"list", writeFile("list.zvk", xml)});
        QCOMPARE(r.exitCode, 0);
        // The first row has Owner before KeyID, so columns must be filled by attribute name and
        // not by position. The second row has neither Group nor Status; both columns stay, empty,
        // and the line ends in two tabs, so a script can still split it into four fields.
        QCOMPARE(r.out, QString::fromUtf8("AF-000000598E15-01\tPetar Petrović\t12\tAktivan\n"
                                          "0A-000000000001-01\tBez stana\t\t\n"));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        for (const char* command : {"list", "convert", "upload", "diff"}) {
            // QByteArray("") is empty but not null, while the default QByteArray() of the
            // "missing" row is null. The test tells an empty file from no file by isNull(), so the
            // two must not be exchanged.
            QTest::addRow("%s empty", command) << command << QByteArray("");
            QTest::addRow("%s not xml", command) << command << QByteArray("KeyID;Owner\n");
            QTest::addRow("%s missing", command) << command << QByteArray();
        }
    }

    void refusedFiles()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, content);
        // No test writes none.zvk, which is what makes it the missing file.
        const QString in = content.isNull() ? path("none.zvk") : writeFile("bad.zvk", content);
        const QString out = path("converted.zvk");
        const QString state = writeFile("refused.json", ThreeKeyState);
        QStringList arguments{command, in};
        // The two-operand convert gets an output path, and the device commands get --trace so that
        // the last check can see whether a frame was sent. A plain list needs nothing more than
        // the file.
        if (command == "convert")
            arguments.append(out);
        else if (command == "upload")
            arguments = device(state, {"--trace", "upload", in, "--yes"});
        else if (command == "diff")
            arguments = device(state, {"--trace", "diff", in});
        const Run r = run(arguments);
        QCOMPARE(r.exitCode, 1);
        // The text is matched up to the opening bracket. The reason inside it differs between an
        // empty file, one that is no XML and a missing one.
        QVERIFY2(
            r.err.startsWith(
                QStringLiteral("zelvo40dx-cli: %1: Nemoguće je učitati listu ključeva! (").arg(in)),
            qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(out));
        QVERIFY(r.traceLines(">").isEmpty()); // the device is not touched
    }

    void convertWritesTheSavedForm()
    {
        // The input has a byte order mark, indentation, an escaped ampersand and a row without
        // Group and Status. None of the layout may survive, and all of the data must.
        const QByteArray xml = "\xEF\xBB\xBF<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                               "<FIELD attrname=\"KeyID\" fieldtype=\"string\" WIDTH=\"18\"/>"
                               "<FIELD attrname=\"Owner\" fieldtype=\"string\" WIDTH=\"31\"/>"
                               "<FIELD attrname=\"Group\" fieldtype=\"i4\"/>"
                               "<FIELD attrname=\"Status\" fieldtype=\"string\" WIDTH=\"8\"/>"
                               "</FIELDS></METADATA><ROWDATA>\n"
                               "  <ROW KeyID=\"AF-000000598E15-01\" Owner=\"Đorđe &amp; Ćira\" "
                               "Group=\"4\" Status=\"Aktivan\"/>\n"
                               "  <ROW KeyID=\"0A-000000000001-01\" Owner=\"Bez stana\"/>\n"
                               "</ROWDATA></DATAPACKET>";
        const QString out = path("saved.zvk");
        const Run r = run({"convert", writeFile("pretty.zvk", xml), out});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        const QByteArray saved = readFile(out);
        QCOMPARE(saved,
                 KeyListBytes({row("AF-000000598E15-01", QStringLiteral("Đorđe & Ćira"), 4, Active),
                               row("0A-000000000001-01", QStringLiteral("Bez stana"), {}, {})}));
        // The comparison above has the program's own writer on both sides, so a mistake in it
        // would go unnoticed. These two checks look at the bytes themselves: the row without a
        // Group must be there and must not get a Group attribute after its Owner.
        QVERIFY(saved.contains("<ROW KeyID=\"0A-000000000001-01\" Owner=\"Bez stana\""));
        QVERIFY(!saved.contains("Bez stana\" Group"));
    }

    // A key list goes to a spreadsheet and back by the extensions of the paths.
    void convertGoesBothWaysThroughCsv()
    {
        const QString in = writeKeyList("table.zvk", threeKeyRows());
        const QString csv = path("table.csv");
        const QString back = path("back.zvk");
        QCOMPARE(run({"convert", in, csv}).exitCode, 0);
        // The three rows bring an empty owner, an inactive key, a group of 0 and letters outside
        // ASCII, which are the values most easily lost in a CSV file.
        QCOMPARE(readFile(csv), KeyListCsvWriter::bytes(threeKeyRows()));
        const Run listed = run({"list", csv});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out, run({"list", in}).out);
        QCOMPARE(run({"convert", csv, back}).exitCode, 0);
        // Byte equality after both conversions means that the CSV form loses nothing that the key
        // list holds.
        QCOMPARE(readFile(back), readFile(in));
    }

    void brokenCsvNamesItsLine()
    {
        const QString in = writeFile("broken.csv", "ID ključa;Stan br.\r\n"
                                                   "AF-000000598E15-01;12\r\n"
                                                   "A1-800012345678-01;\"12\r\n");
        const Run r = run({"list", in});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("zelvo40dx-cli: %1: Nemoguće je učitati listu ključeva! "
                                       "(red 3: navodnici nisu zatvoreni)\n")
                            .arg(in));
        QVERIFY(r.out.isEmpty());
    }

    void registerWritesAPdf()
    {
        const QString out = path("register.pdf");
        const Run r = run({"register", writeKeyList("register.zvk", threeKeyRows()), out,
                           "--identification", "Ulaz A"});
        QCOMPARE(r.exitCode, 0);
        // Standard error is not required to be empty, because Qt may print warnings of its own
        // while it makes the PDF.
        QVERIFY2(!r.err.contains("error"), qPrintable(r.err));
        QVERIFY(readFile(out).startsWith("%PDF-"));
        // A list that cannot be read must not leave an empty or half-made PDF behind.
        const Run none = run({"register", path("none.zvk"), path("none.pdf")});
        QCOMPARE(none.exitCode, 1);
        QVERIFY(!QFile::exists(path("none.pdf")));
    }

    // The PDF that cannot be written whole: the reason and exit 1, no file that looks saved.
    void registerThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        // On Linux the character device 1:7 is /dev/full, where writes fail with this error. The
        // second row gets its error from the file size limit that the child sets.
        QTest::newRow("full device") << "full"
                                     << "No space left on device";
        QTest::newRow("file size limit") << "limited"
                                         << "File too large";
    }

    void registerThatCannotBeWritten()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        // A folder for this test alone, so that the last check can demand that it holds no file at
        // all, including temporary ones under other names.
        QTemporaryDir folder;
        const QString out = target == "full" ? CharacterDevice(folder.path(), "full", 1, 7)
                                             : folder.filePath("register.pdf");
        // A few pages' worth, above the limit of the file size.
        QList<KeyRecord> rows;
        // The document has to grow past the limit of 4096 bytes, or the "limited" row would
        // succeed.
        for (int i = 0; i < 200; ++i)
            rows.append(
                row("AF-000000598E15-01", QStringLiteral("Stanar %1").arg(i), i % 9, Active));
        const Run r = run({"register", writeKeyList("unwritten.zvk", rows), out}, {}, [] {
            // A write over the limit raises SIGXFSZ, which by default kills the process. Ignored,
            // the write fails with EFBIG instead and the tool can report it. Both the ignored
            // signal and the limit outlive the exec that starts the tool.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            // The limit is set for both targets but concerns regular files, so the "full" row
            // still fails for lack of space.
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        QCOMPARE(r.exitCode, 1);
        // The end of the text is compared and not the whole, since Qt's own warnings may come
        // before the tool's message.
        QVERIFY2(r.err.endsWith("zelvo40dx-cli: " + out + ": " + reason + u'\n'),
                 qPrintable(r.err));
        // No partial PDF and no temporary file may remain after the failure.
        if (target == "limited")
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }

    void convertReportsAnUnwritableTarget()
    {
        const QString in = writeKeyList("in.zvk", threeKeyRows());
        // Three missing folders in a row: the tool does not make folders for an output path. The
        // data folder of an upload is different, as uploadKeepsItsRecord() shows.
        const QString out = path("no/such/folder/out.zvk");
        const Run r = run({"convert", in, out});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, "zelvo40dx-cli: " + out + ": No such file or directory\n");
    }

    // Devices and pipes are written into, as cp does, and stay what they are.
    void outputsThatAreNoRegularFiles_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("target");
        QTest::newRow("convert into a pipe") << "convert"
                                             << "pipe";
        QTest::newRow("dump into a pipe") << "dump"
                                          << "pipe";
        QTest::newRow("convert into a null device") << "convert"
                                                    << "null";
        QTest::newRow("dump to standard output") << "dump"
                                                 << "stdout";
        QTest::newRow("convert into a full device") << "convert"
                                                    << "full";
    }

    void outputsThatAreNoRegularFiles()
    {
        QFETCH(QString, command);
        QFETCH(QString, target);
        QTemporaryDir folder;
        // The reader exists only for the pipe rows and must be there before the tool runs, since
        // opening a pipe for writing blocks until someone opens it for reading.
        std::optional<PipeReader> pipe;
        QString out = QStringLiteral("/dev/stdout");
        // The target's path is assigned to out inside the argument, so the pipe and the tool get
        // the same name. A "stdout" target matches neither branch and keeps /dev/stdout. Device
        // 1:3 is the null device and 1:7 the full one.
        if (target == "pipe")
            pipe.emplace(out = folder.filePath("pipe"));
        else if (target == "null" || target == "full")
            out = CharacterDevice(folder.path(), qPrintable(target), 1, target == "null" ? 3 : 7);
        const Run r = command == "convert"
                          ? run({"convert", writeKeyList("through.zvk", threeKeyRows()), out})
                          : run(device(writeFile("through.json", ThreeKeyState), {"dump", out}));
        // ThreeKeyState holds these same rows in its slots, so a dump of the device and a
        // conversion of the list must give identical bytes.
        const QByteArray bytes = KeyListBytes(threeKeyRows());
        if (target == "full") {
            QCOMPARE(r.exitCode, 1);
            QCOMPARE(r.err, "zelvo40dx-cli: " + out + ": No space left on device\n");
        } else {
            QCOMPARE(r.exitCode, 0);
            QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        }
        // Saving by writing a temporary file and renaming it over the target would pass the byte
        // checks but turn the pipe or device into a regular file. The type checks below catch
        // that.
        if (pipe) {
            QCOMPARE(pipe->received(), bytes);
            QVERIFY(IsPipe(out));
        } else if (target == "stdout") {
            // Nothing but the list may appear on standard output, or the piped result would be no
            // valid key list.
            QCOMPARE(r.out, QString::fromUtf8(bytes));
        } else {
            QVERIFY(IsCharacterDevice(out));
        }
    }

    void deviceInfo()
    {
        const QString state = writeFile("info.json", ThreeKeyState);
        const Run r = run(device(state, {"info"}));
        QCOMPARE(r.exitCode, 0);
        // Times are printed as the device stores them, in tenths of a second: 25 is the 2.5 s that
        // the settings command shows. Of the three master places one is filled, hence "masters:
        // 1", and "keys: 3" counts the inactive key as well.
        QCOMPARE(r.outLines(), (QStringList{"model: ZELVO-40DX", "capacity: 512", "firmware: 1.8",
                                            "identification: Ulaz A", "masters: 1", "mode: 1",
                                            "lockOnTime: 25", "protectivePause: 10", "keys: 3"}));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }

    void deviceInfoTrace()
    {
        const QString state = writeFile("trace.json", ThreeKeyState);
        const Run r = run(device(state, {"--trace", "info"}));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outLines().size(), 9);
        // Model, capacity, version, identification, access state, masters, settings, then 64
        // key blocks and 256 owner blocks; every frame of the connect has a reply.
        const QStringList requests = r.traceLines(">");
        const QStringList replies = r.traceLines("<");
        // Seven single requests and 64 + 256 = 320 blocks make 327. For 512 slots that is 8 keys
        // to a key block and 2 owners to an owner block.
        QCOMPARE(requests.size(), 1 + 1 + 1 + 1 + 1 + 1 + 1 + 320);
        QCOMPARE(replies.size(), requests.size());
        // With no other line on standard error, the trace is complete and the connect gave no
        // warning.
        QCOMPARE(r.errLines().size(), requests.size() + replies.size());
        // The second byte of a request is its whole length: 04 02 has two bytes, and 11 05 00 00
        // 00 below has five.
        QCOMPARE(r.errLines().at(0), "> 04 02");
        QVERIFY2(r.errLines().at(1).startsWith("< 04 "), qPrintable(r.errLines().at(1)));
        QVERIFY(r.errLines().at(1).contains(hexOf("ZELVO-40DX")));
        // Splitting at blanks also yields the "<", so one is added to the 34 bytes of the frame.
        // The last check of this test counts the same way.
        QCOMPARE(r.errLines().at(1).split(u' ').size(), 1 + 34);
        QCOMPARE(requests.at(6), "> 0F 02");
        // The third byte chooses between the key memory, 00, and the owner memory, 01, and the
        // fourth is the block number. The last request therefore carries 01 and FF, which is owner
        // block 255.
        QCOMPARE(requests.at(7), "> 11 05 00 00 00");  // key block 0
        QCOMPARE(requests.last(), "> 11 05 01 FF 00"); // owner block 255
        QCOMPARE(r.errLines().at(r.errLines().size() - 2), requests.last());
        QCOMPARE(replies.last().split(u' ').size(), 1 + 64);
    }

    void deviceMessages_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("passwordFromStdin");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("exitCode");
        // %1: the state file, which names the device.
        QTest::newRow("unplugged") << QByteArray(R"({"plugged": false})") << QByteArray() << false
                                   << "zelvo40dx-cli: %1: Uredjaj nije prikljucen na racunar!\n"
                                   << 1;
        // A master key is registered, but the state neither holds it at the reader nor says
        // "authorised", so the connect has to stop and ask for it.
        QTest::newRow("master key wanted")
            << QByteArray(R"({"masters": ["A2-00000001B81C-02"]})") << QByteArray() << false
            << "zelvo40dx-cli: %1: Ucitavanje obustavljeno! Prislonite na citac MASTER kljuc "
               "zbog autorizacije pristupa! (prislonite ga i ponovo pokrenite komandu)\n"
            << 1;
        // The model differs from the right one only in the case of its last two letters, so the
        // comparison has to be case-sensitive.
        QTest::newRow("foreign model")
            << QByteArray(R"({"model": "ZELVO-40dx"})") << QByteArray() << false
            << "zelvo40dx-cli: %1: Ovaj program iskljucivo radi administraciju uredjaja "
               "ZELVO-40DX i ne moze se primenjivati na drugim uredjajima !!!\n"
            << 1;
        QTest::newRow("wrong password") << QByteArray(PasswordState) << QByteArray("tajna2\n")
                                        << true << "zelvo40dx-cli: %1: Netacna lozinka!\n"
                                        << 1;
        // The connect goes on: a warning, not a failure.
        QTest::newRow("no identification")
            << QByteArray(R"({"authorised": true})") << QByteArray() << false
            << "zelvo40dx-cli: upozorenje: %1: Ne postoji IDENTIFIKACIJA uredjaja!!! "
               "Preporucujemo Vam da odmah upisete u uredjaj identifikaciono ime. To moze biti "
               "npr. naziv lokacije gde je instaliran, ili slican naziv koji bi asocirao o kojem "
               "je uredjaju rec. Nedostatak identifikacije nece uticati na ispravan rad "
               "uredjaja, ali je dobra praksa imati ga...\n"
            << 0;
    }

    void deviceMessages()
    {
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, input);
        QFETCH(bool, passwordFromStdin);
        QFETCH(QString, message);
        QFETCH(int, exitCode);
        QStringList rest{"info"};
        if (passwordFromStdin)
            rest.prepend("--password-stdin");
        const QString statePath = writeFile("messages.json", state);
        const Run r = run(device(statePath, rest), input);
        QCOMPARE(r.exitCode, exitCode);
        // The whole of standard error is compared, so a second message beside the expected one
        // would fail the test.
        QCOMPARE(r.err, message.arg(statePath));
        // Nine lines are a complete info. A connect that ends early must print none of them, not
        // the first few it already knows.
        QCOMPARE(r.outLines().size(), exitCode == 0 ? 9 : 0);
        QCOMPARE(readFile(statePath), state); // info changes nothing on the device
    }

    void passwordDevice_data()
    {
        QTest::addColumn<bool>("passwordFromStdin");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        // The same input is given in the first two rows. Without the option the tool must leave
        // standard input alone, so the password lying there changes nothing.
        QTest::newRow("with the password") << true << QByteArray("tajna1\n") << 0;
        // The prompt is cancelled, the connect ends, and the tool says why.
        QTest::newRow("without --password-stdin") << false << QByteArray("tajna1\n") << 1;
        QTest::newRow("empty standard input") << true << QByteArray() << 1;
    }

    void passwordDevice()
    {
        QFETCH(bool, passwordFromStdin);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        const QString state = writeFile("password.json", PasswordState);
        QStringList rest{"--trace", "info"};
        if (passwordFromStdin)
            rest.prepend("--password-stdin");
        const Run r = run(device(state, rest), input);
        QCOMPARE(r.exitCode, exitCode);
        // The password must not appear as text or as traced bytes. The search for the shorter
        // "tajna" also catches a frame in which only its end was hidden.
        QVERIFY(!r.err.contains("tajna1"));
        QVERIFY(!r.err.contains(hexOf("tajna1")));
        QVERIFY(!r.err.contains(hexOf("tajna")));
        // Requests that start with 02 carry the password.
        const QStringList passwordFrames = r.traceLines(">").filter(QRegularExpression("^> 02 "));
        if (exitCode != 0) {
            QVERIFY(passwordFrames.isEmpty());
            // A complete connect sends over 300 requests. Fewer than ten means that it ended
            // before the key memory was read.
            QVERIFY(r.traceLines(">").size() < 10);
            // Lines that start with neither ">" nor "<" are the tool's own messages. There must be
            // exactly one, the advice to use --password-stdin.
            QCOMPARE(r.errLines().filter(QRegularExpression("^[^<>]")),
                     QStringList{"zelvo40dx-cli: upozorenje: uređaj traži lozinku; unesite je na "
                                 "standardnom ulazu uz --password-stdin"});
            return;
        }
        QCOMPARE(passwordFrames.size(), 1);
        // The whole text field is hidden: neither the password nor its length shows.
        QCOMPARE(passwordFrames.first(), "> 02 22" + QString(" **").repeated(32));
        QCOMPARE(r.outLines().size(), 9);
    }

    // A wrong password gets the device's warning, and no second word from the tool.
    void wrongPasswordIsNotExplainedTwice()
    {
        const QString state = writeFile("wrong.json", PasswordState);
        const Run r = run(device(state, {"--password-stdin", "info"}), "tajna2\n");
        QCOMPARE(r.exitCode, 1);
        // This is the whole of standard error. The advice about --password-stdin that
        // passwordDevice() expects would be misleading here, because a password was given.
        QCOMPARE(r.errLines(), QStringList{"zelvo40dx-cli: " + state + ": Netacna lozinka!"});
    }

    // Whatever stands at the path, the tool neither hangs nor reads without end.
    void refusesStateFilesThatAreNoneOfItsOwn_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");
        QTest::newRow("pipe") << "pipe"
                              << "nije obična datoteka";
        QTest::newRow("endless device") << "/dev/zero"
                                        << "nije obična datoteka";
        QTest::newRow("over the cap")
            << "huge.json" << QStringLiteral("veća od %1 bajta").arg(sim::MaxStateFileSize);
    }

    void refusesStateFilesThatAreNoneOfItsOwn()
    {
        QFETCH(QString, state);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        // An absolute path is taken as it is, and any other name goes into this test's own folder,
        // whose content is compared at the end.
        const QString statePath = state.startsWith(u'/') ? state : folder.filePath(state);
        // No one writes to this pipe, so a tool that simply opened it for reading would wait
        // without end.
        if (state == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(statePath).constData(), 0600), 0);
        if (state == "huge.json") {
            // resize() extends the file without writing its content, which gives one byte over the
            // cap at almost no cost.
            QFile huge(statePath);
            QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(sim::MaxStateFileSize + 1));
        }
        const Run r = run(device(statePath, {"info"}));
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("zelvo40dx-cli: %1: simulirani uređaj nije učitan: %2\n")
                            .arg(statePath, reason));
        // QDir::System is needed for the pipe to be listed. Only the file that the test made may
        // be there, so a refused state leaves no lock file beside it; for /dev/zero the folder
        // stays empty.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot),
                 state == "/dev/zero" ? QStringList{} : QStringList{state});
    }

    // The cap itself is allowed: a state file of exactly that size, blanks after its object.
    void stateFileAtTheCap()
    {
        QByteArray bytes = ThreeKeyState;
        // Blanks after the object are valid JSON, so the padding changes the size and nothing
        // else. Together with the "over the cap" row this fixes the bound to the byte.
        bytes += QByteArray(sim::MaxStateFileSize - bytes.size(), ' ');
        const QString state = writeFile("cap.json", bytes);
        QCOMPARE(QFileInfo(state).size(), sim::MaxStateFileSize);
        const Run r = run(device(state, {"info"}));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outLines().size(), 9);
    }

    // Only an upload changes the device; the others leave the state file as it was, also when
    // they authorise with the password.
    void onlyAnUploadSavesTheState_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("info") << "info" << 0;
        QTest::newRow("dump") << "dump" << 0;
        // Status 1 is no failure here: the device is empty and the list has three keys, so the
        // comparison finds differences.
        QTest::newRow("diff") << "diff" << 1;
        QTest::newRow("upload") << "upload" << 0;
    }

    void onlyAnUploadSavesTheState()
    {
        QFETCH(QString, command);
        QFETCH(int, exitCode);
        const QByteArray state = R"({ "identification": "Ulaz A", "password": "tajna1" })";
        const QString statePath = writeFile("saved.json", state);
        QStringList arguments{"--password-stdin", command};
        if (command == "dump")
            arguments << path("saved.zvk");
        else if (command != "info")
            arguments << writeKeyList("saved-list.zvk", threeKeyRows());
        if (command == "upload")
            arguments << "--yes";
        const Run r = run(device(statePath, arguments), "tajna1\n");
        QCOMPARE(r.exitCode, exitCode);
        // The password authorises the device in each of these runs, which changes the device in
        // memory. For commands other than upload that change must not reach the file.
        if (command != "upload") {
            QCOMPARE(readFile(statePath), state);
            return;
        }
        const sim::Device saved = loadState(statePath);
        // The upload saves the device as a whole, including the authorisation that the password
        // brought in the same run.
        QVERIFY(saved.authorised);
        QCOMPARE(KeyIdFromRom(saved.keys[0]), "AF-000000598E15-01");
    }

    // A run waits a while for the run that holds the state file, then gives up.
    void oneRunAtATimePerStateFile()
    {
        const QString state = writeFile("held.json", ThreeKeyState);
        QElapsedTimer waited;
        {
            // The test process holds the lock itself, which is why the message must name this
            // process's own number. The inner block releases it before the second half begins.
            sim::StateFileLock held(state);
            QVERIFY(held.acquire(nullptr));
            waited.start();
            const Run r = run(device(state, {"info"}));
            QCOMPARE(r.exitCode, 1);
            QCOMPARE(r.err, QStringLiteral("zelvo40dx-cli: Simulirani uređaj %1 koristi drugi "
                                           "proces (%2); pokušajte ponovo.\n")
                                .arg(state)
                                .arg(QCoreApplication::applicationPid()));
            // Giving up too early would print the same message, so the time is checked as well.
            QVERIFY(waited.elapsed() >= sim::StateFileLock::WaitMs);
        }
        // Let go while the second run waits: it goes on.
        QProcess waiting;
        {
            sim::StateFileLock held(state);
            QVERIFY(held.acquire(nullptr));
            // A QProcess is started directly because run() returns only after the tool has ended,
            // and here the lock must be released while it waits.
            waiting.start(QStringLiteral(ZELVO_CLI), device(state, {"info"}));
            QVERIFY(waiting.waitForStarted());
            // Gives the child time to reach the lock. The pause must stay well below
            // StateFileLock::WaitMs, or the child would give up before the block ends and frees
            // the lock.
            QTest::qWait(300);
        }
        QVERIFY(waiting.waitForFinished(60000));
        QCOMPARE(waiting.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(waiting.readAllStandardOutput()).count(u'\n'), 9);
        // The lock file next to the state must be gone after both runs; the pattern would find it.
        QCOMPARE(QDir(dir_.path()).entryList({"held.json*"}), QStringList{"held.json"});
    }

    // A run that ended without letting go (killed) leaves its lock file behind; the next run
    // takes it over at once, whatever it holds, and removes it at its end.
    void leftLockFilesAreTakenOver_data()
    {
        QTest::addColumn<QByteArray>("lockFile");
        QTest::newRow("empty") << QByteArray();
        // The text has 12 bytes, and the length of 13 takes in the closing null byte of the
        // literal too, so the content is neither a number nor clean text.
        QTest::newRow("garbage") << QByteArray("\x01\xFFnije broj\n", 13);
        // The number is above what Linux gives to processes, so no running one can have it.
        QTest::newRow("a gone process") << QByteArray("999999999\n");
        // The parent of this test is alive but does not hold the lock. A number of a living
        // process in the file is therefore no proof that the state is in use.
        QTest::newRow("a running process") << QByteArray::number(qint64(::getppid())) + '\n';
    }

    void leftLockFilesAreTakenOver()
    {
        QFETCH(QByteArray, lockFile);
        const QString state = writeFile("left.json", ThreeKeyState);
        writeFile("left.json.lock", lockFile);
        const Run r = run(device(state, {"info"}));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outLines().size(), 9);
        QCOMPARE(QDir(dir_.path()).entryList({"left.json*"}), QStringList{"left.json"});
    }

    // Parallel uploads on one state file: each waits its turn, none gives up, and the last
    // one's table is what the file keeps.
    void parallelRunsAllGetTheirTurn()
    {
        const QString state = writeFile("parallel.json", R"({"authorised": true})");
        const QString list = writeKeyList("parallel.zvk", threeKeyRows());
        std::vector<std::unique_ptr<QProcess>> runs;
        // Runs 0, 4, 8 and 12 are infos and the other twelve are uploads. The uploads all write
        // the same list, so the final table does not depend on who comes last, while an info that
        // saved an older state would show.
        for (int i = 0; i < 16; ++i) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->start(
                QStringLiteral(ZELVO_CLI),
                device(state, i % 4 ? QStringList{"upload", list, "--yes"} : QStringList{"info"}));
        }
        for (const auto& process : runs) {
            QVERIFY(process->waitForFinished(60000));
            QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
        }
        // The third row lands in slot 2, since an upload fills the slots in row order from 0.
        QCOMPARE(KeyIdFromRom(loadState(state).keys[2]), "0A-000000000001-01");
        QCOMPARE(QDir(dir_.path()).entryList({"parallel.json*"}), QStringList{"parallel.json"});
    }

    // A lock file that cannot be made says why, at once.
    void lockFileThatCannotBeMade()
    {
        const QString state = writeFile("nolock.json", ThreeKeyState);
        // A folder at the lock file's path cannot be opened as a file for writing, which gives
        // EISDIR even to root, whom missing permissions would not stop.
        QVERIFY(QDir().mkdir(state + ".lock"));
        const Run r = run(device(state, {"info"}));
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, "zelvo40dx-cli: Simulirani uređaj " + state +
                            " nije dostupan: datoteka zaključavanja " + state +
                            ".lock nije napravljena: " + qt_error_string(EISDIR) + "\n");
        QDir().rmdir(state + ".lock");
    }

    // An info beside an upload, started in either order, never undoes it.
    void anUploadIsNeverLostToARunBesideIt()
    {
        const QString list = writeKeyList("beside.zvk", threeKeyRows());
        for (int round = 0; round < 20; ++round) {
            const QString state = writeFile("beside.json", R"({"authorised": true})");
            QProcess upload, info;
            QProcess* processes[] = {&upload, &info};
            // Odd rounds start the info first. Pointers are swapped because QProcess objects can
            // be neither copied nor moved.
            if (round % 2)
                std::swap(processes[0], processes[1]);
            for (QProcess* process : processes) {
                process->start(QStringLiteral(ZELVO_CLI),
                               process == &upload ? device(state, {"upload", list, "--yes"})
                                                  : device(state, {"info"}));
            }
            for (QProcess* process : processes) {
                QVERIFY(process->waitForFinished(60000));
                QCOMPARE(process->exitCode(), 0);
            }
            // The state starts without keys in each round. If the info wrote back what it had
            // loaded before the upload, slot 2 would be empty here.
            QCOMPARE(KeyIdFromRom(loadState(state).keys[2]), "0A-000000000001-01");
        }
    }

    void aStateThatCannotBeSavedAfterTheUpload()
    {
        const QByteArray before = R"({"authorised": true})";
        const QString state = writeFile("unsaved.json", before);
        const QString list = writeKeyList("unsaved.zvk", threeKeyRows());
        // The state file of three keys cannot be written whole, even by root; the lock file,
        // the snapshots of three keys and the journals stay below the limit.
        const Run r = run(device(state, {"upload", list, "--yes", "--verify", "--data-folder",
                                         path("unsaved-data")}),
                          {}, [] {
                              // With the signal ignored, a write over 700 bytes fails with an
                              // error the tool can report; otherwise the child would be killed
                              // before it could say anything.
                              std::signal(SIGXFSZ, SIG_IGN);
                              const rlimit limit{700, 700};
                              setrlimit(RLIMIT_FSIZE, &limit);
                          });
        QCOMPARE(r.exitCode, 1);
        // The read-back talks to the simulated device in memory, so the check of all 512 slots
        // succeeds. Only afterwards does saving fail, which is why success and error appear
        // together, in this order.
        QCOMPARE(r.outLines(), QStringList{"provereno slotova: 512"});
        QCOMPARE(r.errLines().size(), 2);
        QCOMPARE(r.errLines().at(0), "zelvo40dx-cli: Lista ključeva uspešno upisana u uređaj!");
        QVERIFY2(r.errLines().at(1).startsWith("zelvo40dx-cli: " + state +
                                               ": simulirani uređaj je izmenjen, ali njegovo "
                                               "stanje nije sačuvano: "),
                 qPrintable(r.err));
        // The old content must still be whole: a failed save may not leave a shortened state file.
        QCOMPARE(readFile(state), before);
    }

    // A key history that cannot take the upload's lines: the upload stands, the journal's result
    // line and the exit status say that its record is not whole.
    void uploadWhoseKeyHistoryCannotGrow()
    {
        const QString state =
            writeFile("history.json", R"({"authorised": true, "identification": "Ulaz A"})");
        const QString list = writeKeyList("history.zvk", threeKeyRows());
        const QString backups = path("history-data/Rezervne kopije");
        QVERIFY(QDir().mkpath(backups));
        // Earlier lines make the history the only file that reaches the limit.
        const QByteArray earlier = "\xEF\xBB\xBF" + QByteArray(100000, 'x') + "\r\n";
        const QString history = backups + "/Dnevnik promena.csv";
        QFile file(history);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
        // The earlier lines must be on disk before the tool opens the history.
        file.close();
        const Run r =
            run(device(state, {"upload", list, "--yes", "--data-folder", path("history-data")}), {},
                [] {
                    std::signal(SIGXFSZ, SIG_IGN);
                    // The earlier text has 3 + 100000 + 2 = 100005 bytes, so 45 remain below the
                    // limit, too few for the lines of three changed keys. The other files of this
                    // run are far smaller and do not reach it.
                    const rlimit limit{100050, 100050};
                    setrlimit(RLIMIT_FSIZE, &limit);
                });
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("Rezervna kopija nije sačuvana: " + history + " "),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("Lista ključeva uspešno upisana u uređaj!"), qPrintable(r.err));
        // Nothing of the new lines may remain, not even the part that would still have fitted
        // below the limit.
        QCOMPARE(readFile(history), earlier);
        QFile journal(backups + "/Dnevnik upisa.csv");
        QVERIFY(journal.open(QIODevice::ReadOnly));
        // The result column carries the note that the history was not written.
        // uploadKeepsItsRecord() expects the plain "uspešno" in the same place.
        QCOMPARE(journal.readAll().count(";Ulaz A;uspešno (dnevnik promena nije upisan);3;3;0;0;"),
                 1);
        QCOMPARE(KeyIdFromRom(loadState(state).keys[2]), "0A-000000000001-01");
    }

    // Owner names from the device reach the terminal with their control characters as "?".
    void diffShowsControlCharactersAsQuestionMarks()
    {
        const QString state =
            writeFile("escape.json", "{\"authorised\": true, \"slots\": ["
                                     "{\"index\": 0, \"key\": \"AF-000000598E15-01\", \"owner\": "
                                     "\"\\u001b[2JAna\", \"group\": 1},"
                                     "{\"index\": 1, \"key\": \"0A-000000000001-01\", \"owner\": "
                                     "\"Ivan\\u0007\", \"group\": 2}]}");
        const QList<KeyRecord> file{row("AF-000000598E15-01", QStringLiteral("Ana"), 1, Active)};
        const Run r = run(device(state, {"diff", writeKeyList("escape.zvk", file)}));
        QCOMPARE(r.exitCode, 1);
        // Only the escape character is replaced; the "[2J" after it is harmless text and stays. In
        // a "~" line the device's value stands left of the arrow and the file's right of it, and a
        // "-" line is a key found only on the device.
        QCOMPARE(r.outLines(),
                 (QStringList{"~ AF-000000598E15-01: vlasnik \"?[2JAna\" → \"Ana\"",
                              "- 0A-000000000001-01 vlasnik \"Ivan?\" stan 2 aktivan",
                              "samo u datoteci: 0, samo na uređaju: 1, različitih: 1"}));
    }

    void missingStateFile()
    {
        const Run r = run(device(path("absent.json"), {"info"}));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("nije učitan"));
        // A mistyped path must not create a new device.
        QVERIFY(!QFile::exists(path("absent.json")));
    }

    void dumpWritesTheKeyTableInSlotOrder()
    {
        const QString state = writeFile("dump.json", ThreeKeyState);
        const QString out = path("dump.zvk");
        const Run r = run(device(state, {"dump", out}));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(readFile(out), KeyListBytes(threeKeyRows()));
    }

    void dumpOfAFailedConnectWritesNothing()
    {
        const QString out = path("unplugged.zvk");
        const Run r =
            run(device(writeFile("unplugged.json", R"({"plugged": false})"), {"dump", out}));
        QCOMPARE(r.exitCode, 1);
        // The output may be created only once the key table has been read, or a failed dump would
        // look like an empty list.
        QVERIFY(!QFile::exists(out));
    }

    void uploadWritesTheRowsIntoTheSlots()
    {
        const QString state = writeFile("upload.json", R"({"authorised": true})");
        const QList<KeyRecord> rows{
            row("AF-000000598E15-01", QStringLiteral("Petar Petrović"), 12, Active),
            row("4e-000012345678-01", QStringLiteral("Neaktivan"), 3, {}),
            row("0A-000000000001-01", QStringLiteral("Bez stana"), std::nullopt, Active)};
        const Run r =
            run(device(state, {"--trace", "upload", writeKeyList("up.zvk", rows), "--yes"}));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.isEmpty());
        // The line break in front shows that the message starts a line of its own after the trace.
        QVERIFY(r.err.contains("\nzelvo40dx-cli: Lista ključeva uspešno upisana u uređaj!\n"));
        // Model and access state to authorise, the gate's access state, the identification and
        // the 64 key and 256 owner blocks for the upload's record, the upload's model check and
        // its 640 frames, of which the first of each pair gets no reply.
        QCOMPARE(r.traceLines(">").size(), 2 + 1 + 1 + 320 + 1 + 640);
        QCOMPARE(r.traceLines("<").size(), 2 + 1 + 1 + 320 + 1 + 640 - 320);

        const sim::Device saved = loadState(state);
        QCOMPARE(KeyIdFromRom(saved.keys[0]), "AF-000000598E15-01");
        // The list says 4e-0000..., in lower case and with an empty Status. The slot holds the
        // same serial with its highest bit set, which is how the device keeps an inactive key.
        QCOMPARE(KeyIdFromRom(saved.keys[1]), "4E-800012345678-01"); // inactive mark
        QCOMPARE(KeyIdFromRom(saved.keys[2]), "0A-000000000001-01");
        QVERIFY(sim::Device::isEmptyRom(saved.keys[3]));
        QVERIFY(sim::Device::isEmptyRom(saved.keys[511]));
        // Byte 0 is the length of the name: "Petar Petrović" has 14 letters with the blank, one
        // byte each in Windows-1250, so the text fills bytes 1 to 14 and the last letter is at
        // index 14. Byte 31 is the group. The group has this one byte, which is why 999 would come
        // out as 999 - 3 * 256 = 231.
        QCOMPARE(saved.owners[0][0], std::uint8_t(14));
        QCOMPARE(saved.owners[0][14], std::uint8_t(0xE6)); // "ć" in Windows-1250
        QCOMPARE(saved.owners[0][31], std::uint8_t(12));
        QCOMPARE(saved.owners[1][31], std::uint8_t(3));
        QCOMPARE(saved.owners[2][31], std::uint8_t(0)); // no Group: 0
        QCOMPARE(saved.owners[3], sim::OwnerRecord{});
    }

    // A row that the device cannot store as it stands: `list` names it on standard error and
    // prints the others, `convert` writes nothing, `upload` sends nothing, `diff` compares
    // nothing (an apartment of 999 is no "231"); all exit 1.
    void rowsTheDeviceCannotStore_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<KeyRecord>("row");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("place");
        const KeyRecord first = threeKeyRows().at(0);
        for (const RowCase& c : RowCases()) {
            QTest::addRow("CSV, %s", c.name)
                << "rows.csv" << KeyListCsvWriter::bytes({first, c.row}) << c.row << c.sound
                << "red 3";
            QTest::addRow("key list, %s", c.name)
                << "rows.zvk" << Utf8KeyList({first, c.row}) << c.row << c.sound << "red 2";
        }
    }

    void rowsTheDeviceCannotStore()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(KeyRecord, row);
        QFETCH(bool, sound);
        QFETCH(QString, place);
        const QString in = writeFile(name, bytes);
        const QString out = path("converted" + name);
        // The data rows share these output names, and a sound row does write them. Without the
        // removal a file from an earlier row would look like one written by this run.
        QFile::remove(out);
        const QString state = writeFile("rows.json", ThreeKeyState);
        // The fault text comes from the same RowFault() that the upload message uses, so the
        // commands are expected to name a bad row in the same words.
        const QString fault =
            QStringLiteral("zelvo40dx-cli: %1: %2: %3\n").arg(in, place, RowFault(row));

        const Run listed = run({"list", in});
        const Run converted = run({"convert", in, out});
        const Run uploaded = run(device(state, {"--trace", "upload", in, "--yes"}));
        const Run compared = run(device(state, {"--trace", "diff", in}));
        const QString pdf = path("rows.pdf");
        QFile::remove(pdf);
        const Run printed = run({"register", in, pdf});
        if (sound) {
            QCOMPARE(listed.exitCode, 0);
            QCOMPARE(listed.outLines().size(), 2);
            QCOMPARE(converted.exitCode, 0);
            QCOMPARE(printed.exitCode, 0);
            QCOMPARE(uploaded.exitCode, 0);
            return;
        }
        QCOMPARE(listed.exitCode, 1);
        // The good row goes to standard output and the fault to standard error, so a script that
        // reads only the rows must look at the status to learn that one is missing.
        QCOMPARE(listed.out,
                 QString::fromUtf8("AF-000000598E15-01\tPetar Petrović\t12\tAktivan\n"));
        QCOMPARE(listed.err, fault);
        QCOMPARE(converted.exitCode, 1);
        QCOMPARE(converted.err, fault);
        QVERIFY(!QFile::exists(out));
        QCOMPARE(printed.exitCode, 1);
        QVERIFY2(printed.err.endsWith(fault), qPrintable(printed.err)); // after Qt's warnings
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(uploaded.exitCode, 1);
        // The upload counts rows of the table and not lines of the file, so it says row 2 for the
        // CSV as well, where the other commands say 3.
        QVERIFY2(uploaded.err.contains("Tabela sadrži neispravan red 2: " + RowFault(row)),
                 qPrintable(uploaded.err));
        QVERIFY(uploaded.traceLines(">").isEmpty());
        // A state file written anew gives the keys to compare with. The same comparison is used in
        // the other tests of refused uploads.
        QCOMPARE(loadState(state).keys, loadState(writeFile("fresh.json", ThreeKeyState)).keys);
        QCOMPARE(compared.exitCode, 1);
        QCOMPARE(compared.err, fault);
        QVERIFY(compared.out.isEmpty());
    }

    void uploadRefusesAnUnreadableKeyId()
    {
        const QString state = writeFile("badkey.json", ThreeKeyState);
        // The G in the serial is no hexadecimal digit. The first row is sound and must not be sent
        // either: the table is checked as a whole before the upload begins.
        const QList<KeyRecord> rows{threeKeyRows().at(0),
                                    row("AF-00000G598E15-01", QStringLiteral("X"), 1, Active)};
        const Run r =
            run(device(state, {"--trace", "upload", writeKeyList("bad.zvk", rows), "--yes"}));
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, "zelvo40dx-cli: " + state +
                            QString::fromUtf8(": Tabela sadrži neispravan red 2: neispravan ID "
                                              "ključa: „AF-00000G598E15-01“ Upis u uređaj nije "
                                              "započet!\n"));
        QCOMPARE(loadState(state).keys, loadState(writeFile("fresh.json", ThreeKeyState)).keys);
    }

    void uploadToAPasswordDevice()
    {
        const QString state = writeFile("uppass.json", PasswordState);
        const QString list = writeKeyList("uppass.zvk", threeKeyRows());
        // The refused run and the successful one use the same state file, so the first must also
        // leave it usable.
        const Run refused = run(device(state, {"upload", list, "--yes"}));
        QCOMPARE(refused.exitCode, 1);
        QVERIFY(sim::Device::isEmptyRom(loadState(state).keys[0]));

        const Run r = run(device(state, {"--password-stdin", "--trace", "upload", list, "--yes"}),
                          "tajna1\n");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(!r.err.contains(hexOf("tajna1")));
        QCOMPARE(KeyIdFromRom(loadState(state).keys[2]), "0A-000000000001-01");
    }

    void uploadVerify_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<int>("rowCount"); // 0: the three rows
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("stored as sent") << QByteArray(R"({"authorised": true})") << 0
                                        << QStringList{"provereno slotova: 512"} << 0;
        // The device flips the lowest serial bit of slot 1's key.
        QTest::newRow("one slot stored wrongly")
            << QByteArray(R"({"authorised": true, "corruptSlotOnWrite": 1})") << 0
            << QStringList{"slot 1: poslato 4E-000012345678-01 vlasnik \"\" stan 0 neaktivan, "
                           "pročitano "
                           "4E-000012345679-01 vlasnik \"\" stan 0 neaktivan"}
            << 1;
        const QString last = numberedRows(512).last().KeyID; // serial ...11FF
        // In CC-SSSSSSSSSSSS-FF the serial takes the positions 3 to 14, so position 14 is its last
        // digit: F with the lowest bit flipped is E. A check that stopped one slot short would
        // miss this case.
        QTest::newRow("the last slot of a full table stored wrongly")
            << QByteArray(R"({"authorised": true, "corruptSlotOnWrite": 511})") << 512
            << QStringList{"slot 511: poslato " + last +
                           " vlasnik \"\" stan 11 aktivan, pročitano " +
                           QString(last).replace(14, 1, u'E') + " vlasnik \"\" stan 11 aktivan"}
            << 1;
    }

    void uploadVerify()
    {
        QFETCH(QByteArray, state);
        QFETCH(int, rowCount);
        QFETCH(QStringList, lines);
        QFETCH(int, exitCode);
        const QString statePath = writeFile("verify.json", state);
        const QString list =
            writeKeyList("verify.zvk", rowCount ? numberedRows(rowCount) : threeKeyRows());
        const Run r = run(device(statePath, {"--trace", "upload", list, "--yes", "--verify"}));
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.outLines(), lines);
        // The record reads every key and owner block before, the read-back after the upload.
        QCOMPARE(r.traceLines(">").filter(QRegularExpression("^> 11 05 ")).size(), 2 * 320);
    }

    // The upload keeps the window's record: both snapshots, the journal line and a history
    // line per changed key, in folders made as needed; without a record nothing is sent.
    void uploadKeepsItsRecord()
    {
        const QString state =
            writeFile("record.json", R"({"authorised": true, "identification": "Ulaz A"})");
        const QString list = writeKeyList("record.zvk", threeKeyRows());
        const QString folder = path("data/deeper");
        QCOMPARE(run(device(state, {"upload", list, "--yes", "--data-folder", folder})).exitCode,
                 0);
        const QDir backups(folder + "/Rezervne kopije");
        // The star covers the part of the name after the identification, which changes from run to
        // run. One snapshot is taken before the upload and one of what was uploaded.
        QCOMPARE(backups.entryList({"Pre_upisa_Ulaz A_*.zvk"}).size(), 1);
        QCOMPARE(backups.entryList({"Upis_Ulaz A_*.zvk"}).size(), 1);
        QFile journal(backups.filePath("Dnevnik upisa.csv"));
        QVERIFY(journal.open(QIODevice::ReadOnly));
        QCOMPARE(journal.readAll().count(";Ulaz A;uspešno;3;3;0;0;"), 1);
        QFile history(backups.filePath("Dnevnik promena.csv"));
        QVERIFY(history.open(QIODevice::ReadOnly));
        // The device was empty, so all three keys are new and each gives one line with the
        // identification.
        QCOMPARE(history.readAll().count(";Ulaz A;"), 3);

        // A regular file stands where the data folder should be, so the folders inside it cannot
        // be made, whatever rights the user has.
        const QString blocked = writeFile("blocked", "a file where the folder would be");
        const QString one = writeKeyList("one.zvk", threeKeyRows().mid(0, 1));
        const Run r = run(device(state, {"upload", one, "--yes", "--data-folder", blocked}));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("Rezervna kopija nije sačuvana: " + blocked), qPrintable(r.err));
        // The second list has a single row and would have emptied slot 2. The key from the first
        // upload is still there, so the device was left alone.
        QCOMPARE(KeyIdFromRom(loadState(state).keys[2]), "0A-000000000001-01"); // nothing sent
    }

    void uploadOfMoreRowsThanSlots_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("writtenSlots");
        const QString written =
            QStringLiteral("zelvo40dx-cli: Lista ključeva uspešno upisana u uređaj!\n");
        QTest::newRow("600 rows refused")
            << 600 << QStringList{} << 1 << QString()
            << QString("zelvo40dx-cli: lista ima 600 redova; uređaj prima najviše 512\n") << 0;
        // 600 - 512 = 88 rows are left out, and the tool says so on standard output. The order
        // counts: the first 512 rows are kept.
        QTest::newRow("600 rows, --first-512")
            << 600 << QStringList{"--first-512"} << 0
            << QString("upisuje se prvih 512 redova; izostavljeno je 88\n") << written << 512;
        QTest::newRow("512 rows fit") << 512 << QStringList{} << 0 << QString() << written << 512;
    }

    // The device holds 512 keys; a longer list is cut only when asked to, as the window does.
    void uploadOfMoreRowsThanSlots()
    {
        QFETCH(int, rowCount);
        QFETCH(QStringList, options);
        const QList<KeyRecord> rows = numberedRows(rowCount);
        const QString state = writeFile("long.json", R"({"authorised": true})");
        const Run r = run(device(
            state, QStringList{"upload", writeKeyList("long.zvk", rows), "--yes"} + options));
        QTEST(r.exitCode, "exitCode");
        QTEST(r.out, "out");
        QTEST(r.err, "err");
        QFETCH(int, writtenSlots);
        const sim::Device saved = loadState(state);
        // The first and the last slot stand for the whole table. After a refused list both must
        // still be empty, and after a cut one slot 511 must hold row 511 and not a later one.
        for (int slot : {0, 511}) {
            const QString expected = writtenSlots > slot ? rows[slot].KeyID : EmptyMasterId;
            QCOMPARE(KeyIdFromRom(saved.keys[slot]), expected);
        }
    }

    void uploadWithBackup_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("backup written") << true;
        QTest::newRow("backup cannot be written") << false;
    }

    // The device's table is saved before the first frame; without it nothing is sent.
    void uploadWithBackup()
    {
        QFETCH(bool, writable);
        const QString state = writeFile("backup.json", ThreeKeyState);
        const QList<KeyRecord> rows{row("53-000000000002-01", QStringLiteral("Marko"), 1, Active)};
        // The folder itself serves as the path that cannot be written as a file.
        const QString backup = writable ? path("backup.zvk") : dir_.path();
        const Run r = run(device(state, {"--trace", "upload", writeKeyList("new.zvk", rows),
                                         "--yes", "--backup", backup}));
        // Requests that start with 12 are those of the upload, two for each of the 320 blocks.
        const QStringList uploadFrames = r.traceLines(">").filter(QRegularExpression("^> 12 "));
        if (!writable) {
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains("zelvo40dx-cli: " + dir_.path() + ": "), qPrintable(r.err));
            QCOMPARE(uploadFrames.size(), 0);
            QCOMPARE(loadState(state).keys, loadState(writeFile("fresh.json", ThreeKeyState)).keys);
            return;
        }
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(uploadFrames.size(), 640);
        // The backup must be a list the program can read again, so it goes through ReadKeyList()
        // and is compared by rows.
        const KeyListReadResult saved = ReadKeyList(backup);
        QVERIFY(saved.ok());
        QCOMPARE(saved.rows,
                 (QList<KeyRecord>{threeKeyRows()[0], threeKeyRows()[1], threeKeyRows()[2]}));
        // The key memory was read before the first upload frame.
        const QStringList sent = r.traceLines(">");
        // A list search with a regular expression must match the whole string, hence the ".*" at
        // the end. Without --verify nothing is read after the upload, so the last read has to lie
        // before the first upload frame.
        const qsizetype lastRead = sent.lastIndexOf(QRegularExpression("> 11 05 .*"));
        QVERIFY(lastRead >= 0 && lastRead < sent.indexOf(uploadFrames.first()));
        QCOMPARE(KeyIdFromRom(loadState(state).keys[0]), "53-000000000002-01");
    }

    void backupThatIsAFileInUse_data()
    {
        QTest::addColumn<QString>("backup"); // how --backup names a file the run uses
        QTest::newRow("the list") << "list";
        QTest::newRow("the list through a link") << "link";
        QTest::newRow("the list under another name") << "hard link";
        QTest::newRow("the list by another spelling") << "dotted";
        QTest::newRow("the state file") << "state";
    }

    // The device's old table never overwrites the list to upload or the state file: a usage
    // error, nothing sent.
    void backupThatIsAFileInUse()
    {
        QFETCH(QString, backup);
        const QString state = writeFile("inuse.json", ThreeKeyState);
        const QList<KeyRecord> rows{row("53-000000000002-01", QStringLiteral("Marko"), 1, Active)};
        const QString list = writeKeyList("mine.zvk", rows);
        QString named = list;
        // Each branch gives the same file another name. A symbolic link or a "/./" can be resolved
        // by cleaning up the path, but a hard link has a path of its own, so the tool has to
        // compare the files themselves and not their names.
        if (backup == "link")
            QVERIFY(QFile::link(list, named = path("mine-link.zvk")));
        else if (backup == "hard link")
            QCOMPARE(::link(qPrintable(list), qPrintable(named = path("mine-hard.zvk"))), 0);
        else if (backup == "dotted")
            named = dir_.path() + "/./mine.zvk";
        else if (backup == "state")
            named = state;
        const Run r = run(device(state, {"upload", list, "--yes", "--backup", named}));
        QCOMPARE(r.exitCode, 2);
        const QString used = backup == "state" ? state : list;
        QCOMPARE(r.err, "zelvo40dx-cli: --backup " + named + " je ista datoteka kao " + used +
                            "; navedite drugu datoteku (pogledajte zelvo40dx-cli --help)\n");
        // Both files are compared whole, since opening one of them for writing would already have
        // emptied it.
        QCOMPARE(readFile(list), KeyListBytes(rows));
        QCOMPARE(readFile(state), QByteArray(ThreeKeyState));
        // The links are second names of mine.zvk in the shared folder and go away with the test.
        QFile::remove(path("mine-link.zvk"));
        QFile::remove(path("mine-hard.zvk"));
    }

    void diffComparesByKeyIdentifier()
    {
        const QString state = writeFile("diff.json", ThreeKeyState);
        // The first row differs from the device only in the case of its letters and counts as the
        // same key. The last repeats that key with other data; the first occurrence decides, so it
        // shows up neither as a change nor as a new key. The row without a Group is compared and
        // printed as 0.
        const QList<KeyRecord> file{
            row("af-000000598e15-01", QStringLiteral("Petar Petrović"), 12, Active), // same
            row("4E-000012345678-01", QStringLiteral("Novi"), 5, Active),            // changed
            row("53-000000000002-01", QStringLiteral("Marko"), std::nullopt, {}),    // new
            row("AF-000000598E15-01", QStringLiteral("Drugi red"), 1, Active)};      // repeated
        const Run r = run(device(state, {"diff", writeKeyList("diff.zvk", file)}));
        QCOMPARE(r.exitCode, 1);
        // Rows of the file come first, in its order, and keys found only on the device follow. The
        // unchanged key is not printed and enters none of the three counts.
        QCOMPARE(r.outLines(),
                 (QStringList{"~ 4E-000012345678-01: vlasnik \"\" → \"Novi\", stan 0 → 5, "
                              "neaktivan → aktivan",
                              "+ 53-000000000002-01 vlasnik \"Marko\" stan 0 neaktivan",
                              "- 0A-000000000001-01 vlasnik \"Ana\" stan 3 aktivan",
                              "samo u datoteci: 1, samo na uređaju: 1, različitih: 1"}));
    }

    void diffOfTheSameKeys()
    {
        const QString state = writeFile("same.json", ThreeKeyState);
        const Run r = run(device(state, {"diff", writeKeyList("same.zvk", threeKeyRows())}));
        QCOMPARE(r.exitCode, 0);
        // The summary is printed even when there is nothing to report, and status 0 is kept for
        // this case.
        QCOMPARE(r.out, "samo u datoteci: 0, samo na uređaju: 0, različitih: 0\n");
    }

    void diffFindsTheKeyStoredWrongly()
    {
        const QString state =
            writeFile("wrong.json", R"({"authorised": true, "corruptSlotOnWrite": 2})");
        const QString list = writeKeyList("wrong.zvk", threeKeyRows());
        // The upload does not ask for --verify, so it reports success although slot 2 was stored
        // wrongly.
        QCOMPARE(run(device(state, {"upload", list, "--yes"})).exitCode, 0);
        const Run r = run(device(state, {"diff", list}));
        QCOMPARE(r.exitCode, 1);
        // The flipped bit turns serial ...001 into ...000. Since keys are matched by identifier,
        // this appears as one key missing and one key too many, not as a changed key.
        QCOMPARE(r.outLines(),
                 (QStringList{"+ 0A-000000000001-01 vlasnik \"Ana\" stan 3 aktivan",
                              "- 0A-000000000000-01 vlasnik \"Ana\" stan 3 aktivan",
                              "samo u datoteci: 1, samo na uređaju: 1, različitih: 0"}));
    }

    void settingsCommands_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QString>("err");    // a part of standard error
        QTest::addColumn<QString>("member"); // a member of the state file afterwards, and its value
        QTest::addColumn<QString>("value");

        const QByteArray three(ThreeKeyState);
        const QByteArray password(PasswordState);
        // The device counts in tenths of a second: lockOnTime 25 is 2.5 s and protectivePause 10
        // is 1 s.
        const QStringList settings25{"mode: Impulsni", "lock-on time: 00:00:02.500",
                                     "protective pause: 00:00:01.000"};
        const QStringList masters{"1: A2-00000001B81C-02", "2: -", "3: -"};
        const QString unstorable = QStringLiteral(
            ": Identifikacija ne sme da sadrži slova č, ć, đ, š, ž ni druge znakove koje "
            "uređaj ne može da sačuva!");

        QTest::newRow("settings read")
            << three << QStringList{"settings"} << QByteArray() << 0 << settings25 << ""
            << "settings.lockOnTime"
            << "25";
        // 3.5 s is stored as 35. The pause is not named in the command and must come out with its
        // old value, although all three settings are printed.
        QTest::newRow("settings: what is left out stays")
            << three << QStringList{"settings", "--lock-time", "3.5", "--yes"} << QByteArray() << 0
            << QStringList{"mode: Impulsni", "lock-on time: 00:00:03.500",
                           "protective pause: 00:00:01.000"}
            << ""
            << "settings.lockOnTime"
            << "35";
        // The value may also follow an equals sign. 1296000 s are 15 days of 86400 s, the upper
        // bound, and are stored as 12960000 tenths.
        QTest::newRow("settings: on-off shows no lock-on time")
            << three << QStringList{"settings", "--mode=on-off", "--pause", "1296000", "--yes"}
            << QByteArray() << 0
            << QStringList{"mode: On/Off",
                           "lock-on time: ", "protective pause: 15dana  00:00:00.000"}
            << ""
            << "settings.protectivePause"
            << "12960000";
        QTest::newRow("settings: lock-on time below its bound")
            << three << QStringList{"settings", "--lock-time", "0.1", "--yes"} << QByteArray() << 2
            << QStringList{} << "--lock-time traži sekunde od 0.2 do 1296000"
            << "settings.lockOnTime"
            << "25";
        QTest::newRow("settings: pause above its bound")
            << three << QStringList{"settings", "--pause", "1296000.1", "--yes"} << QByteArray()
            << 2 << QStringList{} << "--pause traži sekunde od 1 do 1296000"
            << "settings.protectivePause"
            << "10";
        // The device has no finer step than a tenth, so 2.55 s is refused and not rounded.
        QTest::newRow("settings: two decimals")
            << three << QStringList{"settings", "--pause", "2.55", "--yes"} << QByteArray() << 2
            << QStringList{} << "sa najviše jednom decimalom"
            << "settings.protectivePause"
            << "10";
        QTest::newRow("settings: no --yes") << three << QStringList{"settings", "--mode", "impulse"}
                                            << QByteArray() << 2 << QStringList{} << "dodajte --yes"
                                            << "settings.mode"
                                            << "1";
        QTest::newRow("settings: unknown mode")
            << three << QStringList{"settings", "--mode", "pulse", "--yes"} << QByteArray() << 2
            << QStringList{} << "--mode traži on-off"
            << "settings.mode"
            << "1";
        QTest::newRow("identification read") << three << QStringList{"identification"}
                                             << QByteArray() << 0 << QStringList{"Ulaz A"} << ""
                                             << "identification"
                                             << "Ulaz A";
        QTest::newRow("identification written")
            << three << QStringList{"identification", "Ulaz B", "--yes"} << QByteArray() << 0
            << QStringList{} << ""
            << "identification"
            << "Ulaz B";
        QTest::newRow("identification the device cannot store")
            << three << QStringList{"identification", "Ulaz š", "--yes"} << QByteArray() << 1
            << QStringList{} << unstorable << "identification"
            << "Ulaz A";
        // One character over the bound of 31. A length that does not fit is a usage error with
        // status 2, while the letter in the row above is refused with 1.
        QTest::newRow("identification too long")
            << three << QStringList{"identification", QString(32, u'x'), "--yes"} << QByteArray()
            << 2 << QStringList{} << "najviše 31 znak"
            << "identification"
            << "Ulaz A";
        // Members are counted from 0 in the state file, so masters.1 is the master that the
        // command calls 2. A null there reads as an empty value.
        QTest::newRow("masters read")
            << three << QStringList{"masters"} << QByteArray() << 0 << masters << ""
            << "masters.1"
            << "";
        QTest::newRow("master 2 set")
            << three << QStringList{"masters", "--set", "2", "af-000000598e15-01", "--yes"}
            << QByteArray() << 0
            << QStringList{"1: A2-00000001B81C-02", "2: AF-000000598E15-01", "3: -"} << ""
            << "masters.1"
            << "AF-000000598E15-01";
        QTest::newRow("master 2 erased")
            << QByteArray(R"({"authorised": true,
                             "masters": ["A2-00000001B81C-02", "AF-000000598E15-01", null]})")
            << QStringList{"masters", "--erase", "2", "--yes"} << QByteArray() << 0 << masters << ""
            << "masters.1"
            << "";
        // The serial is one higher than in AF-000000598E15-01 while the check byte stayed the
        // same. The form is right, so this gives status 1; an identifier without its dashes, two
        // rows further down, is a usage error with 2.
        QTest::newRow("master with a wrong check byte")
            << three << QStringList{"masters", "--set", "3", "AF-000000598E16-01", "--yes"}
            << QByteArray() << 1 << QStringList{} << ": Master 3 : Niste pravilno uneli"
            << "masters.2"
            << "";
        QTest::newRow("master 1") << three
                                  << QStringList{"masters", "--set", "1", "AF-000000598E15-01",
                                                 "--yes"}
                                  << QByteArray() << 2 << QStringList{}
                                  << "master 1 ne može da se menja"
                                  << "masters.0"
                                  << "A2-00000001B81C-02";
        QTest::newRow("master not an identifier")
            << three << QStringList{"masters", "--set", "2", "AF000000598E1501", "--yes"}
            << QByteArray() << 2 << QStringList{} << "CC-SSSSSSSSSSSS-FF"
            << "masters.1"
            << "";
        QTest::newRow("password set") << three << QStringList{"password", "--new-stdin", "--yes"}
                                      << QByteArray("nova1\n") << 0 << QStringList{} << ""
                                      << "password"
                                      << "nova1";
        // Both passwords come from the same input, one to a line: first the current one, then the
        // new one.
        QTest::newRow("password after the current one")
            << password << QStringList{"--password-stdin", "password", "--new-stdin", "--yes"}
            << QByteArray("tajna1\nnova22\n") << 0 << QStringList{} << ""
            << "password"
            << "nova22";
        // This device is already authorised and does not ask, yet the first line must still be
        // taken as the current password. Otherwise tajna1 would become the new one.
        QTest::newRow("password after a current one the device did not ask for")
            << three << QStringList{"--password-stdin", "password", "--new-stdin", "--yes"}
            << QByteArray("tajna1\nnova22\n") << 0 << QStringList{} << ""
            << "password"
            << "nova22";
        QTest::newRow("password too short")
            << three << QStringList{"password", "--new-stdin", "--yes"} << QByteArray("ab\n") << 1
            << QStringList{} << ": Lozinka mora biti minimalno 3"
            << "password"
            << "";
        // An empty line must not quietly remove the password; the message points to --clear, which
        // does that on purpose.
        QTest::newRow("password empty line")
            << password << QStringList{"--password-stdin", "password", "--new-stdin", "--yes"}
            << QByteArray("tajna1\n\n") << 1 << QStringList{} << "--clear"
            << "password"
            << "tajna1";
        QTest::newRow("password cleared")
            << password << QStringList{"--password-stdin", "password", "--clear", "--yes"}
            << QByteArray("tajna1\n") << 0 << QStringList{} << ""
            << "password"
            << "";
        QTest::newRow("password device without --password-stdin")
            << password << QStringList{"settings"} << QByteArray() << 1 << QStringList{}
            << "uređaj traži lozinku"
            << "password"
            << "tajna1";
        QTest::newRow("password without a choice")
            << three << QStringList{"password", "--yes"} << QByteArray() << 2 << QStringList{}
            << "dajte --new-stdin ili --clear"
            << "password"
            << "";
        QTest::newRow("option of another subcommand")
            << three << QStringList{"masters", "--mode", "impulse", "--yes"} << QByteArray() << 2
            << QStringList{} << "--mode ne ide uz masters"
            << "settings.mode"
            << "1";
    }

    // Each settings command against the simulated device, and what the state file holds after.
    void settingsCommands()
    {
        QFETCH(QByteArray, state);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QStringList, out);
        QFETCH(QString, err);
        QFETCH(QString, member);
        QFETCH(QString, value);
        const QString statePath = writeFile("settings.json", state);
        const Run r = run(device(statePath, arguments), input);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.outLines(), out);
        // An empty err column is contained in any text, so for those rows the message is not
        // checked, only the status and the output.
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        if (exitCode == 2)
            QCOMPARE(readFile(statePath), state); // a usage error sends and saves nothing
        // Walks the dotted name through the JSON: a step that is a number indexes an array, any
        // other step names a member. "masters.1" thus goes to the object's "masters" and then to
        // its second element.
        QJsonValue found = QJsonDocument::fromJson(readFile(statePath)).object();
        for (const QString& step : member.split(u'.')) {
            bool index = false;
            const int at = step.toInt(&index);
            found = index ? found.toArray().at(at) : found.toObject().value(step);
        }
        // Numbers are compared by their text, so 25 matches "25". A null, a missing member and an
        // empty string all give an empty text, which is what the rows for an erased master or
        // password expect.
        QCOMPARE(found.toVariant().toString(), value);
    }

    // The new password shows nowhere, not even in a trace.
    void newPasswordIsNeverShown()
    {
        const QString statePath = writeFile("newpassword.json", PasswordState);
        const Run r = run(
            device(statePath, {"--trace", "--password-stdin", "password", "--new-stdin", "--yes"}),
            "tajna1\nnova22\n");
        QCOMPARE(r.exitCode, 0);
        // Without this check the test would pass on an empty trace, where no password can appear
        // in the first place.
        QVERIFY(!r.traceLines(">").isEmpty());
        for (const QByteArray& secret : {QByteArray("tajna1"), QByteArray("nova22")}) {
            QVERIFY(!(r.out + r.err).contains(QString::fromLatin1(secret)));
            QVERIFY(!r.err.contains(hexOf(secret)));
        }
        // Proves that the new password did reach the device, so it was hidden in the trace and not
        // left out.
        QCOMPARE(loadState(statePath).password, QByteArray("nova22"));
    }
};

// A core application without a window system is enough, so the tests run without a display. The
// class is defined in a source file and not in a header, so the output of moc for it has to be
// included at the end.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
