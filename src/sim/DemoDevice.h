#pragma once

#include "sim/Device.h"
#include "sim/StateFile.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>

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

    // Loads the state file; a missing one gives the sample device. A file that cannot be read
    // is kept beside, with ".broken" appended, and the sample device takes its place; notice()
    // then says so. The state file is held for the demo's whole run (StateFileLock); when
    // another run holds it still after the wait, the demo shows the device without ever saving
    // it, and notice() says so.
    explicit DemoDevice(const QString& statePath, QObject* parent = nullptr);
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
    void load();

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

} // namespace sim
