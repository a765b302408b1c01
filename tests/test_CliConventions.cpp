/*
 * Starts the command-line tool as a child process and compares its exit code and the exact bytes
 * of its standard output and error with what is expected. Inputs are built in this process from a
 * few shared key rows, written to dir_ or fed through standard input. Plain runs go through run();
 * runs whose file names are not UTF-8 go through a shell that makes the bytes, in runWithBytes()
 * and runWatching(), the latter also collecting the file names that appear meanwhile. The _data
 * functions write files that their tests read afterwards, and the tests share dir_, so a file name
 * used twice there is overwritten.
 */
#include "keys/KeyListCsv.h"
#include "keys/KeyListFile.h"
#include "keys/iButton.h"
#include "support/CliRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

// The command-line tool as a Linux tool: "-" for standard input and output, pipes, one line per
// failure, the terminal's character set, the same rows on the fast path as on the general one.

namespace {

using Run = CliBytes;

// The status of a key in use. deviceDumpToStandardOutput() expects it on a dumped key although the
// device's state names no status.
const QString Active = QStringLiteral("Aktivan");

// Builds the key ID from the serial with a computed check byte, so the ID is well formed and two
// rows differ in it as soon as their serials differ.
KeyRecord row(std::uint64_t serial, const QString& owner, std::optional<int> group,
              const QString& status)
{
    return KeyRecord{KeyIdFromRom(RomWithCheckByte(0x01, serial)), owner, group, status};
}

QList<KeyRecord> threeKeyRows()
{
    // The rows carry the edges that other tests lean on: group 0 with an empty status, group 250,
    // and an owner whose Đ, đ, Č and ć a character set may lack. Callers pick them by position, so
    // their order matters.
    return {row(1, QStringLiteral("Petar Petrović"), 12, Active),
            row(2, QStringLiteral("Ana"), 0, {}),
            row(3, QStringLiteral("Đorđe Čolić"), 250, Active)};
}

// Rows of every kind the checks and the printed line tell apart.
QList<KeyRecord> rowsOfEveryKind()
{
    // Serials 1 to 9 belong to the special rows and 100 to 3099 to the plain ones, so no serial
    // occurs twice. The groups of the plain rows run from 0 to 250 and start over: i = 250 gives
    // 250, i = 251 gives 0.
    QList<KeyRecord> rows = threeKeyRows();
    // First come three variants of one ID: in lower case, with 02 for 01 at the end, and with a G
    // among the hexadecimal digits. The others vary the text and the group: a tab inside the
    // owner, Greek and Cyrillic letters, the control character 0x7F, group 251, and a row with
    // neither owner, group nor status.
    rows << KeyRecord{QStringLiteral("af-000000598e15-01"), QStringLiteral("mala slova"), 1, Active}
         << KeyRecord{QStringLiteral("AF-000000598E15-02"), QStringLiteral("pogresan bajt"), 1,
                      Active}
         << KeyRecord{QStringLiteral("AF-00000G598E15-01"), QStringLiteral("nije heks"), 1, Active}
         << row(4, QStringLiteral("tab\tu imenu"), 2, Active)
         << row(5, QStringLiteral("Ωmega"), 3, Active)
         << row(6, QStringLiteral("Stan 251"), 251, {})
         << row(7, QStringLiteral("Љубица Ђурић"), 4, Active) << row(8, {}, std::nullopt, {})
         << row(9, QStringLiteral("ASCII\x7F"), 5, Active);
    // Enough plain rows to fill the output's buffer more than once.
    for (int i = 0; i < 3000; ++i)
        rows << row(100 + i, QStringLiteral("Stanar %1").arg(i), i % 251,
                    i % 2 ? Active : QString());
    return rows;
}

// Files of the test, by their names as the system holds them, and their contents.
using NamedFiles = QList<std::pair<QByteArray, QByteArray>>;

// A locale, made with localedef when the system lacks it.
struct Locale
{
    // Language, territory and character set without the modifier, such as "sr_RS.ISO-8859-2". It
    // is the value for LC_ALL and also the name of the folder that localedef fills.
    QString name;
    QString path; // for LOCPATH; empty when the system has the locale
};

} // namespace

class TestCliConventions : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // Kept apart from dir_, so that LOCPATH points to a folder with nothing but locales in it.
    QTemporaryDir locales_;

    QString path(const QString& name) const { return dir_.filePath(name); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // Returns the full path, or an empty string when the file cannot be opened. The file is
        // closed on return, so its bytes are on disk before the tool is started with that path.
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return file.fileName();
    }

    // Runs the tool with these environment settings (an empty value removes one).
    Run run(const QStringList& arguments, const QByteArray& input = {},
            const QList<std::pair<QString, QString>>& settings = {},
            const std::function<void()>& childSetup = {})
    {
        return RunCliForBytes(arguments, input, settings, childSetup);
    }

    // The same with arguments given as bytes through printf escapes ("klju\\350.zvk").
    Run runWithBytes(const QStringList& arguments,
                     const QList<std::pair<QString, QString>>& settings)
    {
        // QProcess takes arguments as QString and encodes them itself, which cannot yield a lone
        // byte such as 0xE8. The shell's printf makes it from the octal escape: \350 is 0xE8. An
        // argument must hold no single quote and no percent sign, as the first would end the
        // quoting and printf would interpret the second.
        QStringList words;
        for (const QString& argument : arguments)
            words << QStringLiteral("\"$(printf '%1')\"").arg(argument);
        // After "sh -c script" the next argument becomes $0, here the path of the tool. exec puts
        // the tool in the shell's place, so the exit code is the tool's own.
        return runShell(QStringLiteral("exec \"$0\" ") + words.join(u' '), settings);
    }

    Run runShell(const QString& script, const QList<std::pair<QString, QString>>& settings)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Unlike in run(), an empty value is set as an empty string and does not remove the
        // variable.
        for (const auto& [name, value] : settings)
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), script, QStringLiteral(ZELVO_CLI)});
        process.waitForFinished(60000);
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // The locale, made with localedef under the test's folder when the system lacks it.
    std::optional<Locale> locale(const QString& source, const QString& charset)
    {
        // "sr_RS@latin" with "ISO-8859-2" gives "sr_RS.ISO-8859-2".
        const QString name = source.section(u'@', 0, 0) + u'.' + charset;
        QProcess listing;
        listing.start(QStringLiteral("locale"), {QStringLiteral("-a")});
        listing.waitForFinished();
        // "locale -a" spells character sets its own way, for example "sr_RS.iso88592". Without
        // hyphens and in lower case both spellings become "sr_rs.iso88592".
        const QString normalised = QString(name).remove(u'-').toLower();
        for (const QByteArray& known : listing.readAllStandardOutput().split('\n')) {
            if (QString::fromLatin1(known).remove(u'-').toLower() == normalised)
                return Locale{name, {}};
        }
        // Without localedef there is no value to return, and the callers skip their test instead
        // of failing it.
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty())
            return std::nullopt;
        // A locale of letters the character set lacks still works for them (-c).
        const int status =
            QProcess::execute(localedef, {QStringLiteral("-c"), QStringLiteral("-i"), source,
                                          QStringLiteral("-f"), charset, locales_.filePath(name)});
        // A negative status means that localedef did not start or crashed. A positive one can come
        // from mere warnings, which the letters dropped by -c cause, so the folder it should have
        // made decides.
        if (status < 0 || !QFileInfo(locales_.filePath(name)).isDir())
            return std::nullopt;
        // LOCPATH takes the folder that holds the locales, not the one of the locale itself.
        return Locale{name, locales_.path()};
    }

    QList<std::pair<QString, QString>> localeSettings(const Locale& locale)
    {
        // LC_ALL overrides LANG and the other LC_ variables that the child inherits. An empty
        // LOCPATH leaves the C library with the system's own locales.
        return {{QStringLiteral("LOCPATH"), locale.path}, {QStringLiteral("LC_ALL"), locale.name}};
    }

    // The names under folder, as the system holds them ("sub/name"), added to seen.
    static void addNamesUnder(const QByteArray& folder, const QByteArray& prefix,
                              QSet<QByteArray>& seen)
    {
        // Plain opendir() and readdir() hand over the bytes of a name unchanged, which QDir would
        // decode first. Each entry is tried as a folder: for a file, or for something that
        // vanished in between, opendir() fails and the recursion ends there.
        DIR* const entries = ::opendir(folder.constData());
        if (!entries)
            return;
        while (const dirent* entry = ::readdir(entries)) {
            // A copy, because the next readdir() may reuse the entry's memory.
            const QByteArray name(entry->d_name);
            // Following these two would lead back into the same folder and up out of it, without
            // end.
            if (name == "." || name == "..")
                continue;
            seen.insert(prefix + name);
            // The prefix grows with the depth: the file "a" in the folder "sub" is stored as
            // "sub/a".
            addNamesUnder(folder + '/' + name, prefix + name + '/', seen);
        }
        ::closedir(entries);
    }

    // runWithBytes, and every name that stood under folder meanwhile, such as a lock.
    Run runWatching(const QStringList& arguments,
                    const QList<std::pair<QString, QString>>& settings, const QByteArray& folder,
                    QSet<QByteArray>& seen)
    {
        // The "--" in each printf is needed here because arguments such as "--data-folder" begin
        // with a dash, which printf would otherwise take for an option of its own.
        QStringList words;
        for (const QString& argument : arguments)
            words << QStringLiteral("\"$(printf -- '%1')\"").arg(argument);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : settings)
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("exec \"$0\" ") + words.join(u' '),
                       QStringLiteral(ZELVO_CLI)});
        // Nothing is sent, so the tool sees the end of its input at once if it reads it.
        process.closeWriteChannel();
        QElapsedTimer clock;
        clock.start();
        // Alternates between listing the folder and waiting up to 5 ms, for at most 60 s. A file
        // that comes and goes between two listings can be missed, which is why a test that looks
        // for locks slows the tool down.
        while (process.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
            addNamesUnder(folder, {}, seen);
            // Besides pausing, the call lets QProcess notice the end and collect output. No event
            // loop runs here, so without it state() would never change.
            process.waitForFinished(5);
        }
        // One more listing for files made after the last one and still there when the process
        // ended.
        addNamesUnder(folder, {}, seen);
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

private slots:
    // The buffered output and the fast path of the row checks write the same bytes as the
    // general checks and a line at a time.
    void listFastPathMatchesTheGeneralPath_data()
    {
        QTest::addColumn<QString>("file");
        const QDir fixtures(QStringLiteral(ZELVO_TEST_DATA "/keylists"));
        // Each fixture gives a row named after its file, so a new file in that folder is tested
        // without a change here.
        for (const QFileInfo& fixture : fixtures.entryInfoList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(fixture.fileName())) << fixture.filePath();
        QTest::newRow("every kind, key-list file")
            << writeFile("every.zvk", KeyListBytes(rowsOfEveryKind()));
        QTest::newRow("every kind, CSV table")
            << writeFile("every.csv", KeyListCsvWriter::bytes(rowsOfEveryKind()));
    }

    void listFastPathMatchesTheGeneralPath()
    {
        QFETCH(QString, file);
        const Run fast = run({"list", file});
        // The variable is the only difference between the two runs. Their results are compared
        // with each other and not with fixed text, so a fixture that the tool refuses is a valid
        // row too: the refusal has to be the same on both paths.
        const Run general =
            run({"list", file}, {}, {{QStringLiteral("ZELVO_LIST_GENERAL_PATH"), "1"}});
        QCOMPARE(fast.exitCode, general.exitCode);
        QCOMPARE(fast.out, general.out);
        QCOMPARE(fast.err, general.err);
    }

    // "-" is standard input and output; the input's content tells its format, the output takes
    // it unless --format chooses.
    void standardInputAndOutput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("out");
        const QList<KeyRecord> rows = threeKeyRows();
        const QByteArray zvk = KeyListBytes(rows);
        const QByteArray csv = KeyListCsvWriter::bytes(rows);
        // The list rows leave the expected output empty, as the test gets it by listing the same
        // keys from a file.
        QTest::newRow("list a key-list file") << QStringList{"list", "-"} << zvk << QByteArray();
        QTest::newRow("list a CSV table") << QStringList{"list", "-"} << csv << QByteArray();
        // Converting without a change of format has to give back the input byte for byte.
        QTest::newRow("convert keeps a key-list file")
            << QStringList{"convert", "-", "-"} << zvk << zvk;
        QTest::newRow("convert keeps a CSV table")
            << QStringList{"convert", "-", "-"} << csv << csv;
        QTest::newRow("convert to a CSV table")
            << QStringList{"convert", "-", "-", "--format", "csv"} << zvk << csv;
        // Written with an equals sign here and with a space in the row above, so both spellings of
        // the option are covered.
        QTest::newRow("convert to a key-list file")
            << QStringList{"convert", "-", "-", "--format=zvk"} << csv << zvk;
        // Standard input is empty in this row; the CSV table comes from the file, and the output
        // takes over its format.
        QTest::newRow("convert a file to standard output")
            << QStringList{"convert", writeFile("three.csv", csv), "-"} << QByteArray() << csv;
    }

    void standardInputAndOutput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, out);
        const Run r = run(arguments, input);
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.exitCode, 0);
        // The expected text is what the tool prints for a key-list file with these rows. A CSV
        // table on standard input thus has to produce the same lines as well.
        if (arguments.first() == u"list")
            QCOMPARE(r.out,
                     run({"list", writeFile("listed.zvk", KeyListBytes(threeKeyRows()))}).out);
        else
            QCOMPARE(r.out, out);
    }

    void deviceDumpToStandardOutput()
    {
        const QString state = writeFile("dump.json", R"({
          "identification": "Ulaz A", "authorised": true,
          "slots": [ { "index": 0, "key": "AF-000000598E15-01", "owner": "Ana", "group": 3 } ]
        })");
        const Run zvk = run({"device", "--simulated", state, "dump", "-"});
        QCOMPARE(zvk.exitCode, 0);
        // The slot's key, owner and group come back as one record in the default format, a
        // key-list file. The option in the next run changes only the format.
        QCOMPARE(zvk.out, KeyListBytes({KeyRecord{QStringLiteral("AF-000000598E15-01"),
                                                  QStringLiteral("Ana"), 3, Active}}));
        const Run csv = run({"device", "--simulated", state, "dump", "-", "--format", "csv"});
        QCOMPARE(csv.exitCode, 0);
        QCOMPARE(csv.out, KeyListCsvWriter::bytes({KeyRecord{QStringLiteral("AF-000000598E15-01"),
                                                             QStringLiteral("Ana"), 3, Active}}));
        // What the dump wrote, compared from standard input.
        const Run diff = run({"device", "--simulated", state, "diff", "-"}, csv.out);
        // The input is the dump of this very device, so there is no difference to report and the
        // exit code is 0.
        QCOMPARE(diff.exitCode, 0);
    }

    // A building register read from standard input where it is only read; a command that writes
    // it back or hands its name on to the entrances refuses "-".
    void buildingRegisterFromStandardInput()
    {
        // A column named after an entrance, here "Ulaz A", is what this header has beyond the
        // columns of the key itself.
        const QByteArray reg = "ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Napomena\r\n" +
                               threeKeyRows().at(0).KeyID.toLatin1() + ";Petar;12;A;\r\n";
        const Run shown = run({"building", "show", "-"}, reg);
        QCOMPARE(shown.err, QByteArray());
        // The 12 under "Stan br." is printed as "stan 12", and the A under "Ulaz A" as the name of
        // that column. The empty note adds nothing to the line.
        QCOMPARE(shown.out, threeKeyRows().at(0).KeyID.toLatin1() + "\tPetar\tstan 12\tUlaz A\n");
        const Run printed = run({"building", "register", "-", "-"}, reg);
        QCOMPARE(printed.exitCode, 0);
        // Only the signature at the start of a PDF file is checked, not the content of the pages.
        QVERIFY(printed.out.startsWith("%PDF-"));
        for (const QStringList& arguments :
             {QStringList{"building", "status", "-"},
              QStringList{"building", "lost", threeKeyRows().at(0).KeyID, "-"}}) {
            const Run refused = run(arguments, reg);
            // The same code as for a usage error: the commands are refused for their arguments,
            // although the register on standard input is a valid one.
            QCOMPARE(refused.exitCode, 2);
            QVERIFY2(refused.err.contains("samo uz show i register"), refused.err.constData());
        }
    }

    // The register from standard input to standard output, with Qt's own notes (here on the
    // missing runtime folder, as under cron) kept off standard error.
    void registerThroughStandardStreams()
    {
        // The empty value takes the variable out of the tool's environment, which is what gives Qt
        // a reason to print its note. An empty standard error therefore shows that the note was
        // held back.
        const Run r = run({"register", "-", "-"}, KeyListBytes(threeKeyRows()),
                          {{QStringLiteral("XDG_RUNTIME_DIR"), {}}});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith("%PDF-"));
        QCOMPARE(r.err, QByteArray());
        // Kept for debugging when asked for.
        const Run kept = run({"register", "-", "-"}, KeyListBytes(threeKeyRows()),
                             {{QStringLiteral("XDG_RUNTIME_DIR"), {}},
                              {QStringLiteral("ZELVO_CLI_QT_MESSAGES"), QStringLiteral("1")}});
        QCOMPARE(kept.exitCode, 0);
        QVERIFY2(kept.err.contains("XDG_RUNTIME_DIR"), kept.err.constData());
    }

    // A pipe is read as standard input is, up to the same cap, and told by its content.
    void pipeAsInput()
    {
        const QString fifo = path("keys.pipe");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QByteArray csv = KeyListCsvWriter::bytes(threeKeyRows());
        // Opening a named pipe for writing blocks until somebody opens it for reading. The writer
        // needs its own thread, because this one goes on to start the reader.
        std::thread writer([&] {
            QFile pipe(fifo);
            if (pipe.open(QIODevice::WriteOnly))
                pipe.write(csv);
        });
        const Run r = run({"list", fifo});
        // Joined before the first check: a failed QCOMPARE returns from the function, and
        // destroying a thread that is still joinable would end the whole test program.
        writer.join();
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, run({"list", writeFile("piped.csv", csv)}).out);
    }

    void capsOnStandardInput_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("err");
        const QByteArray overCap =
            "zelvo40dx-cli: standardni ulaz: Nemoguće je učitati listu ključeva! (veća od " +
            QByteArray::number(MaxKeyListSize) + " bajtova)\n";
        // The XML declaration marks the input as a key-list file. The blanks alone reach the cap
        // exactly, so the 21 bytes of the declaration put it over.
        QTest::newRow("key-list file over the cap")
            << QByteArray("<?xml version=\"1.0\"?>") + QByteArray(MaxKeyListSize, ' ') << overCap;
        // One byte more than allowed, the smallest input that must be refused. The semicolons are
        // no XML, so this one goes the way of a CSV table.
        QTest::newRow("CSV table over the cap") << QByteArray(MaxKeyListSize + 1, ';') << overCap;
        // Empty input has a reason of its own instead of a complaint about its format.
        QTest::newRow("nothing") << QByteArray()
                                 << QByteArray("zelvo40dx-cli: standardni ulaz: Nemoguće je "
                                               "učitati listu ključeva! (datoteka je prazna)\n");
    }

    void capsOnStandardInput()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, err);
        const Run r = run({"list", "-"}, input);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, err);
        // A refused input must leave standard output empty, so that a following program in a pipe
        // receives no partial list.
        QCOMPARE(r.out, QByteArray());
    }

    // One failure, one line: "zelvo40dx-cli: <file or device>: <reason>" (%1: the test folder).
    void oneLineFailures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("err");
        const QString list = writeFile("three.zvk", KeyListBytes(threeKeyRows()));
        // Text of a table under the name of a key-list file. The reason expected below is the one
        // of an XML parser.
        writeFile("notxml.zvk", "KeyID;Owner\n");
        writeFile("register.csv", "ID ključa;Vlasnik ključa;Stan br.;Ulaz A\r\n"
                                  "AF-000000598E15-01;Ana;3;A\r\n");
        // The file is there and readable; it describes a device that is not connected.
        writeFile("unplugged.json", R"({"plugged": false})");
        QTest::newRow("missing file")
            << QStringList{"list", path("none.zvk")}
            << "zelvo40dx-cli: %1/none.zvk: Nemoguće je učitati listu ključeva! (No such file or "
               "directory)\n";
        QTest::newRow("refused file")
            << QStringList{"convert", path("notxml.zvk"), path("out.csv")}
            << "zelvo40dx-cli: %1/notxml.zvk: Nemoguće je učitati listu ključeva! (line 1, column "
               "1: Start tag expected.)\n";
        QTest::newRow("register for a key list")
            << QStringList{"list", path("register.csv")}
            << "zelvo40dx-cli: %1/register.csv: Nemoguće je učitati listu ključeva! (Datoteka je "
               "registar zgrade, a ne lista ključeva.)\n";
        // The folder "no/such" is not there, and the tool is expected to say so, not to create it.
        // The input is valid, so the failure can only come from the output.
        QTest::newRow("unwritable output")
            << QStringList{"convert", list, path("no/such/out.zvk")}
            << "zelvo40dx-cli: %1/no/such/out.zvk: No such file or directory\n";
        QTest::newRow("device absent")
            << QStringList{"device", "--simulated", path("unplugged.json"), "info"}
            << "zelvo40dx-cli: %1/unplugged.json: Uredjaj nije prikljucen na racunar!\n";
        QTest::newRow("usage error")
            << QStringList{"list", list, "more"}
            << "zelvo40dx-cli: list: broj argumenata treba da bude 1, a ne 2 (pogledajte "
               "zelvo40dx-cli --help)\n";
    }

    void oneLineFailures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, err);
        const Run r = run(arguments);
        // The %1 in the expected text is filled in here, since the folder's name differs from run
        // to run. The usage error has no %1 and stays as it is.
        QCOMPARE(QString::fromUtf8(r.err), err.arg(dir_.path()));
        // "more" is the surplus argument of the usage row and occurs in no other, so it marks the
        // one case with exit code 2.
        QCOMPARE(r.exitCode, arguments.contains(u"more") ? 2 : 1);
    }

    // Standard output that cannot take the rows fails the command, with its reason.
    void fullStandardOutput()
    {
        const Run r =
            run({"list", writeFile("full.zvk", KeyListBytes(threeKeyRows()))}, {}, {}, [] {
                // Every write to /dev/full fails with ENOSPC, whose text is the reason expected
                // below. The descriptor takes the place of standard output through dup2(), in the
                // child's setup, so the test's own output is not touched.
                const int full = ::open("/dev/full", O_WRONLY);
                ::dup2(full, STDOUT_FILENO);
            });
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QByteArray("zelvo40dx-cli: standardni izlaz: No space left on device\n"));
    }

    // Under a locale of another character set the tool writes that character set, with the
    // letters it lacks written without diacritics, and takes file names in it.
    void terminalCharset_data()
    {
        QTest::addColumn<QString>("source");  // the locale's source, for localedef
        QTest::addColumn<QString>("charset"); // empty: the C locale
        QTest::addColumn<QByteArray>("owner");
        QTest::addColumn<QByteArray>("failure");
        // In ISO-8859-2 Đ is D0, đ is F0, Č is C8, ć is E6 and č is E8. The literals are split
        // because a hexadecimal escape takes in all hexadecimal digits that follow it: "\xF0e"
        // would be read as the single value F0E.
        QTest::newRow("ISO-8859-2") << "sr_RS@latin"
                                    << "ISO-8859-2"
                                    << QByteArray("\xD0or\xF0"
                                                  "e \xC8oli\xE6")
                                    << QByteArray("Nemogu\xE6"
                                                  "e je u\xE8itati listu klju\xE8"
                                                  "eva!");
        // ISO-8859-1 has none of these letters, so Đ and đ are expected as "Dj" and "dj", and č
        // and ć as plain c.
        QTest::newRow("ISO-8859-1") << "en_US"
                                    << "ISO-8859-1" << QByteArray("Djordje Colic")
                                    << QByteArray("Nemoguce je ucitati listu kljuceva!");
        QTest::newRow("C, as UTF-8") << "C" << QString() << QByteArray("Đorđe Čolić")
                                     << QByteArray("Nemoguće je učitati listu ključeva!");
    }

    void terminalCharset()
    {
        QFETCH(QString, source);
        QFETCH(QString, charset);
        QFETCH(QByteArray, owner);
        QFETCH(QByteArray, failure);
        // Used unchanged by the row without a character set, which needs no locale to be made.
        QList<std::pair<QString, QString>> settings{
            {QStringLiteral("LC_ALL"), QStringLiteral("C")}};
        if (!charset.isEmpty()) {
            const std::optional<Locale> made = locale(source, charset);
            if (!made)
                QSKIP("localedef cannot make the locale here");
            settings = localeSettings(*made);
        }
        // "ključ.zvk", its "č" as the one byte of ISO-8859-2 or as UTF-8.
        const QByteArray name = charset == u"ISO-8859-2" ? "klju\xE8.zvk"
                                : charset.isEmpty()      ? "klju\xC4\x8D.zvk"
                                                         : "kljuc.zvk";
        // The same name as above, written for printf: \350 is E8, and \304\215 is C4 8D. The two
        // must agree, or the tool would look for a file other than the one created here.
        const QString escaped = charset == u"ISO-8859-2" ? "klju\\350.zvk"
                                : charset.isEmpty()      ? "klju\\304\\215.zvk"
                                                         : "kljuc.zvk";
        const QByteArray file = QFile::encodeName(dir_.path()) + '/' + name;
        // Opened through the system call, because the name has to reach the disk in exactly these
        // bytes and QFile would encode it itself.
        const int descriptor = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(descriptor >= 0);
        const QByteArray bytes = KeyListBytes(threeKeyRows());
        QCOMPARE(::write(descriptor, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(descriptor);

        const Run listed = runWithBytes({"list", dir_.path() + u'/' + escaped}, settings);
        QCOMPARE(listed.err, QByteArray());
        QCOMPARE(listed.exitCode, 0);
        // The third row is looked up with the tabs around its fields: the ID is plain ASCII, the
        // owner is in the terminal's character set, and 250 is the group. The line goes on with
        // the status, which is left open.
        QVERIFY2(
            listed.out.contains(threeKeyRows().at(2).KeyID.toLatin1() + '\t' + owner + "\t250\t"),
            listed.out.constData());
        ::unlink(file.constData());
        // The same command after the file is gone. Now the file name and the message both have to
        // appear in the terminal's character set, with the name in the very bytes it was given in.
        const Run missing = runWithBytes({"list", dir_.path() + u'/' + escaped}, settings);
        QCOMPARE(missing.exitCode, 1);
        QCOMPARE(missing.err,
                 "zelvo40dx-cli: " + file + ": " + failure + " (No such file or directory)\n");
    }
    // Every file the tool names, read or written, reaches the system in the locale's bytes:
    // outputs with their temporary files, a simulated device's state with its lock, the data
    // folder and what goes in it, and the files that the entrances' workers open. The names
    // are written here as printf escapes ("\\350" is ISO-8859-2's "č"), "@" for the test's
    // folder.
    void fileNamesInTheLocalesBytes_data()
    {
        QTest::addColumn<NamedFiles>("files"); // name, contents
        QTest::addColumn<QList<QStringList>>("runs");
        QTest::addColumn<QList<QByteArray>>("written"); // a name ending in "*": one it begins

        // The state of a simulated device with one key. The entrance is a parameter, because the
        // building row needs two devices that identify themselves differently.
        const auto stateOf = [](const QByteArray& entrance) {
            return "{ \"identification\": \"" + entrance +
                   "\", \"authorised\": true, \"slots\": [ { \"index\": 0, "
                   "\"key\": \"AF-000000598E15-01\", \"owner\": \"Ana\", \"group\": 3 } ] }";
        };
        const QByteArray state = stateOf("Ulaz A");
        const QByteArray keys = KeyListBytes(threeKeyRows());
        QTest::newRow("convert") << NamedFiles{{"Klju\xE8"
                                                "evi.zvk",
                                                keys}}
                                 << QList<QStringList>{{"convert", "@/Klju\\350evi.zvk",
                                                        "@/Klju\\350evi.csv"}}
                                 << QList<QByteArray>{"Klju\xE8"
                                                      "evi.csv"};
        // The state file is itself under a name with "č", so the name is tested for reading and
        // the dump's name for writing.
        QTest::newRow("device dump, its state file")
            << NamedFiles{{"Stanje_\xE8.json", state}}
            << QList<QStringList>{{"device", "--simulated", "@/Stanje_\\350.json", "dump",
                                   "@/Klju\\350evi.zvk"}}
            << QList<QByteArray>{"Klju\xE8"
                                 "evi.zvk"};
        QTest::newRow("register") << NamedFiles{{"kljucevi.zvk", keys}}
                                  << QList<QStringList>{{"register", "@/kljucevi.zvk",
                                                         "@/Registar_klju\\350eva.pdf"}}
                                  << QList<QByteArray>{"Registar_klju\xE8"
                                                       "eva.pdf"};
        // The options that the three building runs have in common. Each entrance is tied to its
        // state file by name, and the "@" after the equals sign is replaced like any other.
        const QStringList building{"building",
                                   "--data-folder",
                                   "@/Podaci_\\350",
                                   "--simulated",
                                   "Ulaz A=@/Ulaz_A_\\350.json",
                                   "--simulated",
                                   "Ulaz B=@/Ulaz_B_\\350.json"};
        // The runs go in this order in one folder: the first adopt writes the register, the second
        // meets it again with --force, and status is given the same file. The star leaves the end
        // of the kept copy's name open. The lock files need only have been seen at some moment.
        QTest::newRow("building: register, kept copy, workers, locks")
            << NamedFiles{{"Ulaz_A_\xE8.json", state}, {"Ulaz_B_\xE8.json", stateOf("Ulaz B")}}
            << QList<QStringList>{building + QStringList{"adopt", "@/Zgrada_\\350.csv"},
                                  building + QStringList{"adopt", "@/Zgrada_\\350.csv", "--force"},
                                  // Slowed down, so that the locks are seen.
                                  building + QStringList{"--simulated-latency", "1", "status",
                                                         "@/Zgrada_\\350.csv"}}
            << QList<QByteArray>{"Zgrada_\xE8.csv", "Podaci_\xE8/Rezervne kopije/Registar_pre_*",
                                 "Ulaz_A_\xE8.json.lock", "Ulaz_B_\xE8.json.lock"};
        // The file's name is in ISO-8859-2 while its content is UTF-8, so the two encodings must
        // not be mixed up. Nothing new is expected; the row passes when the command succeeds and
        // no name turns up in UTF-8.
        QTest::newRow("portfolio: the registers in the data folder")
            << NamedFiles{{"Podaci_\xE8/Zgrada/Bulevar_\xE8.csv", "ID klju\xC4\x8D"
                                                                  "a;Vlasnik klju\xC4\x8D"
                                                                  "a;Stan br.;Ulaz A;Napomena\n"
                                                                  "AF-000000598E15-01;Ana;3;A;\n"}}
            << QList<QStringList>{{"portfolio", "--data-folder", "@/Podaci_\\350", "find", "Ana"}}
            << QList<QByteArray>{};
    }

    void fileNamesInTheLocalesBytes()
    {
        QFETCH(NamedFiles, files);
        QFETCH(QList<QStringList>, runs);
        QFETCH(QList<QByteArray>, written);
        const std::optional<Locale> made = locale(QStringLiteral("sr_RS@latin"), "ISO-8859-2");
        if (!made)
            QSKIP("localedef cannot make the locale here");
        // A fresh folder for each row, so rows can use the same file names without meeting each
        // other's files.
        QTemporaryDir folder(dir_.filePath(QStringLiteral("names-XXXXXX")));
        // Qt's removal cannot name what is not UTF-8; rm takes the names as they are.
        folder.setAutoRemove(false);
        // Runs on every way out, including a failed check. It is declared after the folder and so
        // destroyed before it, while the path can still be asked for.
        const auto removal = qScopeGuard([&folder] {
            QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), folder.path()});
        });
        const QByteArray at = QFile::encodeName(folder.path());
        for (const auto& [name, contents] : files) {
            // Creates the parent folders one level at a time. In
            // "Podaci_\xE8/Zgrada/Bulevar_\xE8.csv" the slashes are at 8 and 15, which makes
            // "Podaci_\xE8" first and then "Podaci_\xE8/Zgrada". A folder that exists already is
            // no obstacle, as the result of mkdir() is not looked at.
            for (qsizetype slash = name.indexOf('/'); slash > 0;
                 slash = name.indexOf('/', slash + 1))
                ::mkdir((at + '/' + name.left(slash)).constData(), 0700);
            QFile file;
            // O_EXCL makes a name listed twice fail the test instead of overwriting the first
            // file. The QFile takes over the descriptor and closes it at the end of each turn, so
            // the contents are written out before the tool starts.
            const int fd = ::open((at + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY(fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(file.write(contents), contents.size());
        }
        QSet<QByteArray> seen;
        for (const QStringList& run : runs) {
            QStringList arguments;
            for (const QString& argument : run)
                arguments << QString(argument).replace(u'@', folder.path());
            // The set is handed from run to run, so it ends up with the names from all of them.
            const Run r = runWatching(arguments, localeSettings(*made), at, seen);
            QVERIFY2(r.exitCode == 0, (run.join(u' ').toUtf8() + ": " + r.err).constData());
        }
        for (const QByteArray& name : written) {
            // The names are looked up among those seen, not on the disk, because a lock may be
            // gone by now. For a name ending in a star the star is cut off and the rest has to
            // begin one of the names.
            const bool found = name.endsWith('*')
                                   ? std::any_of(seen.cbegin(), seen.cend(),
                                                 [&](const QByteArray& one) {
                                                     return one.startsWith(name.chopped(1));
                                                 })
                                   : seen.contains(name);
            QVERIFY2(found, name.constData());
        }
        // "č" in UTF-8, a name that Qt would have made.
        for (const QByteArray& name : seen)
            QVERIFY2(!name.contains("\xC4\x8D"), name.constData());
    }
};

// An application object without a graphical side is enough, so no display is needed: the PDF files
// are made in the tool's own process.
QTEST_GUILESS_MAIN(TestCliConventions)
#include "test_CliConventions.moc"
