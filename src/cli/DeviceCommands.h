#pragma once

#include "device/DeviceSession.h"
#include "device/Upload.h"
#include "keys/KeyRecord.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct Invocation;
class Feedback;
class Link;
class UsbBackend;
namespace sim {
class SimulatedBackend;
}

// Runs one device command (info, dump, upload, diff, and the settings commands) on the real device
// through libusb, or on the simulated device of a state file, which is saved back when the command
// ends, also after a failure. A real device is the one at the invocation's USB path; without a path
// it is the only one attached, and with several attached the command is refused with their paths.
// Returns the tool's exit status.
int RunDeviceCommand(const Invocation& invocation);

// One line per attached device, tab-separated: its USB path, then its model, firmware version
// and identification as far as they can be read without authorisation. Exit status 0, also
// when none is attached (standard error says so).
int RunListDevices();

// What a connect reads of a device: its identification and key table, its settings and the
// identifiers of its active master keys (the last two left out by the read of an upload's
// record).
struct DeviceTable
{
    QString identification;
    QList<KeyRecord> rows;
    OperatingSettings settings = {};
    QStringList activeMasters = {};
};
// Connects as the window does (authorisation included) and reads the device; no value when the
// connect failed, with its messages shown.
std::optional<DeviceTable> ConnectAndReadTable(Link& link);

// The device's identification, read without authorisation once its model is checked.
std::optional<QString> ReadDeviceIdentification(UsbBackend& backend, Feedback& feedback);

// The backup folder of the data folder the command works in (DataFolderOf).
QString BackupFolderOf(const Invocation& invocation);

// Runs on the simulated device of a state file, held for the whole run; a run that changes the
// device names its write ("upload"), and the device is saved back also after a failure. Returns
// the run's exit status, or 1 when the state file could not be used.
int RunOnSimulatedDevice(const QString& path, const QString& write,
                         const std::function<int(sim::SimulatedBackend&)>& run);

// Gets access authorised as the connect does (the password from standard input when the device
// asks for one), then passes the gate of the device dialogs; false after saying why.
bool ReachAuthorisedDevice(Link& link);
