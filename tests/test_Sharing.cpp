/*
 * Checks end to end that edits made in separate data folders meet correctly in one git repository,
 * and that the overview commands read the shared result. A typical test has setUpOffice build a
 * fresh office and two laptops, changes files through write or a command, runs syncs, then
 * compares both folders with the office's main branch. The order of syncs is part of a test: the
 * first laptop to sync gets its commits in first, the second merges and sends, and the first needs
 * another sync to receive that merge. Folders of one test persist beside those of the others, told
 * apart by name.
 */
#include "keys/KeyListFile.h"
#include "sim/Device.h"
#include "sim/StateFile.h"
#include "support/BuildingKeys.h"
#include "support/CliRun.h"
#include "support/SharedRegister.h"
#include "support/SimulatedKeys.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Two operators' laptops sharing their data folders through a bare repository in a temporary
// folder, the office, reached by file://; the real git, the tool run as a process.

namespace {

// Relative to a data folder, and also the path inside the repository, so the same constant serves
// read, write and officeFile.
const QString Journal = QStringLiteral("Rezervne kopije/Dnevnik upisa.csv");

// Whether a git process works inside the folder.
bool gitRunsIn(const QString& folder)
{
    // The cwd links in /proc hold resolved paths, so the folder is resolved too before the two are
    // compared. The folder must exist: for one that doesn't, canonicalFilePath is empty and any
    // absolute path would match.
    const QString top = QFileInfo(folder).canonicalFilePath();
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        // Entries of /proc that are not processes have no comm to open and are skipped, as is a
        // process that ended since the listing. The prefix test also accepts git's helpers whose
        // names begin with git.
        QFile comm("/proc/" + pid + "/comm");
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("git"))
            continue;
        // The slash keeps a sibling out: for /tmp/x-ana a process in /tmp/x-ana/.git counts, one
        // in /tmp/x-ana2 does not.
        const QString cwd = QFileInfo("/proc/" + pid + "/cwd").symLinkTarget();
        if (cwd == top || cwd.startsWith(top + u'/'))
            return true;
    }
    return false;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase first, and calls a
// test once for each row of the slot with its name and _data. The helpers above the slots are
// ordinary members, so they are not run as tests. One object and one temporary folder serve the
// whole run.
class TestSharing : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // The three paths are set anew by setUpOffice, so a test that uses them must call it first.
    QString office_;
    QString ana_;
    QString marko_;

    QString path(const QString& name) const { return dir_.filePath(name); }

    // The arguments begin with the subcommand: share(ana_, {"sync"}) runs "share --data-folder ANA
    // sync". The run is returned unchecked, for tests that expect a failure.
    CliRun share(const QString& folder, const QStringList& arguments) const
    {
        return RunCli(QStringList{"share", "--data-folder", folder} + arguments);
    }

    // Replaces the whole file, as WriteOnly truncates, and makes its parent folders. The file is
    // not opened as text, so the \r\n endings and the byte-order mark reach the disk as given. Git
    // is not told, so to the tool this is an edit made by hand.
    static void write(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(folder + u'/' + name).absolutePath());
        QFile file(folder + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A test that adds or renames entrances passes its own header; the rows must then have a field
    // for every column of it, the note at the end included.
    static void writeRegister(const QString& folder, const QString& rows,
                              const QString& header = Header)
    {
        write(folder, Register, Bom + (header + rows).toUtf8());
    }

    // A file that is not there gives a text no register or journal has, so a comparison fails
    // readably; killedSyncLosesNothing also tests for it to begin a journal. The mark's three
    // bytes are dropped so the result compares directly with header and rows.
    static QString read(const QString& folder, const QString& name)
    {
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("(missing)");
        const QByteArray bytes = file.readAll();
        return QString::fromUtf8(bytes.startsWith(Bom) ? bytes.mid(3) : bytes);
    }

    // For syncs that must succeed. A failed check returns from this helper only and the calling
    // test runs on, with the failure already recorded. Tests of a refused or conflicting sync call
    // share themselves and check the exit code.
    void synced(const QString& folder)
    {
        const CliRun sync = share(folder, {"sync"});
        QVERIFY2(sync.exitCode == 0, qPrintable(sync.out + sync.err));
    }

    // The office, Ana's laptop sharing a register with it and Marko's cloned from it.
    void setUpOffice(const QString& rows = PetarRow + DjurdjaRow)
    {
        // Test name and row keep the folders of two runs apart: the row "local" gives
        // conflictKeepsTheLocalValue-local-ana. A test without rows has an empty second part.
        const QString tag =
            QStringLiteral("%1-%2").arg(QTest::currentTestFunction(), QTest::currentDataTag());
        office_ = path(tag + "-office.git");
        ana_ = path(tag + "-ana");
        marko_ = path(tag + "-marko");
        // The order is fixed: the bare repository must exist before init sends to it, and the
        // register must be in Ana's folder before init so that Marko's clone brings it. The last
        // comparison proves that it went all the way through.
        QCOMPARE(git(dir_.path(), {"init", "--quiet", "--bare", office_}).exitCode, 0);
        writeRegister(ana_, rows);
        const CliRun init =
            share(ana_, {"init", "--remote", "file://" + office_, "--operator", "Ana"});
        QVERIFY2(init.exitCode == 0, qPrintable(init.err));
        const CliRun clone =
            share(marko_, {"clone", "file://" + office_, "--operator", "Marko Marković"});
        QVERIFY2(clone.exitCode == 0, qPrintable(clone.err));
        QCOMPARE(read(marko_, Register), read(ana_, Register));
    }

    // A bare repository has no working files, so the content is taken from the commit at the tip
    // of main. It therefore shows what was really pushed.
    QString officeFile(const QString& name) const
    {
        return git(office_, {"show", "main:" + name}).out; // read without its byte-order mark
    }

    // Writes the state of an authorised device to a file the tool opens with --simulated, and
    // returns its path. The rows fill the slots from 0; without rows no key is added to the
    // installed device. Names must fit Latin-1, which has no š or ž, so entrances are spelled like
    // "Dusana A". The test's name in the path keeps equal entrance names of two tests apart.
    QString simulatedEntrance(const QString& name, const QList<KeyRecord>& rows = {})
    {
        sim::Device device = InstalledDevice();
        device.identification = name.toLatin1();
        device.authorised = true;
        for (int slot = 0; slot < rows.size(); ++slot)
            PutKey(device, slot, rows[slot]);
        const QString state =
            path(QStringLiteral("%1-%2.json").arg(QTest::currentTestFunction(), name));
        sim::saveDeviceState(state, device, nullptr);
        return state;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Set before the first process starts, since the tool and git inherit this environment. A
        // developer's own name, hooks or merge settings would otherwise leak into the results.
        qputenv("HOME", path("home").toUtf8()); // no global git configuration, no documents
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
    }

    // Each row holds a full command line and a fragment of the first line of its error output.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("no subcommand") << QStringList{"share"} << "share: nedostaje podkomanda";
        QTest::newRow("init without an operator")
            << QStringList{"share", "init"} << "init traži --operator IME";
        QTest::newRow("an operator for sync") << QStringList{"share", "sync", "--operator", "Ana"}
                                              << "--operator ide samo uz init i clone";
        QTest::newRow("resolve without a side") << QStringList{"share", "resolve", "a.csv"}
                                                << "resolve traži --take local ili --take remote";
        QTest::newRow("resolve of a key without its field")
            << QStringList{"share", "resolve", "a.csv", Petar, "--take", "local"}
            << "resolve prima REG ili REG KLJUČ POLJE";
        QTest::newRow("resolve of standard input")
            << QStringList{"share", "resolve", "-", "--take", "local"} << "ne ide uz resolve";
        QTest::newRow("a key that is none")
            << QStringList{"share", "log", "--key", "x"} << "--key traži ID ključa";
        QTest::newRow("portfolio find without a text")
            << QStringList{"portfolio", "find"} << "portfolio find: pogrešan broj argumenata";
    }

    // Refused before anything is done, as every command's usage errors are.
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const CliRun run = RunCli(arguments);
        // The exit codes these tests tell apart: 0 for success, 1 for a command that failed or a
        // status that found something to act on, 2 for wrong usage, 3 for a sync stopped by a
        // conflict or an unreadable register.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errLines().value(0).contains(error), qPrintable(run.err));
    }

    void setUpWritesTheRepository()
    {
        setUpOffice();
        // The address is made from the operator's name: lower case, ć written as c, the space as a
        // dot.
        QCOMPARE(git(marko_, {"config", "user.email"}).out.trimmed(),
                 "marko.markovic@zelvo40dx.invalid");
        // Git replaces %O, %A, %B and %P with the ancestor, our version, their version and the
        // path. The quotes around the program keep a path with spaces one word in the shell.
        QVERIFY(git(marko_, {"config", "merge.zelvo-registar.driver"})
                    .out.startsWith("'" ZELVO_CLI "' share merge-file %O %A %B %P"));
        // The attributes only name the driver and travel with the repository; the command behind
        // the name is in the local configuration, which git does not clone. Each laptop therefore
        // needs both.
        QVERIFY(read(marko_, ".gitattributes").contains("Zgrada/*.csv merge=zelvo-registar"));
        QVERIFY(read(marko_, ".gitignore").contains("/Liste kljuceva/"));
        // A tool moved elsewhere: the next share command writes its path.
        QCOMPARE(git(ana_, {"config", "merge.zelvo-dnevnik.driver", "/old/zelvo40dx-cli"}).exitCode,
                 0);
        QCOMPARE(share(ana_, {"status"}).exitCode, 0);
        QVERIFY(git(ana_, {"config", "merge.zelvo-dnevnik.driver"}).out.startsWith("'" ZELVO_CLI));
        // A second init in a folder already shared is a failure that names the folder, not a usage
        // error.
        const CliRun again = share(ana_, {"init", "--operator", "Ana"});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(again.err.startsWith("zelvo40dx-cli: " + ana_ + ": "));
    }

    // A laptop that kept registers of its own before: they stay, one of the office's name
    // merged key by key, and the key lists stay out of the repository.
    void cloneKeepsWhatWasThere()
    {
        setUpOffice();
        const QString pera = path("clone-pera");
        const QString garage = "ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Garaza;Napomena\r\n";
        // Here the last A stands under Garaza, a column the office's register does not have, and
        // Ulaz B is absent.
        writeRegister(pera, row(Cedomir, "Čedomir;7;A;A;"), garage);
        // A building the office does not know, so there is nothing to merge it with.
        write(pera, "Zgrada/Njegoševa 7.csv",
              Bom + (garage + row(Cedomir, "Čedomir;7;A;;")).toUtf8());
        write(pera, "Liste kljuceva/stara.zvk", "lista");
        const CliRun clone = share(pera, {"clone", "file://" + office_, "--operator", "Pera"});
        QVERIFY2(clone.exitCode == 0, qPrintable(clone.err));
        // The laptop's columns keep their order and the office's extra Ulaz B goes in before the
        // note. So Petar's "1;A;A;" of the office becomes "1;A;;A;": Ulaz A set, Garaza empty,
        // Ulaz B set.
        QCOMPARE(read(pera, Register),
                 "ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Garaza;Ulaz B;Napomena\r\n" +
                     row(Cedomir, "Čedomir;7;A;A;;") + row(Petar, "Petar;1;A;;A;") +
                     row(Djurdja, "Đurđa;2;A;;;"));
        // Empty output means the merge was committed and the ignored key list is not reported as a
        // stray file.
        QCOMPARE(git(pera, {"status", "--porcelain"}).out, QString());
        QVERIFY(git(pera, {"ls-files"}).out.contains("Zgrada/Njegoševa 7.csv"));
        QVERIFY(!git(pera, {"ls-files"}).out.contains("Liste kljuceva"));
        // The clone took in the second register locally; this sync is what must have it at the
        // office.
        synced(pera);
        QVERIFY(officeFile("Zgrada/Njegoševa 7.csv").contains("Čedomir"));
        // An office that cannot be reached leaves the folder as it was.
        const QString lone = path("clone-lone");
        writeRegister(lone, PetarRow);
        const CliRun refused =
            share(lone, {"clone", "file://" + office_ + ".none", "--operator", "X"});
        QCOMPARE(refused.exitCode, 1);
        // Without this a failed clone would leave a repository behind, and the folder would count
        // as shared.
        QVERIFY(!QFile::exists(lone + "/.git"));
        QCOMPARE(read(lone, Register), Header + PetarRow);
    }

    // Ana renames Petar; Marko adds a garage column and moves Đurđa: both changes arrive.
    void differentKeysMerge()
    {
        setUpOffice();
        writeRegister(ana_, row(Petar, "Petar Petrović;1;A;A;") + DjurdjaRow);
        const QString garage =
            "ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz B;Garaza;Napomena\r\n";
        writeRegister(marko_, row(Petar, "Petar;1;A;A;;") + row(Djurdja, "Đurđa;5;A;;A;"), garage);
        // Three syncs: Ana sends, Marko merges hers with his and sends the result, Ana fetches it.
        // After two, her folder would still have no garage column.
        synced(ana_);
        synced(marko_);
        synced(ana_);
        const QString merged =
            garage + row(Petar, "Petar Petrović;1;A;A;;") + row(Djurdja, "Đurđa;5;A;;A;");
        QCOMPARE(read(marko_, Register), merged);
        QCOMPARE(read(ana_, Register), merged);
        QCOMPARE(officeFile(Register), merged);
        QCOMPARE(share(marko_, {"status"}).outLines().filter("Otvorenih sukoba"),
                 QStringList{"Otvorenih sukoba: 0"});
        // Git's own merge by hand follows the drivers too.
        writeRegister(ana_, row(Petar, "Petar Petrović;1;N;A;;") + row(Djurdja, "Đurđa;5;A;;A;"),
                      garage);
        QCOMPARE(share(ana_, {"sync"}).exitCode, 0);
        writeRegister(marko_, row(Petar, "Petar Petrović;1;A;A;;") + row(Djurdja, "Đurđa;5;A;;N;"),
                      garage);
        // With -a git commits only files it already tracks, which is enough for the register.
        QCOMPARE(git(marko_, {"commit", "-qam", "ručno"}).exitCode, 0);
        // Asks for a merge outright: the branches have diverged, and newer git refuses such a pull
        // when no way to reconcile them is configured.
        QCOMPARE(git(marko_, {"pull", "--quiet", "--no-rebase"}).exitCode, 0);
        QCOMPARE(read(marko_, Register),
                 garage + row(Petar, "Petar Petrović;1;N;A;;") + row(Djurdja, "Đurđa;5;A;;N;"));
    }

    // Both sides run the same conflict; only the side taken, and so the owner everyone ends up
    // with, differs.
    void conflictKeepsTheLocalValue_data()
    {
        QTest::addColumn<QString>("take");
        QTest::newRow("local") << "local";
        QTest::newRow("remote") << "remote";
    }

    // Both rename Petar: Marko's sync keeps his value, lists the conflict with both authors and
    // sends nothing until he takes a side.
    void conflictKeepsTheLocalValue()
    {
        QFETCH(QString, take);
        setUpOffice();
        writeRegister(ana_, row(Petar, "Petar Anin;1;A;A;") + DjurdjaRow);
        writeRegister(marko_, row(Petar, "Petar Markov;1;A;A;") + DjurdjaRow);
        // Ana must be first: her value is then already at the office, and the conflict arises on
        // Marko's laptop.
        synced(ana_);
        const CliRun sync = share(marko_, {"sync"});
        QCOMPARE(sync.exitCode, 3);
        QVERIFY2(sync.err.contains("otvorenih sukoba: 1"), qPrintable(sync.err));
        QCOMPARE(read(marko_, Register), Header + row(Petar, "Petar Markov;1;A;A;") + DjurdjaRow);
        const QString conflict = "sukob: " + Petar +
                                 ", Vlasnik ključa: ovde „Petar Markov“ (Marko Marković), "
                                 "druga strana „Petar Anin“ (Ana)";
        QCOMPARE(share(marko_, {"status"}).outLines().filter("sukob:"),
                 QStringList{"  Bulevar 12.csv: " + conflict});
        // The building's own status shows the same line without the file name, and an open
        // conflict is enough for exit code 1.
        const CliRun status =
            RunCli({"building", "--data-folder", marko_, "status", marko_ + u'/' + Register});
        QVERIFY2(status.outLines().contains(conflict), qPrintable(status.out));
        QCOMPARE(status.exitCode, 1);
        // The conflicts stay on this laptop; the register file itself is a valid register.
        QVERIFY(!git(marko_, {"ls-files"}).out.contains(".sukobi"));
        // Still Ana's value, since the conflicting sync pushed nothing of Marko's.
        QCOMPARE(officeFile(Register), Header + row(Petar, "Petar Anin;1;A;A;") + DjurdjaRow);

        // One field of one key is named here. It is the only conflict, so settling it also removes
        // the file of conflicts checked next.
        const CliRun resolved = share(
            marko_, {"resolve", marko_ + u'/' + Register, Petar, "Vlasnik ključa", "--take", take});
        QVERIFY2(resolved.exitCode == 0, qPrintable(resolved.err));
        QVERIFY(!QFile::exists(marko_ + "/Zgrada/.sukobi/Bulevar 12.csv"));
        // The building's history: the resolution, and both edits by hand of its register.
        const QStringList log = share(marko_, {"log", "--building", "Bulevar 12"}).outLines();
        // The newest entry is first. Its message records how many conflicts were settled and which
        // side was taken.
        QVERIFY2(log.value(0).endsWith("\tMarko Marković\tBulevar 12: razrešeno sukoba 1 (" +
                                       QString(take == "local" ? "zadržana vrednost ovog računara"
                                                               : "uzeta vrednost druge strane") +
                                       ")"),
                 qPrintable(log.join(u'\n')));
        QCOMPARE(log.filter("\tizmena van programa").size(), 2);
        QCOMPARE(share(marko_, {"log", "--building", "Njegoševa 7"}).out, QString());
        synced(marko_);
        synced(ana_);
        // Whichever side was taken, it has to win on both laptops: "remote" turns Marko's register
        // back to Petar Anin, "local" replaces Ana's value on hers.
        const QString owner = take == "local" ? "Petar Markov" : "Petar Anin";
        const QString merged = Header + row(Petar, owner + ";1;A;A;") + DjurdjaRow;
        QCOMPARE(read(marko_, Register), merged);
        QCOMPARE(read(ana_, Register), merged);
        QCOMPARE(share(marko_, {"resolve", marko_ + u'/' + Register, "--take", "local"}).exitCode,
                 1); // nothing left
    }

    // A register that does not read on one side is refused with the reader's error; nothing is
    // sent and the laptop's register stays as it was.
    void invalidRegisterIsRefused()
    {
        setUpOffice();
        // X is not a mark the reader accepts. Ana's own sync still passes and delivers it, so the
        // error surfaces where the register must be merged. It is named as row 2, column 4: the
        // header is row 1, and ID, owner and flat come before Ulaz A.
        writeRegister(ana_, row(Petar, "Petar;1;X;A;") + DjurdjaRow);
        synced(ana_);
        writeRegister(marko_, row(Petar, "Petar M.;1;A;A;") + DjurdjaRow);
        const CliRun sync = share(marko_, {"sync"});
        QCOMPARE(sync.exitCode, 3);
        QVERIFY2(sync.err.contains("Zgrada/Bulevar 12.csv: druga strana: red 2, kolona 4"),
                 qPrintable(sync.err));
        QCOMPARE(read(marko_, Register), Header + row(Petar, "Petar M.;1;A;A;") + DjurdjaRow);
        // MERGE_HEAD exists while a merge is unfinished. Its absence shows that the merge was
        // given up entirely, so the folder is not left in the middle of one.
        QVERIFY(!QFile::exists(marko_ + "/.git/MERGE_HEAD"));
        QCOMPARE(officeFile(Register), Header + row(Petar, "Petar;1;X;A;") + DjurdjaRow);
    }

    // Uploads on both laptops before either syncs: one journal of every line, in time order;
    // each upload is a commit of its own, and the lines name their operators.
    void journalsAndSnapshotsUnite()
    {
        setUpOffice();
        const QString ulazA = simulatedEntrance("Ulaz A");
        const QString list = path("keys.zvk");
        QVERIFY(WriteKeyList(list, {{Petar, "Petar", 1, "Aktivan"}}));
        // Both laptops write to the same simulated entrance. The pause matters because the journal
        // is ordered by times that count whole seconds; lines of two uploads within one second
        // would have no certain order.
        const auto upload = [&](const QString& folder) {
            const CliRun run = RunCli(
                {"device", "--simulated", ulazA, "upload", list, "--yes", "--data-folder", folder});
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            QTest::qWait(1100); // the next line a second later
        };
        // Marko's upload lies between Ana's two, so joining the journals end to end would give
        // Ana's four lines together and fail the operator check below.
        upload(ana_);
        upload(marko_);
        upload(ana_);
        // The entrance already holds this list by the third upload, hence three zeros; it is
        // committed all the same.
        QCOMPARE(git(ana_, {"log", "-1", "--format=%s"}).out.trimmed(),
                 "Ulaz A: upisano (novih 0, obrisanih 0, izmenjenih 0)");
        // Snapshots of one name from the two laptops, as two uploads of one second make them.
        write(ana_, "Rezervne kopije/Upis_Ulaz B_2027-01-04_22-40-00.zvk", "ana");
        write(marko_, "Rezervne kopije/Upis_Ulaz B_2027-01-04_22-40-00.zvk", "marko");
        synced(ana_);
        synced(marko_);
        synced(ana_);
        const QString journal = read(ana_, Journal);
        QCOMPARE(read(marko_, Journal), journal);
        QStringList lines = journal.split("\r\n", Qt::SkipEmptyParts);
        QVERIFY(lines.takeFirst().endsWith(";Operater"));
        // Each attempt's started line and its result.
        QCOMPARE(lines.size(), 6);
        QStringList operators;
        QStringList times;
        // The time is the first field and the operator the last, so the fields between them do not
        // matter here.
        for (const QString& line : lines) {
            operators.append(line.section(u';', -1));
            times.append(line.section(u';', 0, 0));
        }
        QCOMPARE(operators,
                 (QStringList{"Ana", "Ana", "Marko Marković", "Marko Marković", "Ana", "Ana"}));
        // The times are written from the year down to the second with an equal offset, so sorting
        // them as text is sorting by time.
        QStringList sorted = times;
        sorted.sort();
        QCOMPARE(times, sorted);
        // The one that reached the office first keeps the name.
        for (const QString& folder : {ana_, marko_}) {
            // Ana synced first, so hers keeps the name and Marko's gets _2 before the extension.
            // Both laptops must settle on the same names.
            QCOMPARE(read(folder, "Rezervne kopije/Upis_Ulaz B_2027-01-04_22-40-00.zvk"), "ana");
            QCOMPARE(read(folder, "Rezervne kopije/Upis_Ulaz B_2027-01-04_22-40-00_2.zvk"),
                     "marko");
        }
        // The history counts commits, one for each upload, where the journal has two lines for
        // each. Marko's is the middle one of the three.
        const QStringList log = share(ana_, {"log", "--entrance", "Ulaz A"}).outLines();
        QCOMPARE(log.size(), 3);
        QVERIFY2(log[1].contains("\tMarko Marković\tUlaz A: upisano"), qPrintable(log[1]));
    }

    // Marko pushes between Ana's fetch and her push: her push is refused, she fetches, merges
    // and pushes again.
    void refusedPushIsMergedAgain()
    {
        setUpOffice();
        writeRegister(marko_, row(Petar, "Petar M.;1;A;A;") + DjurdjaRow);
        // Committed but not pushed: the hook below sends it at the right moment.
        QCOMPARE(git(marko_, {"commit", "-qam", "Marko"}).exitCode, 0);
        writeRegister(ana_, PetarRow + row(Djurdja, "Đurđa A.;2;A;;"));
        const QString hook = ana_ + "/.git/hooks/pre-push";
        // Git runs pre-push after it has looked at the office and before it sends. The marker file
        // lets the second push pass untouched. Git hands its hooks variables such as GIT_DIR that
        // point to Ana's repository; unless they are unset, git -C would still work on hers
        // instead of Marko's.
        write(ana_, ".git/hooks/pre-push",
              QStringLiteral("#!/bin/sh\n"
                             "[ -e .git/once ] && exit 0\n"
                             "touch .git/once\n"
                             "unset $(git rev-parse --local-env-vars)\n"
                             "git -C '%1' push --quiet origin HEAD:refs/heads/main\n")
                  .arg(marko_)
                  .toUtf8());
        // Git skips a hook that is not executable, and then no push would be refused.
        QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const CliRun sync = share(ana_, {"sync"});
        QVERIFY2(sync.exitCode == 0, qPrintable(sync.out + sync.err));
        // Proves that the second round took place; the merged register alone would not show it.
        QVERIFY2(sync.out.contains("spajam ponovo"), qPrintable(sync.out));
        const QString merged =
            Header + row(Petar, "Petar M.;1;A;A;") + row(Djurdja, "Đurđa A.;2;A;;");
        QCOMPARE(officeFile(Register), merged);
    }

    // Each laptop merged the other's commit by hand with git before either synced: the two
    // histories part at two places, and the sync merges on git's choice of them.
    void handMergesOnBothSides()
    {
        setUpOffice();
        writeRegister(ana_, row(Petar, "Petar A.;1;A;A;") + DjurdjaRow);
        QCOMPARE(git(ana_, {"commit", "-qam", "Ana"}).exitCode, 0);
        writeRegister(marko_, PetarRow + row(Djurdja, "Đurđa M.;2;A;;"));
        QCOMPARE(git(marko_, {"commit", "-qam", "Marko"}).exitCode, 0);
        // Both fetches come before either merge. If Marko fetched after Ana had merged, he would
        // merely move forward to her merge commit and the histories would not cross.
        QCOMPARE(git(ana_, {"fetch", "--quiet", marko_, "main"}).exitCode, 0);
        QCOMPARE(git(marko_, {"fetch", "--quiet", ana_, "main"}).exitCode, 0);
        for (const QString& folder : {ana_, marko_})
            QCOMPARE(git(folder, {"merge", "--quiet", "--no-edit", "FETCH_HEAD"}).exitCode, 0);
        // New edits on top of the crossed merges, to different keys: Petar's flat becomes 7 on one
        // side, Đurđa's 8 on the other, so no conflict is due.
        writeRegister(ana_, row(Petar, "Petar A.;7;A;A;") + row(Djurdja, "Đurđa M.;2;A;;"));
        writeRegister(marko_, row(Petar, "Petar A.;1;A;A;") + row(Djurdja, "Đurđa M.;8;A;;"));
        synced(ana_);
        synced(marko_);
        synced(ana_);
        const QString merged =
            Header + row(Petar, "Petar A.;7;A;A;") + row(Djurdja, "Đurđa M.;8;A;;");
        QCOMPARE(read(ana_, Register), merged);
        QCOMPARE(read(marko_, Register), merged);
        QCOMPARE(officeFile(Register), merged);
    }

    // The office out of reach: the commits wait, nothing is lost, a later sync delivers them.
    void unreachableOfficeWaits()
    {
        setUpOffice();
        // The command changes the register and commits it itself, which is the one change counted
        // as waiting below.
        QCOMPARE(RunCli({"building", "--data-folder", ana_, "lost", Petar, ana_ + u'/' + Register})
                     .exitCode,
                 0);
        // Moving the repository away makes its address fail; moving it back restores it with its
        // history.
        QVERIFY(QFile::rename(office_, office_ + ".away"));
        const CliRun sync = share(ana_, {"sync"});
        QCOMPARE(sync.exitCode, 1);
        QVERIFY2(sync.err.contains("kancelarija nije dostupna") &&
                     sync.err.contains("1 izmena čeka"),
                 qPrintable(sync.err));
        QVERIFY(share(ana_, {"status"}).outLines().contains("Izmena čeka slanje: 1"));
        QVERIFY(QFile::rename(office_ + ".away", office_));
        synced(ana_);
        // Both entrances went from A to N and the note was begun; the check stops where the rest
        // of the note follows.
        QVERIFY(officeFile(Register).contains(Petar + ";Petar;1;N;N;Izgubljen "));
        // The entry is the command's own, not one for an edit by hand: the delayed sync delivered
        // the commit unchanged.
        QVERIFY(share(ana_, {"log"})
                    .outLines()
                    .value(0)
                    .endsWith("\tAna\tBulevar 12: izgubljen ključ " + Petar));
        QVERIFY(share(ana_, {"status"}).outLines().contains("Izmena čeka slanje: 0"));
    }

    // A lock a killed git left behind is taken away when no git works there; a file changed by
    // hand is committed as such.
    void staleLockIsRecovered()
    {
        setUpOffice();
        // Git creates this file while it writes the index and refuses to begin while one exists,
        // so a leftover would block every later commit.
        write(ana_, ".git/index.lock", "");
        writeRegister(ana_, row(Petar, "Petar R.;1;A;A;") + DjurdjaRow);
        const CliRun sync = share(ana_, {"sync"});
        QVERIFY2(sync.exitCode == 0, qPrintable(sync.err));
        QVERIFY(sync.out.contains("Uklonjena brava koju je ostavio prekinut git: .git/index.lock"));
        // Merge commits are passed over, so the subject read is that of the commit holding the
        // edit.
        QCOMPARE(git(ana_, {"log", "-1", "--no-merges", "--format=%s"}).out.trimmed(),
                 "izmena van programa");
        QVERIFY(officeFile(Register).contains("Petar R."));

        // While a git works in the repository its lock is its own: the sync leaves it be.
        write(ana_, ".git/index.lock", "");
        QProcess running;
        running.setWorkingDirectory(ana_);
        // Started in Ana's folder, since a process is assigned to a repository by its working
        // directory.
        running.start("git", {"cat-file", "--batch"}); // waits for its input
        QVERIFY(running.waitForStarted());
        // Polled until /proc shows the process, so the sync is not started before there is a git
        // for it to find.
        QTRY_VERIFY(gitRunsIn(ana_));
        const CliRun refused = share(ana_, {"sync"});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains("u spremištu radi git (proces "), qPrintable(refused.err));
        QVERIFY(QFile::exists(ana_ + "/.git/index.lock"));
        // The end of its input ends git cat-file. The same lock is now a leftover, and the next
        // sync may remove it.
        running.closeWriteChannel();
        QVERIFY(running.waitForFinished());
        synced(ana_);
        QVERIFY(!QFile::exists(ana_ + "/.git/index.lock"));
    }

    // The tool killed at random moments of a sync: the next sync completes, the repository is
    // whole and every line of both laptops is in it.
    void killedSyncLosesNothing()
    {
        setUpOffice();
        QStringList expected;
        // Adds one line at minute i and remembers it without its \r\n, in the form the final split
        // gives. A folder with no journal yet gets the header first.
        const auto addLine = [&](const QString& folder, int i, const QString& who) {
            const QString line =
                QStringLiteral("2027-01-04T10:%1:00+01:00;Ulaz A;uspešno;1;0;0;0;;;%2\r\n")
                    .arg(i, 2, 10, QChar(u'0'))
                    .arg(who);
            const QString journal = read(folder, Journal);
            write(
                folder, Journal,
                Bom +
                    (journal == "(missing)" ? "Datum i vreme;Identifikacija;Operater\r\n" : journal)
                        .toUtf8() +
                    line.toUtf8());
            expected.append(line.chopped(2));
        };
        // Each edits one key's owner in the register as well.
        const auto setOwner = [&](const QString& folder, const QString& key, const QString& owner) {
            QStringList lines = read(folder, Register).split("\r\n");
            for (QString& line : lines) {
                if (line.startsWith(key + u';')) {
                    QStringList fields = line.split(u';');
                    fields[1] = owner;
                    line = fields.join(u';');
                }
            }
            write(folder, Register, Bom + lines.join("\r\n").toUtf8());
        };
        // Marko writes the even minutes 0 to 38 and Ana the odd 1 to 39, so the 40 lines are all
        // different. Each changes the owner of a different key, so no conflict can stop a sync.
        for (int i = 0; i < 20; ++i) {
            addLine(marko_, 2 * i, "Marko");
            setOwner(marko_, Djurdja, QStringLiteral("Đurđa %1").arg(i));
            synced(marko_);
            addLine(ana_, 2 * i + 1, "Ana");
            setOwner(ana_, Petar, QStringLiteral("Petar %1").arg(i));
            QProcess sync;
            // Started directly, because the test needs the process id while the sync is still
            // running.
            sync.start(ZELVO_CLI, {"share", "--data-folder", ana_, "sync"});
            QVERIFY(sync.waitForStarted());
            // From 0 to 249 ms, so the kill lands at a different step from round to round, or
            // after the end.
            QTest::qWait(int(QRandomGenerator::global()->bounded(250)));
            // SIGKILL cannot be caught, so the tool has no chance to tidy up.
            if (const qint64 pid = sync.processId(); pid > 0) // 0 once it has ended
                ::kill(pid_t(pid), SIGKILL);
            sync.waitForFinished();
            // Only the tool was killed; a git it had started may still be writing. The next round
            // must not edit the folder until that one is gone.
            QTRY_VERIFY_WITH_TIMEOUT(!gitRunsIn(ana_), 60000);
        }
        // Two syncs are enough: Marko's last one succeeded, so only Ana can have something unsent,
        // and he then fetches it.
        synced(ana_);
        synced(marko_);
        QCOMPARE(git(ana_, {"fsck", "--no-progress"}).exitCode, 0);
        QCOMPARE(git(office_, {"fsck", "--no-progress"}).exitCode, 0);
        // The lines differ first in the minute, written with two digits, so text order is time
        // order, the order the merged journals must have.
        std::sort(expected.begin(), expected.end());
        for (const QString& journal :
             {read(ana_, Journal), read(marko_, Journal), officeFile(Journal)}) {
            QStringList lines = journal.split("\r\n", Qt::SkipEmptyParts).mid(1);
            QCOMPARE(lines, expected);
        }
        // The values of the last round, i = 19: no later edit was lost and no earlier one came
        // back.
        const QString registerText =
            Header + row(Petar, "Petar 19;1;A;A;") + row(Djurdja, "Đurđa 19;2;A;;");
        QCOMPARE(read(ana_, Register), registerText);
        QCOMPARE(read(marko_, Register), registerText);
        QCOMPARE(git(ana_, {"status", "--porcelain"}).out, QString());
    }

    // Marko's upload to Ulaz A, synced: Ana's status of the entrance, not attached, compares
    // with it and names him; an upload of his that did not finish makes it "prekinuto".
    void statusUsesTheOtherOperatorsUpload()
    {
        setUpOffice(row(Petar, "Petar;1;A;;"));
        const QString ulazA = simulatedEntrance("Ulaz A");
        const CliRun apply =
            RunCli({"building", "--data-folder", marko_, "--simulated", "Ulaz A=" + ulazA, "apply",
                    marko_ + u'/' + Register, "--yes", "--entrance", "Ulaz A"});
        QVERIFY2(apply.exitCode == 0, qPrintable(apply.out + apply.err));
        // The simulated entrance started without Petar, hence one new key.
        QCOMPARE(git(marko_, {"log", "-1", "--format=%s"}).out.trimmed(),
                 "Ulaz A, Bulevar 12: upisano i provereno (novih 1, obrisanih 0, izmenjenih 0)");
        synced(marko_);
        synced(ana_);
        // No --simulated here, so the answer can come only from what the sync brought to Ana's
        // folder.
        const CliRun status = RunCli({"building", "--data-folder", ana_, "status",
                                      ana_ + u'/' + Register, "--entrance", "Ulaz A"});
        QCOMPARE(status.exitCode, 0);
        QVERIFY2(status.outLines().value(1).startsWith("  poslednji upis ") &&
                     status.outLines().value(1).endsWith(", Marko Marković"),
                 qPrintable(status.out));

        const QString journal = read(marko_, Journal);
        QStringList lines = journal.split("\r\n", Qt::SkipEmptyParts);
        QString later = lines.last();
        // Makes a later attempt out of the last line: the result becomes an error and everything
        // before the first semicolon is replaced by a time in 2099, so it is the newest. The
        // operator at the end of the line stays Marko.
        later.replace(";uspešno;", ";greška;");
        later = "2099-01-01T00:00:00+01:00" + later.mid(later.indexOf(u';'));
        write(marko_, Journal, Bom + (journal + later + "\r\n").toUtf8());
        synced(marko_);
        synced(ana_);
        const CliRun interrupted = RunCli({"building", "--data-folder", ana_, "status",
                                           ana_ + u'/' + Register, "--entrance", "Ulaz A"});
        QCOMPARE(interrupted.exitCode, 1);
        const QString line = interrupted.outLines().value(0);
        QVERIFY2(line.startsWith("Ulaz A: prekinuto: upis od 01.01.2099. 00:00 nije završen (") &&
                     line.endsWith("), Marko Marković"),
                 qPrintable(interrupted.out));
    }

    // Three buildings uploaded from Marko's laptop, seen from Ana's: one entrance never written,
    // one lost key still active at its door, the rest in line.
    void portfolioOverview()
    {
        setUpOffice(row(Petar, "Petar;1;A;;") + row(Djurdja, "Đurđa;2;;A;"));
        const QString bulevar =
            "ID ključa;Vlasnik ključa;Stan br.;Bulevar A;Bulevar B;Napomena\r\n";
        // The same building with its entrances renamed: Petar has only Bulevar A, Đurđa only
        // Bulevar B.
        writeRegister(marko_, row(Petar, "Petar;1;A;;") + row(Djurdja, "Đurđa;2;;A;"), bulevar);
        write(marko_, "Zgrada/Cara Dušana 3.csv",
              Bom + ("ID ključa;Vlasnik ključa;Stan br.;Dusana A;Napomena\r\n" +
                     row(Cedomir, "Čedomir;3;A;") + row(Extra, "Mira;4;A;"))
                        .toUtf8());
        write(marko_, "Zgrada/Njegoševa 7.csv",
              Bom + ("ID ključa;Vlasnik ključa;Stan br.;Njegoseva;Napomena\r\n" +
                     row(Djurdja, "Đurđa;9;A;"))
                        .toUtf8());
        // Gives each entrance a simulated device of its own, to which only its register is
        // written.
        const auto apply = [&](const QString& reg, const QString& entrance) {
            const CliRun run = RunCli({"building", "--data-folder", marko_, "--simulated",
                                       entrance + u'=' + simulatedEntrance(entrance), "apply",
                                       marko_ + "/Zgrada/" + reg, "--yes", "--entrance", entrance});
            QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        };
        apply("Bulevar 12.csv", "Bulevar A");
        apply("Cara Dušana 3.csv", "Dusana A");
        apply("Njegoševa 7.csv", "Njegoseva");
        // After the upload on purpose: the register now has the key as lost, while the last write
        // to Dusana A still left it active.
        QCOMPARE(RunCli({"building", "--data-folder", marko_, "lost", Cedomir,
                         marko_ + "/Zgrada/Cara Dušana 3.csv"})
                     .exitCode,
                 0);
        synced(marko_);
        synced(ana_);
        const CliRun status = RunCli({"portfolio", "--data-folder", ana_, "status"});
        // Two of the four entrances are not in order, and either would be enough for exit code 1.
        QCOMPARE(status.exitCode, 1);
        const QStringList lines = status.outLines();
        // One line for each entrance, two for Bulevar 12 and one for each other building; Bulevar
        // B is there although nothing was uploaded to it.
        QCOMPARE(lines.size(), 4);
        const QRegularExpression last(", Marko Marković\\)$");
        QVERIFY2(lines[0].startsWith("Bulevar 12 / Bulevar A: usklađen (poslednji upis ") &&
                     lines[0].contains(last),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1], "Bulevar 12 / Bulevar B: nikad upisan");
        QVERIFY2(lines[2].startsWith("Cara Dušana 3 / Dusana A: izgubljen ključ još aktivan: " +
                                     Cedomir + " (poslednji upis "),
                 qPrintable(lines[2]));
        QVERIFY2(lines[3].startsWith("Njegoševa 7 / Njegoseva: usklađen ("), qPrintable(lines[3]));

        // The search ignores case and matches đ with dj, so "djurdja" finds Đurđa in two
        // buildings. Only entrances marked for the key are shown: in Bulevar 12 that is Bulevar B,
        // not the empty Bulevar A.
        const QStringList found =
            RunCli({"portfolio", "--data-folder", ana_, "find", "djurdja"}).outLines();
        QCOMPARE(found, (QStringList{"Bulevar 12\t" + Djurdja + "\tĐurđa\tstan 2\tBulevar B: A",
                                     "Njegoševa 7\t" + Djurdja + "\tĐurđa\tstan 9\tNjegoseva: A"}));
        // A key's ID is found too, whatever its case.
        QCOMPARE(RunCli({"portfolio", "--data-folder", ana_, "find", Extra.toLower()}).outLines(),
                 QStringList{"Cara Dušana 3\t" + Extra + "\tMira\tstan 4\tDusana A: A"});
        QCOMPARE(RunCli({"portfolio", "--data-folder", ana_, "find", "nema"}).exitCode, 1);
    }
};

// Supplies a main without a graphical interface, so no display is needed. The .moc file included
// after it is there because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestSharing)
#include "test_Sharing.moc"
