/*
 * Drives the upload of a key table against a simulated device, from the bytes of a frame to the
 * dialog, its backups and the offer made at the next connect. One fixture holds the device, a
 * tampering backend, a recording feedback and a link that collects the write frames; init() renews
 * them before each case, and the window is created on demand. Low-level cases call upload(), while
 * dialog cases go through openDialog() or connectAndType() and click the buttons. Faults are
 * placed by counting exchanges, and outcomes are read from the feedback lines, the device memory
 * and the files on disk.
 */
#include "common/FileOutput.h"
#include "device/KeyMemory.h"
#include "device/Upload.h"
#include "device/UploadBackup.h"
#include "device/mpusb.h"
#include "gui/device/WriteDevice.h"
#include "gui/keys/ModalImportKeys.h"
#include "gui/main/MainWindow.h"
#include "keys/KeyEntry.h"
#include "keys/KeyListFile.h"
#include "keys/KeyTable.h"
#include "sim/SimulatedBackend.h"
#include "support/FileSizeLimit.h"
#include "support/NonRegularFiles.h"
#include "support/RecordingFeedback.h"
#include "support/RowCases.h"
#include "support/SimulatedKeys.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

using namespace sim;

// Lets the fault kind be a test column, which is stored in a QVariant.
Q_DECLARE_METATYPE(sim::Device::UploadFault::Kind)

// The main window's pictures live in a static library.
static void registerPictures()
{
    // A linker can leave out the resource initializer of a static library, so it is called by
    // hand. The macro must not be used inside a namespace, hence a function ahead of the unnamed
    // one.
    Q_INIT_RESOURCE(icons);
}

namespace {

// A block covers eight slots: two frames with four keys each, then eight frames with one owner
// each. The 64 blocks make 640 frames and 512 slots.
constexpr int FramesPerBlock = 10;
constexpr int UploadFrames = 64 * FramesPerBlock;

// RecordingFeedback notes each call as its kind, a colon and the text, so expected lines carry the
// same prefix.
const QString TransferLost = QStringLiteral("message: SndRcv: SendDelay Error!");
const QString UploadErrorLine = QStringLiteral("message: ") + UploadErrorText;

// Row i of a generated table: its own serial, a mix of statuses, owners and groups.
KeyRecord generatedRow(int i)
{
    // The low 16 bits of the constant are zero, so the row number can be merged in without
    // disturbing the rest, and different rows get different serials. Row 5 becomes "Vlasnik 994",
    // group 5, active; row 0 has neither owner nor status. Owner numbers fall as rows rise, so
    // sorting by owner changes the order.
    const RomCode rom = RomWithCheckByte(0x01, 0x0056'3412'0000ULL | std::uint64_t(i));
    const QString owner = i % 7 == 0 ? QString() : QStringLiteral("Vlasnik %1").arg(999 - i);
    return {KeyIdFromRom(rom), owner, i % 251, i % 3 == 0 ? QString() : ActiveStatus};
}

QList<KeyRecord> generatedRows(int count)
{
    // A shorter table is the beginning of a longer one. Cases rely on this when they compare three
    // rows on the device with 300 typed ones and expect the first three to match.
    QList<KeyRecord> rows;
    for (int i = 0; i < count; ++i)
        rows << generatedRow(i);
    return rows;
}

// What the device is to receive for one row: its slot's bytes as an upload leaves them.
QByteArray romBytes(const KeyRecord& row)
{
    const RomCode rom = StoredRom(row);
    return QByteArray(reinterpret_cast<const char*>(rom.data()), rom.size());
}

QByteArray ownerBytes(const KeyRecord* row)
{
    // A null row stands for an empty slot, whose owner record is all zeros.
    const OwnerRecord record = row ? StoredOwner(*row) : OwnerRecord{};
    return QByteArray(reinterpret_cast<const char*>(record.data()), record.size());
}

QByteArray frame(int kind, int block, const QByteArray& payload)
{
    QByteArray bytes;
    // Five header bytes come before 32 bytes of payload, together 37. The block number is sent low
    // byte first: 255 gives FF 00 and 511 would give FF 01.
    bytes += char(18);
    bytes += char(37);
    bytes += char(kind);
    bytes += char(block & 0xFF);
    bytes += char(block >> 8);
    return bytes + payload;
}

QList<QByteArray> expectedFrames(const QList<KeyRecord>& rows)
{
    // Gives null past the last row, which the payload builders turn into an empty slot. The frames
    // therefore do not get fewer with a short table.
    auto rowAt = [&](int slot) { return slot < rows.size() ? &rows[slot] : nullptr; };
    // Four ROM codes of eight bytes fill one payload; an unused key slot is written as FF bytes,
    // unlike an unused owner, which is zeros.
    auto keyPayload = [&](int firstSlot) {
        QByteArray payload;
        for (int s = firstSlot; s < firstSlot + 4; ++s)
            payload += rowAt(s) ? romBytes(*rowAt(s)) : QByteArray(8, char(0xFF));
        return payload;
    };
    QList<QByteArray> frames;
    // Block b holds slots 8b to 8b + 7, its keys sent before its owners. Owner block n = 4b + k
    // covers slots 2n and 2n + 1: for b = 1 and k = 1 that is n = 5, slots 10 and 11. The last
    // one, n = 255, ends at slot 511.
    for (int b = 0; b < 64; ++b) {
        frames << frame(0, b, keyPayload(8 * b)) << frame(1, b, keyPayload(8 * b + 4));
        for (int k = 0; k < 4; ++k) {
            const int n = 4 * b + k;
            frames << frame(2, n, ownerBytes(rowAt(2 * n)))
                   << frame(3, n, ownerBytes(rowAt(2 * n + 1)));
        }
    }
    return frames;
}

// Changes one byte of the reply to one exchange, counted from 1 like the simulated faults.
class TamperingBackend : public SimulatedBackend
{
public:
    using SimulatedBackend::SimulatedBackend;

    // Exchanges are counted from 1, so the initial 0 leaves replies untouched until a case sets
    // it.
    int at = 0;
    int byte = 0;
    int value = 0;

    int read(int handle, std::uint8_t* data, int expected, int* received, int timeoutMs) override
    {
        // The simulated device answers first and the byte is changed afterwards, so the reply
        // keeps its right length. This reaches the upload's own check of the contents, past the
        // transfer's length check. The index must lie inside the reply.
        const int ok = SimulatedBackend::read(handle, data, expected, received, timeoutMs);
        if (ok && exchanges() == at)
            data[byte] = std::uint8_t(value);
        return ok;
    }
};

} // namespace

class TestUpload : public QObject
{
    Q_OBJECT

    Device device;
    // The backend refers to the device and the link to the backend and feedback, so these members
    // are declared in that order and destroyed in reverse.
    std::unique_ptr<TamperingBackend> backend;
    RecordingFeedback feedback;
    std::unique_ptr<Link> link;
    QList<QByteArray> uploadFrames;
    QList<int> progress;

    void connectLink()
    {
        backend = std::make_unique<TamperingBackend>(device);
        link = std::make_unique<Link>(*backend, feedback);
        // Frames are copied out so that a case can compare them after the run. The opcode check
        // leaves out the model read before the upload and the reads of the read-back, so a
        // complete upload collects 640 entries.
        link->setFrameObserver(
            [this](const std::uint8_t* sent, int length, SecretBytes, const std::uint8_t*, int) {
                if (sent[0] == Opcode::WriteMemory)
                    uploadFrames << QByteArray(reinterpret_cast<const char*>(sent), length);
            });
    }

    // The upload dialog over a connected main window whose key table holds `rows`.
    std::unique_ptr<TmainForm> window;
    std::unique_ptr<QTemporaryDir> documents;
    // Becomes null by itself when the dialog is deleted, which is how dialogClosed() notices it
    // and why cleanup() can delete through it in either state.
    QPointer<TfrmWriteDevice> dialog;

    void createWindow()
    {
        // An existing window is kept, so a case may prepare one of its own, as noDataFolder()
        // does, or call this early to learn the backup folder before openDialog() runs.
        if (window)
            return;
        window = std::make_unique<TmainForm>(*link, feedback);
        window->FormCreate(documents->path());
    }

    void openDialog(const QList<KeyRecord>& rows)
    {
        createWindow();
        window->keysTable().replaceAll(rows);
        // Puts the window into its connected state without an exchange, so fault positions in such
        // a case count from the upload's model read. The session's identification and connected
        // keys are not read from a device here; cases that need them set them by hand.
        window->enterConnectedState(!rows.isEmpty());
        window->actWriteKeysTable->setEnabled(true); // the table was changed
        dialog = new TfrmWriteDevice(*link, feedback, window->uploadHost(), window.get());
    }

    // The operator's session: a connect to a device holding `onDevice` in slots 0, 1 ...,
    // then the table edited into `typed`, and the upload dialog opened on it.
    void connectAndType(const QList<KeyRecord>& onDevice, const QList<KeyRecord>& typed)
    {
        createWindow();
        // The device is filled before the real connect, so the window reads these rows itself and
        // has them as the table to compare with.
        for (int slot = 0; slot < onDevice.size(); ++slot)
            PutKey(device, slot, onDevice[slot]);
        window->actConnectExecute();
        QCOMPARE(window->keysTable().records(), onDevice);
        window->keysTable().replaceAll(typed);
        // Marks the replaced table as changed by the operator. The lines noted up to here are then
        // dropped, so a case sees just what the dialog causes.
        window->KeyTableChanged();
        feedback.lines.clear();
        dialog = new TfrmWriteDevice(*link, feedback, window->uploadHost(), window.get());
    }

    // The one file of the backup folder whose name starts with `prefix` and "_"; empty when
    // there is none or more than one.
    QString snapshot(const QString& prefix) const
    {
        // The pattern is matched from the start of the name, so "Upis" does not find the files
        // that begin with "Pre_upisa".
        const QDir folder(window->BackupFolder());
        const QStringList names =
            folder.entryList({prefix + QStringLiteral("_*.zvk")}, QDir::Files);
        return names.size() == 1 ? folder.filePath(names.first()) : QString();
    }

    QList<KeyRecord> snapshotRows(const QString& prefix) const
    {
        const KeyListReadResult file = ReadKeyList(snapshot(prefix));
        // An unreadable file gives a marker row instead of an empty list, so a comparison with an
        // empty table cannot succeed by accident.
        return file.ok() ? file.rows : QList<KeyRecord>{KeyRecord{"unreadable", {}, {}, {}}};
    }

    // The journal's lines after its byte-order mark, each split into its fields.
    QList<QStringList> journal() const
    {
        QFile file(window->BackupFolder() + QStringLiteral("/Dnevnik upisa.csv"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        // A missing mark also gives a marker line, which fails a comparison visibly. With the mark
        // present, its three bytes are skipped before decoding.
        if (!bytes.startsWith("\xEF\xBB\xBF"))
            return {{"no byte-order mark"}};
        QList<QStringList> lines;
        // Lines end in CR LF, so the split leaves an empty last part that is dropped. Fields are
        // cut at each semicolon without regard to quotes; this reader therefore suits
        // identifications that need none, and journalOfSeveralAttempts() reads the raw bytes
        // instead.
        for (const QString& line :
             QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines.append(line.split(u';'));
        return lines;
    }

    static QString snapshotBox(const QString& path)
    {
        return QStringLiteral("information: ") + SnapshotKeptText(path);
    }

    QPushButton* button(const char* name) const { return dialog->findChild<QPushButton*>(name); }

    // The dialog deletes itself once closed.
    bool dialogClosed() const
    {
        // A deferred deletion is otherwise carried out only when control returns to the event
        // loop. Sending the posted event at once lets a case see the result directly after a
        // click.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }

    bool windowDisconnected() const
    {
        // Three signs together: connecting is offered, disconnecting is not, and the table is
        // empty. The rows just typed are then found in the backup folder, not in the window.
        return window->actConnect->isEnabled() && !window->actDisconnect->isEnabled() &&
               window->keysTable().rowCount() == 0;
    }

    UploadRun upload(const QList<KeyRecord>& rows, const std::function<bool()>& mayStart = {})
    {
        // Runs the upload without window or dialog, so neither backups nor read-back take part.
        // Percentages are collected as reported; without a mayStart argument the step stays an
        // empty function.
        UploadSteps steps;
        steps.progress = [this](int percent) { progress << percent; };
        steps.mayStart = mayStart;
        return UploadKeyTable(*link, feedback, rows, steps);
    }

    QList<KeyRecord> readBack()
    {
        KeyTable table;
        // The upload has closed the link, so reading opens a session of its own and closes it
        // again. A failed read returns a marker row, so that it cannot pass for an empty device.
        link->ReopenLink(0);
        const bool read = ReadKeyMemory(*link, table, {});
        link->CloseLink();
        return read ? table.records() : QList<KeyRecord>{KeyRecord{"read failed", {}, {}, {}}};
    }

    // The question of the next connect, with the time of the journal's last line.
    QString offerQuestion(bool unsent, bool oldTableKept = false) const
    {
        // The journal keeps seconds and the offset, the question shows minutes:
        // 2026-03-05T14:07:09+01:00 is shown as "05.03.2026. 14:07".
        const QString at = QDateTime::fromString(journal().last().first(), Qt::ISODate)
                               .toString("dd.MM.yyyy. HH:mm");
        // Unsent changes have their own wording and nothing was sent, so oldTableKept plays no
        // part in this branch.
        if (unsent)
            return "confirm warning: Izmene liste ključeva ovog uređaja od " + at +
                   " nisu upisane u uređaj.\r\rDa li želite da ih učitate u tabelu?";
        return "confirm warning: Poslednji upis u ovaj uređaj (" + at + ") nije završen.\r" +
               (oldTableKept ? "Uređaj i dalje sadrži staru listu ključeva."
                             : "Uređaj sada sadrži mešavinu stare i nove liste ključeva.") +
               "\r\rDa li želite da u tabelu učitate listu koju ste tada upisivali?";
    }

    void reconnect()
    {
        // Brings a device that was unplugged by a fault back into working order. Left-over faults
        // are removed first, as they would also hit the exchanges of the connect. Clearing the
        // lines makes questions() cover this connect alone.
        device.plug();
        device.authorised = true;
        backend->clearFaults();
        feedback.lines.clear();
        window->actConnectExecute();
    }

    QStringList questions() const { return feedback.lines.filter(QRegularExpression("^confirm")); }

private slots:
    void initTestCase()
    {
        registerPictures();
        // Cases open and close windows repeatedly; closing the last one would otherwise ask the
        // application to quit in the middle of the run.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        documents = std::make_unique<QTemporaryDir>();
        // The device is assigned in place, so references to the member stay valid. The new link
        // comes last, once the device and feedback it works with have been reset.
        device = Device();
        feedback = RecordingFeedback();
        uploadFrames.clear();
        progress.clear();
        connectLink();
    }

    void cleanup()
    {
        // The dialog is a child of the window and uses its upload host, so it goes first. It may
        // be gone already; deleting null does nothing.
        delete dialog;
        window.reset();
    }

    void framesOfTable_data()
    {
        QTest::addColumn<int>("rowCount");
        // No rows, one row more than a block holds, and more rows than the device has slots.
        QTest::newRow("empty table") << 0;
        QTest::newRow("9 rows") << 9;
        QTest::newRow("600 rows") << 600;
    }

    // 640 frames in block order whatever the table holds; rows fill the slots in the table's
    // current order, the first 512 of them.
    void framesOfTable()
    {
        QFETCH(int, rowCount);
        KeyTable table;
        table.replaceAll(generatedRows(rowCount));
        // Sorting by owner moves the generated rows out of their numeric order, so frames built
        // from that order instead of the table's current one would be noticed.
        table.sortByColumn(KeyTable::OwnerColumn);
        const QList<KeyRecord> rows = table.records();

        const UploadRun run = upload(rows);

        QCOMPARE(run.result, UploadResult::Written);
        QCOMPARE(feedback.lines, QStringList());
        QCOMPARE(uploadFrames.size(), UploadFrames);
        // With 600 rows the expected frames stop at the capacity of 512. With none, the same 640
        // frames carry blank slots, which clears what the device held.
        QCOMPARE(uploadFrames, expectedFrames(rows.mid(0, KeyTableCapacity)));
        QCOMPARE(backend->exchanges(), 1 + UploadFrames); // the model read comes first
        QVERIFY(link->isClosed());
        QCOMPARE(readBack(), rows.mid(0, KeyTableCapacity));
    }

    void progressWithoutEvents()
    {
        QCOMPARE(upload(generatedRows(3)).result, UploadResult::Written);
        QCOMPARE(progress.size(), 64);
        QCOMPARE(progress.first(), 0);
        // The share is the block number times 100, divided by 63 and cut off: block 1 gives 1,
        // block 32 gives 50 and block 63 gives 100. There is one report for each of the 64 blocks.
        QCOMPARE(progress[1], 1); // 100 / 63
        QCOMPARE(progress[32], 50);
        QCOMPARE(progress.last(), 100);
        // Handling events between frames would let the operator act while the memory is partly
        // written, so a second call here is a failure.
        QCOMPARE(feedback.processEventsCalls, 1); // only before the first frame
    }

    void oneRowOnTheWire_data()
    {
        QTest::addColumn<KeyRecord>("row");
        QTest::addColumn<QByteArray>("rom");
        QTest::addColumn<QByteArray>("ownerRecord");
        QTest::addColumn<KeyRecord>("readBack");

        const KeyRecord active{"4E-000012345678-01", "Ana", 12, ActiveStatus};
        // An owner record has 32 bytes: the length 03, the letters 41 6E 61, zeros up to byte 31,
        // then the group, 12, as 0C.
        const QByteArray anaRecord =
            QByteArray::fromHex("03416e61").leftJustified(31, '\0') + '\x0c';
        // The serial is stored with its low byte first, between the family byte 01 and the check
        // byte 4E: 000012345678 becomes 78 56 34 12 00 00.
        QTest::newRow("active: b6 = 00")
            << active << QByteArray::fromHex("017856341200004E") << anaRecord << active;
        // An inactive key differs in one stored byte, 80 instead of 00. The check byte 4E stays
        // that of the unmarked code, and the read-back must give the empty status again.
        KeyRecord inactive = active;
        inactive.Status.clear();
        QTest::newRow("inactive: b6 = 80")
            << inactive << QByteArray::fromHex("017856341200804E") << anaRecord << inactive;
        // The name has 31 characters, and the record has room for 30. Its last letter is cut, the
        // length byte is 1E, and ć takes the single byte E6. The row read back is therefore the
        // shortened one.
        KeyRecord longOwner = active;
        longOwner.Owner = QStringLiteral("Aleksandra Jovanović-Stevanovi") + QLatin1Char('c');
        KeyRecord cutOwner = longOwner;
        cutOwner.Owner.chop(1);
        QTest::newRow("owner of 31 characters")
            << longOwner << QByteArray::fromHex("017856341200004E")
            << "\x1e" + QByteArray("Aleksandra Jovanovi\xe6-Stevanovi") + "\x0c" << cutOwner;
        // The device has no way to store a missing group: the last byte is 0, and the row comes
        // back with group 0. This is why the row read is a column of its own.
        KeyRecord noGroup = active;
        noGroup.Group.reset();
        KeyRecord groupZero = active;
        groupZero.Group = 0;
        QTest::newRow("row without a group")
            << noGroup << QByteArray::fromHex("017856341200004E")
            << QByteArray::fromHex("03416e61").leftJustified(32, '\0') << groupZero;
    }

    void oneRowOnTheWire()
    {
        QFETCH(KeyRecord, row);
        QCOMPARE(upload({row}).result, UploadResult::Written);
        QFETCH(QByteArray, rom);
        // Skips the five header bytes to reach slot 0. The 24 bytes behind it are the three unused
        // key slots of the frame, eight FF bytes each.
        QCOMPARE(uploadFrames[0].mid(5, 8), rom);
        QCOMPARE(uploadFrames[0].mid(13), QByteArray(24, char(0xFF)));
        QFETCH(QByteArray, ownerRecord);
        // Frames 0 and 1 carry the keys of block 0, so slot 0's owner is in frame 2 and the empty
        // slot 1's in frame 3.
        QCOMPARE(uploadFrames[2].mid(5), ownerRecord);
        QCOMPARE(uploadFrames[3].mid(5), QByteArray(32, '\0'));
        QTEST(readBack().value(0), "readBack");
    }

    // The cancel arrives while the link opens; it is taken once pending events were processed.
    void cancelBeforeTheFirstFrame()
    {
        bool cancelRequest = false;
        // The hook stands for a click that was waiting in the event queue. The upload has to
        // process events first and ask mayStart afterwards; in the other order it would miss the
        // request and start writing.
        feedback.onProcessEvents = [&] { cancelRequest = true; };
        const UploadRun run = upload(generatedRows(5), [&] { return !cancelRequest; });
        QCOMPARE(run.result, UploadResult::Cancelled);
        QCOMPARE(uploadFrames, QList<QByteArray>());
        // The one exchange is the model read, so the link was open and the device had answered
        // when the cancel took effect. No percentage is reported either.
        QCOMPARE(backend->exchanges(), 1);
        QVERIFY(link->isClosed());
        QCOMPARE(feedback.lines, QStringList());
        QCOMPARE(progress, QList<int>());
    }

    void linkOrModelFails_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<bool>("plugged");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("unplugged")
            << QByteArray("ZELVO-40DX") << false << "warning: Uredjaj nije prikljucen na racunar!";
        // The model's name continues this message, so the row gives its beginning and the case
        // tests it with startsWith().
        QTest::newRow("other model")
            << QByteArray("ZELVO-20") << true
            << "error: Paznja! Program ocekuje komunikaciju sa uredjajem: ";
    }

    void linkOrModelFails()
    {
        QFETCH(QByteArray, model);
        QFETCH(bool, plugged);
        device.model = model;
        device.plugged = plugged;
        bool asked = false;
        // The assignment records the call and also yields true. A link failure has to end the run
        // before mayStart is asked, so the flag must still be false afterwards.
        const UploadRun run = upload(generatedRows(5), [&] { return asked = true; });
        QCOMPARE(run.result, UploadResult::LinkFailed);
        QVERIFY(!asked);
        QCOMPARE(uploadFrames.size(), 0);
        QCOMPARE(feedback.lines.size(), 1);
        QFETCH(QString, firstLine);
        QVERIFY2(feedback.lines[0].startsWith(firstLine), qPrintable(feedback.lines[0]));
        QVERIFY(link->isClosed());
    }

    void failedTransfer_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("transferMessages");
        // Exchange 2 is the first frame of key block 0; block b starts at 2 + 10 b.
        QTest::newRow("reply-less key frame, device gone")
            << Fault{Fault::Kind::FailWrite, 2} << QStringList{TransferLost};
        // The position is 2 + 630 + 8 = 640, the ninth of the last block's ten frames; exchange
        // 641 would have been the last frame.
        QTest::newRow("unplugged at an owner frame of the last block")
            << Fault{Fault::Kind::Unplug, 2 + 63 * FramesPerBlock + 8} << QStringList{TransferLost};
        // Exchange 53 is the second key frame of block 5. A timeout adds a line with its error
        // code, which a refused write does not.
        QTest::newRow("confirmation times out")
            << Fault{Fault::Kind::FailRead, 2 + 5 * FramesPerBlock + 1,
                     SimulatedBackend::TimeoutError}
            << QStringList{"message: SndRcv: ReceiveDelay Error!", "message: Error Code :121"};
        QTest::newRow("short confirmation")
            << Fault{Fault::Kind::ShortReply, 2 + 3}
            << QStringList{"message: SndRcv: Incorrect Receive Length Error!"};
        // Exchange 81 is the last frame of block 7. A reply that is too long is refused with the
        // same message as one that is too short.
        QTest::newRow("confirmation a byte too long")
            << Fault{Fault::Kind::LongReply, 2 + 7 * FramesPerBlock + 9}
            << QStringList{"message: SndRcv: Incorrect Receive Length Error!"};
    }

    // Every failed frame ends the upload at once with the upload error.
    void failedTransfer()
    {
        QFETCH(Fault, fault);
        backend->addFault(fault);
        const UploadRun run = upload(generatedRows(600));
        QCOMPARE(run.result, UploadResult::WriteFailed);
        QFETCH(QStringList, transferMessages);
        // The transfer reports its own trouble first and the upload adds its error line after it.
        // The operator is thus told both the cause and the consequence.
        QCOMPARE(feedback.lines, transferMessages << UploadErrorLine);
        // The count stops at the faulty exchange, so the frame is not repeated and no other
        // follows. Progress counts finished blocks: a fault at exchange 53 leaves (53 - 2) / 10 =
        // 5 reports.
        QCOMPARE(backend->exchanges(), fault.at);
        QCOMPARE(progress.size(), (fault.at - 2) / FramesPerBlock);
        QVERIFY(link->isClosed());
    }

    void confirmationNamesAnotherBlock_data()
    {
        QTest::addColumn<int>("exchange");
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("value");
        // The altered reply bytes are 0 for the opcode, 2 for the acceptance and 3 and 4 for the
        // low and high byte of the block number.
        QTest::newRow("key block: other opcode") << 2 + 1 << 0 << 17;
        QTest::newRow("key block: not accepted") << 2 + 1 << 2 << 0;
        QTest::newRow("key block 7 names 6") << 2 + 7 * FramesPerBlock + 1 << 3 << 6;
        // Reply byte 4 is the high half of the block number, so 255, sent as FF 00, turns into
        // 511. A check of the low byte alone would let it pass. Exchange 641 is the very last
        // frame, which is checked like the others.
        QTest::newRow("owner block 255 names 511") << 2 + 63 * FramesPerBlock + 9 << 4 << 1;
        // Exchange 17 is the sixth frame of block 1. After two key frames and the pair for owner
        // block 4, it is the second frame of owner block 5.
        QTest::newRow("owner block 5: not accepted") << 2 + FramesPerBlock + 5 << 2 << 0;
    }

    void confirmationNamesAnotherBlock()
    {
        QFETCH(int, exchange);
        QFETCH(int, byte);
        QFETCH(int, value);
        backend->at = exchange;
        backend->byte = byte;
        backend->value = value;
        QCOMPARE(upload(generatedRows(9)).result, UploadResult::WriteFailed);
        // The tampered replies have the right length, so the transfer has nothing to report and
        // the upload's own message stands alone.
        QCOMPARE(feedback.lines, QStringList{UploadErrorLine});
        QCOMPARE(backend->exchanges(), exchange);
        QVERIFY(link->isClosed());
    }

    void badRow_data()
    {
        QTest::addColumn<QString>("keyId");
        QTest::addColumn<int>("apartment");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("badRow");
        // The shared cases are placed at index 2 of the table, so a faulty one must be found there
        // and a sound one gives -1. The group is dereferenced, so a shared case has to carry one.
        for (const RowCase& c : RowCases())
            QTest::newRow(c.name) << c.row.KeyID << *c.row.Group << c.row.Owner << c.row.Status
                                  << (c.sound ? -1 : 2);
        const QString active = ActiveStatus;
        QTest::newRow("G in the serial") << "A1-0000123G5678-01" << 1 << "Ana" << active << 2;
        QTest::newRow("17 characters") << "A1-000012345678-0" << 1 << "Ana" << active << 2;
        QTest::newRow("19 characters") << "A1-000012345678-012" << 1 << "Ana" << active << 2;
        QTest::newRow("blank in the check byte")
            << " 1-000012345678-01" << 1 << "Ana" << active << 2;
        QTest::newRow("blank for a dash") << "AF-000000598E15 01" << 1 << "Ana" << active << 2;
    }

    // A row the device cannot store as it stands is refused before anything is sent.
    void badRow()
    {
        QFETCH(QString, keyId);
        QFETCH(int, apartment);
        QFETCH(QString, owner);
        QFETCH(QString, status);
        QList<KeyRecord> rows = generatedRows(5);
        rows[2] = {keyId, owner, apartment, status};
        QTEST(FindBadRow(rows), "badRow");
        const UploadRun run = upload(rows);
        QFETCH(int, badRow);
        // Sound rows go through the whole upload; this keeps the check from refusing rows that the
        // device can store.
        if (badRow < 0) {
            QCOMPARE(run.result, UploadResult::Written);
            return;
        }
        QCOMPARE(run.result, UploadResult::BadKeyId);
        QCOMPARE(run.badRow, badRow);
        // The index counts from 0 and the operator's text from 1, so index 2 is called row 3.
        QCOMPARE(feedback.lines, QStringList{"warning: Tabela sadrži neispravan red 3: " +
                                             RowFault(rows[2]) + "\rUpis u uređaj nije započet!"});
        // The rows are checked before the link is opened, so a refusal leaves no trace on the
        // device, not even a model read.
        QCOMPARE(backend->opens(), 0);
        QCOMPARE(backend->exchanges(), 0);
    }

    // Rows the upload leaves out are not its business.
    void badKeyIdAfterTheFirst512()
    {
        QList<KeyRecord> rows = generatedRows(513);
        // Index 512 is the first row past the capacity, so its empty identifier is ignored. Index
        // 511 still goes to the last slot, and group 251 is one above the highest that generated
        // rows use.
        rows[512].KeyID.clear();
        QCOMPARE(FindBadRow(rows), -1);
        rows[511].Group = 251;
        QCOMPARE(FindBadRow(rows), 511);
    }

    // ---- the dialog -------------------------------------------------------------------------

    void dialogReadyAndClosedByCancel()
    {
        openDialog(generatedRows(3));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Upis liste ključeva u uređaj:"));
        QVERIFY(dialog->isVisible());
        // Without a close button and a system menu in the title bar, the dialog is left through
        // its own controls, which it can disable while frames are being sent.
        QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(dialog->windowFlags() & Qt::WindowSystemMenuHint));
        // The constructor itself shows the dialog and disables the window, so the table cannot be
        // edited underneath. Closing the dialog has to enable the window again.
        QVERIFY(!window->isEnabled());
        auto* gauge = dialog->findChild<QProgressBar*>("ggeKljucevi");
        QVERIFY(gauge);
        QCOMPARE(gauge->value(), 0);
        QCOMPARE(gauge->maximum(), 100);
        QCOMPARE(button("btnWriteData")->text(), QStringLiteral("Upisi"));
        QVERIFY(button("btnWriteData")->isDefault());
        QVERIFY(button("btnWriteData")->isEnabled());
        QCOMPARE(button("bbtnCancel")->text(), QStringLiteral("Odustani"));
        QVERIFY(button("bbtnCancel")->isEnabled());
        window->show();
        QVERIFY(!window->close()); // the dialog is closed first

        QTest::mouseClick(button("bbtnCancel"), Qt::LeftButton);
        QVERIFY(dialogClosed());
        QVERIFY(window->isEnabled());
        QVERIFY(window->actWriteKeysTable->isEnabled()); // nothing was written
        QCOMPARE(backend->exchanges(), 0);
        QCOMPARE(feedback.lines, QStringList());
    }

    void dialogWritesTheTable()
    {
        openDialog(generatedRows(9));
        // Moved away from the first row, so that the check for row 0 below shows the table being
        // filled anew from the device.
        window->keysTable().setCurrentRow(5);
        QStringList buttonsWhileWriting;
        // Replaces the fixture's observer, so uploadFrames stays empty in this case. The button
        // states are taken at the first write frame, when both have to be disabled: from then on,
        // stopping would leave the memory partly written.
        link->setFrameObserver(
            [&](const std::uint8_t* sent, int, SecretBytes, const std::uint8_t*, int) {
                if (sent[0] == Opcode::WriteMemory && buttonsWhileWriting.isEmpty())
                    buttonsWhileWriting << QString::number(button("btnWriteData")->isEnabled())
                                        << QString::number(button("bbtnCancel")->isEnabled());
            });
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);

        QCOMPARE(buttonsWhileWriting, QStringList({"0", "0"}));
        QCOMPARE(feedback.lines, QStringList({"beep", "information: " + UploadSucceededText}));
        // Before the first frame, before the read-back and after each of its 64 key blocks,
        // and at the end.
        QCOMPARE(feedback.processEventsCalls, 1 + 1 + 64 + 1);
        QVERIFY(dialogClosed());
        QVERIFY(window->isEnabled());
        // Nothing is left to write after a verified upload, so the action is off while the session
        // stays connected.
        QVERIFY(!window->actWriteKeysTable->isEnabled());
        QVERIFY(window->actDisconnect->isEnabled()); // still connected
        QCOMPARE(window->keysTable().records(), generatedRows(9));
        QCOMPARE(window->keysTable().currentRow(), 0);
        QVERIFY(link->isClosed());
        QCOMPARE(readBack(), generatedRows(9));
    }

    // In a shared data folder the window's upload is a commit of its own, its journal line
    // signed by the operator.
    void sharedUploadIsCommitted()
    {
        // Set before the connect, which reads the identification into the session; the commit
        // subject and the journal take it from there.
        device.identification = "Ulaz A";
        createWindow(); // its data folder is the test's
        const QString dataFolder = QFileInfo(window->BackupFolder()).absolutePath();
        // The backup folder is not there yet at this point, so the data folder is created for the
        // repository to be set up in.
        QDir().mkpath(dataFolder);
        // Runs git in the data folder, waits for it to end and returns its trimmed standard
        // output.
        const auto git = [&](const QStringList& arguments) {
            QProcess process;
            process.setWorkingDirectory(dataFolder);
            process.start("git", arguments);
            process.waitForFinished();
            return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        };
        git({"init", "--quiet"});
        git({"config", "user.name", "Marko"});
        // Committing needs a name and an address. Set for this repository alone, they do not
        // depend on the machine, and the name is found again as the journal's last field.
        git({"config", "user.email", "marko@zelvo40dx.invalid"});
        connectAndType({}, generatedRows(4));
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);
        QVERIFY(dialogClosed());
        // The device was empty at the connect, so the four rows count as new. The empty status
        // below shows that the commit took in the snapshots and the journal and left nothing
        // untracked.
        QCOMPARE(git({"log", "-1", "--format=%s"}),
                 "Ulaz A: upisano i provereno (novih 4, obrisanih 0, izmenjenih 0)");
        QCOMPARE(git({"status", "--porcelain"}), QString());
        QCOMPARE(journal().last().last(), "Marko");
    }

    // The search hides rows from the grid, never from the device.
    void dialogSwitchesTheSearchOff()
    {
        openDialog(generatedRows(9));
        auto* search = window->findChild<QLineEdit*>("edtSearch");
        // Row 5 is the owner "Vlasnik 994", as 999 - 5 = 994, so a single row of the nine stays
        // visible in the grid.
        search->setText(QStringLiteral("Vlasnik 994"));
        QCOMPARE(window->keysGrid()->model()->rowCount(), 1);
        // The starting text would survive if no write frame went out, which keeps the comparison
        // with an empty search from passing for the wrong reason.
        QString searchWhileWriting = QStringLiteral("not written");
        link->setFrameObserver(
            [&](const std::uint8_t* sent, int, SecretBytes, const std::uint8_t*, int) {
                if (sent[0] == Opcode::WriteMemory)
                    searchWhileWriting = window->keysFilter().searchText();
            });
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);

        QCOMPARE(feedback.lines, QStringList({"beep", "information: " + UploadSucceededText}));
        QCOMPARE(searchWhileWriting, QString());
        QCOMPARE(search->text(), QString());
        QCOMPARE(window->keysGrid()->model()->rowCount(), 9);
        QCOMPARE(readBack(), generatedRows(9));
    }

    void dialogCancelWhileTheLinkOpens_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Odustani") << false;
        QTest::newRow("Esc") << true;
    }

    void dialogCancelWhileTheLinkOpens()
    {
        QFETCH(bool, byEscape);
        openDialog(generatedRows(9));
        feedback.onProcessEvents = [&] {
            // The hook removes itself before it acts, so that later event processing does not
            // click a second time.
            feedback.onProcessEvents = nullptr;
            if (byEscape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(button("bbtnCancel"), Qt::LeftButton);
        };
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);

        QCOMPARE(feedback.lines, QStringList({"beep", "warning: " + UploadCancelledText}));
        QCOMPARE(uploadFrames.size(), 0);
        // Slot 0 still holds its FF bytes, so the cancel came before the device was changed.
        QCOMPARE(device.keys[0], RomCode({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
        QVERIFY(link->isClosed());
        QVERIFY(!dialogClosed());
        QVERIFY(!dialog->isBusy());
        // After a cancelled run the dialog stays open, idle, with closing as the one thing it
        // offers. The window stays disabled until a second click on the button closes the dialog;
        // the session is then still connected.
        QVERIFY(!button("btnWriteData")->isEnabled());
        QVERIFY(button("bbtnCancel")->isEnabled());
        QVERIFY(!window->actWriteKeysTable->isEnabled());
        QVERIFY(!window->isEnabled());

        QTest::mouseClick(button("bbtnCancel"), Qt::LeftButton);
        QVERIFY(dialogClosed());
        QVERIFY(window->isEnabled());
        QVERIFY(window->actDisconnect->isEnabled());
    }

    void dialogLinkFails()
    {
        device.plugged = false;
        openDialog(generatedRows(9));
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);
        // The snapshot is there although the link failed, because the backups are made before the
        // link is opened. There is no upload error line, as no frame was sent.
        QCOMPARE(feedback.lines, QStringList({"warning: Uredjaj nije prikljucen na racunar!",
                                              "beep", snapshotBox(snapshot("Upis"))}));
        QVERIFY(dialogClosed());
        QVERIFY(windowDisconnected());
        QVERIFY(window->isEnabled());
    }

    // Whichever frame fails, the operator learns that the memory is partly written and the
    // session ends.
    void dialogFaultSweep()
    {
        const QList<KeyRecord> rows = generatedRows(9);
        for (int frame = 1; frame <= UploadFrames; ++frame) {
            feedback.lines.clear();
            // One window serves all 640 runs. The previous run left the device unplugged and the
            // table empty, so both are set up again.
            device.plug();
            openDialog(rows);
            // snapshot() gives an empty path when it finds more than one match, so the files of
            // the previous run have to go before the click makes new ones.
            QDir(window->BackupFolder()).removeRecursively(); // one snapshot per run
            // Exchange numbers keep growing from run to run, so the fault is placed relative to
            // the next model read. Frame 1 is the exchange directly after it.
            const int modelRead = backend->exchanges() + 1;
            backend->addFault({Fault::Kind::Unplug, modelRead + frame});
            QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);

            const QString run = QStringLiteral("frame %1").arg(frame);
            const QStringList lines{TransferLost, UploadErrorLine, "beep",
                                    snapshotBox(snapshot("Upis"))};
            // The messages name the frame, as QtTest would otherwise report the same line for each
            // of the 640 runs.
            QVERIFY2(feedback.lines == lines, qPrintable(run + ": " + feedback.lines.join(" | ")));
            QVERIFY2(backend->exchanges() == modelRead + frame, qPrintable(run));
            QVERIFY2(dialogClosed(), qPrintable(run));
            QVERIFY2(windowDisconnected(), qPrintable(run));
            QVERIFY2(window->isEnabled() && link->isClosed(), qPrintable(run));
        }
    }

    void dialogRefusesBadRow_data()
    {
        QTest::addColumn<QString>("keyId");
        QTest::addColumn<int>("apartment");
        QTest::addColumn<QString>("search");
        QTest::newRow("empty identifier") << "" << 1 << "";
        QTest::newRow("G in the serial") << "A1-0000123G5678-01" << 1 << "";
        QTest::newRow("17 characters") << "A1-000012345678-0" << 1 << "";
        QTest::newRow("wrong check byte") << WrongCheckByteKeyId << 1 << "";
        QTest::newRow("apartment 251") << RightKeyId << 251 << "";
        QTest::newRow("apartment -1") << RightKeyId << -1 << "";
        // The refused row belongs to "Vlasnik 997", so a search for 994 hides it from the grid.
        QTest::newRow("row hidden by the search") << "A1-0000123G5678-01" << 1 << "Vlasnik 994";
    }

    // The window stays connected with its table as it was, the refused row current.
    void dialogRefusesBadRow()
    {
        QFETCH(QString, keyId);
        QFETCH(int, apartment);
        QFETCH(QString, search);
        QList<KeyRecord> rows = generatedRows(9);
        rows[2].KeyID = keyId;
        rows[2].Group = apartment;
        openDialog(rows);
        // A current row other than the refused one, so that the move to row 2 can be seen.
        window->keysTable().setCurrentRow(7);
        window->findChild<QLineEdit*>("edtSearch")->setText(search);
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);

        QCOMPARE(feedback.lines, QStringList{"warning: " + BadRowText(2, rows[2])});
        QCOMPARE(backend->opens(), 0);
        QCOMPARE(backend->exchanges(), 0);
        QCOMPARE(window->keysTable().currentRow(), 2);
        // The filter numbers the rows shown. It gives 2 for table row 2 only when the rows above
        // are visible too, so the search must have been switched off.
        QCOMPARE(window->keysFilter().currentRow(), 2); // shown in the grid
        QVERIFY(dialogClosed());
        QVERIFY(window->isEnabled());
        QVERIFY(window->actWriteKeysTable->isEnabled());
        QCOMPARE(window->keysTable().records(), rows);
    }

    // ---- backups, read-back, change summary, journal ----------------------------------------

    void failedUploadKeepsTheTypedTable_data()
    {
        using Kind = Device::UploadFault::Kind;
        QTest::addColumn<int>("failingFrame"); // 0: the link cannot be opened
        QTest::addColumn<Kind>("fault");
        QTest::addColumn<int>("rowsWritten");   // of the 299 typed
        QTest::addColumn<bool>("offered");      // the device holds another table than was typed
        QTest::addColumn<bool>("oldTableKept"); // the offer says so
        // The device accepted no frame, so it still holds its old list. The two flags differ in
        // the other rows: a partial write is offered without that remark, and a device holding
        // what was typed gets no offer.
        QTest::newRow("unplugged at the first frame") << 1 << Kind::Unplug << 0 << true << true;
        // Block 31 has its keys and three owner pairs confirmed.
        QTest::newRow("unplugged at a frame in the middle")
            << UploadFrames / 2 << Kind::Unplug << 31 * 8 + 6 << true << false;
        // Only the empty slots 510 and 511 wait for their confirmation.
        QTest::newRow("unplugged at the last frame")
            << UploadFrames << Kind::Unplug << 299 << false << false;
        // Frame 321 is the first of block 32, so the 32 blocks before it are complete: 256 rows.
        QTest::newRow("a frame answered wrongly")
            << 321 << Kind::WrongAnswer << 32 * 8 << true << false;
        QTest::newRow("link open fails") << 0 << Kind::Unplug << 0 << true << true;
    }

    // Whatever fails, the rows being written are one import away, the device's table as
    // connected is kept beside them, and the journal says how the attempt ended.
    void failedUploadKeepsTheTypedTable()
    {
        QFETCH(int, failingFrame);
        QFETCH(Device::UploadFault::Kind, fault);
        device = InstalledDevice();
        device.authorised = true;
        connectLink();
        QFETCH(int, rowsWritten);
        const QList<KeyRecord> onDevice = generatedRows(3);
        // Compared with the three rows on the device, 300 - 3 = 297 rows are new, row 1 has
        // another owner and row 2 is deleted. That is where the journal's 297, 1 and 1 come from,
        // and 299 rows remain to be written.
        QList<KeyRecord> typed = generatedRows(300); // keys added by hand and imported
        typed[1].Owner = QStringLiteral("Promenjen vlasnik");
        typed.removeAt(2);
        connectAndType(onDevice, typed);
        // The connect has already opened the link, so the refusal is set for the next opening. A
        // device fault is counted in upload frames instead and needs no such correction.
        if (failingFrame == 0)
            backend->addFault({Fault::Kind::RefuseOpen, backend->opens() + 1});
        else // as the demo's control panel arms it
            device.armedUploadFault = Device::UploadFault{fault, failingFrame};
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);

        const QString written = snapshot("Upis");
        QVERIFY(QFileInfo(written).fileName().startsWith("Upis_Ulaz A_"));
        QCOMPARE(snapshotRows("Upis"), typed);
        QCOMPARE(snapshotRows("Pre_upisa"), onDevice);
        // The messages before these two differ with the fault, so only the end of the list is
        // compared.
        QCOMPARE(feedback.lines.value(feedback.lines.size() - 2), QStringLiteral("beep"));
        QCOMPARE(feedback.lines.last(), snapshotBox(written));
        QVERIFY(dialogClosed());
        QVERIFY(windowDisconnected());
        // The Upis_ file holds the table already: the disconnect keeps no other copy.
        QCOMPARE(QDir(window->BackupFolder()).entryList({"Neupisano_*"}), QStringList());
        // The attempt's line before its first frame, and its result line.
        const QList<QStringList> lines = journal();
        // The heading, the line written before the first frame and the line with the result.
        QCOMPARE(lines.size(), 3);
        // The snapshots, then the operator's column, empty where the data folder is not shared.
        const QStringList files = {QFileInfo(snapshot("Pre_upisa")).fileName(),
                                   QFileInfo(written).fileName(), QString()};
        QCOMPARE(lines[1].mid(1),
                 QStringList({"Ulaz A", "započeto", "0", "297", "1", "1"}) + files);
        QCOMPARE(lines[2].mid(1),
                 QStringList({"Ulaz A", "greška", QString::number(rowsWritten), "297", "1", "1"}) +
                     files);
        // Both lines carry the attempt's starting time, which ties the result to its beginning.
        QCOMPARE(lines[2].first(), lines[1].first());

        // Reconnected, the device holds a mixture; the offer of the table declined, emptied and
        // imported, the table is back.
        reconnect();
        QFETCH(bool, offered);
        QFETCH(bool, oldTableKept);
        // No answer was queued, so an offer counts as declined and the table shows what the device
        // holds. Where all 299 rows had been written, no question may appear.
        QCOMPARE(questions(),
                 offered ? QStringList{offerQuestion(false, oldTableKept)} : QStringList());
        QVERIFY(window->actDisconnect->isEnabled());
        feedback.confirmations << true;
        window->actKeysDeleteAllExecute();
        auto* import = new TfrmModalImportKeys(window->keysTable(), feedback, window.get());
        window->setImportDialog(import);
        feedback.fileNames << written;
        // The import dialog runs until it is answered, so the click is queued before the action is
        // executed and takes effect inside the dialog's event loop.
        QTimer::singleShot(0, import, [import] {
            QTest::mouseClick(import->findChild<QPushButton*>("bbtnImportAll"), Qt::LeftButton);
        });
        window->actFileImportExecute();
        QVERIFY(!import->isVisible());
        QCOMPARE(window->keysTable().records(), typed);
    }

    void unfinishedTableOfferedBack_data()
    {
        // How the table was left, as the journal's line says: an upload that failed, one whose
        // read-back found a slot stored wrongly, or kept by Oslobodi.
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("restore");
        QTest::newRow("failed upload, Yes") << JournalResult::Failed << true;
        QTest::newRow("failed upload, No") << JournalResult::Failed << false;
        QTest::newRow("read-back failed, Yes") << JournalResult::NotVerified << true;
        QTest::newRow("read-back failed, No") << JournalResult::NotVerified << false;
        QTest::newRow("unsent changes, Yes") << JournalResult::Unsent << true;
        QTest::newRow("unsent changes, No") << JournalResult::Unsent << false;
    }

    // The table that did not reach the device comes back exactly at the next connect, once;
    // the table as read otherwise.
    void unfinishedTableOfferedBack()
    {
        QFETCH(QString, result);
        QFETCH(bool, restore);
        const bool unsent = result == JournalResult::Unsent;
        device = InstalledDevice();
        device.authorised = true;
        connectLink();
        // The table keeps 400 rows: one is removed and one added at the end. From slot 2 on, each
        // key moves by one slot, so a partial write leaves a mixture that can be recognised.
        const QList<KeyRecord> onDevice = generatedRows(400);
        QList<KeyRecord> typed = onDevice;
        typed[1].Owner = QStringLiteral("Promenjen vlasnik");
        typed.removeAt(2); // every later key moves up one slot
        typed << generatedRow(400);
        connectAndType(onDevice, typed);
        QString kept;
        if (unsent) {
            // Disconnecting with unsent changes is what writes the "Neupisano" file; no upload
            // takes part in this branch.
            window->actDisconnectExecute();
            kept = snapshot("Neupisano");
        } else {
            if (result == JournalResult::Failed)
                device.armedUploadFault =
                    Device::UploadFault{Device::UploadFault::Kind::Unplug, 320};
            else
                device.corruptSlotOnWrite = 5;
            QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);
            // The fault is taken away so that the restored table can be written and verified
            // further down.
            device.corruptSlotOnWrite.reset();
            kept = snapshot("Upis");
        }
        QVERIFY(!kept.isEmpty());
        QCOMPARE(journal().last().value(2), result);
        // Built before the reconnect: the answer adds a line of its own, and the question takes
        // its time from the journal's last one.
        const QString question = offerQuestion(unsent);

        feedback.confirmations << restore;
        reconnect();
        QCOMPARE(feedback.lines, (QStringList{"beep", question}));
        const QList<KeyRecord> read = window->deviceSession().ConnectedKeys;
        // What the failed upload left: a key twice, keys with the owner of the next slot.
        if (result == JournalResult::Failed) {
            // The device took the keys of slots 248 to 255 and stopped at frame 320, the second of
            // the last owner pair. Slot 254 thus has its new key beside its old owner. Key 255 is
            // the one that slot 256 held before the shift, so it is there twice.
            QCOMPARE(read.size(), 400);
            QCOMPARE(read[253].KeyID, typed[253].KeyID);
            QCOMPARE(read[254].KeyID, typed[254].KeyID);
            QCOMPARE(read[254].Owner, onDevice[254].Owner);
            QCOMPARE(read[255].KeyID, read[256].KeyID);
        }
        // Declining shows the list as it was read. Accepting brings back the typed rows, enables
        // writing and names the kept file in the status bar.
        QCOMPARE(window->keysTable().records(), restore ? typed : read);
        QCOMPARE(window->actWriteKeysTable->isEnabled(), restore);
        QCOMPARE(window->findChild<QLabel*>("StatusBar1Hint")->text().contains(kept), restore);
        // The answer is journalled with zero counts, no earlier snapshot and the name of the file
        // it concerns; this line is what stops the next connect from asking again.
        QCOMPARE(journal().last().mid(2),
                 (QStringList{restore ? "vraćeno" : "odbijeno", "0", "0", "0", "0", "",
                              QFileInfo(kept).fileName(), ""}));
        if (restore) { // written now, the device holds exactly the typed table
            feedback.lines.clear();
            dialog = new TfrmWriteDevice(*link, feedback, window->uploadHost(), window.get());
            QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);
            QCOMPARE(feedback.lines, QStringList({"beep", "information: " + UploadSucceededText}));
            QCOMPARE(readBack(), StoredRows(typed));
        }

        // Answered once, also for a program started anew.
        window->actDisconnectExecute();
        // A new window has just the files to go by, so the silence after the next connect proves
        // that the answer was stored on disk.
        window.reset();
        createWindow();
        reconnect();
        QCOMPARE(questions(), QStringList());
        QCOMPARE(window->keysTable().records(), restore ? StoredRows(typed) : read);
    }

    void killedUploadOfferedBack_data()
    {
        QTest::addColumn<int>("killedAt"); // the upload frame at which the program dies
        QTest::addColumn<bool>("oldTableKept");
        QTest::newRow("before the first block was confirmed") << 1 << true;
        // Frames 21 to 30 belong to the third block, so at frame 25 two blocks have been confirmed
        // and the device holds a mixture.
        QTest::newRow("in the third block") << 25 << false;
    }

    // A program killed during an upload leaves its records as they stood at that frame: the
    // snapshots and the attempt's `započeto` line. The next connect offers the table back as
    // after a failed upload, saying what the device holds.
    void killedUploadOfferedBack()
    {
        QFETCH(int, killedAt);
        QFETCH(bool, oldTableKept);
        device = InstalledDevice();
        device.authorised = true;
        connectLink();
        const QList<KeyRecord> onDevice = generatedRows(40);
        // Starting from row 1 shifts the table, so each occupied slot on the device differs from
        // what is being written.
        const QList<KeyRecord> typed = generatedRows(60).mid(1);
        connectAndType(onDevice, typed);
        // The device gets nothing after that frame, and the disk keeps what it held then.
        device.armedUploadFault = Device::UploadFault{Device::UploadFault::Kind::Unplug, killedAt};
        const QStringList records = {UploadJournalName, KeyHistoryName};
        // The case cannot end its own process, so it copies both records at the chosen frame and
        // puts them back afterwards. The later lines of the failed attempt are lost in this way,
        // as they would be after a real kill.
        QMap<QString, QByteArray> onDisk;
        int frames = 0;
        link->setFrameObserver(
            [&](const std::uint8_t* sent, int, SecretBytes, const std::uint8_t*, int) {
                // The counter rises for write frames alone, since the comparison before it ends
                // the condition for others. The observer is also called for the frame that fails,
                // which the check for two copied files confirms.
                if (sent[0] != Opcode::WriteMemory || ++frames != killedAt)
                    return;
                for (const QString& name : records) {
                    QFile file(window->BackupFolder() + u'/' + name);
                    onDisk[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : "unreadable";
                }
            });
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);
        QCOMPARE(onDisk.size(), 2);
        // Opening for writing empties the file first, so nothing written after that frame remains.
        // The snapshots stay as they are, because they were complete before the first frame.
        for (const QString& name : records) {
            QFile file(window->BackupFolder() + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(onDisk[name]) > 0);
        }
        QCOMPARE(journal().last().value(2), JournalResult::Started);
        // Field 8 is the name of the table being written, which the next connect needs in order to
        // find it.
        QCOMPARE(journal().last().value(8), QFileInfo(snapshot("Upis")).fileName());

        window.reset(); // started anew
        createWindow();
        feedback.confirmations << true;
        reconnect();
        QCOMPARE(questions(), QStringList{offerQuestion(false, oldTableKept)});
        QCOMPARE(window->keysTable().records(), typed);
        QCOMPARE(journal().last().value(2), JournalResult::Restored);
    }

    // After a verified upload, and when the device holds what was being written, nothing is
    // offered.
    void nothingOfferedForATableOnTheDevice_data()
    {
        QTest::addColumn<int>("failingFrame"); // 0: none
        QTest::newRow("verified upload") << 0;
        // The fault lies after the last write frame, so the attempt is not verified although each
        // slot was written.
        QTest::newRow("read-back unplugged, every slot written") << -1;
    }

    void nothingOfferedForATableOnTheDevice()
    {
        QFETCH(int, failingFrame);
        device = InstalledDevice();
        device.authorised = true;
        connectLink();
        const QList<KeyRecord> typed = generatedRows(12);
        connectAndType(generatedRows(3), typed);
        if (failingFrame < 0)
            backend->addFault({Fault::Kind::Unplug, backend->exchanges() + 1 + UploadFrames + 7});
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);
        QVERIFY(!journal().last().value(2).isEmpty());
        reconnect();
        QCOMPARE(questions(), QStringList());
        QCOMPARE(window->keysTable().records(), StoredRows(typed));
    }

    // The import after a failed upload starts where the box said the table was kept; later
    // ones in the key-list folder.
    void importAfterAFailedUploadStartsInTheBackups()
    {
        device = InstalledDevice();
        device.authorised = true;
        connectLink();
        connectAndType({}, generatedRows(5));
        device.armedUploadFault = Device::UploadFault{Device::UploadFault::Kind::Unplug, 30};
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);
        reconnect();
        // The first import opens in the backup folder, where the failed upload left its table. The
        // second one must fall back to the usual folder, so the hint is used up by one import.
        auto* import = new TfrmModalImportKeys(window->keysTable(), feedback, window.get());
        window->setImportDialog(import);
        window->actFileImportExecute();
        QCOMPARE(feedback.lastFolder, window->BackupFolder());
        window->actFileImportExecute();
        QCOMPARE(feedback.lastFolder, window->KeyListFolder());
    }

    void readBackFails_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("corruptSlot"); // -1: unplugged during the read-back
        QTest::addColumn<QStringList>("messages");
        // Builds the warning for one differing slot. It names the slot and the key that was meant
        // for it, which is the generated row of the same number.
        const auto differs = [](int slot) {
            return QStringList{"warning: Provera upisa nije uspela: uređaj ne sadrži ono što je "
                               "upisano (1 slotova).\rPrvi: slot " +
                               QString::number(slot) + ", " + generatedRow(slot).KeyID + "."};
        };
        QTest::newRow("one slot stored wrongly") << 9 << 5 << differs(5);
        QTest::newRow("the last slot of a full table stored wrongly")
            << KeyTableCapacity << KeyTableCapacity - 1 << differs(KeyTableCapacity - 1);
        QTest::newRow("device unplugged during the read-back")
            << 9 << -1 << QStringList{TransferLost};
    }

    // Every frame confirmed is not yet proof: a read-back that fails is a failed upload.
    void readBackFails()
    {
        QFETCH(int, rows);
        QFETCH(int, corruptSlot);
        QFETCH(QStringList, messages);
        openDialog(generatedRows(rows));
        // openDialog() made no exchange, so the count starts at the upload: the model read, 640
        // frames and seven exchanges into the read-back.
        if (corruptSlot >= 0)
            device.corruptSlotOnWrite = corruptSlot;
        else
            backend->addFault({Fault::Kind::Unplug, 1 + UploadFrames + 7});
        int gaugeAtReadBack = -1;
        feedback.onProcessEvents = [&] {
            // The number of collected frames tells when writing has ended. The gauge is read at
            // the first event processing after that and not again.
            if (uploadFrames.size() == UploadFrames && gaugeAtReadBack < 0)
                gaugeAtReadBack = dialog->findChild<QProgressBar*>("ggeKljucevi")->value();
        };
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);

        QCOMPARE(gaugeAtReadBack, 100); // the write shows finished before the read starts
        QCOMPARE(feedback.lines, messages << "beep" << snapshotBox(snapshot("Upis")));
        QVERIFY(dialogClosed());
        QVERIFY(windowDisconnected());
        QCOMPARE(journal().value(2).value(2), QStringLiteral("provera nije uspela"));
        QCOMPARE(journal().value(2).value(3), QString::number(rows)); // every frame confirmed
    }

    // Rows past the 512th are neither written nor kept nor counted as written.
    void onlyTheFirst512RowsAreKept()
    {
        device.identification = "Ulaz A";
        openDialog(generatedRows(600));
        // openDialog() does not connect, so the session is told the identification that a connect
        // would have read.
        window->deviceSession().Identification = "Ulaz A";
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);
        QCOMPARE(feedback.lines, QStringList({"beep", "information: " + UploadSucceededText}));
        QCOMPARE(snapshotRows("Upis"), generatedRows(KeyTableCapacity));
        QCOMPARE(journal().value(1).mid(2, 5), (QStringList{"započeto", "0", "512", "0", "0"}));
        QCOMPARE(journal().value(2).mid(2, 5), (QStringList{"uspešno", "512", "512", "0", "0"}));
    }

    void changeSummary_data()
    {
        QTest::addColumn<QList<KeyRecord>>("connected");
        QTest::addColumn<QList<KeyRecord>>("table");
        QTest::addColumn<QString>("summary");

        const QList<KeyRecord> four = generatedRows(4);
        QTest::newRow("the table as connected")
            << four << four << QStringLiteral("Nema promena u odnosu na uređaj.");
        QList<KeyRecord> edited = four;
        // Rows 10 and 11 are new, row 3 is missing and row 0 has another group, giving 2, 1 and 1.
        // The lower-case identifier counts as the same key and adds nothing.
        edited[0].Group = 77;                        // another apartment
        edited[1].KeyID = edited[1].KeyID.toLower(); // the same key in lower case
        edited.removeAt(3);
        edited << generatedRow(10) << generatedRow(11);
        QTest::newRow("additions, a deletion, a new apartment, a case-only difference")
            << four << edited << QStringLiteral("Novih: 2, obrisanih: 1, izmenjenih: 1");
        QList<KeyRecord> longOwner = four;
        // 31 letters are stored as 30, so both tables give the same record. Comparing the typed
        // text instead would report a change after each connect.
        longOwner[2].Owner = QString(31, u'x');
        QList<KeyRecord> storedOwner = four;
        storedOwner[2].Owner = QString(30, u'x');
        QTest::newRow("an owner compared as the device stores it")
            << storedOwner << longOwner << QStringLiteral("Nema promena u odnosu na uređaj.");
        QTest::newRow("rows past the 512th are not written")
            << generatedRows(KeyTableCapacity) << generatedRows(600)
            << QStringLiteral("Nema promena u odnosu na uređaj.");
        QTest::newRow("everything new") << QList<KeyRecord>{} << four
                                        << QStringLiteral("Novih: 4, obrisanih: 0, izmenjenih: 0");
    }

    // Shown when the dialog opens, under the gauge; the upload stays possible either way.
    void changeSummary()
    {
        QFETCH(QList<KeyRecord>, connected);
        QFETCH(QList<KeyRecord>, table);
        createWindow();
        // Set before the dialog is opened, because the summary is worked out at that moment.
        window->deviceSession().ConnectedKeys = connected;
        openDialog(table);
        auto* label = dialog->findChild<QLabel*>("lblChanges");
        QVERIFY(label);
        QTEST(label->text(), "summary");
        QVERIFY(label->isVisible());
        QVERIFY(label->geometry().top() >
                dialog->findChild<QProgressBar*>("ggeKljucevi")->geometry().bottom());
        QVERIFY(button("btnWriteData")->isEnabled());
    }

    void backupNotKept_data()
    {
        QTest::addColumn<QString>("inTheWay"); // a path under the data folder, made a folder
        QTest::addColumn<QString>("boxPath");  // or a file as its name ends
        QTest::newRow("a file where the folder belongs") << "Rezervne kopije"
                                                         << "Rezervne kopije";
        QTest::newRow("a folder where the journal belongs") << "Rezervne kopije/Dnevnik upisa.csv/"
                                                            << "Rezervne kopije/Dnevnik upisa.csv";
    }

    // Without its backups the upload does not start: nothing is sent, the table stays to be
    // written.
    void backupNotKept()
    {
        QFETCH(QString, inTheWay);
        QFETCH(QString, boxPath);
        createWindow();
        const QString path = window->DataFolder() + u'/' + inTheWay;
        // A trailing slash asks for a folder, other names for an empty file. Either way the path
        // is occupied by the wrong kind of thing.
        if (inTheWay.endsWith(u'/'))
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        openDialog(generatedRows(9));
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);

        QCOMPARE(feedback.lines.size(), 1);
        // The system's reason follows the path, and its wording varies, so the case asks for the
        // known beginning and at least one more character.
        const QString box = QStringLiteral("error: Rezervna kopija nije sačuvana:\r") +
                            window->DataFolder() + u'/' + boxPath + u'\r';
        QVERIFY2(feedback.lines[0].startsWith(box) && feedback.lines[0].size() > box.size(),
                 qPrintable(feedback.lines[0]));
        // The backup comes before the link is opened, so its failure leaves the device untouched,
        // and the window stays connected with its rows.
        QCOMPARE(backend->opens(), 0);
        QCOMPARE(backend->exchanges(), 0);
        QVERIFY(dialogClosed());
        QVERIFY(window->isEnabled());
        QVERIFY(window->actWriteKeysTable->isEnabled());
        QCOMPARE(window->keysTable().records(), generatedRows(9));
    }

    // No data folder, no backups: the upload waits for one rather than writing without.
    void noDataFolder()
    {
        // Made by hand with an empty data folder. openDialog() then finds a window and does not
        // create its usual one.
        window = std::make_unique<TmainForm>(*link, feedback);
        window->FormCreate(QString());
        feedback.lines.clear();
        openDialog(generatedRows(2));
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);
        QCOMPARE(feedback.lines.size(), 1);
        QVERIFY(feedback.lines[0].startsWith("error: Rezervna kopija nije sačuvana:\r"));
        QCOMPARE(backend->opens(), 0);
    }

    // The window's upload adds a line per changed key to the key history, as every upload does.
    void keyHistoryOfAnUpload()
    {
        openDialog(generatedRows(2));
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);
        QCOMPARE(feedback.lines, QStringList({"beep", "information: " + UploadSucceededText}));
        // Two keys were added, but the history is read for the second one, so a single line shows
        // that the identifier selects the lines.
        const KeyRecord added = generatedRows(2).at(1);
        const std::optional<QList<QStringList>> lines =
            ReadKeyHistory(window->BackupFolder() + "/Dnevnik promena.csv", added.KeyID);
        QVERIFY(lines);
        QCOMPARE(lines->size(), 1);
        QCOMPARE(lines->at(0).mid(1),
                 (QStringList{QString::fromLatin1(device.identification), added.KeyID, added.Owner,
                              QString::number(added.Group.value_or(0)), "dodat", "uspešno", ""}));
    }

    // Two lines per attempt, appended; a verified upload becomes the table compared with next.
    void journalOfSeveralAttempts()
    {
        // Holds a semicolon and quotes, so the field has to be quoted in the journal, as do the
        // snapshot names that contain it.
        device.identification = "Ulaz B;\"=1\"";
        openDialog(generatedRows(5));
        window->deviceSession().Identification = QString::fromLatin1(device.identification);
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);
        QCOMPARE(feedback.lines, QStringList({"beep", "information: " + UploadSucceededText}));
        QCOMPARE(snapshotRows("Upis"), generatedRows(5));
        QCOMPARE(window->deviceSession().ConnectedKeys, StoredRows(generatedRows(5)));
        // The raw bytes are compared, because a split at semicolons would break this
        // identification apart.
        const auto journalBytes = [&] {
            QFile file(window->BackupFolder() + "/Dnevnik upisa.csv");
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray firstLines = journalBytes();

        QTest::qWait(1000); // the next snapshots get names of their own
        openDialog(generatedRows(6));
        // The verified five rows have become the table to compare with, so the sixth is the one
        // new key.
        QCOMPARE(dialog->findChild<QLabel*>("lblChanges")->text(),
                 QStringLiteral("Novih: 1, obrisanih: 0, izmenjenih: 0"));
        feedback.onProcessEvents = [&] {
            feedback.onProcessEvents = nullptr;
            QTest::mouseClick(button("bbtnCancel"), Qt::LeftButton);
        };
        // This click starts the upload, and the hook cancels it before the first frame. The next
        // click closes the dialog, which stays open after a cancel.
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);
        QTest::mouseClick(button("bbtnCancel"), Qt::LeftButton);

        const QByteArray all = journalBytes();
        // The earlier bytes are still at the front, so the second attempt has only appended. One
        // heading and two lines for each of two attempts make five.
        QVERIFY(all.startsWith(firstLines));
        QVERIFY(all.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(all.mid(3)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], "Datum i vreme;Identifikacija;Rezultat;Upisano redova;Novih;"
                           "Obrisanih;Izmenjenih;Pre upisa;Upis;Operater");
        // The identification quoted for its separator and quotes.
        const QString quotedId = QStringLiteral("\"Ulaz B;\"\"=1\"\"\"");
        // A quoted field doubles its inner quotes. The check stops inside the snapshot's name,
        // since a time that is not known here comes next.
        QVERIFY2(lines[1].contains(";" + quotedId + ";započeto;0;5;0;0;\"Pre_upisa_Ulaz B;\"\"=1"),
                 qPrintable(lines[1]));
        QVERIFY2(lines[2].contains(";" + quotedId + ";uspešno;5;5;0;0;\"Pre_upisa_Ulaz B;\"\"=1"),
                 qPrintable(lines[2]));
        QVERIFY2(lines[3].contains(";započeto;0;1;0;0;"), qPrintable(lines[3]));
        QVERIFY2(lines[4].contains(";prekinuto;0;1;0;0;"), qPrintable(lines[4])); // nothing sent
        QVERIFY(QDateTime::fromString(lines[1].section(u';', 0, 0), Qt::ISODate).isValid());
    }

    void journalFields_data()
    {
        QTest::addColumn<QString>("identification");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "Ulaz A"
                               << "Ulaz A";
        QTest::newRow("separator") << "A;B"
                                   << "\"A;B\"";
        QTest::newRow("quote") << "Ulaz \"A\""
                               << "\"Ulaz \"\"A\"\"\"";
        QTest::newRow("line break") << "A\rB"
                                    << "\"A\rB\"";
        // A spreadsheet would calculate a field that begins with such a sign. A leading apostrophe
        // keeps it text, and no quotes are needed for that.
        QTest::newRow("a formula is kept text") << "=HYPERLINK(1)"
                                                << "'=HYPERLINK(1)";
        QTest::newRow("a sign is kept text") << "-2+3"
                                             << "'-2+3";
        QTest::newRow("a plus is kept text") << "+381"
                                             << "'+381";
        QTest::newRow("an at sign is kept text") << "@SUM(1)"
                                                 << "'@SUM(1)";
        QTest::newRow("a tab first") << "\tA"
                                     << "'\tA";
        // Both rules meet here: the apostrophe goes in front of the line break, and the break then
        // makes the field a quoted one.
        QTest::newRow("a line break first") << "\rA"
                                            << "\"'\rA\"";
        QTest::newRow("Serbian letters") << "Ulaz Č"
                                         << "Ulaz Č";
        // A leading apostrophe gets another one, so a reader can take one away and still tell this
        // text from a field that was protected.
        QTest::newRow("an apostrophe first") << "'=A"
                                             << "''=A";
    }

    void journalFields()
    {
        QFETCH(QString, identification);
        UploadJournalEntry entry;
        // A fixed offset of 3600 seconds gives +01:00 on a machine in any time zone.
        entry.at = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), QTimeZone(3600));
        entry.identification = identification;
        entry.result = JournalResultText(UploadResult::WriteFailed);
        entry.rowsWritten = 12;
        entry.changes = {3, 2, 1};
        entry.beforeFile = "Pre.zvk";
        entry.writtenFile = "Upis.zvk";
        QFETCH(QString, field);
        // The line ends with an empty field, since the entry has no operator, and with CR LF.
        QCOMPARE(QString::fromUtf8(UploadJournalLine(entry)),
                 "2026-03-05T14:07:09+01:00;" + field + ";greška;12;3;2;1;Pre.zvk;Upis.zvk;\r\n");
    }

    void journalReadsBack_data() { journalFields_data(); }

    // The key history's fields are written by the journal's rules: here the owner, which the
    // operator typed.
    void keyHistoryFields_data() { journalFields_data(); }

    void keyHistoryFields()
    {
        QFETCH(QString, identification);
        QFETCH(QString, field);
        const KeyRecord key{"AF-000000598E15-01", identification, 12, ActiveStatus};
        // A key found just in the written list is recorded as "dodat". The owner is the field
        // under test here, and the last field is again the empty operator.
        const QList<QByteArray> lines =
            KeyHistoryLines(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), QTimeZone(3600)),
                            "Ulaz A", {{KeyDifference::Kind::OnlyInFile, {}, key}}, "uspešno");
        QCOMPARE(lines.size(), 1);
        QCOMPARE(QString::fromUtf8(lines[0]),
                 "2026-03-05T14:07:09+01:00;Ulaz A;AF-000000598E15-01;" + field +
                     ";12;dodat;uspešno;\r\n");
    }

    // What the journal writes comes back field for field, whatever the identification holds.
    void journalReadsBack()
    {
        QFETCH(QString, identification);
        UploadJournalEntry entry;
        // Summer time ends on this night, so 02:30 occurs twice in Belgrade. The offset of 7200
        // seconds says which one is meant, and it has to survive the trip through the file.
        entry.at = QDateTime(QDate(2026, 10, 25), QTime(2, 30, 0), QTimeZone(7200));
        entry.identification = identification;
        entry.result = JournalResult::NotVerified;
        entry.rowsWritten = 254;
        entry.changes = {3, 2, 1};
        // The identification is also part of both file names, so three fields go through the
        // quoting rules at once.
        entry.beforeFile = "Pre_upisa_" + identification + ".zvk";
        entry.writtenFile = "Upis_" + identification + ".zvk";
        const QString path = documents->filePath("Dnevnik upisa.csv");
        QVERIFY(AppendToUploadJournal(path, UploadJournalLine(entry), nullptr));

        const auto entries = ReadUploadJournal(path);
        QVERIFY(entries);
        QCOMPARE(entries->size(), 1);
        const UploadJournalEntry& read = entries->first();
        QCOMPARE(read.at, entry.at);
        QCOMPARE(read.at.offsetFromUtc(), 7200);
        QCOMPARE(read.identification, entry.identification);
        QCOMPARE(read.result, entry.result);
        QCOMPARE(read.rowsWritten, 254);
        QCOMPARE(read.changes.added, 3);
        QCOMPARE(read.changes.deleted, 2);
        QCOMPARE(read.changes.changed, 1);
        QCOMPARE(read.beforeFile, entry.beforeFile);
        QCOMPARE(read.writtenFile, entry.writtenFile);
    }

    // Journals written before the operator's column came read as they did, beside new lines.
    void journalWithoutOperatorReads()
    {
        const QString path = documents->filePath("Dnevnik upisa.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Nine columns in the heading and in the line. The new line gets ten, so the reader has to
        // accept both lengths in one journal and leave the missing operator empty.
        file.write("\xEF\xBB\xBF"
                   "Datum i vreme;Identifikacija;Rezultat;Upisano redova;Novih;"
                   "Obrisanih;Izmenjenih;Pre upisa;Upis\r\n"
                   "2026-03-05T14:07:09+01:00;Ulaz A;uspešno;2;2;0;0;Pre.zvk;Upis.zvk\r\n");
        file.close();
        UploadJournalEntry entry;
        entry.at = QDateTime(QDate(2026, 3, 6), QTime(9, 0), QTimeZone(3600));
        entry.identification = "Ulaz A";
        entry.result = JournalResult::Failed;
        entry.operatorName = "Marko";
        QVERIFY(AppendToUploadJournal(path, UploadJournalLine(entry), nullptr));
        const QList<UploadJournalEntry> entries = ReadUploadJournal(path).value();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].writtenFile, "Upis.zvk");
        QCOMPARE(entries[0].operatorName, QString());
        QCOMPARE(entries[1].operatorName, "Marko");
    }

    // The newest line of one device, also of one kind; a line cut short and a missing journal
    // hold no entry.
    void newestJournalEntry()
    {
        const QString path = documents->filePath("Dnevnik upisa.csv");
        // A journal that does not exist is an empty list, not a failure, as a first upload finds
        // none.
        QCOMPARE(ReadUploadJournal(path)->size(), 0);
        const auto line = [](const QString& identification, const QString& result, int minute) {
            UploadJournalEntry entry;
            entry.at = QDateTime(QDate(2026, 3, 5), QTime(14, minute), QTimeZone(3600));
            entry.identification = identification;
            entry.result = result;
            entry.writtenFile = QStringLiteral("Upis_%1.zvk").arg(minute);
            return UploadJournalLine(entry);
        };
        QByteArray lines = line("Ulaz A", JournalResult::Written, 1) +
                           line("Ulaz B", JournalResult::Failed, 2) +
                           line("Ulaz A", JournalResult::Failed, 3);
        // Losing 20 characters takes away the line end and part of the fields. The line is
        // skipped, and the third entry stays the newest one for its device.
        lines += line("Ulaz A", JournalResult::Written, 4).chopped(20); // the disk was full
        QVERIFY(AppendToUploadJournal(path, lines, nullptr));

        const QList<UploadJournalEntry> entries = ReadUploadJournal(path).value();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(NewestJournalEntry(entries, "Ulaz A")->writtenFile, "Upis_3.zvk");
        // With a kind given, later entries of other kinds are passed over, so the first line is
        // found although a failed one follows it.
        QCOMPARE(NewestJournalEntry(entries, "Ulaz A", {JournalResult::Written})->writtenFile,
                 "Upis_1.zvk");
        QCOMPARE(NewestJournalEntry(entries, "Ulaz B")->result, JournalResult::Failed);
        QVERIFY(!NewestJournalEntry(entries, "Ulaz C"));
        QVERIFY(!NewestJournalEntry(entries, "Ulaz B", {JournalResult::Written}));
    }

    // Two attempts whose names would be the same (one second, the hour the clock goes back)
    // keep four snapshots, and the journal names each attempt's own.
    void attemptsNeverShareSnapshots_data()
    {
        QTest::addColumn<qint64>("secondsApart");
        QTest::addColumn<QString>("firstTime");
        QTest::addColumn<QString>("secondName"); // the second attempt's names end so
        // 00:30 UTC is 02:30 summer time in Belgrade; an hour later the clock shows it again.
        QTest::newRow("in one second") << 0LL << "2026-10-25_02-30-00"
                                       << "2026-10-25_02-30-00_2";
        QTest::newRow("a second apart") << 1LL << "2026-10-25_02-30-00"
                                        << "2026-10-25_02-30-01";
        // The name has the local time without its offset, so an hour later the same text comes up
        // again and the suffix has to tell the two apart.
        QTest::newRow("in the repeated hour") << 3600LL << "2026-10-25_02-30-00"
                                              << "2026-10-25_02-30-00_2";
    }

    void attemptsNeverShareSnapshots()
    {
        QFETCH(qint64, secondsApart);
        QFETCH(QString, firstTime);
        QFETCH(QString, secondName);
        const QTimeZone belgrade("Europe/Belgrade");
        const QDateTime first =
            QDateTime(QDate(2026, 10, 25), QTime(0, 30), QTimeZone::utc()).toTimeZone(belgrade);
        const QString folder = documents->filePath("Rezervne kopije");
        UploadBackup attempts[2];
        for (int i = 0; i < 2; ++i) {
            // The two attempts use tables of 1, 2, 3 and 4 rows, so a snapshot overwritten by
            // another would show in its contents.
            QVERIFY(attempts[i].begin(feedback, folder, "Ulaz A", first.addSecs(i * secondsApart),
                                      generatedRows(1 + i), generatedRows(3 + i)));
            QVERIFY(attempts[i].finish(feedback, UploadRun{UploadResult::Written}));
        }
        QCOMPARE(feedback.lines, QStringList());
        const QString firstName = "_Ulaz A_" + firstTime + ".zvk";
        QCOMPARE(attempts[0].beforePath(), folder + "/Pre_upisa" + firstName);
        QCOMPARE(attempts[0].writtenPath(), folder + "/Upis" + firstName);
        QCOMPARE(attempts[1].beforePath(), folder + "/Pre_upisa_Ulaz A_" + secondName + ".zvk");
        QCOMPARE(attempts[1].writtenPath(), folder + "/Upis_Ulaz A_" + secondName + ".zvk");
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(ReadKeyList(attempts[i].beforePath()).rows, generatedRows(1 + i));
            QCOMPARE(ReadKeyList(attempts[i].writtenPath()).rows, generatedRows(3 + i));
        }
        const QList<UploadJournalEntry> entries =
            ReadUploadJournal(folder + "/Dnevnik upisa.csv").value();
        QCOMPARE(entries.size(), 4); // each attempt's `započeto` and result lines
        for (int line = 0; line < 4; ++line) {
            const UploadBackup& attempt = attempts[line / 2];
            QCOMPARE(entries[line].at, first.addSecs(line / 2 * secondsApart));
            QCOMPARE(entries[line].result,
                     line % 2 ? JournalResult::Written : JournalResult::Started);
            QCOMPARE(entries[line].beforeFile, QFileInfo(attempt.beforePath()).fileName());
            QCOMPARE(entries[line].writtenFile, QFileInfo(attempt.writtenPath()).fileName());
        }
    }

    // A pipe or a link at a snapshot's name is left as it is: the snapshot takes the next name,
    // at once.
    void snapshotNamesTakenByOtherThings()
    {
        const QString folder = documents->filePath("Rezervne kopije");
        QVERIFY(QDir().mkpath(folder));
        const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9));
        const QString before = folder + u'/' + SnapshotName("Pre_upisa", "Ulaz A", at);
        const QString written = folder + u'/' + SnapshotName("Upis", "Ulaz A", at);
        // Opening a pipe for writing waits for a reader, so the name has to be passed over without
        // opening it, or the upload would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(before).constData(), 0600), 0);
        const QString target = documents->filePath("moja lista.zvk");
        QVERIFY(QFile(target).open(QIODevice::WriteOnly));
        // Writing through the link would fill the operator's own list; its size of 0 at the end
        // shows that it was not touched.
        QVERIFY(QFile::link(target, written));
        UploadBackup backup;
        QVERIFY(backup.begin(feedback, folder, "Ulaz A", at, generatedRows(2), generatedRows(5)));
        // chopped(4) removes ".zvk", so that the suffix goes in front of the extension.
        QCOMPARE(backup.beforePath(), before.chopped(4) + "_2.zvk");
        QCOMPARE(backup.writtenPath(), written.chopped(4) + "_2.zvk");
        QCOMPARE(ReadKeyList(backup.writtenPath()).rows, generatedRows(5));
        QVERIFY(IsPipe(before));
        QVERIFY(QFileInfo(written).isSymLink());
        QCOMPARE(QFileInfo(target).size(), 0);
    }

    // A journal that takes no lines is found before anything is written.
    void journalRefusedBeforeTheSnapshots()
    {
        const QString folder = documents->filePath("Rezervne kopije");
        QVERIFY(QDir().mkpath(folder));
        const QString journal = folder + "/Dnevnik upisa.csv";
        QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
        UploadBackup backup;
        QVERIFY(!backup.begin(feedback, folder, "Ulaz A", QDateTime::currentDateTime(),
                              generatedRows(2), generatedRows(5)));
        QCOMPARE(feedback.lines,
                 QStringList{"error: " + BackupFailedText(journal, "Nije obična datoteka.")});
        // No snapshot was made, so the journal is tried first. Otherwise each refused attempt
        // would leave files that no journal line names.
        QCOMPARE(QDir(folder).entryList({"*.zvk"}), QStringList());
    }

    // What the device holds after a verified upload is known until a later attempt is cut off;
    // another attempt that ends makes it known again.
    void aCutOffAttemptHidesTheLastVerifiedOne()
    {
        const QString folder = documents->filePath("Rezervne kopije");
        const QDateTime at(QDate(2027, 1, 5), QTime(10, 0));
        UploadBackup attempts[3];
        // Attempt i goes from i rows to i + 1 rows and starts i seconds after the first, which
        // gives it names of its own. Without finish() just the start line is left, as after a
        // cut-off run.
        const auto attempt = [&](int i, bool ends) {
            return attempts[i].begin(feedback, folder, "Ulaz A", at.addSecs(i), generatedRows(i),
                                     generatedRows(i + 1)) &&
                   (!ends || attempts[i].finish(feedback, UploadRun{UploadResult::Written}));
        };
        QVERIFY(attempt(0, true));
        QCOMPARE(LastVerifiedUpload(folder, "Ulaz A").rows, StoredRows(generatedRows(1)));
        QVERIFY(attempt(1, false));
        const LastUpload hidden = LastVerifiedUpload(folder, "Ulaz A");
        // The device may hold part of the second table, so the verified one is no longer reported.
        // The detail names the interrupted attempt instead.
        QVERIFY(!hidden.rows);
        const std::optional<UploadJournalEntry> cutOff = InterruptedAttempt(folder, "Ulaz A");
        QVERIFY(cutOff);
        QCOMPARE(cutOff->writtenFile, QFileInfo(attempts[1].writtenPath()).fileName());
        QCOMPARE(hidden.detail, InterruptedAttemptText(*cutOff));
        QVERIFY(!InterruptedAttempt(folder, "Ulaz B"));
        QVERIFY(attempt(2, true));
        // The third attempt ended with three rows on the device. Its result line makes the table
        // known again and settles the interrupted attempt before it.
        QCOMPARE(LastVerifiedUpload(folder, "Ulaz A").rows, StoredRows(generatedRows(3)));
        QVERIFY(!InterruptedAttempt(folder, "Ulaz A"));
    }

    void recordAfterTheUploadCutOff_data()
    {
        QTest::addColumn<QString>("full"); // the file that cannot take the attempt's lines
        QTest::newRow("key history") << KeyHistoryName;
        QTest::newRow("journal") << UploadJournalName;
    }

    // Lines the disk cannot take after the upload are reported, naming their file, and leave
    // it as it was: the result line says that the key history lacks the attempt's lines; an
    // attempt without its result line stays cut off. Written later, they close it.
    void recordAfterTheUploadCutOff()
    {
        QFETCH(QString, full);
        const QString folder = documents->filePath("Rezervne kopije");
        const QString path = folder + u'/' + full;
        UploadBackup backup;
        QVERIFY(backup.begin(feedback, folder, "Ulaz A", QDateTime::currentDateTime(),
                             generatedRows(2), generatedRows(5)));
        // Earlier lines make this file the only one that reaches the size limit.
        QVERIFY(AppendWholeLine(path, {}, QByteArray(4000, 'x') + "\r\n"));
        // Remembers the bytes after the long extra line, both to set the limit and to compare with
        // later.
        const QByteArray kept = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        {
            // Ten more bytes are too few for a line, so the write breaks off within it. The block
            // ends the limit before the files are read and finish() is called again.
            FileSizeLimit limit(kept.size() + 10);
            QVERIFY(!backup.finish(feedback, UploadRun{UploadResult::Written, -1, {}, 5}));
        }
        QCOMPARE(feedback.lines,
                 QStringList{"error: " + BackupFailedText(path, qt_error_string(EFBIG))});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The part that still fitted has been taken back. A fragment left at the end would join up
        // with the next line appended.
        QCOMPARE(file.readAll(), kept);
        const QString journal = folder + u'/' + UploadJournalName;
        const QList<UploadJournalEntry> entries = ReadUploadJournal(journal).value();
        const std::optional<UploadJournalEntry> cutOff = InterruptedAttempt(entries, "Ulaz A");
        // The key history is written before the journal, so when the journal is full, the added
        // key is in the history once while the attempt itself still counts as cut off.
        if (full == UploadJournalName) {
            QCOMPARE(entries.size(), 1);
            QVERIFY(cutOff);
            QCOMPARE(cutOff->writtenFile, QFileInfo(backup.writtenPath()).fileName());
            QCOMPARE(ReadKeyHistory(folder + u'/' + KeyHistoryName, generatedRows(5).at(4).KeyID)
                         ->size(),
                     1);
        } else {
            // With the history full, the journal still receives its result line. The remark in the
            // result text carries the missing history through the file and back into the entry's
            // flag.
            QCOMPARE(entries.size(), 2);
            QVERIFY(!cutOff);
            QCOMPARE(entries[1].result, JournalResult::Written);
            QVERIFY(entries[1].keyHistoryMissing);
            QVERIFY(UploadJournalLine(entries[1])
                        .contains(";uspešno (dnevnik promena nije upisan);5;"));
        }
        // The same backup can be finished again once there is room, which writes what was missing
        // and closes the attempt.
        QVERIFY(backup.finish(feedback, UploadRun{UploadResult::Written, -1, {}, 5}));
        QVERIFY(!InterruptedAttempt(folder, "Ulaz A"));
    }

    void gateOpensTheDialog()
    {
        // Used just for the connected window. The dialog is deleted directly, so the window it had
        // disabled is enabled by hand.
        openDialog({});
        delete dialog;
        window->setEnabled(true);
        // The gate is handed a function that makes the dialog, so triggering the action has to
        // create it; the pointer was null before.
        window->setDeviceDialog(TmainForm::DeviceDialog::WriteKeysTable, [this] {
            dialog = new TfrmWriteDevice(*link, feedback, window->uploadHost(), window.get());
        });
        window->actWriteKeysTable->trigger();
        QVERIFY(dialog);
        QTest::mouseClick(button("btnWriteData"), Qt::LeftButton);
        QCOMPARE(feedback.lines, QStringList({"beep", "information: " + UploadSucceededText}));
        // An empty table is a full upload too: 640 frames with blank keys and zero owners, which
        // erase the device's list.
        QCOMPARE(uploadFrames, expectedFrames({}));
    }
};

// The widgets need a QApplication; this macro supplies it and runs the private slots as test
// cases.
QTEST_MAIN(TestUpload)
#include "test_Upload.moc"
