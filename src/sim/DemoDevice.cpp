/*
 * Keeps each simulated device in its own JSON state file and puts one of them at a time at the
 * simulated USB port. Nothing has to announce a change: a timer calls sync, which compares the
 * device's JSON with the one last saved and writes the file when they differ. Writing also depends
 * on the lock taken in the constructor, before the file is loaded. The sample devices and the
 * sample register are built from one table of residents, so they agree with each other.
 */
#include "sim/DemoDevice.h"

#include "sim/StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStandardPaths>

#include <algorithm>

namespace sim {

namespace {

// The dashed identifier of a key of the given family and serial number, with its check byte.
QString sampleKey(std::uint8_t family, std::uint64_t serial)
{
    return KeyIdFromRom(RomWithCheckByte(family, serial));
}

// The building's keys: who holds them and which entrances they open (a bit per entrance).
struct SampleResident
{
    std::uint64_t serial;
    const char16_t* owner;
    int apartment;
    unsigned entrances;
};

// Each bit is 1 shifted by the entrance's index, so the order must match entranceNames() and
// StateFileNames: Garage is 4, or 1u << 2, and has index 2.
constexpr unsigned EntranceA = 1, EntranceB = 2, Garage = 4;

constexpr SampleResident SampleResidents[] = {
    {0x000000598E15, u"Petar Petrović", 12, EntranceA | EntranceB | Garage},
    {0x000000598E16, u"Jelena Đorđević", 7, EntranceA | EntranceB | Garage},
    {0x0000012A33C0, u"Marko Šućur", 3, EntranceA},
    {0x0000012A33C1, u"Ana Žigić", 21, EntranceA},
    {0x0000007700AB, u"Domar", 0, EntranceA},
    {0x0000012A3400, u"Milica Stanković", 30, EntranceB},
    {0x0000012A3401, u"Nikola Babić", 32, EntranceB},
    {0x0000012A3500, u"Dragan Ilić", 40, Garage},
};

// The state files of the entrances, in the order of DemoBuilding::entranceNames().
const QStringList StateFileNames = {QStringLiteral("device.json"), QStringLiteral("ulaz-b.json"),
                                    QStringLiteral("garaza.json")};

// The apartment number is stored as the slot's group.
QJsonObject sampleSlot(int index, const SampleResident& resident)
{
    return {{QStringLiteral("index"), index},
            {QStringLiteral("key"), sampleKey(0x01, resident.serial)},
            {QStringLiteral("owner"), QString::fromUtf16(resident.owner)},
            {QStringLiteral("group"), resident.apartment}};
}

// The sample device of an entrance: its residents' keys in slot order, all active.
Device sampleEntrance(int entrance)
{
    QJsonArray table;
    for (const SampleResident& resident : SampleResidents) {
        // The table's size before the append is the next slot number, so slots have no gaps. The
        // last resident opens the garage alone and lands in its slot 2, after the two who open
        // everything.
        if (resident.entrances & (1u << entrance))
            table.append(sampleSlot(int(table.size()), resident));
    }
    // The sample is written as JSON and read by deviceFromJson, so it takes its form from the same
    // format as a state file. Entrance 0 is the one that starts plugged in.
    const QJsonObject json{
        {QStringLiteral("identification"), DemoBuilding::entranceNames()[entrance]},
        {QStringLiteral("plugged"), entrance == 0},
        {QStringLiteral("masters"),
         QJsonArray{sampleKey(0x01, 0x00000001B81C), QJsonValue(), QJsonValue()}},
        {QStringLiteral("settings"), QJsonObject{{QStringLiteral("mode"), 1},
                                                 {QStringLiteral("lockOnTime"), 25},
                                                 {QStringLiteral("protectivePause"), 10}}},
        {QStringLiteral("slots"), table},
    };
    Device device;
    deviceFromJson(json, device, nullptr);
    return device;
}

} // namespace

QString DemoDevice::defaultStatePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/device.json");
}

Device DemoDevice::sampleDevice()
{
    return sampleEntrance(0);
}

DemoDevice::DemoDevice(const QString& statePath, QObject* parent)
    : DemoDevice(statePath, sampleDevice(), parent)
{
}

// The folder must exist before the lock is taken, and the lock must be settled before load, which
// moves an unreadable file aside only while it is held. load also sets its own notice only then,
// so it cannot overwrite the one about the lock.
DemoDevice::DemoDevice(const QString& statePath, const Device& sample, QObject* parent)
    : QObject(parent), statePath_(statePath), lock_(statePath)
{
    QDir().mkpath(QFileInfo(statePath_).absolutePath());
    QString error;
    locked_ = lock_.acquire(&error);
    if (!locked_)
        loadNotice_ = QStringLiteral("The state file %1 is not saved: %2.").arg(statePath_, error);
    load(sample);
    connect(&timer_, &QTimer::timeout, this, &DemoDevice::sync);
    timer_.start(SyncIntervalMs);
}

DemoDevice::~DemoDevice()
{
    // Catches changes made since the last timer tick, up to about 300 ms ago.
    sync();
}

void DemoDevice::load(const Device& sample)
{
    QString error;
    if (QFileInfo::exists(statePath_) && loadDeviceState(statePath_, device_, &error)) {
        // Taken from the device and not from the file's text, so the first sync finds no
        // difference and does not rewrite the file.
        saved_ = deviceToJson(device_);
        return;
    }
    // A file that another run holds is left as it is.
    if (locked_ && QFileInfo::exists(statePath_)) {
        const QString kept = statePath_ + QStringLiteral(".broken");
        // QFile::rename does not replace an existing file, so an earlier kept copy has to go
        // first; the latest one remains.
        QFile::remove(kept);
        QFile::rename(statePath_, kept);
        loadNotice_ = QStringLiteral("The state file could not be read (%1); it was kept as %2.")
                          .arg(error, kept);
    }
    device_ = sample;
    // saved_ stays empty, so the first sync writes the new device.
}

void DemoDevice::sync()
{
    const QJsonObject state = deviceToJson(device_);
    // The fault is tracked apart from the saved state, so that arming it or using it up is
    // reported even when the file is not held and nothing gets saved.
    const bool faultChanged = device_.armedUploadFault != shownFault_;
    shownFault_ = device_.armedUploadFault;
    if (state == saved_ || !locked_) {
        if (faultChanged)
            emit changed();
        return;
    }
    QString error;
    if (saveDeviceState(statePath_, device_, &error)) {
        // Updated on success alone. After a failure the states still differ, so the next tick
        // tries to save again.
        saved_ = state;
        saveError_.clear();
    } else {
        saveError_ = QStringLiteral("Saving the state file failed: %1").arg(error);
    }
    emit changed();
}

QString DemoDevice::notice() const
{
    // A failed save hides the notice from loading; once a save succeeds, the loading notice shows
    // again.
    return saveError_.isEmpty() ? loadNotice_ : saveError_;
}

const QStringList& DemoBuilding::entranceNames()
{
    static const QStringList names = {QStringLiteral("Ulaz A, Bulevar 12"),
                                      QStringLiteral("Ulaz B, Bulevar 12"),
                                      QStringLiteral("Garaza, Bulevar 12")};
    return names;
}

BuildingRegister DemoBuilding::sampleRegister()
{
    BuildingRegister reg;
    reg.entrances = entranceNames();
    for (const SampleResident& resident : SampleResidents) {
        RegisterKey key;
        key.keyId = sampleKey(0x01, resident.serial);
        key.owner = QString::fromUtf16(resident.owner);
        key.apartment = resident.apartment;
        // One state per entrance, in the order of the names: entrances 2 gives NotStored, Active,
        // NotStored.
        for (int entrance = 0; entrance < reg.entrances.size(); ++entrance)
            key.states.append(resident.entrances & (1u << entrance) ? EntranceState::Active
                                                                    : EntranceState::NotStored);
        reg.keys.append(key);
    }
    return reg;
}

DemoBuilding::DemoBuilding(const QString& folder, QObject* parent) : QObject(parent)
{
    for (int entrance = 0; entrance < StateFileNames.size(); ++entrance) {
        const QString path = folder + u'/' + StateFileNames[entrance];
        // Checked before the device is made, because loading can rename an unreadable file. One
        // existing file is enough to make this false for good.
        firstStart_ = firstStart_ && !QFileInfo::exists(path);
        // Both the vector and the parent own the device. The vector is destroyed before the
        // QObject base, and a deleted child leaves its parent's list, so it is deleted once.
        entrances_.push_back(std::make_unique<DemoDevice>(path, sampleEntrance(entrance), this));
        connect(entrances_.back().get(), &DemoDevice::changed, this, &DemoBuilding::changed);
    }
    const auto first = std::find_if(entrances_.begin(), entrances_.end(),
                                    [](const auto& demo) { return demo->device().plugged; });
    // Must exist before plugIn, which uses it. It starts on entrance 0 and stays there when no
    // entrance is plugged in.
    usb_ = std::make_unique<SimulatedBackend>(plugged().device());
    if (first != entrances_.end())
        plugIn(int(first - entrances_.begin()));
}

// The index must be within 0 to count() - 1. If several loaded files say plugged in, this leaves
// just the chosen one so.
void DemoBuilding::plugIn(int index)
{
    for (int entrance = 0; entrance < count(); ++entrance) {
        if (entrance != index)
            entrances_[entrance]->device().unplug();
    }
    plugged_ = index;
    plugged().device().plug();
    usb_->plugIn(plugged().device());
    // Saving comes last, so listeners to changed already find the new entrance at the port. All
    // entrances are synced, since the one taken away has changed too.
    for (const auto& demo : entrances_)
        demo->sync();
}

} // namespace sim
