#include "app/ConnectSequence.h"
#include "device/Commands.h"
#include "device/DeviceSession.h"
#include "device/LibusbBackend.h"
#include "device/SummaryTree.h"
#include "device/Upload.h"
#include "device/mpusb.h"
#include "keys/KeyTable.h"
#include "sim/Device.h"
#include "support/RecordingFeedback.h"
#include "support/SimulatedKeys.h"
#include "support/UmockdevUsbDevice.h"

#include <QProcess>
#include <QTest>

#include <linux/usbdevice_fs.h>

#include <memory>

namespace {

const QString SendFailed = QStringLiteral("message: SndRcv: SendDelay Error!");
const RomCode Master = *KeyIdToRom("A2-00000001B81C-02");

// Slots 0, 5, 10 ... and the last one hold keys: every key block has some.
bool holdsKey(int slot)
{
    return slot % 5 == 0 || slot == sim::SlotCount - 1;
}

RomCode keyOfSlot(int slot)
{
    return RomWithCheckByte(0x01, 0x0020'3040'0000ULL | std::uint64_t(slot));
}

// Windows-1250 letters, an empty name and one of the full 30 bytes among them.
QString ownerOfSlot(int slot)
{
    if (slot == 5)
        return QStringLiteral("Šćepanović Đurđa");
    if (slot == 10)
        return QString(30, QLatin1Char('x'));
    return slot % 4 == 0 ? QString() : QStringLiteral("Stan %1").arg(slot);
}

bool activeInSlot(int slot)
{
    return slot % 3 != 0;
}

KeyRecord rowOfSlot(int slot)
{
    return {KeyIdFromRom(keyOfSlot(slot)), ownerOfSlot(slot), slot % 251,
            activeInSlot(slot) ? ActiveStatus : QString()};
}

// An installed device, authorised by its master key at the reader, with keys all over its
// memory.
sim::Device installedDevice()
{
    sim::Device device = InstalledDevice();
    device.masters[1] = Master;
    device.holdAtReader(Master);
    for (int slot = 0; slot < sim::SlotCount; ++slot) {
        if (holdsKey(slot))
            PutKey(device, slot, rowOfSlot(slot));
    }
    return device;
}

// The rows a connect reads from installedDevice(), in slot order.
QList<KeyRecord> installedRows()
{
    QList<KeyRecord> rows;
    for (int slot = 0; slot < sim::SlotCount; ++slot) {
        if (holdsKey(slot))
            rows.append(rowOfSlot(slot));
    }
    return rows;
}

class SessionStateView : public NullConnectView
{
public:
    void setSessionState(State s) override { state = s; }
    State state = State::Disconnected;
};

// The simulated device behind an emulated kernel USB device, and the program's side of a
// connect over the real libusb backend. The device is touched by the test only between
// transfers, while the testbed's worker thread is idle.
struct Rig
{
    sim::Device device = installedDevice();
    UmockdevUsbDevice usb{[this](const std::uint8_t* data, int length) {
        return device.handleRequest(data, length);
    }};
    LibusbBackend backend;
    RecordingFeedback feedback;
    Link link{backend, feedback};
    SummaryTree tree;
    DeviceSession session;
    KeyTable table;
    SessionStateView view;
    ConnectSequence sequence{link, tree, session, table, view};

    QStringList treeTexts() const
    {
        QStringList texts;
        for (int i = 0; i < tree.count(); ++i)
            texts << tree.text(i);
        return texts;
    }
};

// Two installed devices at two entrances, one straight on the bus and one behind a hub, each
// answering for itself.
struct TwoEntrances
{
    sim::Device first = entrance("Ulaz A");
    sim::Device second = entrance("Ulaz B");
    UmockdevUsbDevice firstUsb{
        [this](const std::uint8_t* data, int length) { return first.handleRequest(data, length); },
        UmockdevUsbDevice::Transfers::Interrupt,
        {"1-1", 2}};
    UmockdevUsbDevice secondUsb{
        [this](const std::uint8_t* data, int length) { return second.handleRequest(data, length); },
        UmockdevUsbDevice::Transfers::Interrupt,
        {"1-2.3", 4}};

    static sim::Device entrance(const QByteArray& identification)
    {
        sim::Device device = InstalledDevice();
        device.identification = identification;
        device.authorised = true;
        return device;
    }
};

struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The command-line tool, run under the same testbed: umockdev's preload library and testbed
// folder reach it through the environment, and its transfers come to this process's handlers.
CliRun runCli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(ZELVO_CLI), arguments);
    CliRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

// A whole connect and a whole upload through libusb, the kernel's usbdevfs interface as
// umockdev emulates it, and the simulated device answering the transfers.
class TestUsbEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<Rig> rig;

private slots:
    void initTestCase()
    {
        if (!UmockdevUsbDevice::inTestbed())
            QSKIP("needs umockdev-wrapper");
    }

    void init() { rig = std::make_unique<Rig>(); }
    void cleanup() { rig.reset(); }

    void connectReadsTheWholeDevice()
    {
        QVERIFY(rig->sequence.connect());
        const QList<KeyRecord> rows = installedRows();
        QCOMPARE(rig->treeTexts(), InstalledSummaryTexts(1, int(rows.size())));
        QCOMPARE(rig->table.records(), rows);
        QCOMPARE(rig->feedback.lines, QStringList{"beep"});
        QCOMPARE(rig->view.state, ConnectView::State::Connected);
        QVERIFY(rig->link.isClosed());
        // Over the device file, opened for the description and again for the settings.
        QCOMPARE(rig->usb.opens(), 2);
        QCOMPARE(rig->usb.lastTransferType(), int(USBDEVFS_URB_TYPE_INTERRUPT));
    }

    void uploadWritesTheEditedTable()
    {
        QVERIFY(rig->sequence.connect());
        KeyTable& table = rig->table;
        table.setCurrentRow(0);
        table.removeCurrent();
        table.setCurrentRow(1);
        table.updateCurrent({table.record(1).KeyID, "Žarko Čolić", 250, ActiveStatus});
        table.setCurrentRow(2);
        KeyRecord toggled = table.record(2);
        toggled.Status = isActive(toggled) ? QString() : ActiveStatus;
        table.updateCurrent(toggled);
        table.append({KeyIdFromRom(keyOfSlot(1000)), "Novi stanar", 7, ActiveStatus});
        const QList<KeyRecord> rows = table.records();
        rig->feedback.lines.clear();

        QCOMPARE(UploadKeyTable(rig->link, rig->feedback, rows, {}).result, UploadResult::Written);
        QCOMPARE(rig->feedback.lines, QStringList());
        QVERIFY(rig->link.isClosed());
        const sim::Device& device = rig->device;
        for (int slot = 0; slot < sim::SlotCount; ++slot) {
            const QByteArray where = "slot " + QByteArray::number(slot);
            if (slot < rows.size()) {
                QVERIFY2(device.keys[slot] == StoredRom(rows[slot]), where);
                QVERIFY2(device.owners[slot] == StoredOwner(rows[slot]), where);
            } else {
                QVERIFY2(sim::Device::isEmptyRom(device.keys[slot]), where);
                QVERIFY2(device.owners[slot] == sim::OwnerRecord{}, where);
            }
        }

        // The next connect reads the table back as it was written.
        rig->sequence.disconnect();
        QVERIFY(rig->sequence.connect());
        QCOMPARE(rig->table.records(), rows);
        QCOMPARE(rig->tree.text(SummaryTree::KeyCount),
                 InstalledSummaryTexts(1, int(rows.size())).last());
        QCOMPARE(rig->feedback.lines, QStringList{"beep"});
    }

    // Several devices at once: each is found by where it is plugged in, and a device command
    // that could reach more than one refuses to choose.
    void devicesAreChosenByTheirUsbPath()
    {
        rig.reset();
        TwoEntrances entrances;
        LibusbBackend backend;
        QCOMPARE(backend.devicePaths(Link::DeviceSelector),
                 (std::vector<std::string>{"1-1", "1-2.3"}));
        backend.restrictToPath("1-2.3");
        QCOMPARE(backend.deviceCount(Link::DeviceSelector), 1);
        RecordingFeedback feedback;
        Link link(backend, feedback);
        QString identification;
        QVERIFY(link.ReopenLink(0) && ReadIdentification(link, identification));
        link.CloseLink();
        QCOMPARE(identification, QStringLiteral("Ulaz B"));
        backend.restrictToPath("1-4");
        QCOMPARE(backend.deviceCount(Link::DeviceSelector), 0);

        const CliRun listed = runCli({"devices"});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out, QStringLiteral("1-1\tZELVO-40DX\t1.8\tUlaz A\n"
                                            "1-2.3\tZELVO-40DX\t1.8\tUlaz B\n"));

        const CliRun chosen = runCli({"device", "--usb", "1-2.3", "info"});
        QCOMPARE(chosen.exitCode, 0);
        QVERIFY2(chosen.out.contains(QStringLiteral("identification: Ulaz B\n")),
                 qPrintable(chosen.out + chosen.err));

        const CliRun refused = runCli({"device", "info"});
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.out, QString());
        QCOMPARE(refused.err, QStringLiteral("zelvo40dx-cli: uređaj: Priključeno je više uređaja "
                                             "ZELVO-40DX (1-1, 1-2.3); izaberite jedan sa --usb "
                                             "PATH.\n"));
    }

    // A path is the whole place of one device: part of another device's path finds nothing,
    // and the tool says which path it looked at.
    void aPathOfNoDeviceFindsNone_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("the hub before a device") << "1-2";
        QTest::newRow("a port behind a device") << "1-2.3.1";
        QTest::newRow("the bus alone") << "1";
        QTest::newRow("a free port") << "1-4";
        QTest::newRow("a leading zero") << "01-1";
    }

    void aPathOfNoDeviceFindsNone()
    {
        QFETCH(QString, path);
        rig.reset();
        TwoEntrances entrances;
        LibusbBackend backend;
        backend.restrictToPath(path.toStdString());
        QCOMPARE(backend.deviceCount(Link::DeviceSelector), 0);

        const CliRun run = runCli({"device", "--usb", path, "info"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, "zelvo40dx-cli: uređaj " + path + ": Uređaj nije priključen.\n");
    }

    void noDeviceIsListedAsNone()
    {
        rig.reset();
        const CliRun listed = runCli({"devices"});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out, QString());
        QCOMPARE(listed.err,
                 QStringLiteral("zelvo40dx-cli: upozorenje: Nijedan uređaj ZELVO-40DX nije "
                                "priključen.\n"));
    }

    void failureDuringKeyMemory_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("unplugged") << true << -ENODEV << QStringList{SendFailed, "beep"};
        // A host controller can report a protocol error before the removal is seen.
        QTest::newRow("unplugged, protocol error first")
            << true << -EPROTO << QStringList{SendFailed, "beep"};
        QTest::newRow("protocol error, still attached")
            << false << -EPROTO << QStringList{SendFailed, "message: Error Code :1117", "beep"};
    }

    void failureDuringKeyMemory()
    {
        QFETCH(bool, unplug);
        QFETCH(int, status);
        bool struck = false;
        rig->feedback.onProcessEvents = [&] {
            if (struck || rig->table.rowCount() < 16)
                return;
            struck = true;
            if (unplug)
                rig->usb.unplug(status);
            else
                rig->usb.failNextTransfer(status);
        };
        QVERIFY(!rig->sequence.connect());
        QVERIFY(struck);
        QTEST(rig->feedback.lines, "lines");
        QCOMPARE(rig->view.state, ConnectView::State::Disconnected);
        QCOMPARE(rig->tree.count(), 0);
        QCOMPARE(rig->table.rowCount(), 0);
        QVERIFY(rig->link.isClosed());
    }
};

QTEST_GUILESS_MAIN(TestUsbEndToEnd)
#include "test_UsbEndToEnd.moc"
