/*
 * Runs the command-line tool as a separate process against three simulated devices on an emulated
 * USB bus, and checks what reaches them. An Entrance joins a sim::Device, which holds the key
 * slots, to an UmockdevUsbDevice, which passes the tool's transfers to it. One device drops off
 * the bus during its upload, and the test shows that the other two are still written and that the
 * failure is reported, backed up and logged. The devices must be plugged in and the fault armed
 * before the tool starts.
 */
#include "keys/iButton.h"
#include "sim/Device.h"
#include "support/BuildingKeys.h"
#include "support/SimulatedKeys.h"
#include "support/UmockdevUsbDevice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

// The building apply over the real libusb code: three entrances' devices in one umockdev
// testbed, each a simulated device answering its transfers, written at once by the tool's
// workers.

namespace {

// Here this is the status text of a key record, not the EntranceState value of the same name used
// by the register tests.
const QString Active = QStringLiteral("Aktivan");
const QString Ana = QStringLiteral("F2-00000000000A-01");

// One entrance: its device and where it is plugged in. A device that loses power at an upload
// frame leaves the bus, as a real one does.
struct Entrance
{
    // Declared before usb, so it is destroyed after it: the transfer handler in usb reads this
    // device.
    sim::Device device;
    std::unique_ptr<UmockdevUsbDevice> usb;

    Entrance(const QByteArray& identification, UmockdevPlace place)
    {
        device = InstalledDevice();
        device.identification = identification;
        device.authorised = true;
        PutKey(device, 0, {Petar, "Petar", 12, Active});
        // The handler keeps a pointer to this Entrance, so the object must not move. That is why
        // the test holds its entrances through unique_ptr.
        usb = std::make_unique<UmockdevUsbDevice>(
            [this](const std::uint8_t* data, int length) {
                std::optional<std::vector<std::uint8_t>> reply = device.handleRequest(data, length);
                // The request is handled first, since that is what can clear plugged. The flag
                // lets unplug run once even if further transfers arrive.
                if (!device.plugged && !unplugged) {
                    unplugged = true;
                    usb->unplug();
                }
                return reply;
            },
            UmockdevUsbDevice::Transfers::Interrupt, place);
    }

    QString slotKey(int slot) const
    {
        return sim::Device::isEmptyRom(device.keys[slot]) ? QString()
                                                          : KeyIdFromRom(device.keys[slot]);
    }

    bool unplugged = false;
};

} // namespace

class TestBuildingUsb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so a plain run without the wrapper does
        // not fail.
        if (!UmockdevUsbDevice::inTestbed())
            QSKIP("needs umockdev-wrapper");
    }

    void applyWritesEveryEntranceAtOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::array<std::unique_ptr<Entrance>, 3> entrances = {
            std::make_unique<Entrance>("Ulaz A", UmockdevPlace{"1-1", 2}),
            std::make_unique<Entrance>("Ulaz B", UmockdevPlace{"1-2.3", 4}),
            std::make_unique<Entrance>("Garaza", UmockdevPlace{"1-3", 5})};
        // Ulaz B alone fails, in the middle of the columns, so the results show that an entrance
        // before it and one after it are unaffected.
        entrances[1]->device.armedUploadFault =
            sim::Device::UploadFault{sim::Device::UploadFault::Kind::Unplug, 12};
        const QString reg = dir.filePath("zgrada.csv");
        QFile file(reg);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz B;Garaza\r\n") +
                    Petar + ";Petar;12;A;A;N\r\n" + Cedomir + ";Čedomir;7;A;;A\r\n" + Ana +
                    ";Ana;3;;A;\r\n")
                       .toUtf8());
        // The other process reads this file, so the buffered text has to be on disk first.
        file.close();

        QProcess process;
        process.start(QStringLiteral(ZELVO_CLI),
                      {"building", "apply", reg, "--yes", "--data-folder", dir.filePath("data")});
        QVERIFY(process.waitForFinished(120000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        // One failed entrance is enough for exit code 1, although two were written. The output
        // lines follow the register's column order, not the order in which the workers finish.
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], "Ulaz A: upisano i provereno");
        // The backup's name is compared up to the entrance name; what follows it is left open.
        QVERIFY2(lines[1].startsWith("Ulaz B: greška — ") &&
                     lines[1].contains("; tabela sačuvana u " + dir.filePath("data") +
                                       "/Rezervne kopije/Upis_Ulaz B_"),
                 qPrintable(out + process.readAllStandardError()));
        QCOMPARE(lines[2], "Garaza: upisano i provereno");

        // Petar was already in slot 0 and keeps it; Čedomir is added behind him.
        QCOMPARE(entrances[0]->slotKey(0), Petar);
        QCOMPARE(entrances[0]->slotKey(1), Cedomir);
        // An N cell keeps the key in its slot with the top bit of the serial set: 000000598E15
        // becomes 800000598E15, while the check byte AF stays.
        QCOMPARE(entrances[2]->slotKey(0), QStringLiteral("AF-800000598E15-01")); // inactive
        QCOMPARE(entrances[2]->slotKey(1), Cedomir);
        QFile journal(dir.filePath("data/Rezervne kopije/Dnevnik upisa.csv"));
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(journal.readAll());
        // Counting exactly one line per entrance also catches a worker that logs twice.
        for (const char* line : {";Ulaz A;uspešno;", ";Ulaz B;greška;", ";Garaza;uspešno;"})
            QVERIFY2(written.count(QString::fromUtf8(line)) == 1, qPrintable(written));
    }
};

QTEST_GUILESS_MAIN(TestBuildingUsb)
#include "test_BuildingUsb.moc"
