#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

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
// meanwhile: a lock on a file beside it (its path with ".lock" appended), held for the whole run.
// The lock is the system's lock on that file, which ends with the process that holds it, however
// it ends: a lock file left behind by a run that was killed, empty or with anything in it, is
// free to the next run. The file names the holder's process id and is removed at the end.
class StateFileLock
{
public:
    // How long a run waits for another one to let the state file go.
    static constexpr int WaitMs = 5000;
    // Between two tries a waiter sleeps this long and up to half of it more, so that waiters
    // do not try in step and every one gets its turn soon after the holder lets go.
    static constexpr int RetryMs = 10;

    // The clock a waiter reads, in milliseconds from any start; a steady clock unless another
    // one is given, as a test gives one that runs fast.
    using Clock = std::function<qint64()>;

    explicit StateFileLock(const QString& statePath, Clock clock = {});
    ~StateFileLock();
    StateFileLock(const StateFileLock&) = delete;
    StateFileLock& operator=(const StateFileLock&) = delete;

    // Waits up to WaitMs for the state file; false when another run holds it still (the text,
    // a whole sentence, names the state file and the holder's process id), or when the lock
    // file cannot be made (with the system's reason).
    bool acquire(QString* error);

    QString fileName() const { return path_; }
    QString statePath() const { return path_.chopped(5); } // without ".lock"

private:
    enum class Attempt
    {
        Taken,
        Held,     // another run holds it
        Replaced, // the file was removed or replaced while it was being locked
        Failed    // the lock file cannot be made or locked
    };
    Attempt tryLock(QString* error);
    QString heldText(int fd) const;

    QString path_;
    Clock clock_;
    int fd_ = -1;
};

} // namespace sim
