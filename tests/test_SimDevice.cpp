/*
 * Checks the simulated device from its state file up to the commands that talk to it. JSON text
 * becomes a Device, SimulatedBackend answers exchanges from that same object, and Link with the
 * command functions sits on top, so a test can read in the Device what a command changed. Device,
 * backend and feedback are declared before the Link that uses them and so outlive it. Failures
 * come in two ways: faults added to the backend, and a fault armed in the Device that counts the
 * frames of the next upload. The lock cases stand apart and use only files, a made-up clock and a
 * second thread.
 */
#include "common/RegularFile.h"
#include "device/Commands.h"
#include "device/Upload.h"
#include "device/mpusb.h"
#include "sim/SimulatedBackend.h"
#include "sim/StateFile.h"
#include "support/RecordingFeedback.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace sim;

// Lets the nested enum be a column type for addColumn and QFETCH. The macro has to stand outside
// any namespace and before its first use.
Q_DECLARE_METATYPE(sim::Device::UploadFault::Kind)

namespace {

// The three slots cover the forms an owner can take: a name with a group, an empty name, and a raw
// record of 64 hex digits, which is 32 bytes. Slots not listed are empty, as the check of slot 1
// shows.
const char* SampleState = R"({
  "plugged": true,
  "model": "ZELVO-40DX",
  "firmware": { "major": 1, "minor": 8 },
  "capacity": 512,
  "identification": "Ulaz A",
  "password": "",
  "authorised": false,
  "masters": ["A2-00000001B81C-02", null, null],
  "settings": { "mode": 1, "lockOnTime": 25, "protectivePause": 10 },
  "readerKey": null,
  "slots": [
    { "index": 0, "key": "AF-000000598E15-01", "owner": "Petar Petrović", "group": 12 },
    { "index": 7, "key": "A1-800012345678-01", "owner": "", "group": 0 },
    { "index": 300, "key": "0A-000000000001-01", "ownerRecord": "1F4142434445464748494A4B4C4D4E4F505152535455565758595A3132333435" }
  ]
})";

// The cap of state files as the README gives it, written out here rather than taken from the
// reader, so that a cap moved by a byte fails.
constexpr qint64 StateFileCap = 4 * 1024 * 1024;

// How long a run waits for the run that holds a state file, as the README gives it.
constexpr qint64 LockPatienceMs = 5000;

// True only if every byte was accepted. The file is closed on return, so a reader that opens it
// afterwards finds the full content.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened gives empty bytes, which differ from the process number that the
// lock cases expect.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parses the sample without going through a file, so the tests that use it don't depend on
// loadDeviceState.
Device sampleDevice()
{
    Device device;
    QString error;
    const bool ok = deviceFromJson(QJsonDocument::fromJson(SampleState).object(), device, &error);
    Q_ASSERT_X(ok, "sampleDevice", qPrintable(error));
    return device;
}

} // namespace

class TestSimDevice : public QObject
{
    Q_OBJECT

private slots:
    void loadsTheStateFile()
    {
        const Device device = sampleDevice();
        QCOMPARE(device.identification, QByteArray("Ulaz A"));
        QCOMPARE(KeyIdFromRom(device.masters[0]), "A2-00000001B81C-02");
        QVERIFY(Device::isEmptyRom(device.masters[1]));
        QCOMPARE(device.mode, 1);
        QCOMPARE(device.lockOnTime, 25);
        QCOMPARE(KeyIdFromRom(device.keys[7]), "A1-800012345678-01");
        // "ć" is one Windows-1250 byte (0xE6).
        QCOMPARE(device.owners[0][0], std::uint8_t(14));
        // An owner record holds the text's length in byte 0, the text from byte 1 and the group in
        // byte 31. "Petar Petrović" has 14 characters, so its last letter lands in byte 14.
        QCOMPARE(device.owners[0][14], std::uint8_t(0xE6));
        QCOMPARE(device.owners[0][31], std::uint8_t(12));
        QCOMPARE(device.owners[300][0], std::uint8_t(0x1F));
        QVERIFY(Device::isEmptyRom(device.keys[1]));
        QCOMPARE(device.accessState(), 1); // only a master guards it
    }

    // The loaded copy is compared field by field with the device saved. An armed fault, here for
    // slot 9, belongs to the state and has to survive the file too.
    void savesWhatItLoads()
    {
        Device device = sampleDevice();
        device.corruptSlotOnWrite = 9;
        QTemporaryDir dir;
        const QString path = dir.filePath("state.json");
        QString error;
        QVERIFY2(saveDeviceState(path, device, &error), qPrintable(error));
        Device again;
        QVERIFY2(loadDeviceState(path, again, &error), qPrintable(error));
        QCOMPARE(again.keys, device.keys);
        QCOMPARE(again.owners, device.owners);
        QCOMPARE(again.masters, device.masters);
        QCOMPARE(again.identification, device.identification);
        QCOMPARE(again.corruptSlotOnWrite, std::optional<int>(9));
        const QJsonObject json = deviceToJson(again);
        // Only occupied slots are written: 3 entries, though the device has 512 places. The third
        // keeps the raw form of its owner, while the first comes back as a readable name.
        QCOMPARE(json["slots"].toArray().size(), 3);
        QCOMPARE(json["slots"].toArray()[0].toObject()["owner"].toString(),
                 QString::fromUtf8("Petar Petrović"));
        QVERIFY(json["slots"].toArray()[2].toObject().contains("ownerRecord"));
    }

    // Each row breaks one thing. Index 512 is the first one outside the 512 slots, numbered 0 to
    // 511, for a key as well as for the fault's slot; the bad record has one byte in place of 32.
    void refusesMalformedState_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not json") << QByteArray("{");
        QTest::newRow("bad key") << QByteArray(R"({"slots":[{"index":1,"key":"XX"}]})");
        QTest::newRow("bad index")
            << QByteArray(R"({"slots":[{"index":512,"key":"AF-000000598E15-01"}]})");
        QTest::newRow("bad master") << QByteArray(R"({"masters":["nope"]})");
        QTest::newRow("bad record") << QByteArray(
            R"({"slots":[{"index":1,"key":"AF-000000598E15-01","ownerRecord":"00"}]})");
        QTest::newRow("bad fault slot") << QByteArray(R"({"corruptSlotOnWrite":512})");
    }

    void refusesMalformedState()
    {
        QFETCH(QByteArray, json);
        QTemporaryDir dir;
        QFile file(dir.filePath("s.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        // Closed before loading, since the bytes may still be in the file object's buffer.
        file.close();
        Device device;
        // Set to something other than the default 0, so that a reader that fills or resets the
        // device before it refuses the file is noticed.
        device.mode = 2;
        QString error;
        QVERIFY(!loadDeviceState(file.fileName(), device, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(device.mode, 2); // left as it was
    }

    // The cap itself is allowed, one byte past it is refused: a state file padded with blanks
    // after its object.
    void stateFileSizeCap_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("one byte under the cap") << StateFileCap - 1;
        QTest::newRow("at the cap") << StateFileCap;
        QTest::newRow("one byte past the cap") << StateFileCap + 1;
    }

    void stateFileSizeCap()
    {
        QFETCH(qint64, size);
        const QByteArray state = SampleState;
        QTemporaryDir dir;
        const QString path = dir.filePath("state.json");
        // JSON allows blanks after the object, so the padded text stays valid and only its size
        // can make the reader refuse it.
        QVERIFY(writeFile(path, state + QByteArray(size - state.size(), ' ')));
        Device device;
        QString error;
        const bool loaded = loadDeviceState(path, device, &error);
        if (size <= StateFileCap) {
            QVERIFY2(loaded, qPrintable(error));
            QCOMPARE(device.identification, QByteArray("Ulaz A"));
        } else {
            QVERIFY(!loaded);
            // The message names the cap itself, not the size of the file.
            QCOMPARE(error, LargerThanText(StateFileCap));
        }
    }

    // A run waits 5 s for the run that holds the state file, on a clock that moves on a quarter
    // of a second at every reading: a holder that keeps it longer makes the waiter give up at
    // 5 s with a message naming it, one that lets it go before then does not.
    void waitsFiveSecondsForTheHolder_data()
    {
        QTest::addColumn<qint64>("letGoAt"); // on the waiter's clock; -1: kept
        QTest::newRow("kept past the wait") << qint64(-1);
        // 5000 - 250 = 4750, the last reading before the wait runs out.
        QTest::newRow("let go before the wait ends") << LockPatienceMs - 250;
    }

    void waitsFiveSecondsForTheHolder()
    {
        QFETCH(qint64, letGoAt);
        QTemporaryDir dir;
        const QString state = dir.filePath("state.json");
        // Held by pointer so that the clock below can destroy it in the middle of the wait, which
        // lets the lock go.
        auto holder = std::make_unique<StateFileLock>(state);
        QVERIFY(holder->acquire(nullptr));
        qint64 start = -1;
        qint64 now = 0;
        // The clock drives the whole case. The first reading is 250 and becomes the start; the
        // 20th is 5000, which is 4750 after it, and there the holder lets go. If it doesn't, the
        // 21st reading reaches the limit of 5000.
        StateFileLock waiter(state, [&] {
            now += 250;
            if (start < 0)
                start = now;
            if (letGoAt >= 0 && now - start >= letGoAt)
                holder.reset();
            return now;
        });
        QString error;
        const bool taken = waiter.acquire(&error);
        QCOMPARE(taken, letGoAt >= 0);
        if (taken) {
            QCOMPARE(now - start, letGoAt); // at the first try after the holder let go
            // Whoever holds the lock has its process number and a line break in the lock file,
            // which is how a waiter can name the holder.
            QCOMPARE(readFile(waiter.fileName()), QByteArray::number(qint64(::getpid())) + '\n');
            return;
        }
        QCOMPARE(now - start, LockPatienceMs);
        // Holder and waiter live in the same process here, so the number in the message is the
        // test's own.
        QCOMPARE(error, QStringLiteral("Simulirani uređaj %1 koristi drugi proces (%2); pokušajte "
                                       "ponovo.")
                            .arg(waiter.statePath())
                            .arg(qint64(::getpid())));
    }

    // The lock file is removed or replaced between a waiter's open of it and its lock (the
    // run that held it ended; another one made a new file): the waiter tries again and gets
    // the lock file that is at the path now. A write lease on the lock file holds the waiter's
    // open until the lease is let go, and the file is removed or replaced meanwhile.
    void aLockFileReplacedMeanwhileIsTriedAgain_data()
    {
        QTest::addColumn<bool>("removed"); // else a new file takes its place
        QTest::newRow("removed") << true;
        QTest::newRow("replaced by a new file") << false;
    }

    void aLockFileReplacedMeanwhileIsTriedAgain()
    {
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString state = dir.filePath("state.json");
        const QByteArray lockName = QFile::encodeName(state + ".lock");
        const QByteArray newName = lockName + ".new";
        // Both files exist beforehand: the lock file because a lease needs an open file, the other
        // so that a single rename can put it in place.
        QVERIFY(writeFile(lockName, {}) && writeFile(newName, {}));
        const int leased = ::open(lockName.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(leased >= 0);
        // The kernel announces the waiter's open with SIGIO, whose default action ends the
        // process. The guard puts the earlier handling back however the test ends.
        const auto notice = std::signal(SIGIO, SIG_IGN); // of the lease's break
        const auto restoreNotice = qScopeGuard([notice] { std::signal(SIGIO, notice); });
        // A write lease is granted only while nobody else has the file open, so it is taken before
        // the waiter starts.
        QVERIFY2(::fcntl(leased, F_SETLEASE, F_WRLCK) == 0, qPrintable(qt_error_string(errno)));
        // A second thread is needed because the waiter's open blocks this one until the lease is
        // given up.
        std::thread replacer([&] {
            // The waiter's open asks for the lease; the thread gives up after 10 s all the same.
            for (int i = 0; i < 10000 && ::fcntl(leased, F_GETLEASE) == F_WRLCK; ++i)
                ::usleep(1000);
            if (removed)
                ::unlink(lockName.constData());
            else
                ::rename(newName.constData(), lockName.constData());
            ::fcntl(leased, F_SETLEASE, F_UNLCK);
            ::close(leased);
        });
        StateFileLock waiter(state);
        QString error;
        const bool taken = waiter.acquire(&error);
        // Joined before the checks: a failing check returns from the function, and destroying a
        // thread that hasn't been joined ends the program.
        replacer.join();
        QVERIFY2(taken, qPrintable(error));
        QCOMPARE(readFile(waiter.fileName()), QByteArray::number(qint64(::getpid())) + '\n');
    }

    // Follows the three answers: 2 is full access, 1 means that a master key is needed, and 0 that
    // a password is needed. Having neither guard gives 2, so a new device is open.
    void accessStates()
    {
        Device device;
        QCOMPARE(device.accessState(), 2); // neither password nor masters
        device.password = "tajna";
        QCOMPARE(device.accessState(), 0);
        device.password.clear();
        device.masters[1] = *KeyIdToRom("A2-00000001B81C-02");
        QCOMPARE(device.accessState(), 1);
        device.holdAtReader(KeyIdToRom("AF-000000598E15-01"));
        QCOMPARE(device.accessState(), 1); // not a master
        // The key at the reader matches one of the masters, here in the second place, and the
        // state rises from 1 to 2.
        device.holdAtReader(KeyIdToRom("A2-00000001B81C-02"));
        QCOMPARE(device.accessState(), 2);
        device.unplug();
        device.plug();
        QCOMPARE(device.accessState(), 1); // a power loss drops the authorisation
    }

    void passwordOverTheLink()
    {
        Device device;
        device.password = "tajna";
        SimulatedBackend backend(device);
        RecordingFeedback feedback;
        Link link(backend, feedback);
        QVERIFY(link.ReopenLink(0));
        // Starts as true, so that the refusal has to be written by the call. The return value says
        // only that the exchange worked; the verdict on the password is in accepted.
        bool accepted = true;
        QVERIFY(ExchangePassword(link, "kriva", accepted));
        QVERIFY(!accepted);
        QVERIFY(ExchangePassword(link, "tajna", accepted));
        QVERIFY(accepted);
        // The right password was sent just before, so the device takes this write. An empty
        // password removes the guard, and with no masters the state is 2.
        QVERIFY(WritePassword(link, ""));
        QCOMPARE(device.password, QByteArray());
        int state = 0;
        QVERIFY(ExchangeAccessState(link, state));
        QCOMPARE(state, 2);
    }

    void writesNeedAuthorisation()
    {
        Device device;
        device.password = "tajna";
        SimulatedBackend backend(device);
        RecordingFeedback feedback;
        Link link(backend, feedback);
        QVERIFY(link.ReopenLink(0));
        // Succeeds as an exchange although the device ignores the content: the mode stays 0. A
        // caller can't tell from this result that the settings were stored.
        QVERIFY(WriteSettings(link, 2, 50, 10));
        QCOMPARE(device.mode, 0);
        UploadPayload payload{};
        FrameBuffer reply{};
        QVERIFY(WriteUploadFrame(link, UploadFrame::KeysSecond, 0, payload, reply));
        // Byte 2 of the answer is the confirmation: 0 for a refused frame, 1 for a stored one, as
        // the next test shows.
        QCOMPARE(reply[2], std::uint8_t(0));
    }

    // The device has neither password nor masters and takes the writes without authorisation. The
    // different fill bytes, 0x11 and 0x22, show which half of a block each frame has filled.
    void uploadFramesFillTheMemory()
    {
        Device device;
        SimulatedBackend backend(device);
        RecordingFeedback feedback;
        Link link(backend, feedback);
        QVERIFY(link.ReopenLink(0));
        UploadPayload first{}, second{};
        first.fill(0x11);
        second.fill(0x22);
        FrameBuffer reply{};
        // Each block travels as two frames. A key block holds 8 keys of 8 bytes, so block 63
        // covers slots 504 to 511; an owner block holds 2 records of 32 bytes, so block 255 covers
        // 510 and 511. Both are the last blocks of their areas.
        QVERIFY(WriteUploadFrame(link, UploadFrame::KeysFirst, 63, first, reply));
        QVERIFY(WriteUploadFrame(link, UploadFrame::KeysSecond, 63, second, reply));
        QCOMPARE(reply[0], std::uint8_t(18));
        QCOMPARE(reply[2], std::uint8_t(1));
        // The confirmation repeats the block number, which lets the sender match it to its frame.
        QCOMPARE(reply[3], std::uint8_t(63));
        QVERIFY(WriteUploadFrame(link, UploadFrame::OwnerFirst, 255, first, reply));
        QVERIFY(WriteUploadFrame(link, UploadFrame::OwnerSecond, 255, second, reply));
        QCOMPARE(device.keys[504][0], std::uint8_t(0x11));
        QCOMPARE(device.keys[511][7], std::uint8_t(0x22));
        QCOMPARE(device.owners[510][0], std::uint8_t(0x11));
        QCOMPARE(device.owners[511][31], std::uint8_t(0x22));
        FrameBuffer data{};
        QVERIFY(ReadMemoryBlock(link, MemoryArea::Keys, 63, data));
        QCOMPARE(data[0], std::uint8_t(0x11));
        QCOMPARE(data[63], std::uint8_t(0x22));
        QVERIFY(feedback.lines.isEmpty());
    }

    // The code is an error number for a failed read or write and the wrong ID for the echo; the
    // other kinds pass 0. After code 6 the link closes without a line about the code, while after
    // 31 it stays open and the code is reported.
    void faults_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("openAfter");
        const auto k = [](Fault::Kind kind) { return int(kind); };
        QTest::newRow("write fails, gone")
            << k(Fault::Kind::FailWrite) << 6 << QStringList{"message: SndRcv: SendDelay Error!"}
            << false;
        QTest::newRow("read fails, other")
            << k(Fault::Kind::FailRead) << 31
            << QStringList{"message: SndRcv: ReceiveDelay Error!", "message: Error Code :31"}
            << true;
        QTest::newRow("wrong echo")
            << k(Fault::Kind::WrongEcho) << 7 << QStringList{"error: Error: Wrong ID 7"} << true;
        QTest::newRow("short reply")
            << k(Fault::Kind::ShortReply) << 0
            << QStringList{"message: SndRcv: Incorrect Receive Length Error!"} << true;
        QTest::newRow("long reply")
            << k(Fault::Kind::LongReply) << 0
            << QStringList{"message: SndRcv: Incorrect Receive Length Error!"} << true;
        QTest::newRow("unplug") << k(Fault::Kind::Unplug) << 0
                                << QStringList{"message: SndRcv: SendDelay Error!"} << false;
    }

    void faults()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QStringList, messages);
        QFETCH(bool, openAfter);
        Device device;
        SimulatedBackend backend(device);
        // The fault waits for the second exchange, so the first capacity read below succeeds and
        // shows that the link was working, and the second one fails.
        backend.addFault({Fault::Kind(kind), 2, code});
        RecordingFeedback feedback;
        Link link(backend, feedback);
        QVERIFY(link.ReopenLink(0));
        int capacity = 0;
        QVERIFY(ReadKeyCapacity(link, capacity));
        QVERIFY(!ReadKeyCapacity(link, capacity));
        QCOMPARE(feedback.lines, messages);
        QCOMPARE(link.isOpen(), openAfter);
    }

    // An upload has 640 frames: 64 key blocks and 256 owner blocks, each sent in two halves, so
    // (64 + 256) * 2. Even frames are answered, odd ones aren't, so a wrong answer armed for frame
    // 5 shows at frame 6.
    void armedUploadFaults_data()
    {
        using Kind = Device::UploadFault::Kind;
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("lastFrame"); // the frame that ends the upload
        QTest::addColumn<bool>("pluggedAfter");
        QTest::newRow("unplug at the first frame") << Kind::Unplug << 1 << 1 << false;
        QTest::newRow("unplug in the middle") << Kind::Unplug << 320 << 320 << false;
        QTest::newRow("unplug at the last frame") << Kind::Unplug << 640 << 640 << false;
        QTest::newRow("a confirmation answered wrongly") << Kind::WrongAnswer << 320 << 320 << true;
        QTest::newRow("a frame without answer: its confirmation")
            << Kind::WrongAnswer << 5 << 6 << true;
    }

    // Armed for the next upload, counted from its first frame, carried out once.
    void armedUploadFaults()
    {
        QFETCH(Device::UploadFault::Kind, kind);
        QFETCH(int, frame);
        QFETCH(int, lastFrame);
        Device device;
        device.authorised = true;
        SimulatedBackend backend(device);
        RecordingFeedback feedback;
        Link link(backend, feedback);
        // A full upload before the fault is armed shows that the device works, and that the frames
        // are counted from the next upload, not from the backend's first exchange.
        QCOMPARE(UploadKeyTable(link, feedback, {}).result, UploadResult::Written);
        device.armedUploadFault = Device::UploadFault{kind, frame};
        const int before = backend.exchanges();

        QCOMPARE(UploadKeyTable(link, feedback, {}).result, UploadResult::WriteFailed);
        // For the fault at frame 5 this gives 1 + 6 = 7 exchanges: the upload has to stop at the
        // first failure and send nothing more.
        QCOMPARE(backend.exchanges() - before, 1 + lastFrame); // the model read comes first
        QTEST(device.plugged, "pluggedAfter");
        QVERIFY(!device.armedUploadFault);
        // An unplugged device comes back without its authorisation, so it is given again. With the
        // fault spent, the same upload has to go through.
        device.plug();
        device.authorised = true;
        QCOMPARE(UploadKeyTable(link, feedback, {}).result, UploadResult::Written);
    }

    void refusedOpenAndStalePipes()
    {
        Device device;
        SimulatedBackend backend(device);
        backend.addFault({Fault::Kind::RefuseOpen, 2});
        RecordingFeedback feedback;
        Link link(backend, feedback);
        QVERIFY(!link.ReopenLink(0));
        QCOMPARE(feedback.lines, QStringList{"error: SndRcv: Pipe Error!"});
        // A refused open must leave no pipe behind after the close. The fault is then used up, and
        // the next ReopenLink succeeds.
        link.CloseLink();
        QCOMPARE(backend.openPipes(), 0);
        QVERIFY(link.ReopenLink(0));
        device.unplug();
        device.plug();
        // Pipes opened before the power loss are dead.
        int capacity = 0;
        // The device is plugged in again, yet the read fails, since the link still holds the old
        // pipes. It closes itself, so ReopenLink is needed before further commands.
        QVERIFY(!ReadKeyCapacity(link, capacity));
        QVERIFY(link.isClosed());
    }
};

// Runs the tests without an application object; they need no event loop. A new case with timers,
// queued signals or widgets would need another main macro.
QTEST_APPLESS_MAIN(TestSimDevice)
#include "test_SimDevice.moc"
