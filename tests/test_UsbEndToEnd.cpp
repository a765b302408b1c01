#include "app/ConnectSequence.h"
#include "app/DeviceSession.h"
#include "app/SummaryTree.h"
#include "device/LibusbBackend.h"
#include "device/Upload.h"
#include "device/mpusb.h"
#include "keys/KeyTable.h"
#include "sim/Device.h"
#include "support/RecordingFeedback.h"
#include "support/SimulatedKeys.h"
#include "support/UmockdevUsbDevice.h"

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
