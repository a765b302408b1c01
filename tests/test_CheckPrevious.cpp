/*
 * Checks that CheckPrevious counts the running instances of a program in a small block file,
 * refuses a start beyond the allowed number and has the registered instance brought forward. The
 * in-process tests set several guards on one program path, where CheckPreviousInstance() returns
 * true for a refusal and activationRequested reports the call to come forward. The later tests
 * start a real probe program and follow it by the lines it writes to standard output. Both kinds
 * are given folder_ as runtime folder, renewed before each test. The first instance must have
 * registered before the next one starts, since that order decides who is refused.
 */
#include "common/CheckPrevious.h"
#include "support/RecordingFeedback.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

using Block = CheckPrevious::InstanceBlock;

// QCOMPARE finds this overload by argument-dependent lookup, which is why it stands outside the
// unnamed namespace below, and prints both blocks with it when they differ. QTest frees the
// returned string.
char* toString(const Block& block)
{
    return QTest::toString(
        QStringLiteral("window %1, count %2").arg(block.window).arg(block.count));
}

namespace {

// Guards made with the same path compete for the same block, so this default puts two guards of
// one test in each other's way.
const QString ProgramPath = QStringLiteral("/opt/zelvo/bin/zelvo40dx");

// The probe program started as a real process, with the runtime folder of the test.
class Probe
{
public:
    // Returns as soon as the start is requested. Whether the program really came up shows later,
    // when waitForLine() finds its line or sees the process ended.
    Probe(const QString& program, const QString& runtimeFolder, const QStringList& arguments = {})
    {
        // A copy of the test's own environment, so that the probe keeps search paths and the like
        // and differs only in the two variables set below.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        // Lets the probe create windows on a machine without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        // Standard error goes straight to the test's log, which leaves standard output to the
        // lines that the tests compare.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, arguments);
    }

    ~Probe()
    {
        // A failed check returns from the test early, so the probe may still be running here.
        // Waiting after the kill makes sure it is gone before the process object is destroyed.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    QStringList lines()
    {
        // The raw bytes are kept and split anew on each call. A line that arrived in halves is
        // therefore whole the next time, and a line seen once stays found.
        output_ += process_.readAllStandardOutput();
        return QString::fromLatin1(output_).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Waits until the probe has written the line, or has ended without it.
    bool waitForLine(const QString& line)
    {
        // One limit of 30 s for the whole wait, however many times the loop goes round.
        const QDeadlineTimer deadline(30000);
        while (!lines().contains(line)) {
            // Reads once more after the end: the line may have arrived between the loop's check
            // and the look at the state.
            if (process_.state() == QProcess::NotRunning || deadline.hasExpired())
                return lines().contains(line);
            // Returns early when output arrives; the 100 ms only bound how late an end or an
            // expired deadline is noticed.
            process_.waitForReadyRead(100);
        }
        return true;
    }

    bool waitForEnd() { return process_.waitForFinished(30000); }
    bool isRunning() const { return process_.state() == QProcess::Running; }
    int exitCode() const { return process_.exitCode(); }
    void quit() { process_.write("quit\n"); }
    void kill() { process_.kill(); }

private:
    QProcess process_;
    QByteArray output_;
};

} // namespace

class TestCheckPrevious : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> folder_;

    std::unique_ptr<CheckPrevious> guard(const QString& path = ProgramPath)
    {
        return std::make_unique<CheckPrevious>(path, folder_->path());
    }

    std::unique_ptr<Probe> startProbe(const QString& program, const QStringList& arguments = {})
    {
        return std::make_unique<Probe>(program, folder_->path(), arguments);
    }

    // Returns the path of the copy, or an empty string when the folder or the copy cannot be made.
    // QFile::copy() does not overwrite, so each folder name serves once per test. It takes the
    // permissions along, which keeps the copy executable.
    QString copyProbeTo(const QString& folderName)
    {
        const QString folder = folder_->filePath(folderName);
        const QString copy = folder + QStringLiteral("/instance_probe");
        if (!QDir().mkpath(folder) || !QFile::copy(QStringLiteral(INSTANCE_PROBE), copy))
            return {};
        return copy;
    }

private slots:
    void init()
    {
        // QTest calls init() before every test function and every data row. Replacing the pointer
        // also removes the folder of the test before.
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
    }

    void blockName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // Only backslashes are dropped: the colon of the drive stays, and the forward slashes of
        // the Linux row pass through unchanged.
        QTest::newRow("windows path") << "C:\\Tools\\Admin\\prog.exe"
                                      << "C:ToolsAdminprog.exe";
        QTest::newRow("network path") << "\\\\server\\share\\prog.exe"
                                      << "servershareprog.exe";
        QTest::newRow("linux path") << "/opt/zelvo/bin/zelvo40dx"
                                    << "/opt/zelvo/bin/zelvo40dx";
    }

    void blockName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(CheckPrevious::BlockName(path), name);
    }

    void platformNamesTellNamesApart_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("letter case") << "C:ToolsAdminprog.exe"
                                     << "c:toolsadminprog.exe";
        QTest::newRow("one letter's case") << "/opt/zelvo/bin/prog"
                                           << "/opt/zelvo/bin/Prog";
        QTest::newRow("folder") << "/opt/a/prog"
                                << "/opt/b/prog";
        QTest::newRow("trailing blank") << "/opt/a/prog"
                                        << "/opt/a/prog ";
    }

    void platformNamesTellNamesApart()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        const QString nameA = CheckPrevious::PlatformName(a);
        // The same path has to give the same name on every call, or two starts of one program
        // would never meet at one block.
        QCOMPARE(CheckPrevious::PlatformName(a), nameA);
        QVERIFY(nameA != CheckPrevious::PlatformName(b));
        // A plain file name: prefix and lower-case hexadecimal digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^zelvo40dx-instance-[0-9a-f]{32}$"))
                     .match(nameA)
                     .hasMatch(),
                 qPrintable(nameA));
    }

    void secondStartIsRefusedAndLeavesBlockAlone()
    {
        auto first = guard();
        // The spy has to exist before the refused start, which is what sets off the signal.
        QSignalSpy raised(first.get(), &CheckPrevious::activationRequested);
        QCOMPARE(first->CheckPreviousInstance(101, 1), false);
        QVERIFY(first->InstanceCounted());

        // The file holds the block: window and count, little endian.
        QFile file(first->blockFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // 65 00 00 00 is 0x65, window 101; 01 00 00 00 is count 1.
        QCOMPARE(file.readAll(), QByteArray::fromHex("6500000001000000"));

        auto second = guard();
        QCOMPARE(second->CheckPreviousInstance(202, 1), true);
        QVERIFY(!second->InstanceCounted());
        QCOMPARE(*second->block(), (Block{101, 1}));
        // wait() counts only a signal that arrives while it runs the event loop, for at most 5 s.
        QVERIFY(raised.wait(5000));

        // A refused guard was never counted, so its exit must not lower the count: it stays 1
        // instead of falling to 0.
        second->ExitStep();
        QCOMPARE(*first->block(), (Block{101, 1}));
    }

    void startRegistersWhileBlockIsHeldWithCountZero()
    {
        auto first = guard();
        QCOMPARE(first->CheckPreviousInstance(101, 1), false);
        auto refused = guard();
        QCOMPARE(refused->CheckPreviousInstance(202, 1), true);
        // The refused guard still holds the block, so it outlives this exit with the count down
        // from 1 to 0 and the old window left in it. The next start has to go by the count, not by
        // the window.
        first->ExitStep();
        QCOMPARE(*refused->block(), (Block{101, 0}));

        auto next = guard();
        QCOMPARE(next->CheckPreviousInstance(303, 1), false);
        QCOMPARE(*next->block(), (Block{303, 1}));
    }

    void lastHolderTakesBlockAlong()
    {
        auto first = guard();
        QCOMPARE(first->CheckPreviousInstance(101, 1), false);
        first->ExitStep();
        // With no other holder the exit removes the file, so the next start counts from nothing
        // and ends at 1.
        QVERIFY(!QFile::exists(first->blockFilePath()));

        auto next = guard();
        QCOMPARE(next->CheckPreviousInstance(202, 1), false);
        QCOMPARE(*next->block(), (Block{202, 1}));
    }

    void fileLeftWithoutHolderIsStale()
    {
        // What an instance killed while it ran leaves behind: its file, counting it.
        auto probe = guard();
        QFile file(probe->blockFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // e7 03 00 00 is 0x3e7, window 999, with count 1. Were that count believed, the start
        // below would be refused, as only one instance is allowed.
        file.write(QByteArray::fromHex("e703000001000000"));
        file.close();

        QCOMPARE(probe->CheckPreviousInstance(101, 1), false);
        QCOMPARE(*probe->block(), (Block{101, 1}));
    }

    void lastRegisteredOfAllowedIsBroughtForward()
    {
        auto first = guard();
        auto second = guard();
        QSignalSpy firstRaised(first.get(), &CheckPrevious::activationRequested);
        QSignalSpy secondRaised(second.get(), &CheckPrevious::activationRequested);
        QCOMPARE(first->CheckPreviousInstance(101, 2), false);
        QCOMPARE(second->CheckPreviousInstance(202, 2), false);
        // Each registration overwrites the window and raises the count, so the block names the
        // latest instance, 202, and the third start calls that one forward.
        QCOMPARE(*second->block(), (Block{202, 2}));

        auto third = guard();
        QCOMPARE(third->CheckPreviousInstance(303, 2), true);
        QVERIFY(secondRaised.wait(5000));
        QCOMPARE(firstRaised.count(), 0);
        QCOMPARE(*third->block(), (Block{202, 2}));
    }

    void pathsDifferingInCaseRunSideBySide()
    {
        auto lower = guard(QStringLiteral("/opt/zelvo/prog"));
        auto upper = guard(QStringLiteral("/opt/Zelvo/prog"));
        QCOMPARE(lower->CheckPreviousInstance(101, 1), false);
        QCOMPARE(upper->CheckPreviousInstance(202, 1), false);
        QCOMPARE(*lower->block(), (Block{101, 1}));
        QCOMPARE(*upper->block(), (Block{202, 1}));
    }

    void unreadableBlockRefusesWithoutBringingForward()
    {
        auto first = guard();
        QSignalSpy raised(first.get(), &CheckPrevious::activationRequested);
        QCOMPARE(first->CheckPreviousInstance(101, 1), false);
        // Three bytes are too few for the eight of a block, so no window can be read from it. The
        // start is refused all the same.
        QVERIFY(QFile::resize(first->blockFilePath(), 3));

        auto second = guard();
        QCOMPARE(second->CheckPreviousInstance(202, 1), true);
        QVERIFY(!second->InstanceCounted());
        // A check that nothing happens: it takes the full 300 ms when it passes.
        QVERIFY(!raised.wait(300));
    }

    void startStepBeepsOnceWhenRefused()
    {
        auto first = guard();
        RecordingFeedback firstFeedback;
        // guardStart() gives no value when the program may go on, and otherwise the exit code to
        // end with: 0 after a refusal, 1 when the block cannot be made.
        QCOMPARE(first->guardStart(firstFeedback), std::nullopt);
        QCOMPARE(firstFeedback.lines, QStringList());
        QCOMPARE(first->block()->window, first->applicationWindow());

        auto second = guard();
        RecordingFeedback secondFeedback;
        QCOMPARE(second->guardStart(secondFeedback), std::optional<int>(0));
        QCOMPARE(secondFeedback.lines, QStringList{QStringLiteral("beep")});
    }

    void startStepReportsBlockThatCannotBeCreated()
    {
        const QString missing = folder_->filePath(QStringLiteral("missing"));
        CheckPrevious probe(ProgramPath, missing);
        RecordingFeedback feedback;
        QCOMPARE(probe.guardStart(feedback), std::optional<int>(1));
        // The two-argument arg() fills %2 and %3 in one pass, so a percent sign in the path cannot
        // be taken for a place marker.
        QCOMPARE(feedback.lines,
                 QStringList{QStringLiteral("error: Sistemska greška. Kod: %1.\rCannot create the "
                                            "instance block %2: %3")
                                 .arg(ENOENT)
                                 .arg(probe.blockFilePath(),
                                      QString::fromLocal8Bit(std::strerror(ENOENT)))});
        QVERIFY(!probe.InstanceCounted());
    }

    void secondProcessIsRefusedAndRaisesFirst()
    {
        // Started minimised, so that "raised minimised=0" below shows the window was restored as
        // well as called forward.
        auto first = startProbe(QStringLiteral(INSTANCE_PROBE), {QStringLiteral("minimised")});
        QVERIFY(first->waitForLine(QStringLiteral("running")));

        auto second = startProbe(QStringLiteral(INSTANCE_PROBE));
        QVERIFY(second->waitForEnd());
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(second->lines(), (QStringList{QStringLiteral("beep"), QStringLiteral("refused")}));

        QVERIFY(first->waitForLine(QStringLiteral("raised minimised=0")));
        QVERIFY(first->isRunning());
    }

    void copiesInOtherFoldersRunBeside()
    {
        // Two folder names that differ only in case, which needs a file system that tells them
        // apart. The three programs then run at the same time under three paths.
        const QString upper = copyProbeTo(QStringLiteral("Copy"));
        const QString lower = copyProbeTo(QStringLiteral("copy"));
        QVERIFY(!upper.isEmpty() && !lower.isEmpty());

        auto original = startProbe(QStringLiteral(INSTANCE_PROBE));
        auto upperCopy = startProbe(upper);
        auto lowerCopy = startProbe(lower);
        QVERIFY(original->waitForLine(QStringLiteral("running")));
        QVERIFY(upperCopy->waitForLine(QStringLiteral("running")));
        QVERIFY(lowerCopy->waitForLine(QStringLiteral("running")));
    }

    void newStartRunsAfterFirstEnded_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("normal exit") << false;
        QTest::newRow("killed") << true;
    }

    void newStartRunsAfterFirstEnded()
    {
        QFETCH(bool, killed);
        auto first = startProbe(QStringLiteral(INSTANCE_PROBE));
        QVERIFY(first->waitForLine(QStringLiteral("running")));
        // A killed probe cannot tidy up after itself, while one told to quit goes through its
        // normal exit and reports "ended". The next start has to succeed after either.
        if (killed) {
            first->kill();
        } else {
            first->quit();
            QVERIFY(first->waitForLine(QStringLiteral("ended")));
        }
        QVERIFY(first->waitForEnd());

        auto next = startProbe(QStringLiteral(INSTANCE_PROBE));
        QVERIFY(next->waitForLine(QStringLiteral("running")));
        // A further start shows that the new instance is properly registered: it causes a refusal
        // and is the one raised.
        auto refused = startProbe(QStringLiteral(INSTANCE_PROBE));
        QVERIFY(refused->waitForEnd());
        QVERIFY(refused->lines().contains(QStringLiteral("refused")));
        QVERIFY(next->waitForLine(QStringLiteral("raised minimised=0")));
    }
};

QTEST_MAIN(TestCheckPrevious)
#include "test_CheckPrevious.moc"
