#pragma once

#include <QJsonObject>
#include <QLockFile>
#include <QString>

namespace sim {

class Device;

// The simulated device's state as JSON (UTF-8). Every member is optional; a missing one takes
// the device's default. Reading refuses malformed members with a message naming them.
// Besides the device's contents, "corruptSlotOnWrite": N (a slot 0 to 511) injects the fault
// of Device::corruptSlotOnWrite, and "armedUploadFault": {"kind": "unplug" | "wrong-answer",
// "frame": N} arms Device::armedUploadFault; each is written back only while set, so a fault
// carried out is gone from the saved state.
bool deviceFromJson(const QJsonObject& json, Device& device, QString* error);
QJsonObject deviceToJson(const Device& device);

// State files larger than this are refused; one with every slot written raw takes some 60 KiB.
constexpr qint64 MaxStateFileSize = 4 * 1024 * 1024;

// Reads a state file: a regular file of at most MaxStateFileSize bytes.
bool loadDeviceState(const QString& path, Device& device, QString* error);
bool saveDeviceState(const QString& path, const Device& device, QString* error);

// One run at a time for a state file, so that no run saves over what another one changed
// meanwhile: a lock file beside it (its path with ".lock" appended), held for the whole run and
// removed at its end. One left behind by a run that ended without removing it is taken over.
class StateFileLock
{
public:
    // How long a run waits for another one to let the state file go.
    static constexpr int WaitMs = 5000;

    explicit StateFileLock(const QString& statePath);

    // Waits up to WaitMs for the state file; false when another run holds it still, or when the
    // lock file cannot be made (with the system's reason in error).
    bool acquire(QString* error);

private:
    QLockFile lock_;
};

} // namespace sim
