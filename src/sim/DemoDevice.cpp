#include "sim/DemoDevice.h"

#include "sim/StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStandardPaths>

namespace sim {

namespace {

// The dashed identifier of a key of the given family and serial number, with its check byte.
QString sampleKey(std::uint8_t family, std::uint64_t serial)
{
    return KeyIdFromRom(RomWithCheckByte(family, serial));
}

QJsonObject sampleSlot(int index, std::uint64_t serial, const QString& owner, int group)
{
    return {{QStringLiteral("index"), index},
            {QStringLiteral("key"), sampleKey(0x01, serial)},
            {QStringLiteral("owner"), owner},
            {QStringLiteral("group"), group}};
}

} // namespace

QString DemoDevice::defaultStatePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/device.json");
}

Device DemoDevice::sampleDevice()
{
    const QJsonObject json{
        {QStringLiteral("identification"), QStringLiteral("Ulaz A, Bulevar 12")},
        {QStringLiteral("masters"),
         QJsonArray{sampleKey(0x01, 0x00000001B81C), QJsonValue(), QJsonValue()}},
        {QStringLiteral("settings"), QJsonObject{{QStringLiteral("mode"), 1},
                                                 {QStringLiteral("lockOnTime"), 25},
                                                 {QStringLiteral("protectivePause"), 10}}},
        {QStringLiteral("slots"),
         QJsonArray{sampleSlot(0, 0x000000598E15, QStringLiteral("Petar Petrović"), 12),
                    sampleSlot(1, 0x000000598E16, QStringLiteral("Jelena Đorđević"), 7),
                    sampleSlot(2, 0x0000012A33C0, QStringLiteral("Marko Šućur"), 3),
                    sampleSlot(3, 0x0000012A33C1, QStringLiteral("Ana Žigić"), 21),
                    sampleSlot(4, 0x0000007700AB, QStringLiteral("Domar"), 0)}},
    };
    Device device;
    deviceFromJson(json, device, nullptr);
    return device;
}

DemoDevice::DemoDevice(const QString& statePath, QObject* parent)
    : QObject(parent), statePath_(statePath), lock_(statePath)
{
    QDir().mkpath(QFileInfo(statePath_).absolutePath());
    QString error;
    locked_ = lock_.acquire(&error);
    if (!locked_)
        loadNotice_ = QStringLiteral("The state file %1 is not saved: %2.").arg(statePath_, error);
    load();
    connect(&timer_, &QTimer::timeout, this, &DemoDevice::sync);
    timer_.start(SyncIntervalMs);
}

DemoDevice::~DemoDevice()
{
    sync();
}

void DemoDevice::load()
{
    QString error;
    if (QFileInfo::exists(statePath_) && loadDeviceState(statePath_, device_, &error)) {
        saved_ = deviceToJson(device_);
        return;
    }
    // A file that another run holds is left as it is.
    if (locked_ && QFileInfo::exists(statePath_)) {
        const QString kept = statePath_ + QStringLiteral(".broken");
        QFile::remove(kept);
        QFile::rename(statePath_, kept);
        loadNotice_ = QStringLiteral("The state file could not be read (%1); it was kept as %2.")
                          .arg(error, kept);
    }
    device_ = sampleDevice();
    // saved_ stays empty, so the first sync writes the new device.
}

void DemoDevice::sync()
{
    const QJsonObject state = deviceToJson(device_);
    const bool faultChanged = device_.armedUploadFault != shownFault_;
    shownFault_ = device_.armedUploadFault;
    if (state == saved_ || !locked_) {
        if (faultChanged)
            emit changed();
        return;
    }
    QString error;
    if (saveDeviceState(statePath_, device_, &error)) {
        saved_ = state;
        saveError_.clear();
    } else {
        saveError_ = QStringLiteral("Saving the state file failed: %1").arg(error);
    }
    emit changed();
}

QString DemoDevice::notice() const
{
    return saveError_.isEmpty() ? loadNotice_ : saveError_;
}

} // namespace sim
