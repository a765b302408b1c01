/*
 * Runs the command-line tool's building commands as child processes and checks their exit status,
 * printed text, written files and the state left in simulated devices. A test typically writes
 * entrance state files and a register CSV, composes the arguments with building(), runs them, and
 * then loads the state files again to see what the process did. The temporary folder is shared by
 * the tests, so they write the entrances they need afresh, while the record of uploads lies in a
 * data folder per test and row. Across the tests status 0 means done or in line, 1 a failure or a
 * difference, and 2 wrong usage.
 */
#include "device/UploadBackup.h"
#include "keys/KeyEntry.h"
#include "keys/KeyListFile.h"
#include "keys/iButton.h"
#include "sim/Device.h"
#include "sim/StateFile.h"
#include "support/BuildingKeys.h"
#include "support/CliRun.h"
#include "support/SimulatedKeys.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

// The tool's building commands, run as processes on simulated entrances.

namespace {

using Run = CliRun;

// The status text of an active key in a KeyRecord. The rows here with an empty status count as
// inactive: adopt writes them to the register as N.
const QString Active = QStringLiteral("Aktivan");

const QString Ana = QStringLiteral("F2-00000000000A-01");
// Computed, not spelled out, so that its check byte is right; a key with a wrong one would be
// refused as malformed. It serves as the replacement for a lost key and once as a master key.
const QString Novi = KeyIdFromRom(RomWithCheckByte(0x01, 0x77));

// Seven columns: three about the key, one for each entrance, then the note. A row therefore needs
// six semicolons: ";Petar;12;A;A;;" after the ID is active at Ulaz A and Ulaz B, not held at the
// garage, and has no note.
const QString Header = QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz B;Garaza;"
                                      "Napomena\r\n");

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot whose name ends in _data
// fills the table of rows for the test it is named after. The helpers above the slots are not run
// by themselves.
class TestBuildingCli : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    QString path(const QString& name) const { return dir_.filePath(name); }

    // The input goes to the process's standard input. Left empty, a command that needed a password
    // from there would find none, which applyGoesOnPastAFailedEntrance relies on.
    Run run(const QStringList& arguments, const QByteArray& input = {})
    {
        return RunCli(arguments, input);
    }

    // A building command on the named entrances' simulated devices, its record in the test's
    // data folder.
    QStringList building(const QStringList& entrances, const QStringList& arguments) const
    {
        // Entrances not named here are, to the tool, not attached, so a test chooses by this list
        // which devices can be reached. For "Ulaz A" and {"status", reg} the result is: building
        // --data-folder D --simulated "Ulaz A=<folder>/Ulaz A.json" status reg. "building" must
        // stay first, as adoptsTheDevicesOfABuilding cuts it off to put an option in front.
        QStringList all = {"building", "--data-folder", dataFolder()};
        for (const QString& name : entrances)
            all << "--simulated" << name + u'=' + statePath(name);
        return all + arguments;
    }

    // This file is the only link between a test and the simulated device in the process: the test
    // sees an upload only through what the run saved here.
    QString statePath(const QString& name) const { return path(name + ".json"); }

    // An authorised device of the entrance holding the rows from slot 0 on.
    void writeEntrance(const QString& name, const QList<KeyRecord>& rows,
                       std::optional<sim::Device::UploadFault> fault = std::nullopt)
    {
        // Starts from a new device and replaces the state file, so nothing an earlier test did to
        // the entrance carries over. Changes such as setSettings must therefore come after this
        // call.
        sim::Device device = InstalledDevice();
        // The tool refuses a device whose identification differs from the name given with
        // --simulated, so both come from the same name. Latin-1 cannot hold letters like Č, hence
        // the plain entrance names.
        device.identification = name.toLatin1();
        device.authorised = true;
        // The fault is saved with the state, so it strikes the process that later uploads to this
        // entrance, not the test itself.
        device.armedUploadFault = fault;
        // Row order is slot order: the first row lands in slot 0. The checks made with slotKey
        // depend on it.
        for (int slot = 0; slot < rows.size(); ++slot)
            PutKey(device, slot, rows[slot]);
        QString error;
        // By default a failed check in a helper returns only from the helper: the test is marked
        // as failed, but its remaining lines still run.
        QVERIFY2(sim::saveDeviceState(statePath(name), device, &error), qPrintable(error));
    }

    // Reads the saved state, changes two settings and writes it back, so the entrance must have
    // been written before and keeps its keys.
    void setSettings(const QString& name, int mode, int lockOnTime)
    {
        sim::Device device = entrance(name);
        device.mode = mode;
        device.lockOnTime = lockOnTime;
        QVERIFY(sim::saveDeviceState(statePath(name), device, nullptr));
    }

    // Reads the file anew on each call and so shows what the last finished run saved. A failed
    // load gives only a warning, and the caller's own comparison has to fail on the device
    // returned.
    sim::Device entrance(const QString& name) const
    {
        sim::Device device;
        QString error;
        if (!sim::loadDeviceState(statePath(name), device, &error))
            qWarning() << error;
        return device;
    }

    // The slot's key as the device holds it: its ROM text, the inactive mark included.
    QString slotKey(const QString& name, int slot) const
    {
        // An empty slot gives an empty string, so a test can compare a slot with QString() to say
        // that no key stands there.
        const RomCode rom = entrance(name).keys[slot];
        return sim::Device::isEmptyRom(rom) ? QString() : KeyIdFromRom(rom);
    }

    // The raw bytes, with byte-order mark and line ends, for comparing a file before and after a
    // command. A file that cannot be opened reads as empty.
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Keys of former residents, which a device still holds.
    static QStringList formerResidents()
    {
        // Three keys, from the serials 0x100, 0x101 and 0x102. Together with Petar and Čedomir
        // they make five at Ulaz A, so losing just these three is already more than half.
        QStringList keys;
        for (std::uint64_t serial = 0x100; serial < 0x103; ++serial)
            keys << KeyIdFromRom(RomWithCheckByte(0x01, serial));
        return keys;
    }

    // Replaces a file of the same name and returns its full path, or an empty string if it cannot
    // be opened. The text goes out as given, with its own line ends and no byte-order mark, so the
    // registers handed to the tool lack the mark that readFile expects in files the tool writes.
    // The file is closed on return, before a process reads it.
    QString writeFile(const QString& name, const QString& text)
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(text.toUtf8());
        return file.fileName();
    }

    // The text of a file in UTF-8 after its byte-order mark.
    QString readFile(const QString& name) const
    {
        // QDir::filePath leaves an absolute path as it is, so both a bare name and a path under
        // backups() work here. QTemporaryDir::filePath, used by path(), accepts relative names
        // only.
        QFile file(QDir(dir_.path()).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        // A file without the mark gives this text in place of its content, so that a comparison
        // fails and its message shows the reason.
        return bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3))
                                                : QStringLiteral("(no byte-order mark)");
    }

    // Each test and row keeps its uploads' record apart.
    QString dataFolder() const
    {
        // status and history answer from this record, so in a shared folder the uploads of one
        // test would speak for the entrances of another. A test without rows has an empty tag:
        // "data-historyAfterTwoApplies-".
        return path(QStringLiteral("data-%1-%2")
                        .arg(QTest::currentTestFunction(), QTest::currentDataTag()));
    }
    // The folder where the tool keeps its journals, the tables saved around an upload and the
    // registers that adopt replaces.
    QString backups() const { return dataFolder() + "/Rezervne kopije"; }

    // Three entrances: Petar at A and B, Čedomir at A and the garage, Ana at B only.
    void writeBuilding()
    {
        // Petar gets slot 0 at both doors, with Čedomir in slot 1 at Ulaz A and Ana in slot 1 at
        // Ulaz B. Čedomir is active at Ulaz A but inactive in the garage, which gives the tests
        // one key with two states.
        writeEntrance("Ulaz A", {{Petar, "Petar", 12, Active}, {Cedomir, "Čedomir", 7, Active}});
        writeEntrance("Ulaz B", {{Petar, "Petar", 12, Active}, {Ana, "Ana", 3, Active}});
        writeEntrance("Garaza", {{Cedomir, "Čedomir", 7, ""}});
    }

private slots:
    // Runs once before the tests. If a check fails here, Qt Test does not run the tests at all.
    // Processes started later inherit the environment set here.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Nothing may reach the documents folder of the one who runs the tests.
        qputenv("HOME", path("home").toUtf8());
    }

    void adoptsTheDevicesOfABuilding()
    {
        writeBuilding();
        // Ana's apartment differs at the garage's list, which stands in for its device.
        writeEntrance("Garaza", {{Cedomir, "Čedomir", 7, ""}});
        // A key-list file given with --from adds a fourth column beside the three devices. It puts
        // Ana in apartment 4 while the device of Ulaz B says 3, and that is the conflict; Đurđa
        // appears in this list alone.
        const QString list = path("podrum.zvk");
        QVERIFY(WriteKeyList(list, {{Ana, "Ana", 4, Active}, {Djurdja, "Đurđa", 0, ""}}));
        const QStringList sources = {"Ulaz A", "Ulaz B", "Garaza"};
        const QString out = path("adopted.csv");

        // Without --prefer a conflict stops the adoption: the message names both sources with
        // their values, and no register is made, not even a partial one.
        const Run refused = run(building(sources, {"adopt", out, "--from", "Podrum=" + list}));
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.errLines().value(0),
                 "zelvo40dx-cli: Sukob: " + Ana + " — Ulaz B: Ana, stan 3; Podrum: Ana, stan 4");
        QVERIFY(!QFile::exists(out));

        const Run adopted = run(
            building(sources, {"adopt", out, "--from", "Podrum=" + list, "--prefer", "Podrum"}));
        QCOMPARE(adopted.exitCode, 0);
        // The apartment 4 comes from the preferred Podrum. Ana's marks ";A;;A" read: not at Ulaz
        // A, active at Ulaz B, not in the garage, active in Podrum. The keys with an empty status,
        // Čedomir in the garage and Đurđa in Podrum, become N.
        QCOMPARE(readFile("adopted.csv"),
                 QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz B;Garaza;"
                                "Podrum;Napomena\r\n") +
                     Petar + ";Petar;12;A;A;;;\r\n" + Cedomir + ";Čedomir;7;A;;N;;\r\n" + Ana +
                     ";Ana;4;;A;;A;\r\n" + Djurdja + ";Đurđa;0;;;;N;\r\n");

        // Columns in the command line's order, rows in order of first appearance.
        const QString first = path("first.csv");
        // mid(1) drops the leading "building" so that --from can stand before the --simulated
        // options. Podrum is then the first source and must become the first entrance column.
        QCOMPARE(run(QStringList{"building", "--from", "Podrum=" + list} +
                     building(sources, {"adopt", first, "--prefer", "Podrum"}).mid(1))
                     .exitCode,
                 0);
        // Takes the first two lines, split at the line feed, so the second still ends in a
        // carriage return. Ana leads now because she is the first row of the first source.
        QCOMPARE(readFile("first.csv").section(u'\n', 0, 1),
                 "ID ključa;Vlasnik ključa;Stan br.;Podrum;Ulaz A;Ulaz B;Garaza;Napomena\r\n" +
                     Ana + ";Ana;4;A;;A;;\r");
    }

    void refusesDevicesThatCannotNameAnEntrance()
    {
        writeEntrance("Ulaz A", {});
        // The copy still carries the identification "Ulaz A" inside, so attaching it under the
        // name Ulaz B must fail before adopt writes anything.
        QFile::copy(statePath("Ulaz A"), path("twin.json"));
        const Run r =
            run({"building", "--simulated", "Ulaz A=" + statePath("Ulaz A"), "--simulated",
                 "Ulaz B=" + path("twin.json"), "adopt", path("never.csv")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.errLines().value(0), "zelvo40dx-cli: Ulaz B: simulirani uređaj " +
                                            path("twin.json") + " ima identifikaciju „Ulaz A“");
        QVERIFY(!QFile::exists(path("never.csv")));

        // A state file with a fault kind that the loader does not know. The message has to name
        // the entrance, the file and the field; the wording after the field is left open.
        const QString armed = writeFile(
            "armed.json", R"({"identification": "Ulaz C", "armedUploadFault": {"kind": "melt"}})");
        const Run bad =
            run({"building", "--simulated", "Ulaz C=" + armed, "adopt", path("never.csv")});
        QCOMPARE(bad.exitCode, 1);
        QVERIFY2(bad.err.startsWith("zelvo40dx-cli: Ulaz C: simulirani uređaj " + armed +
                                    " nije učitan: "
                                    "armedUploadFault: "),
                 qPrintable(bad.err));
    }

    // Ulaz A in line, Ulaz B with a key to add, one taken off (obrisanih) and one the register
    // does not know (višak), the garage not attached and never uploaded. Each entrance read
    // shows its settings and its number of active masters.
    void statusComparesEachEntrance()
    {
        writeBuilding();
        sim::Device guarded = entrance("Ulaz B");
        // Masters in places 0 and 2 with a gap between them. The expected count is 2, so the count
        // must not end at the first empty place.
        guarded.masters[0] = *KeyIdToRom("A2-00000001B81C-02");
        guarded.masters[2] = *KeyIdToRom(Novi);
        QVERIFY(sim::saveDeviceState(statePath("Ulaz B"), guarded, nullptr));
        // Ulaz A holds just what its column asks for. At Ulaz B Petar's field is blank, so he is
        // to be removed; Čedomir is marked A but not on the device, so he is to be added; Ana has
        // no row at all, so she is surplus and is not counted among the removed.
        const QString reg = writeFile("status.csv", Header + Petar + ";Petar;12;A;;;\r\n" +
                                                        Cedomir + ";Čedomir;7;A;A;N;\r\n");
        const Run r = run(building({"Ulaz A", "Ulaz B"}, {"status", reg}));
        QCOMPARE(r.exitCode, 1);
        // The settings of a newly installed device, the same for both entrances because
        // writeEntrance leaves them as they are.
        const QStringList settings = {"  Nacin rada: Impulsni",
                                      "  Vreme ukljucenosti: 00:00:02.500",
                                      "  Zastitna pauza: 00:00:01.000"};
        const QStringList attachedA = QStringList{"Ulaz A: usklađen", "  povezan"} + settings +
                                      QStringList{"  Aktivnih master kljuceva: 0"};
        const QStringList differingB =
            QStringList{"Ulaz B: isto 0, novih 1, obrisanih 1, izmenjenih 0", "  povezan"} +
            settings +
            QStringList{"  Aktivnih master kljuceva: 2",
                        "  + " + Cedomir + " vlasnik \"Čedomir\" stan 7 aktivan",
                        "  - " + Petar + " vlasnik \"Petar\" stan 12 aktivan",
                        "  višak: " + Ana + " Ana, stan 3"};
        // The entrances come in the order of the register's columns, whether attached or not. With
        // neither a device nor an upload on record, nothing can be said of the garage.
        QCOMPARE(r.outLines(), attachedA + differingB + QStringList{"Garaza: nije proveren"});

        // A dry run says the same and sends nothing.
        const Run dry = run(building({"Ulaz A", "Ulaz B"}, {"apply", reg, "--dry-run"}));
        QCOMPARE(dry.exitCode, 1);
        QCOMPARE(dry.out, r.out);
        QCOMPARE(slotKey("Ulaz B", 1), Ana);

        // --entrance limits both the output and the exit status: Ulaz B still differs, yet the
        // result is 0.
        const Run one = run(building({"Ulaz A"}, {"status", reg, "--entrance", "Ulaz A"}));
        QCOMPARE(one.exitCode, 0);
        QCOMPARE(one.outLines(), attachedA);
        // Podrum is no column of this register. That is a failure, status 1, and not the usage
        // error 2, since it shows only against the file's content.
        QCOMPARE(run(building({}, {"status", reg, "--entrance", "Podrum"})).exitCode, 1);
    }

    // Apply to every entrance at once, an unplug armed at Ulaz B: the others are written and
    // verified, Ulaz B names the table it was writing; each has its journal line.
    void applyGoesOnPastAFailedEntrance()
    {
        writeBuilding();
        // Must follow writeBuilding, which writes Ulaz B without a fault.
        writeEntrance("Ulaz B", {{Petar, "Petar", 12, Active}, {Ana, "Ana", 3, Active}},
                      sim::Device::UploadFault{sim::Device::UploadFault::Kind::Unplug, 30});
        // Čedomir leaves Ulaz A, Đurđa joins it; Ana moves to apartment 4; the garage's Čedomir
        // is switched on.
        const QString reg = writeFile(
            "apply.csv", Header + Petar + ";Petar;12;A;A;;\r\n" + Cedomir + ";Čedomir;7;;;A;\r\n" +
                             Djurdja + ";Đurđa;0;A;;;\r\n" + Ana + ";Ana;4;;A;;\r\n");
        const QStringList all = {"Ulaz A", "Ulaz B", "Garaza"};
        const Run r = run(building(all, {"apply", reg, "--yes"}));
        QCOMPARE(r.exitCode, 1);
        const QStringList lines = r.outLines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], "Ulaz A: upisano i provereno");
        // Only the beginning of the line is fixed, since the rest of the saved table's file name
        // differs from run to run.
        const QString failed =
            QStringLiteral("Ulaz B: greška — upis je prekinut, tabela je samo delimično upisana; "
                           "tabela sačuvana u ") +
            backups() + "/Upis_Ulaz B_";
        QVERIFY2(lines[1].startsWith(failed), qPrintable(lines[1]));
        // Cuts the path out of the message, from the backups folder to the end of the line, and
        // checks that the table it promises is really there.
        QVERIFY(QFile::exists(lines[1].mid(lines[1].indexOf(backups()))));
        QCOMPARE(lines[2], "Garaza: upisano i provereno");

        // Kept keys keep their slots, new ones follow.
        QCOMPARE(slotKey("Ulaz A", 0), Petar);
        // Đurđa takes slot 1, which Čedomir's removal left free, so slot 2 stays empty.
        QCOMPARE(slotKey("Ulaz A", 1), Djurdja);
        QCOMPARE(slotKey("Ulaz A", 2), QString());
        QCOMPARE(slotKey("Garaza", 0), Cedomir);
        QVERIFY(!entrance("Ulaz B").armedUploadFault); // carried out and gone
        // The four numbers after the result are the keys in the table, then those added, removed
        // and changed. Ulaz A gets Petar and Đurđa, with Đurđa added and Čedomir removed: 2;1;1;0.
        // The garage keeps its one key and switches it on: 1;0;0;1. For the failed Ulaz B only the
        // result is checked.
        const QString journal = readFile(backups() + "/Dnevnik upisa.csv");
        for (const char* line :
             {";Ulaz A;uspešno;2;1;1;0;", ";Ulaz B;greška;", ";Garaza;uspešno;1;0;0;1;"})
            QVERIFY2(journal.count(QString::fromUtf8(line)) == 1, line);

        // Plugged in again and applied again, Ulaz B comes in line as well; no password is
        // asked for, and none is given.
        sim::Device replugged = entrance("Ulaz B");
        // The fault leaves the device unplugged in the saved state, and a new run does not plug it
        // in by itself, so the test has to do it.
        QVERIFY(!replugged.plugged);
        replugged.plugged = true;
        QVERIFY(sim::saveDeviceState(statePath("Ulaz B"), replugged, nullptr));
        const Run again = run(building(all, {"apply", reg, "--yes", "--password-stdin"}));
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.outLines(),
                 (QStringList{"Ulaz A: upisano i provereno", "Ulaz B: upisano i provereno",
                              "Garaza: upisano i provereno"}));
        // The output of apply is not taken on its word: a separate run compares the devices with
        // the register.
        QCOMPARE(run(building(all, {"status", reg})).exitCode, 0);
    }

    // An entrance that is not attached is reported; one that is, is compared with its last
    // successful upload when it is not.
    void statusOfAnEntranceNotAttached()
    {
        writeBuilding();
        // The register says what the devices already hold, so status depends only on what is
        // attached and what is on record.
        const QString reg =
            writeFile("absent.csv", Header + Petar + ";Petar;12;A;A;;\r\n" + Cedomir +
                                        ";Čedomir;7;A;;N;\r\n" + Ana + ";Ana;3;;A;;\r\n");
        // Entrances that are not attached get a line of their own but do not turn a successful
        // apply into a failure.
        const Run applied = run(building({"Ulaz A"}, {"apply", reg, "--yes"}));
        QCOMPARE(applied.exitCode, 0);
        QCOMPARE(applied.outLines(),
                 (QStringList{"Ulaz A: upisano i provereno", "Ulaz B: nije priključen",
                              "Garaza: nije priključen"}));
        // --entrance may be repeated. Naming the garage outright does not make its absence an
        // error either.
        const Run partly = run(building(
            {"Ulaz B"}, {"apply", reg, "--yes", "--entrance", "Ulaz B", "--entrance", "Garaza"}));
        QCOMPARE(partly.exitCode, 0);
        QCOMPARE(partly.outLines(),
                 (QStringList{"Ulaz B: upisano i provereno", "Garaza: nije priključen"}));

        // With no device attached the answer comes from the upload that the first run recorded. It
        // matches the register, so the entrance counts as in line and the status is 0.
        const Run r = run(building({}, {"status", reg, "--entrance", "Ulaz A"}));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outLines().value(0), "Ulaz A: usklađen");
        QVERIFY2(r.outLines().value(1).startsWith("  poslednji upis " +
                                                  QDate::currentDate().toString("dd.MM.yyyy. ")),
                 qPrintable(r.out));
        // mid(2) compares the whole rest, so the report is exactly three lines; settings and
        // masters can be read only from a device.
        QCOMPARE(r.outLines().mid(2),
                 QStringList{"  podešavanja i broj master ključeva nisu poznati: uređaj nije "
                             "priključen"});
    }

    // The mode and lock-on time of Ulaz A, Ulaz B and the garage (a mode of -1: not attached),
    // and the marks of the entrances whose settings differ from the others'.
    void marksAnEntranceWithOtherSettings_data()
    {
        // Each list has one element per entrance, in the order Ulaz A, Ulaz B, garage. The last
        // column holds the marks as the test gathers them, "entrance: text".
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<QList<int>>("lockOnTimes");
        QTest::addColumn<QStringList>("marks");
        // Two wordings: this one when most of the attached entrances agree, and one naming an
        // entrance when no majority exists and the first attached one is the measure.
        const QString majority = QStringLiteral("podešavanja se razlikuju od većine ulaza");
        QTest::newRow("all alike") << QList{1, 1, 1} << QList{25, 25, 25} << QStringList{};
        QTest::newRow("the garage against the majority")
            << QList{1, 1, 2} << QList{25, 25, 25} << QStringList{"Garaza: " + majority};
        // The first entrance is no measure while a majority stands against it: the mark falls on
        // Ulaz A and not on the other two.
        QTest::newRow("the first against the majority")
            << QList{1, 2, 2} << QList{25, 25, 25} << QStringList{"Ulaz A: " + majority};
        QTest::newRow("a lock-on time")
            << QList{1, 1, 1} << QList{25, 25, 30} << QStringList{"Garaza: " + majority};
        // Three different modes give no majority, so Ulaz B and the garage are both measured by
        // Ulaz A, which itself gets no mark.
        QTest::newRow("no majority: against the first")
            << QList{0, 1, 2} << QList{25, 25, 25}
            << QStringList{"Ulaz B: podešavanja se razlikuju od ulaza Ulaz A",
                           "Garaza: podešavanja se razlikuju od ulaza Ulaz A"};
        // The on-off mode does not use its lock-on time.
        QTest::newRow("on-off with another lock-on time")
            << QList{0, 0, 0} << QList{25, 25, 30} << QStringList{};
        // Ulaz A is left out, and two devices that differ form no majority, so Ulaz B, the first
        // one attached, becomes the measure.
        QTest::newRow("one not attached, against the first attached")
            << QList{-1, 1, 2} << QList{25, 25, 25}
            << QStringList{"Garaza: podešavanja se razlikuju od ulaza Ulaz B"};
    }

    void marksAnEntranceWithOtherSettings()
    {
        QFETCH(QList<int>, modes);
        QFETCH(QList<int>, lockOnTimes);
        QFETCH(QStringList, marks);
        QStringList attached;
        for (int i = 0; i < modes.size(); ++i) {
            const QString name = QStringList{"Ulaz A", "Ulaz B", "Garaza"}[i];
            writeEntrance(name, {{Petar, "Petar", 12, Active}});
            // An entrance with mode -1 stays off the command line. This row's data folder has no
            // upload of it either, so status cannot call it in line and ends with 1.
            if (modes[i] >= 0)
                attached << name;
            setSettings(name, modes[i], lockOnTimes[i]);
        }
        // Every entrance is to hold just the key it was given, so the keys agree and a difference
        // can come from the settings alone.
        const QString reg = writeFile("settings.csv", Header + Petar + ";Petar;12;A;A;A;\r\n");
        const Run r = run(building(attached, {"status", reg}));
        QStringList found;
        QString block;
        // A line that does not begin with a space opens an entrance's block, and the indented
        // lines after it belong to that entrance. The mark found in a block is joined to the
        // entrance's name, the form used in the marks column.
        for (const QString& line : r.outLines()) {
            if (!line.startsWith(u' '))
                block = line.section(u':', 0, 0);
            else if (line.contains("razlikuju"))
                found << block + ": " + line.trimmed();
        }
        QCOMPARE(found, marks);
        // The keys decide the exit status, the settings do not: an apply cannot change them.
        QCOMPARE(r.exitCode, attached.size() == 3 ? 0 : 1);
    }

    // A lost key goes inactive everywhere it is stored (its slot kept), and status names the
    // entrances still holding it active until an apply verifies it.
    void aLostKeyIsSwitchedOffEverywhere_data()
    {
        // An empty replacement means that the key is reported lost without --replace.
        QTest::addColumn<QString>("replacement");
        QTest::newRow("lost") << QString();
        QTest::newRow("lost and replaced") << Novi;
    }

    void aLostKeyIsSwitchedOffEverywhere()
    {
        QFETCH(QString, replacement);
        writeBuilding();
        const QString reg =
            writeFile("lost.csv", Header + Petar + ";Petar;12;A;A;;\r\n" + Cedomir +
                                      ";Čedomir;7;A;;N;\r\n" + Ana + ";Ana;3;;A;;\r\n");
        const QStringList all = {"Ulaz A", "Ulaz B", "Garaza"};
        // The key is given in lower case while the register has it in capitals; it must be
        // recognised all the same, and the register's spelling must stay.
        QStringList lost = {"lost", Petar.toLower(), reg};
        if (!replacement.isEmpty())
            lost << "--replace" << replacement;
        // No device is attached: lost changes the register alone and names the entrances where it
        // must be applied. The garage is missing from them because Petar has no mark there.
        const Run marked = run(building({}, lost));
        QCOMPARE(marked.exitCode, 0);
        QCOMPARE(marked.outLines(), QStringList{"Primenite registar na: Ulaz A, Ulaz B"});
        const QString note = "Izgubljen " + QDate::currentDate().toString("dd.MM.yyyy.");
        // Only existing marks turn to N. The blank garage field stays blank, because an N there
        // would ask for an inactive key to be stored at a door that never held it.
        QString expected = Header + Petar + ";Petar;12;N;N;;" + note + "\r\n";
        // The new key's row comes right after the lost one and takes over its owner, its apartment
        // and the marks it had before the loss.
        if (!replacement.isEmpty())
            expected += replacement + ";Petar;12;A;A;;\r\n";
        expected += Cedomir + ";Čedomir;7;A;;N;\r\n" + Ana + ";Ana;3;;A;;\r\n";
        QCOMPARE(readFile("lost.csv"), expected);

        const Run before = run(building(all, {"status", reg}));
        // The devices have not been written yet, so both doors still open to the lost key, and the
        // warning closes the output.
        QCOMPARE(before.exitCode, 1);
        QCOMPARE(before.outLines().last(),
                 "Izgubljen ključ " + Petar + " je još aktivan na: Ulaz A, Ulaz B");

        QCOMPARE(run(building(all, {"apply", reg, "--yes"})).exitCode, 0);
        // The text of Petar's key as stored with the inactive mark. The mark is part of the stored
        // ROM, so the slot's text differs from the active key's although the key has not moved.
        const QString inactive = QStringLiteral("AF-800000598E15-01");
        QCOMPARE(slotKey("Ulaz A", 0), inactive);
        QCOMPARE(slotKey("Ulaz B", 0), inactive);
        // Slots 0 and 1 are taken by kept keys at both entrances, so the replacement goes to slot
        // 2. In the row without one, the empty string stands for an empty slot, and the same line
        // checks that nothing was added.
        QCOMPARE(slotKey("Ulaz A", 2), replacement);
        QCOMPARE(slotKey("Ulaz B", 2), replacement);
        const Run after = run(building(all, {"status", reg}));
        QCOMPARE(after.exitCode, 0);
        QVERIFY(!after.out.contains("Izgubljen"));
    }

    // One line of standard input serves every entrance that asks for a password; one that
    // wants its master key at the reader fails, the others go on.
    void applyAuthorisesEachEntrance()
    {
        writeBuilding();
        // Both entrances take the same password, so the single line of input has to be used for
        // two devices.
        for (const QString& name : {QStringLiteral("Ulaz A"), QStringLiteral("Ulaz B")}) {
            sim::Device device = entrance(name);
            device.authorised = false;
            device.password = "tajna1";
            QVERIFY(sim::saveDeviceState(statePath(name), device, nullptr));
        }
        // With a master key stored, the garage asks for that key at the reader, and a password
        // does not open it.
        sim::Device garage = entrance("Garaza");
        garage.authorised = false;
        garage.masters[0] = *KeyIdToRom("A2-00000001B81C-02");
        QVERIFY(sim::saveDeviceState(statePath("Garaza"), garage, nullptr));
        // Čedomir and Ana have no row, so each is surplus at a door. One key of two is half and
        // not more, so the guard tested in applyRefusesToEmptyADoor lets the apply go on.
        const QString reg = writeFile("password.csv", Header + Petar + ";Petar;12;A;A;A;\r\n");

        const Run r = run(
            building({"Ulaz A", "Ulaz B", "Garaza"}, {"apply", reg, "--yes", "--password-stdin"}),
            "tajna1\n");
        QCOMPARE(r.exitCode, 1);
        // Removals of surplus keys are announced before any result. The garage could not be read,
        // so nothing is announced for it and its line reports the failed reading.
        QCOMPARE(
            r.outLines(),
            (QStringList{"Ulaz A: uklanja se višak: " + Cedomir + " Čedomir",
                         "Ulaz B: uklanja se višak: " + Ana + " Ana", "Ulaz A: upisano i provereno",
                         "Ulaz B: upisano i provereno", "Garaza: greška — uređaj nije pročitan"}));
        QVERIFY2(r.err.contains("zelvo40dx-cli: Garaza: Ucitavanje obustavljeno! Prislonite na "
                                "citac MASTER kljuc"),
                 qPrintable(r.err));
        QCOMPARE(slotKey("Ulaz B", 0), Petar);
        QVERIFY(slotKey("Garaza", 0) != Petar);
    }

    // Two applies with known changes between them. history must then give Čedomir's changes
    // entrance by entrance and must find none for Petar, whose key stayed the same.
    void historyAfterTwoApplies()
    {
        writeBuilding();
        const QString reg =
            writeFile("history.csv", Header + Petar + ";Petar;12;A;A;;\r\n" + Cedomir +
                                         ";Čedomir;7;A;;N;\r\n" + Ana + ";Ana;3;;A;;\r\n");
        const QStringList all = {"Ulaz A", "Ulaz B", "Garaza"};
        // Čedomir was already inactive in the garage, so marking him lost alters only Ulaz A, and
        // the first apply leaves a single change of his key.
        QCOMPARE(run(building({}, {"lost", Cedomir, reg})).exitCode, 0);
        QCOMPARE(run(building(all, {"apply", reg, "--yes"})).exitCode, 0);
        // Written by hand over the register that lost changed: the same key with a new owner name,
        // a new apartment and active marks at Ulaz A and the garage. The second apply therefore
        // changes three things about it at each of the two doors.
        writeFile("history.csv", Header + Petar + ";Petar;12;A;A;;\r\n" + Cedomir +
                                     ";Čeda;8;A;;A;\r\n" + Ana + ";Ana;3;;A;;\r\n");
        QCOMPARE(run(building(all, {"apply", reg, "--yes"})).exitCode, 0);

        const Run r = run(building({}, {"history", Cedomir.toLower()}));
        QCOMPARE(r.exitCode, 0);
        QStringList changes;
        for (const QString& line : r.outLines()) {
            // Five fields separated by tabs. The first is left out of the comparison; the others
            // are the entrance, the change, the key's owner and apartment, and the result.
            const QStringList fields = line.split(u'\t');
            QCOMPARE(fields.size(), 5);
            changes << fields.mid(1).join(u'|');
        }
        // The entrances of one apply end in any order.
        std::sort(changes.begin() + 1, changes.end());
        // The first apply's change stays in front, outside the sorting, so this also checks that
        // older changes come first.
        QCOMPARE(changes,
                 (QStringList{"Ulaz A|deaktiviran|Čedomir, stan 7|uspešno",
                              "Garaza|aktiviran, vlasnik: Čedomir → Čeda, stan: 7 → 8|Čeda, stan "
                              "8|uspešno",
                              "Ulaz A|aktiviran, vlasnik: Čedomir → Čeda, stan: 7 → 8|Čeda, stan "
                              "8|uspešno"}));
        // Petar went through both applies without a change, and mere uploads are no history: the
        // command says there is no record and ends with 1.
        const Run none = run(building({}, {"history", Petar}));
        QCOMPARE(none.exitCode, 1);
        QCOMPARE(none.err, "zelvo40dx-cli: Ključ " + Petar + " nema zapisa u dnevniku promena.\n");
    }

    void showsWhichEntrancesAKeyOpens_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("lines");
        // One line per key, its fields separated by tabs. The note is a fifth field that appears
        // only where there is one, as in Đurđa's line below.
        const QString petar = Petar + "\tPetar Perić\tstan 12\tUlaz A, Ulaz B";
        // Đurđa has an N at Ulaz A. An inactive key opens nothing, so the entrance is not listed
        // although the key is stored there.
        const QString djurdja =
            Djurdja + "\tĐurđa Šćekić\tstan 3\tne otvara nijedan ulaz\tIzgubljen";
        QTest::newRow("all") << QStringList{} << QStringList{petar, djurdja};
        QTest::newRow("key") << QStringList{Djurdja.toLower()} << QStringList{djurdja};
        QTest::newRow("apartment") << QStringList{"--apartment", "12"} << QStringList{petar};
        // Letter case and diacritics are both ignored. Đ has to match the two letters dj, which
        // merely stripping accents would not achieve.
        QTest::newRow("owner without diacritics")
            << QStringList{"--owner", "djurdja scekic"} << QStringList{djurdja};
        QTest::newRow("owner in capitals") << QStringList{"--owner", "PERIĆ"} << QStringList{petar};
        QTest::newRow("nobody") << QStringList{"--owner", "Marko"} << QStringList{};
        QTest::newRow("no such key") << QStringList{Cedomir} << QStringList{};
    }

    void showsWhichEntrancesAKeyOpens()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, lines);
        const QString reg =
            writeFile("show.csv", Header + Petar + ";Petar Perić;12;A;A;;\r\n" + Djurdja +
                                      ";Đurđa Šćekić;3;N;;;Izgubljen\r\n");
        const Run r = run(building({}, QStringList{"show", reg} + arguments));
        QCOMPARE(r.outLines(), lines);
        QCOMPARE(r.exitCode, lines.isEmpty() ? 1 : 0);
        // The message repeats the value searched for, which is the last argument both for a plain
        // key and for --owner. The row without arguments finds keys, so last() is never called on
        // an empty list.
        if (lines.isEmpty())
            QCOMPARE(r.err,
                     "zelvo40dx-cli: Nema ključeva koji odgovaraju: " + arguments.last() + "\n");
    }

    // adopt never replaces a file: without --force it says so and leaves it be; with --force
    // the old file is kept first, under a name of its own, and the output names it.
    void adoptKeepsTheFileItReplaces()
    {
        writeBuilding();
        const QStringList sources = {"Ulaz A", "Ulaz B", "Garaza"};
        // The note "rezervni" and the missing row for Ana set this file apart from what adopt
        // would write, so a replaced file cannot pass for the old one.
        const QString out = writeFile("zgrada.csv", Header + Petar + ";Petar;12;A;A;;rezervni\r\n");
        const QByteArray before = fileBytes(out);

        const Run refused = run(building(sources, {"adopt", out}));
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.err, "zelvo40dx-cli: " + out +
                                  ": Datoteka već postoji; registar nije upisan. Da biste je "
                                  "zamenili, dodajte --force.\n");
        QCOMPARE(fileBytes(out), before);
        // A refused adoption leaves no trace: not even the backups folder is made.
        QVERIFY(!QFileInfo::exists(backups()));

        // Twice within the same second: each copy under a name of its own.
        QStringList adopted;
        for (int round = 0; round < 2; ++round) {
            const Run forced = run(building(sources, {"adopt", out, "--force"}));
            QCOMPARE(forced.exitCode, 0);
            // Takes the copy's path from the tool's own message. The comparison below uses that
            // same path, so the pattern after it is what checks its folder and name.
            const QString kept = forced.outLines().value(0).section(" sačuvana je kao ", 1);
            QCOMPARE(forced.outLines(),
                     (QStringList{"Prethodna datoteka " + out + " sačuvana je kao " + kept,
                                  "Ulaz A: 2 ključa", "Ulaz B: 2 ključa", "Garaza: 1 ključ"}));
            QVERIFY2(QRegularExpression(
                         QRegularExpression::escape(backups()) +
                         R"(/Registar_pre_zgrada_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_2)?\.csv)")
                         .match(kept)
                         .hasMatch(),
                     qPrintable(kept));
            // The first round must have kept the hand-written register, the second the register
            // adopted in the first. By then the file holds the second adoption, but the devices
            // have not changed, so both adoptions have the same bytes and can stand for each
            // other.
            QCOMPARE(fileBytes(kept), round == 0 ? before : fileBytes(adopted.last()));
            adopted << out;
            QVERIFY(readFile("zgrada.csv").contains(Ana));
        }
        QCOMPARE(QDir(backups()).entryList({"Registar_pre_*"}).size(), 2);
    }

    // An apply that would empty a door writes nothing to any entrance: each entrance that would
    // lose more than half of its keys (višak counted, unless kept) or any key to a register
    // without keys is named. Ulaz A holds Petar, Čedomir and three keys of former residents,
    // Ulaz B Petar and Ana, the garage Čedomir.
    void applyRefusesToEmptyADoor_data()
    {
        QTest::addColumn<QString>("rows"); // of the register, after its header
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("refusals"); // none: written
        // These rows match the three devices except for the former residents at Ulaz A, who have
        // no row here and so count as surplus.
        const QString kept = Petar + ";Petar;12;A;A;;\r\n" + Cedomir + ";Čedomir;7;A;;N;\r\n" +
                             Ana + ";Ana;3;;A;;\r\n";
        // The same former residents with rows but no mark at any entrance: now the register knows
        // them and takes them off. Both ways of losing a key must count alike.
        QString gone;
        for (const QString& former : formerResidents())
            gone += former + ";Bivši;1;;;;\r\n";
        const QString advice =
            QStringLiteral("; ništa nije upisano. Proverite registar ili dodajte --allow-removal.");
        // 3 of 5 is more than half. Ulaz B and the garage lose nothing with these rows, so Ulaz A
        // is the only entrance named.
        const QString halfOfA = "Ulaz A: registar bi uklonio 3 od 5 ključeva" + advice;
        // A register without keys removes everything, so each entrance is named with all of its
        // keys: 5, 2 and 1.
        QTest::newRow("header only")
            << QString() << QStringList{}
            << QStringList{"Ulaz A: registar bi uklonio 5 od 5 ključeva" + advice,
                           "Ulaz B: registar bi uklonio 2 od 2 ključa" + advice,
                           "Garaza: registar bi uklonio 1 od 1 ključa" + advice};
        QTest::newRow("taken off Ulaz A") << kept + gone << QStringList{} << QStringList{halfOfA};
        QTest::newRow("višak of Ulaz A") << kept << QStringList{} << QStringList{halfOfA};
        // With surplus keys kept, nothing is removed from Ulaz A, and no permission is needed.
        QTest::newRow("višak kept") << kept << QStringList{"--keep-unknown"} << QStringList{};
        QTest::newRow("allowed") << kept + gone << QStringList{"--allow-removal"} << QStringList{};
        QTest::newRow("header only, allowed")
            << QString() << QStringList{"--allow-removal"} << QStringList{};
    }

    void applyRefusesToEmptyADoor()
    {
        QFETCH(QString, rows);
        QFETCH(QStringList, options);
        QFETCH(QStringList, refusals);
        writeBuilding();
        // Written over the Ulaz A of writeBuilding, with the former residents in slots 2 to 4.
        QList<KeyRecord> heldAtA = {{Petar, "Petar", 12, Active}, {Cedomir, "Čedomir", 7, Active}};
        for (const QString& former : formerResidents())
            heldAtA.append({former, "Bivši", 1, Active});
        writeEntrance("Ulaz A", heldAtA);
        const QStringList all = {"Ulaz A", "Ulaz B", "Garaza"};
        QList<QByteArray> states;
        for (const QString& name : all)
            states << fileBytes(statePath(name));
        const QString reg = writeFile("guard.csv", Header + rows);

        const Run dry = run(building(all, QStringList{"apply", reg, "--dry-run"} + options));
        // A dry run gives the refusals on standard output, after the comparison. Where none are
        // expected, mid() starts at the end and yields an empty list, which is equal to the empty
        // refusals.
        QCOMPARE(dry.outLines().mid(dry.outLines().size() - refusals.size()), refusals);

        const Run r = run(building(all, QStringList{"apply", reg, "--yes"} + options));
        if (refusals.isEmpty()) {
            QCOMPARE(r.exitCode, 0);
            // Only the last three lines are compared, since announcements of surplus keys being
            // removed may come before them.
            QCOMPARE(r.outLines().mid(r.outLines().size() - 3),
                     (QStringList{"Ulaz A: upisano i provereno", "Ulaz B: upisano i provereno",
                                  "Garaza: upisano i provereno"}));
            // The allowed register without keys must really empty the slot; in the other permitted
            // rows Petar stays where he was.
            QCOMPARE(slotKey("Ulaz A", 0), rows.isEmpty() ? QString() : Petar);
            return;
        }
        // A refusal is a failure of its entrance: on standard error, in the tool's form.
        QStringList failures;
        for (const QString& refusal : refusals)
            failures << "zelvo40dx-cli: " + refusal;
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.outLines().isEmpty());
        QCOMPARE(r.errLines(), failures);
        // Entrances that were not refused must be unchanged too: one refusal holds back the whole
        // apply.
        for (int i = 0; i < all.size(); ++i)
            QVERIFY2(fileBytes(statePath(all[i])) == states[i], qPrintable(all[i]));
        // Neither the table to be written nor the one from before is saved, as no upload began. A
        // journal that does not exist reads as empty and passes the next check as well.
        QVERIFY(QDir(backups()).entryList({"Upis_*", "Pre_upisa_*"}).isEmpty());
        QVERIFY(!readFile(backups() + "/Dnevnik upisa.csv").contains("Ulaz"));

        // One entrance alone, without a worker, is held back the same way.
        const Run alone = run(building(
            {"Ulaz A"}, QStringList{"apply", reg, "--yes", "--entrance", "Ulaz A"} + options));
        QCOMPARE(alone.exitCode, 1);
        // Ulaz A heads the refusals in each row that has any, so the first failure is the one
        // expected here.
        QCOMPARE(alone.errLines(), failures.mid(0, 1));
        QCOMPARE(fileBytes(statePath("Ulaz A")), states[0]);
    }

    // An entrance whose device is unplugged is one line, then what its last upload says.
    void statusOfAnUnpluggedEntrance()
    {
        writeBuilding();
        const QString reg =
            writeFile("unplugged.csv", Header + Petar + ";Petar;12;A;A;;\r\n" + Cedomir +
                                           ";Čedomir;7;A;;N;\r\n" + Ana + ";Ana;3;;A;;\r\n");
        const QStringList all = {"Ulaz A", "Ulaz B", "Garaza"};
        QCOMPARE(run(building(all, {"apply", reg, "--yes"})).exitCode, 0);
        // Unlike in statusOfAnEntranceNotAttached, the device is named on the command line, but
        // its saved state says that it is unplugged.
        sim::Device unplugged = entrance("Ulaz B");
        unplugged.plugged = false;
        QVERIFY(sim::saveDeviceState(statePath("Ulaz B"), unplugged, nullptr));

        const Run r = run(building(all, {"status", reg}));
        QCOMPARE(r.exitCode, 0);
        // An unplugged device is a finding of status and not a fault, so nothing goes to standard
        // error and the exit status follows the recorded upload.
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        const QStringList lines = r.outLines();
        const qsizetype b = lines.indexOf("Ulaz B: nije priključen");
        QVERIFY2(b > 0, qPrintable(r.out));
        QCOMPARE(lines.value(b + 1), "Ulaz B: usklađen");
        QVERIFY(lines.value(b + 2).startsWith("  poslednji upis "));
        QCOMPARE(lines.value(b + 3),
                 "  podešavanja i broj master ključeva nisu poznati: uređaj nije priključen");
        // The garage follows at once, so Ulaz B takes exactly four lines, without a second
        // complaint about the device.
        QCOMPARE(lines.value(b + 4), "Garaza: usklađen");
    }

    // A lost key keeps its note after the new words; reported again, nothing changes.
    void lostKeepsTheNoteAndSaysWhenLostAlready()
    {
        const QString reg = writeFile("again.csv", Header + Petar + ";Petar;12;A;A;;rezervni\r\n");
        const QString today = QDate::currentDate().toString("dd.MM.yyyy.");
        QCOMPARE(run(building({}, {"lost", Petar, reg})).exitCode, 0);
        // The new words come before the old note, joined by a semicolon. That is also the field
        // separator, so the note has to be quoted.
        QCOMPARE(readFile("again.csv"),
                 Header + Petar + ";Petar;12;N;N;;\"Izgubljen " + today + "; rezervni\"\r\n");
        const QByteArray before = fileBytes(reg);
        // --replace is given as well, yet no row may be added: the key was handled when it was
        // first reported, and a second report must not hand out another one.
        const Run again = run(building({}, {"lost", Petar, reg, "--replace", Novi}));
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.outLines(),
                 QStringList{"Ključ " + Petar + " je već prijavljen kao izgubljen " + today});
        QCOMPARE(fileBytes(reg), before);
    }

    // A text that is no key, or a key whose check byte is wrong, is a usage error.
    void refusesMalformedKeys_data()
    {
        QTest::addColumn<QStringList>("arguments"); // KEY stands for the key
        QTest::addColumn<QString>("key");
        // The first has the form of a key and fails only on its check byte, the second is no key
        // at all. With three commands each, they make six rows.
        for (const QString& key : {QStringLiteral("AE-000000598E15-01"), QStringLiteral("Petar")}) {
            QTest::addRow("history %s", qPrintable(key)) << QStringList{"history", "KEY"} << key;
            QTest::addRow("lost %s", qPrintable(key)) << QStringList{"lost", "KEY", "r.csv"} << key;
            QTest::addRow("show %s", qPrintable(key)) << QStringList{"show", "r.csv", "KEY"} << key;
        }
    }

    void refusesMalformedKeys()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, key);
        const QString reg = writeFile("r.csv", Header + Petar + ";Petar;12;A;A;;\r\n");
        const QByteArray before = fileBytes(reg);
        arguments.replace(arguments.indexOf("KEY"), key);
        // Puts the real path in place of the name. The pattern is anchored at both ends so that it
        // replaces only an argument that is exactly r.csv; the history rows have none and stay as
        // they are.
        arguments.replaceInStrings(QRegularExpression("^r\\.csv$"), reg);
        const Run r = run(building({}, arguments));
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.err, "zelvo40dx-cli: " + key +
                            " nije ispravan ID ključa (pogledajte zelvo40dx-cli --help)\n");
        // The key is checked before the register is touched, which matters most for lost, the one
        // command here that writes it.
        QCOMPARE(fileBytes(reg), before);
    }

    // A key-list file given as a register, and a row short of its header.
    void refusesWhatIsNoRegister()
    {
        const QString list = path("ulaz.zvk");
        QVERIFY(WriteKeyList(list, {{Petar, "Petar", 12, Active}}));
        const Run zvk = run(building({}, {"show", list}));
        QCOMPARE(zvk.exitCode, 1);
        QCOMPARE(zvk.err, "zelvo40dx-cli: " + list +
                              ": Registar nije učitan: Datoteka je lista ključeva (.zvk), a ne "
                              "registar zgrade.\n");
        // Five fields against the header's seven, because the empty garage and note fields lack
        // their semicolons. The header counts as row 1, so the fault is in row 2.
        const QString shortRow = writeFile("short.csv", Header + Petar + ";Petar;12;A;A\r\n");
        QCOMPARE(run(building({}, {"show", shortRow})).err,
                 "zelvo40dx-cli: " + shortRow +
                     ": Registar nije učitan: red 2: 5 polja, zaglavlje ima 7\n");
    }

    void printsTheRegister()
    {
        const QString reg = writeFile("print.csv", Header + Petar + ";Petar;12;A;A;;\r\n");
        const Run r = run(building({}, {"register", reg, path("print.pdf")}));
        QCOMPARE(r.exitCode, 0);
        QFile pdf(path("print.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF"));

        // A row that list refuses is refused with list's reason, and nothing is printed.
        const QString wrong = QStringLiteral("AE-000000598E15-01");
        // The header is row 1 and Petar row 2, so the key with the wrong check byte is in row 3.
        const QString bad = writeFile("bad.csv", Header + Petar + ";Petar;12;A;A;;\r\n" + wrong +
                                                     ";Neko;3;A;;;\r\n");
        const Run refused = run(building({}, {"register", bad, path("bad.pdf")}));
        QCOMPARE(refused.exitCode, 1);
        // RowFault supplies the expected reason, so the test holds register and list to the same
        // wording without repeating it.
        QCOMPARE(refused.errLines().last(),
                 "zelvo40dx-cli: " + bad +
                     ": Registar nije učitan: red 3: " + RowFault({wrong, "Neko", 3, Active}));
        QVERIFY(!QFile::exists(path("bad.pdf")));
    }

    void refusesUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("apply without --yes") << QStringList{"apply", "r.csv"};
        QTest::newRow("--prefer outside adopt") << QStringList{"status", "r.csv", "--prefer", "A"};
        QTest::newRow("--simulated without a name")
            << QStringList{"--simulated", "a.json", "status", "r.csv"};
        // A key and --apartment are each a filter for show, and it takes only one at a time.
        QTest::newRow("two filters") << QStringList{"show", "r.csv", Petar, "--apartment", "3"};
        QTest::newRow("unknown subcommand") << QStringList{"demolish", "r.csv"};
    }

    void refusesUsage()
    {
        QFETCH(QStringList, arguments);
        // Status 2 tells wrong arguments from a failure during the work, which gives 1.
        QCOMPARE(run(QStringList{"building"} + arguments).exitCode, 2);
    }

    // An apply of four entrances killed while every worker is uploading, the apply and its
    // workers at once: each attempt is on record by its `započeto` line and its snapshots, the
    // records hold whole lines only, status reports every entrance prekinuto, and the window's
    // next connect would offer each entrance's table back, saying that its device still holds
    // the old list (a simulated device keeps its state only when its run ends).
    void aKilledApplyIsOnRecord()
    {
        const QStringList all = {"Ulaz A", "Ulaz B", "Ulaz C", "Ulaz D"};
        for (const QString& name : all)
            writeEntrance(name, {{Petar, "Petar", 12, Active}});
        // Header names only three entrances, so this register brings its own with four. Every
        // device holds Petar and is to receive Čedomir: one key before, two after, one added.
        const QString reg =
            writeFile("killed.csv", "ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz B;Ulaz C;Ulaz D;"
                                    "Napomena\r\n" +
                                        Petar + ";Petar;12;A;A;A;A;\r\n" + Cedomir +
                                        ";Čedomir;7;A;A;A;A;\r\n");
        QProcess apply;
        // Runs in the child before the tool starts and makes it the leader of a process group of
        // its own. The workers it starts belong to that group, so one signal reaches them all
        // without hitting the test.
        apply.setChildProcessModifier([] { ::setpgid(0, 0); });
        apply.start(ZELVO_CLI, building(all, {"apply", reg, "--yes", "--simulated-latency", "3"}));
        QVERIFY(apply.waitForStarted());
        const QString journal = backups() + "/Dnevnik upisa.csv";
        // While the journal cannot be read yet, the count is 0 and the waiting goes on.
        const auto started = [&] {
            const auto entries = ReadUploadJournal(journal);
            return entries ? entries->size() : 0;
        };
        // Waits until all four attempts are on record, for at most 30 seconds. Killing earlier
        // would leave entrances without a line in the journal.
        QTRY_COMPARE_WITH_TIMEOUT(started(), 4, 30000);
        // A negative number addresses the whole process group. SIGKILL cannot be caught, so no
        // process gets to tidy up or add a final line. The number has to be taken before
        // waitForFinished, after which processId() is 0.
        QCOMPARE(::kill(-pid_t(apply.processId()), SIGKILL), 0);
        QVERIFY(apply.waitForFinished());

        const QList<UploadJournalEntry> entries = ReadUploadJournal(journal).value();
        QCOMPARE(entries.size(), 4);
        QStringList names;
        for (const UploadJournalEntry& entry : entries) {
            QCOMPARE(entry.result, JournalResult::Started);
            QCOMPARE(entry.changes.added, 1);
            // The file for the write holds the new table, Petar and Čedomir; the one from before
            // holds Petar alone. Both must be complete although the upload was not.
            QCOMPARE(ReadKeyList(backups() + u'/' + entry.writtenFile).rows.size(), 2);
            QCOMPARE(ReadKeyList(backups() + u'/' + entry.beforeFile).rows.size(), 1);
            names << entry.identification;
        }
        // The workers begin in no fixed order, so the names are sorted before they are compared
        // with the entrances.
        std::sort(names.begin(), names.end());
        QCOMPARE(names, all);
        for (const QString& name :
             {QStringLiteral("Dnevnik upisa.csv"), QStringLiteral("Dnevnik promena.csv")}) {
            const QString text = readFile(backups() + u'/' + name);
            // A record cut off in the middle would lack its line end, and an empty line would show
            // as two line ends in a row.
            QVERIFY2(text.endsWith("\r\n") && !text.contains("\r\n\r\n"), qPrintable(name));
        }

        const Run status = run(building(all, {"status", reg}));
        QCOMPARE(status.exitCode, 1);
        for (const UploadJournalEntry& entry : entries) {
            QVERIFY2(status.outLines().contains("  " + InterruptedAttemptText(entry)),
                     qPrintable(status.out));
            const QString dump = path(entry.identification + ".zvk");
            // Reads the device through the tool itself, to get the list that the next check
            // compares with the saved tables.
            QCOMPARE(run({"device", "--simulated", statePath(entry.identification), "dump", dump})
                         .exitCode,
                     0);
            // The device still has one key while the saved table has two, so the table is
            // unfinished and is offered, with the question saying that the old list is still
            // there.
            const std::optional<UnfinishedTable> offered =
                FindUnfinishedTable(backups(), entry.identification, ReadKeyList(dump).rows);
            QVERIFY(offered);
            QCOMPARE(offered->path, backups() + u'/' + entry.writtenFile);
            QVERIFY(UnfinishedTableQuestion(*offered).contains(
                "Uređaj i dalje sadrži staru listu ključeva."));
        }

        // Not attached, an entrance is known only by its record: cut off, not in line.
        const Run absent = run(building(all.mid(0, 3), {"status", reg}));
        QCOMPARE(absent.exitCode, 1);
        // The entry is sure to be found: the names were compared with all four entrances above,
        // and a failed comparison ends the test.
        const auto lastEntrance = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
            return e.identification == "Ulaz D";
        });
        // Here the text stands on the entrance's own line, while for an attached entrance it is an
        // indented line within the block.
        QVERIFY(absent.outLines().contains("Ulaz D: " + InterruptedAttemptText(*lastEntrance)));

        // Applied again to the end, every entrance is in line and nothing is cut off.
        QCOMPARE(run(building(all, {"apply", reg, "--yes"})).exitCode, 0);
        const Run again = run(building(all, {"status", reg}));
        QCOMPARE(again.exitCode, 0);
        QVERIFY(!again.out.contains(JournalResult::Cancelled));
    }
};

// Gives the test a main function with a QCoreApplication, so it runs without a display. The
// generated moc file must be included after it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestBuildingCli)
#include "test_BuildingCli.moc"
