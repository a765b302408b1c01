#pragma once

#include "building/BuildingRegister.h"
#include "sim/Device.h"
#include "sim/SimulatedBackend.h"
#include "sim/StateFile.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

namespace sim {

// The demo's simulated device, kept in a state file: loaded at start (a first start makes a
// sample device), saved whenever its state has changed, be it by the control panel or by the
// program's commands.
class DemoDevice : public QObject
{
    Q_OBJECT

public:
    // How often the device's state is compared with the saved one while the program runs.
    static constexpr int SyncIntervalMs = 300;

    // The state file in the user's data folder.
    static QString defaultStatePath();
    // A device with a few keys, an identification and one master key, not authorised.
    static Device sampleDevice();

    // Loads the state file; a missing one gives the sample device (`sample`). A file that cannot be
    // read is kept beside, with ".broken" appended, and the sample device takes its place; notice()
    // then says so. The state file is held for the demo's whole run (StateFileLock); when
    // another run holds it still after the wait, the demo shows the device without ever saving
    // it, and notice() says so.
    explicit DemoDevice(const QString& statePath, QObject* parent = nullptr);
    DemoDevice(const QString& statePath, const Device& sample, QObject* parent = nullptr);
    // Saves the last changes.
    ~DemoDevice() override;

    Device& device() { return device_; }
    QString statePath() const { return statePath_; }
    // What went wrong with the state file, for the operator; empty while all is well.
    QString notice() const;

public slots:
    // Saves the state when it differs from the saved one (the armed upload fault is part of it,
    // "armedUploadFault") and reports the change.
    void sync();

signals:
    void changed();

private:
    void load(const Device& sample);

    Device device_;
    QString statePath_;
    StateFileLock lock_;
    bool locked_ = false;
    QJsonObject saved_;
    std::optional<Device::UploadFault> shownFault_; // the armed fault when last reported
    QString loadNotice_;
    QString saveError_;
    QTimer timer_;
};

// The demo's building: three entrances, each a simulated device with a state file of its own,
// of which one at a time stands at the USB port, as a manager visits one door after another.
class DemoBuilding : public QObject
{
    Q_OBJECT

public:
    // The entrances' identifications, the first the device of the demo's single-device days.
    static const QStringList& entranceNames();
    // The register of the three sample devices, in line with them.
    static BuildingRegister sampleRegister();

    // Loads the entrances' state files in the folder; the entrance plugged in stands at the port,
    // or the first one, unplugged, when none is (a first start plugs in the first).
    explicit DemoBuilding(const QString& folder, QObject* parent = nullptr);

    int count() const { return int(entrances_.size()); }
    DemoDevice& entrance(int index) { return *entrances_[index]; }
    int pluggedIndex() const { return plugged_; }
    DemoDevice& plugged() { return entrance(plugged_); }
    // What the program's link talks to: the entrance plugged in.
    SimulatedBackend& usb() { return *usb_; }
    // True when no entrance had a state file yet.
    bool firstStart() const { return firstStart_; }

    // Takes the entrance plugged in away and plugs this one in.
    void plugIn(int index);

signals:
    void changed();

private:
    std::vector<std::unique_ptr<DemoDevice>> entrances_;
    int plugged_ = 0;
    bool firstStart_ = true;
    std::unique_ptr<SimulatedBackend> usb_;
};

} // namespace sim
