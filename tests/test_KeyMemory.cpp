/*
 * Tests the reading of a simulated device's key memory into a KeyTable, and the encoding of table
 * rows for upload. A read test fills device.keys and device.owners, then calls readAll(), which
 * puts a new backend over the device, opens a Link on it and runs ReadKeyMemory. The rows, the
 * progress values, the number of exchanges and the recorded feedback are compared afterwards. The
 * round-trip tests need no backend: they pass a row through the encoders and straight back through
 * the decoders.
 */
#include "device/KeyMemory.h"
#include "device/mpusb.h"
#include "keys/KeyTable.h"
#include "sim/SimulatedBackend.h"
#include "support/RecordingFeedback.h"

#include <QTest>

using namespace sim;

namespace {

// A raw owner record: length byte, the name's bytes, the group in the last byte.
OwnerRecord ownerRecord(int length, const QByteArray& name, int group)
{
    // Starts as all zeros, so the bytes behind a short name stay 0. At most 30 name bytes are
    // copied, which keeps them off the group in byte 31. The length is stored as given, so a test
    // can make it disagree with the name.
    OwnerRecord record{};
    record[0] = static_cast<std::uint8_t>(length);
    std::copy_n(name.constData(), std::min<int>(name.size(), 30), record.begin() + 1);
    record[31] = static_cast<std::uint8_t>(group);
    return record;
}

// Copies the rows out in table order, so that one comparison covers their number, order and
// contents.
QList<KeyRecord> rowsOf(const KeyTable& table)
{
    QList<KeyRecord> rows;
    for (int r = 0; r < table.rowCount(); ++r)
        rows << table.record(r);
    return rows;
}

} // namespace

class TestKeyMemory : public QObject
{
    Q_OBJECT

    Device device;
    // Handed to link by reference, and therefore declared before it: members are destroyed in
    // reverse order, so link goes first.
    std::unique_ptr<SimulatedBackend> backend;
    RecordingFeedback feedback;
    std::unique_ptr<Link> link;
    KeyTable table;
    QList<int> progress;

    // Returns false when the link does not open or the read fails. The new backend starts its
    // exchange count at zero, but the table and progress are not emptied here; init() does that.
    bool readAll()
    {
        backend = std::make_unique<SimulatedBackend>(device);
        link = std::make_unique<Link>(*backend, feedback);
        if (!link->ReopenLink(0))
            return false;
        return ReadKeyMemory(*link, table, [this](int percent) { progress << percent; });
    }

private slots:
    void init()
    {
        device = Device();
        feedback = RecordingFeedback();
        table.clear();
        progress.clear();
    }

    void emptyMemoryGivesNoRows()
    {
        QVERIFY(readAll());
        QCOMPARE(table.rowCount(), 0);
        // Each of the 64 key blocks costs five exchanges, one for itself and four for the owners
        // of its eight slots. Empty slots are read too, so the count is 320 even here.
        QCOMPARE(backend->exchanges(), 64 * 5);
        QCOMPARE(feedback.lines, QStringList());
    }

    void progressAfterEveryKeyBlock()
    {
        QVERIFY(readAll());
        QCOMPARE(progress.size(), 64);
        QCOMPARE(progress.first(), 0);
        QCOMPARE(progress[1], 1); // 100 / 63
        // Block 32 of 0 to 63 gives 32 * 100 / 63 = 50.79, cut to 50. Dividing by 63 instead of 64
        // lets the last block reach exactly 100.
        QCOMPARE(progress[32], 50);
        QCOMPARE(progress.last(), 100);
        QCOMPARE(feedback.processEventsCalls, 64);
    }

    void slotConventions_data()
    {
        QTest::addColumn<QString>("rom");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("keyId");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("tableGroup");
        QTest::addColumn<QString>("status");

        const QString active = ActiveStatus;
        QTest::newRow("active") << "A1-000012345678-01" << 5 << QByteArray("Marko") << 12
                                << "A1-000012345678-01"
                                << "Marko" << 12 << active;
        // An 8 as the first serial digit marks an inactive key: it is read back as 0 and the
        // status stays empty. The 9 in the next row has the same top bit but is no mark, so
        // testing that bit alone would be wrong.
        QTest::newRow("inactive mark")
            << "A1-800012345678-01" << 0 << QByteArray() << 0 << "A1-000012345678-01"
            << "" << 0 << "";
        QTest::newRow("other serial digit stays active")
            << "A1-900012345678-01" << 0 << QByteArray() << 0 << "A1-900012345678-01"
            << "" << 0 << active;
        QTest::newRow("group 250")
            << "AF-000000598E15-01" << 0 << QByteArray() << 250 << "AF-000000598E15-01"
            << "" << 250 << active;
        // 250 is the highest group taken over; 251 is read as 0, not cut to 250.
        QTest::newRow("group 251")
            << "AF-000000598E15-01" << 0 << QByteArray() << 251 << "AF-000000598E15-01"
            << "" << 0 << active;
        QTest::newRow("owner length 30") << "AF-000000598E15-01" << 30 << QByteArray(30, 'x') << 1
                                         << "AF-000000598E15-01" << QString(30, 'x') << 1 << active;
        // A length above 30 gives an empty owner, although 30 readable bytes are there.
        QTest::newRow("owner length 31")
            << "AF-000000598E15-01" << 31 << QByteArray(30, 'x') << 1 << "AF-000000598E15-01"
            << "" << 1 << active;
        QTest::newRow("owner length 255")
            << "AF-000000598E15-01" << 255 << QByteArray(30, 'x') << 1 << "AF-000000598E15-01"
            << "" << 1 << active;
        QTest::newRow("length counts, not the bytes")
            << "AF-000000598E15-01" << 3 << QByteArray("Marko") << 0 << "AF-000000598E15-01"
            << "Mar" << 0 << active;
        // The length counts code page bytes, one for each character: 8 for the surname, 1 for the
        // blank and 8 for the rest make 17.
        QTest::newRow("windows-1250")
            << "AF-000000598E15-01" << 17
            << QByteArray("Petrovi\xe6 \x8a\xf0\x9e\xe8\x8e\xd0\xc8\xc6") << 7
            << "AF-000000598E15-01" << QString::fromUtf8("Petrović ŠđžčŽĐČĆ") << 7 << active;
    }

    void slotConventions()
    {
        QFETCH(QString, rom);
        QFETCH(int, length);
        QFETCH(QByteArray, name);
        QFETCH(int, group);
        device.keys[9] = *KeyIdToRom(rom);
        device.owners[9] = ownerRecord(length, name, group);
        QVERIFY(readAll());
        QCOMPARE(table.rowCount(), 1);
        const KeyRecord row = table.record(0);
        QTEST(row.KeyID, "keyId");
        QTEST(row.Owner, "owner");
        // A missing group would show as -1, which no row expects, so it cannot pass for group 0.
        QTEST(row.Group.value_or(-1), "tableGroup");
        QTEST(row.Status, "status");
    }

    void occupiedSlotsInSlotOrder()
    {
        // Filled from the highest slot down, so the ascending result must come from the read.
        // Serial bytes are stored lowest first: slot 300 is 0x12C, giving bytes 2C and 01, and its
        // group is 300 % 250 = 50. The check byte stays 0A throughout, so a row is not dropped for
        // its check byte.
        for (int slot : {300, 5, 0}) {
            device.keys[slot] = *KeyIdToRom("0A-000000000001-01");
            device.keys[slot][1] = static_cast<std::uint8_t>(slot & 0xFF);
            device.keys[slot][2] = static_cast<std::uint8_t>(slot >> 8);
            device.owners[slot] = ownerRecord(1, QByteArray::number(slot % 10), slot % 250);
        }
        QVERIFY(readAll());
        const QList<KeyRecord> expected{
            {"0A-000000000000-01", "0", 0, ActiveStatus},
            {"0A-000000000005-01", "5", 5, ActiveStatus},
            {"0A-00000000012C-01", "0", 50, ActiveStatus},
        };
        QCOMPARE(rowsOf(table), expected);
    }

    void failedReadStopsAtOnce_data()
    {
        QTest::addColumn<int>("exchange");
        QTest::addColumn<int>("rows");
        QTest::newRow("first key block") << 1 << 0;
        // Exchanges 1 to 5 serve the first key block and 6 reads the second, so 8 falls among its
        // owner blocks. Only the eight rows of the first block are in the table by then.
        QTest::newRow("owner block of the second key block") << 8 << 8;
        QTest::newRow("last owner block") << 320 << 63 * 8;
    }

    void failedReadStopsAtOnce()
    {
        QFETCH(int, exchange);
        // Every slot is occupied, so the number of rows tells exactly how many key blocks were
        // finished.
        device.keys.fill(*KeyIdToRom("AF-000000598E15-01"));
        backend = std::make_unique<SimulatedBackend>(device);
        backend->addFault({Fault::Kind::FailRead, exchange, SimulatedBackend::TimeoutError});
        link = std::make_unique<Link>(*backend, feedback);
        QVERIFY(link->ReopenLink(0));
        QVERIFY(!ReadKeyMemory(*link, table, {}));
        // The failing exchange is also the last one: there is no retry and no further block is
        // asked for. Rows already read stay in the table.
        QCOMPARE(backend->exchanges(), exchange);
        QTEST(table.rowCount(), "rows");
        QCOMPARE(feedback.lines,
                 QStringList({"message: SndRcv: ReceiveDelay Error!", "message: Error Code :121"}));
    }

    // The upload writes what the read gives back.
    void slotImageRoundTrip_data()
    {
        QTest::addColumn<KeyRecord>("row");
        QTest::addColumn<KeyRecord>("readBack");
        const KeyRecord active{"A1-000012345678-01", "Petar Petrović", 12, ActiveStatus};
        QTest::newRow("active") << active << active;
        KeyRecord inactive = active;
        inactive.Status.clear();
        QTest::newRow("inactive") << inactive << inactive;
        KeyRecord odd = active;
        // Only the exact ActiveStatus text counts as active; any other status is written with the
        // inactive mark.
        odd.Status = "aktivan";
        QTest::newRow("other status is inactive") << odd << inactive;
        KeyRecord lower = active;
        lower.KeyID = "a1-000012345678-0f";
        KeyRecord upper = active;
        upper.KeyID = "A1-000012345678-0F";
        QTest::newRow("lower case") << lower << upper;
        KeyRecord longOwner = active;
        // The encoder has to cut to 30 itself, since a stored length of 31 would be read back as
        // an empty owner.
        longOwner.Owner = QString(31, 'z');
        KeyRecord cutOwner = active;
        cutOwner.Owner = QString(30, 'z');
        QTest::newRow("owner of 31") << longOwner << cutOwner;
        KeyRecord noGroup = active;
        noGroup.Group.reset();
        KeyRecord groupZero = active;
        groupZero.Group = 0;
        QTest::newRow("no group") << noGroup << groupZero;
        KeyRecord bigGroup = active;
        // Only the low byte fits the record: 263 is 0x107, which leaves 7.
        bigGroup.Group = 256 + 7;
        KeyRecord lowBits = active;
        lowBits.Group = 7;
        QTest::newRow("group low bits") << bigGroup << lowBits;
    }

    void slotImageRoundTrip()
    {
        QFETCH(KeyRecord, row);
        const KeySlot slot = SlotFromRecord(row);
        // Four slots of 8 bytes make the 32-byte half of a key block that one upload carries.
        KeySlot quarter[4] = {slot, {}, {}, {}};
        const std::optional<UploadPayload> keys = EncodeKeyHalf(quarter);
        QVERIFY(keys);
        for (int i = 8; i < 32; ++i)
            QCOMPARE((*keys)[i], std::uint8_t(0xFF)); // empty slots
        std::array<std::uint8_t, 64> block{};
        block.fill(0xFF);
        std::copy_n(keys->begin(), 8, block.begin());
        KeyBlock keySlots;
        DecodeKeyBlock(block, keySlots);
        DecodeOwnerRecord(EncodeOwnerRecord(slot), keySlots[0]);
        QFETCH(KeyRecord, readBack);
        QCOMPARE(RecordFromSlot(keySlots[0]), std::optional<KeyRecord>(readBack));
        QVERIFY(!RecordFromSlot(keySlots[1]));
    }

    void inactiveMarkOnTheWire()
    {
        KeyRecord row{"A1-000012345678-01", "", 0, ""};
        KeySlot quarter[4];
        quarter[0] = SlotFromRecord(row);
        // Byte 6 is the highest serial byte, as the serial lies lowest byte first in bytes 1 to 6.
        // The mark 0x80 there is the leading 8 seen in slotConventions.
        QCOMPARE(EncodeKeyHalf(quarter)->at(6), std::uint8_t(0x80));
        row.Status = ActiveStatus;
        quarter[0] = SlotFromRecord(row);
        QCOMPARE(EncodeKeyHalf(quarter)->at(6), std::uint8_t(0x00));
    }

    void emptySlotImage()
    {
        // An empty slot has two different images: zeros in the owner record, 0xFF in the key
        // block.
        const OwnerRecordBytes record = EncodeOwnerRecord(KeySlot{});
        QCOMPARE(record, OwnerRecordBytes{});
        KeySlot quarter[4];
        UploadPayload allFF;
        allFF.fill(0xFF);
        QCOMPARE(*EncodeKeyHalf(quarter), allFF);
    }

    void unconvertibleKeyText()
    {
        KeySlot quarter[4];
        // The X is not a hexadecimal digit. One such slot refuses the whole half, so no partly
        // encoded payload comes out.
        quarter[2].KeyText = "AF-00000059XE15-01";
        QVERIFY(!EncodeKeyHalf(quarter));
    }
};

QTEST_GUILESS_MAIN(TestKeyMemory)
#include "test_KeyMemory.moc"
