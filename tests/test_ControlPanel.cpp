/*
 * Checks the panel that plays the hardware, together with the demo device, the demo building and
 * their state files. A test builds a DemoDevice on a path or a DemoBuilding on a folder, then
 * clicks the panel's widgets by object name, or changes the Device directly, and compares the
 * result in memory and as read back from the file. Clicks reach the file without further help,
 * while a direct change needs sync(), or the end of the demo, before it can be looked for there.
 * Two tests also talk to the device through a Link.
 */
#include "building/EntranceTable.h"
#include "device/Commands.h"
#include "device/KeyMemory.h"
#include "device/Upload.h"
#include "device/mpusb.h"
#include "gui/sim/ControlPanel.h"
#include "sim/DemoDevice.h"
#include "sim/SimulatedBackend.h"
#include "sim/StateFile.h"
#include "support/SilentFeedback.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace sim;

namespace {

// Empty slots are skipped wherever they stand, so the count does not depend on how the keys are
// spread over the table.
int keyCount(const Device& device)
{
    return int(std::count_if(device.keys.begin(), device.keys.end(),
                             [](const RomCode& key) { return !Device::isEmptyRom(key); }));
}

// The device as the state file holds it now.
Device saved(const QString& path)
{
    Device device;
    QString error;
    const bool ok = loadDeviceState(path, device, &error);
    // QVERIFY leaves its function with a plain return on failure, which a function returning a
    // Device cannot do, hence the assertion.
    Q_ASSERT_X(ok, "saved", qPrintable(error));
    return device;
}

} // namespace

class TestControlPanel : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString path;

    // findChild gives null when no descendant has both this type and this object name, and the
    // callers use the result at once. A control renamed in the panel has to be renamed here too.
    template <typename T> static T* child(QWidget& panel, const char* name)
    {
        return panel.findChild<T*>(QLatin1String(name));
    }

private slots:
    void init()
    {
        // The "state" folder is not made here, so the first save has to create it. Only the state
        // file is removed between tests; other files left in the folder stay until the test object
        // goes.
        path = dir.filePath(QStringLiteral("state/device.json"));
        QFile::remove(path);
    }

    void firstStartMakesASampleDevice()
    {
        DemoDevice demo(path);
        const Device& device = demo.device();
        QVERIFY(keyCount(device) >= 3);
        QVERIFY(!device.identification.isEmpty());
        QCOMPARE(std::count_if(device.masters.begin(), device.masters.end(),
                               [](const RomCode& m) { return !Device::isEmptyRom(m); }),
                 1);
        // Free slots hold an empty ROM, which is no key, so only the occupied ones have to pass
        // the check of their key ID.
        for (const RomCode& key : device.keys) {
            if (!Device::isEmptyRom(key))
                QVERIFY(KeyIdIsValid(KeyIdFromRom(key)));
        }
        QCOMPARE(device.accessState(), 1); // the master has to be held at the reader
        demo.sync();
        // Comparing the whole array through the file shows that saving and loading keep each key
        // in its slot, not just the number of keys.
        QCOMPARE(saved(path).keys, device.keys);
        QVERIFY(demo.notice().isEmpty());
    }

    void laterStartsLoadTheSavedDevice()
    {
        {
            // Both demos use one path, so the inner scope ends the first, and with it writes the
            // file, before the second one loads it. No sync() is called, which leaves the save to
            // the end of the demo.
            DemoDevice demo(path);
            demo.device().identification = "Ulaz B";
            demo.device().password = "tajna";
        } // saved when the demo ends
        DemoDevice again(path);
        QCOMPARE(again.device().identification, QByteArray("Ulaz B"));
        // The sample device gives 1 here; 0 shows that the password came back with the
        // identification.
        QCOMPARE(again.device().accessState(), 0);
    }

    void anUnreadableStateFileIsKept()
    {
        // QFile::open does not create missing folders, so this test makes the folder itself.
        QDir().mkpath(QFileInfo(path).path());
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // This is well-formed JSON with a master that is no key ID, so it is the check of the
        // contents that has to refuse it, not the JSON parser.
        broken.write(R"({"masters": ["not a key"]})");
        broken.close();
        DemoDevice demo(path);
        QVERIFY(demo.notice().contains(path + QStringLiteral(".broken")));
        QVERIFY(QFile::exists(path + QStringLiteral(".broken")));
        QVERIFY(keyCount(demo.device()) > 0); // the sample device stands in
    }

    // Another run (the command-line tool) holds the state file: the demo waits for it a while,
    // then shows the device without ever saving over that run's changes.
    void aStateFileHeldByAnotherRunIsNotSaved()
    {
        {
            DemoDevice first(path);
            first.device().identification = "Ulaz B";
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        // Declared before demo and therefore destroyed after it: the lock is still held when the
        // demo ends, the moment at which it would otherwise save.
        StateFileLock other(path);
        QVERIFY(other.acquire(nullptr));
        DemoDevice demo(path);
        QCOMPARE(demo.device().identification, QByteArray("Ulaz B"));
        QVERIFY2(demo.notice().contains(QStringLiteral("not saved")), qPrintable(demo.notice()));
        demo.device().identification = "Ulaz C";
        demo.sync();
        // The first readAll left the position at the end of the file; without the seek the second
        // would return nothing.
        QVERIFY(file.seek(0));
        QCOMPARE(file.readAll(), before);
    }

    void changesOfTheProgramAreSaved()
    {
        // The building keeps its first entrance in "device.json" inside the given folder, which is
        // the file that path names. On a first start that entrance is the one plugged in, so
        // saved(path) shows what the panel changes.
        DemoBuilding building(QFileInfo(path).path());
        DemoDevice& demo = building.plugged();
        demo.sync();
        ControlPanel panel(building);
        // Written straight into the device, past the panel, so it is the following sync() that has
        // to carry it to the file.
        demo.device().keys[9] = demo.device().keys[0]; // as an upload would write
        demo.sync();
        QCOMPARE(keyCount(saved(path)), keyCount(demo.device()));
    }

    void plugAndUnplug()
    {
        DemoBuilding building(QFileInfo(path).path());
        DemoDevice& demo = building.plugged();
        // Set beforehand so that unplugging has something to clear.
        demo.device().authorised = true;
        ControlPanel panel(building);
        child<QPushButton>(panel, "btnPlug")->click();
        QVERIFY(!demo.device().plugged);
        QVERIFY(!demo.device().authorised); // a power loss
        QVERIFY(!saved(path).plugged);
        // The same button plugs the device in again, and the file follows each click without a
        // sync().
        child<QPushButton>(panel, "btnPlug")->click();
        QVERIFY(saved(path).plugged);
    }

    // Its size asks for every group whole; on a lower screen they scroll, down to the last
    // control.
    void lowScreenScrollsToEveryControl()
    {
        DemoBuilding building(QFileInfo(path).path());
        ControlPanel panel(building);
        panel.resize(panel.sizeHint());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* scroll = panel.findChild<QScrollArea*>();
        // A maximum of 0 means there is nothing to scroll: the size hint has room for the whole
        // content.
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        panel.resize(panel.width(), panel.height() / 2);
        // The new scroll range may arrive only with later layout events, so the check is repeated
        // until it holds or times out.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QWidget* last = child<QPushButton>(panel, "btnDisarmFault");
        scroll->ensureWidgetVisible(last);
        // The button's rectangle is moved into the viewport's coordinates, since it has to lie
        // inside the visible part as a whole and not just touch it.
        const QRect shown(last->mapTo(scroll->viewport(), QPoint()), last->size());
        QVERIFY(scroll->viewport()->rect().contains(shown));
    }

    void armAFaultForTheNextUpload()
    {
        DemoBuilding building(QFileInfo(path).path());
        DemoDevice& demo = building.plugged();
        ControlPanel panel(building);
        auto* kind = child<QComboBox>(panel, "cbxUploadFault");
        // Chosen by its text, so the order of the entries may change but their wording may not.
        kind->setCurrentIndex(kind->findText(QStringLiteral("Answer frame wrongly")));
        child<QSpinBox>(panel, "sedtFaultFrame")->setValue(17);
        child<QPushButton>(panel, "btnArmFault")->click();
        QCOMPARE(demo.device().armedUploadFault,
                 Device::UploadFault({Device::UploadFault::Kind::WrongAnswer, 17}));
        QCOMPARE(child<QLabel>(panel, "lblUploadFault")->text(),
                 QStringLiteral("Armed: answer frame 17 wrongly"));

        // Clearing the optional imitates the device after it has struck; the label learns of it
        // through sync().
        demo.device().armedUploadFault.reset(); // carried out by the device
        demo.sync();
        QCOMPARE(child<QLabel>(panel, "lblUploadFault")->text(), QStringLiteral("No fault armed"));
        // The frame box is not touched again, so its 17 has to outlive the first fault and go into
        // the second.
        kind->setCurrentIndex(kind->findText(QStringLiteral("Unplug at frame")));
        child<QPushButton>(panel, "btnArmFault")->click();
        QCOMPARE(demo.device().armedUploadFault,
                 Device::UploadFault({Device::UploadFault::Kind::Unplug, 17}));
        child<QPushButton>(panel, "btnDisarmFault")->click();
        QVERIFY(!demo.device().armedUploadFault);
    }

    // Every frame of an upload can be armed, the last one too, and the device carries the
    // fault out when that frame arrives.
    void aFaultAtTheLastFrame()
    {
        DemoBuilding building(QFileInfo(path).path());
        DemoDevice& demo = building.plugged();
        demo.device().authorised = true;
        ControlPanel panel(building);
        auto* kind = child<QComboBox>(panel, "cbxUploadFault");
        kind->setCurrentIndex(kind->findText(QStringLiteral("Unplug at frame")));
        auto* frame = child<QSpinBox>(panel, "sedtFaultFrame");
        // A spin box cuts a value down to its maximum, so finding 640 in the armed fault also
        // proves that the box allows that many frames.
        frame->setValue(640);
        child<QPushButton>(panel, "btnArmFault")->click();
        QCOMPARE(demo.device().armedUploadFault,
                 Device::UploadFault({Device::UploadFault::Kind::Unplug, 640}));

        SimulatedBackend backend(demo.device());
        SilentFeedback feedback;
        Link link(backend, feedback);
        const UploadRun run = UploadKeyTable(link, feedback, {});
        QCOMPARE(run.result, UploadResult::WriteFailed);
        // The fault is used up when it strikes, so the second upload below runs without one.
        QVERIFY(!demo.device().armedUploadFault);
        QVERIFY(!demo.device().plugged);
        // What remains is the number of exchanges outside the 640 frames. Had the fault struck at
        // frame 639, the total would be one lower, and so would this number, and the comparison
        // with the undisturbed upload would fail.
        const int framesBefore = backend.exchanges() - 640;
        demo.device().plug();
        // Losing power dropped the authorisation, so plugging in alone is not enough for another
        // upload.
        demo.device().authorised = true;
        // A new backend starts its own count of exchanges, so the two runs can be compared.
        SimulatedBackend clean(demo.device());
        Link cleanLink(clean, feedback);
        QCOMPARE(UploadKeyTable(cleanLink, feedback, {}).result, UploadResult::Written);
        QCOMPARE(clean.exchanges() - 640, framesBefore); // it struck at the last frame
    }

    // A manager visits one entrance at a time: the one chosen at the panel is the one the
    // program's link reaches, with its own identification and keys, and stays chosen.
    void theEntrancePluggedInIsTheOneTheLinkReads()
    {
        // A folder no other test uses, since firstStart() is expected to be true in it.
        const QString folder = dir.filePath(QStringLiteral("building"));
        const BuildingRegister reg = DemoBuilding::sampleRegister();
        {
            DemoBuilding building(folder);
            QVERIFY(building.firstStart());
            ControlPanel panel(building);
            auto* port = child<QComboBox>(panel, "cbxPluggedEntrance");
            QCOMPARE(port->currentText(), QStringLiteral("Ulaz A, Bulevar 12"));
            QCOMPARE(QFileInfo(building.entrance(0).statePath()).fileName(),
                     QStringLiteral("device.json"));
            // The order returns to entrance 0 after the others, to show that a device visited
            // earlier still has its own data, and ends at 2, which the restart below has to
            // remember.
            for (int entrance : {0, 1, 2, 0, 2}) {
                port->setCurrentIndex(entrance);
                for (int other = 0; other < building.count(); ++other)
                    QCOMPARE(building.entrance(other).device().plugged, other == entrance);
                // Each entrance is a device with its own flag, so it is authorised anew in every
                // round.
                building.plugged().device().authorised = true;
                SilentFeedback feedback;
                // The link goes through the building's USB side and not to a chosen device, so
                // what it reads depends on the panel's choice alone.
                Link link(building.usb(), feedback);
                QVERIFY(link.OpenLink(0));
                QString identification;
                QVERIFY(ReadIdentification(link, identification));
                QCOMPARE(identification, reg.entrances[entrance]);
                KeyBlock block;
                QVERIFY(ReadKeyBlock(link, 0, block));
                const QList<KeyRecord> rows = EntranceRows(reg, entrance);
                // Slots past the register's rows have to read as empty: with three rows, slots 0
                // to 2 are compared with them and slot 3 onwards with EmptyMasterId.
                for (int slot = 0; slot < int(block.size()); ++slot)
                    QCOMPARE(block[slot].KeyText,
                             slot < rows.size() ? rows[slot].KeyID : EmptyMasterId);
            }
        }
        DemoBuilding again(folder);
        QVERIFY(!again.firstStart());
        QCOMPARE(again.pluggedIndex(), 2);
        QCOMPARE(again.usb().device().identification, QByteArray("Garaza, Bulevar 12"));
    }

    void holdKeysAtTheReader()
    {
        DemoBuilding building(QFileInfo(path).path());
        DemoDevice& demo = building.plugged();
        ControlPanel panel(building);
        auto* keys = child<QComboBox>(panel, "cbxReaderKey");
        const QString master = KeyIdFromRom(demo.device().masters[0]);
        keys->setCurrentText(master);
        QCOMPARE(child<QLabel>(panel, "lblReaderKeyMeaning")->text(),
                 QStringLiteral("Master key 1"));
        child<QPushButton>(panel, "btnHoldKey")->click();
        // The access states as these tests meet them: 0 with a password set and no authorisation,
        // 1 with no password and a master still to be held, 2 once authorised.
        QCOMPARE(demo.device().accessState(), 2);
        QVERIFY(child<QLabel>(panel, "lblAccess")->text().contains(QLatin1String("authorised")));
        QCOMPARE(saved(path).readerKey, demo.device().masters[0]);

        child<QPushButton>(panel, "btnTakeKey")->click();
        QVERIFY(!demo.device().readerKey);
        QVERIFY(!saved(path).readerKey);

        // A well-formed ID that is neither a master nor in the key table may still be held at the
        // reader; only its meaning differs.
        keys->setCurrentText(QStringLiteral("0A-000000000001-01"));
        QCOMPARE(child<QLabel>(panel, "lblReaderKeyMeaning")->text(),
                 QStringLiteral("A key the device does not know"));
        child<QPushButton>(panel, "btnHoldKey")->click();
        QCOMPARE(KeyIdFromRom(*demo.device().readerKey), QStringLiteral("0A-000000000001-01"));

        keys->setCurrentText(QStringLiteral("no key"));
        // Text that is no key ID changes nothing at the reader: the key held before stays, and the
        // label tells why.
        child<QPushButton>(panel, "btnHoldKey")->click();
        QCOMPARE(KeyIdFromRom(*demo.device().readerKey), QStringLiteral("0A-000000000001-01"));
        QVERIFY(child<QLabel>(panel, "lblReaderKeyMeaning")->text().startsWith("Not a key"));
    }

    void passwordAndAuthorisation()
    {
        DemoBuilding building(QFileInfo(path).path());
        DemoDevice& demo = building.plugged();
        demo.device().authorised = true;
        ControlPanel panel(building);
        QTest::keyClicks(child<QLineEdit>(panel, "ledtPassword"), QStringLiteral("tajna"));
        child<QPushButton>(panel, "btnSetPassword")->click();
        QCOMPARE(demo.device().password, QByteArray("tajna"));
        QCOMPARE(saved(path).password, QByteArray("tajna"));
        QCOMPARE(child<QLineEdit>(panel, "ledtPassword")->text(), QString());

        child<QPushButton>(panel, "btnDropAuthorisation")->click();
        QCOMPARE(demo.device().accessState(), 0);
        // Clearing the password after the authorisation is dropped moves the state from 0 to 1, so
        // a master is asked for again.
        child<QPushButton>(panel, "btnClearPassword")->click();
        QVERIFY(saved(path).password.isEmpty());
        QCOMPARE(demo.device().accessState(), 1);
    }
};

QTEST_MAIN(TestControlPanel)
#include "test_ControlPanel.moc"
