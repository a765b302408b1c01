#include "cli/DeviceCommands.h"

#include "building/Sharing.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleFeedback.h"
#include "cli/FrameTrace.h"
#include "cli/KeyListCommands.h"
#include "cli/SettingsCommands.h"
#include "cli/ShareCommands.h"
#include "common/Counted.h"
#include "common/SystemName.h"
#include "device/Access.h"
#include "device/Commands.h"
#include "device/ConnectSequence.h"
#include "device/DeviceSession.h"
#include "device/KeyComparison.h"
#include "device/KeyMemory.h"
#include "device/LibusbBackend.h"
#include "device/RecordedUpload.h"
#include "device/SummaryTree.h"
#include "device/Upload.h"
#include "device/UploadBackup.h"
#include "device/mpusb.h"
#include "keys/KeyListExport.h"
#include "keys/KeyTable.h"
#include "sim/SimulatedBackend.h"
#include "sim/StateFile.h"

#include <algorithm>

#include <sys/stat.h>

namespace {

using Command = Invocation::Command;

// What a connect reads, kept as the main window keeps it.
struct ConnectedDevice
{
    SummaryTree tree;
    DeviceSession session;
    KeyTable table;
};

bool connectDevice(Link& link, ConnectedDevice& device)
{
    NullConnectView view;
    ConnectSequence sequence(link, device.tree, device.session, device.table, view);
    return sequence.connect();
}

int deviceInfo(Link& link)
{
    ConnectedDevice device;
    if (!connectDevice(link, device))
        return 1;
    const DeviceSession& session = device.session;
    printOut(QStringLiteral("model: ") + printableText(session.ModelName));
    printOut(QStringLiteral("capacity: ") + session.KeyCapacity);
    printOut(QStringLiteral("firmware: ") + session.FirmwareVersion);
    printOut(QStringLiteral("identification: ") + printableText(session.Identification));
    printOut(QStringLiteral("masters: ") + QString::number(session.MasterKeys.size()));
    printOut(QStringLiteral("mode: ") + QString::number(session.Settings.Mode));
    printOut(QStringLiteral("lockOnTime: ") + QString::number(session.Settings.LockOnTime));
    printOut(QStringLiteral("protectivePause: ") +
             QString::number(session.Settings.ProtectivePause));
    printOut(QStringLiteral("keys: ") + QString::number(device.table.rowCount()));
    return 0;
}

int deviceDump(Link& link, const QString& path, const QString& format)
{
    ConnectedDevice device;
    if (!connectDevice(link, device))
        return 1;
    return SaveKeyListOutput(link.feedback(), path, device.table.records(), format) ? 0 : 1;
}

int deviceDiff(Link& link, const QString& path)
{
    // An upload would refuse a row it cannot store, so it has no stored form to compare.
    const std::optional<QList<KeyRecord>> rows = LoadStorableKeyList(link.feedback(), path);
    if (!rows)
        return 1;
    ConnectedDevice device;
    if (!connectDevice(link, device))
        return 1;
    const QList<KeyDifference> differences = DiffKeyTable(device.table.records(), *rows);
    for (const QString& line : KeyDifferenceLines(differences))
        printOut(line);
    return differences.isEmpty() ? 0 : 1;
}

// Gets access authorised as the connect does, so that a device that expects a password is
// asked for it; the model is checked first so that no other device is offered the password.
bool authorise(Link& link)
{
    const bool authorised =
        link.ReopenLink(0) && CheckModelName(link, ExpectedModel) && RunConnectAuthorisation(link);
    link.CloseLink();
    return authorised;
}

// The rows the upload is to write: a list longer than the device's key memory is refused, or
// with --first-512 cut to its first 512 rows.
bool fitRowsToTheDevice(QList<KeyRecord>& rows, bool first512)
{
    if (rows.size() <= KeyTableCapacity)
        return true;
    if (!first512) {
        printFailure({}, QStringLiteral("lista ima %1; uređaj prima najviše %2")
                             .arg(Counted(rows.size(), CountedNoun::Row))
                             .arg(KeyTableCapacity));
        return false;
    }
    printOut(QStringLiteral("upisuje se prvih %1 redova; izostavljeno je %2")
                 .arg(KeyTableCapacity)
                 .arg(rows.size() - KeyTableCapacity));
    rows.resize(KeyTableCapacity);
    return true;
}

// The device's identification and key table as the connect reads them, for the upload's record.
std::optional<DeviceTable> readIdentificationAndKeys(Link& link)
{
    DeviceTable device;
    KeyTable table;
    const bool read = link.ReopenLink(0) && ReadIdentification(link, device.identification) &&
                      ReadKeyMemory(link, table, {});
    link.CloseLink();
    if (!read)
        return std::nullopt;
    device.rows = table.records();
    return device;
}

int deviceUpload(Link& link, const Invocation& invocation)
{
    Feedback& feedback = link.feedback();
    std::optional<QList<KeyRecord>> rows = LoadKeyList(feedback, invocation.operands.at(0));
    if (!rows || !fitRowsToTheDevice(*rows, invocation.first512))
        return 1;
    for (KeyRecord& row : *rows)
        row.Group = row.Group.value_or(0);
    // Refused before any frame is sent, with the upload's own warning.
    if (const int bad = FindBadRow(*rows); bad >= 0) {
        feedback.warning(BadRowText(bad, rows->at(bad)));
        return 1;
    }
    if (!ReachAuthorisedDevice(link))
        return 1;
    const std::optional<DeviceTable> device = readIdentificationAndKeys(link);
    if (!device)
        return 1;
    if (!invocation.backupPath.isEmpty() &&
        !SaveKeyListFile(feedback, invocation.backupPath, device->rows))
        return 1;
    UploadSteps steps;
    steps.readBack = invocation.verify;
    const RecordedRun recorded = RecordedUpload(
        link, feedback, {BackupFolderOf(invocation), device->identification, device->rows, *rows},
        steps);
    for (const SlotDifference& difference : recorded.run.differences)
        printOut(SlotDifferenceLine(difference));
    if (recorded.run.result != UploadResult::Written)
        return 1;
    feedback.information(UploadSucceededText);
    if (invocation.verify)
        printOut(QStringLiteral("provereno slotova: %1").arg(KeyTableCapacity));
    // Written, but without its whole record: the box above named what was not written.
    return recorded.recorded ? 0 : 1;
}

int runCommand(UsbBackend& backend, const Invocation& invocation, ConsoleFeedback& feedback)
{
    Link link(backend, feedback);
    if (invocation.trace) {
        link.setFrameObserver([](const std::uint8_t* sent, int sendLength, SecretBytes secret,
                                 const std::uint8_t* reply, int received) {
            for (const QString& line : FrameTraceLines(sent, sendLength, secret, reply, received))
                printErr(line);
        });
    }
    switch (invocation.command) {
    case Command::DeviceInfo:
        return deviceInfo(link);
    case Command::DeviceDump:
        return deviceDump(link, invocation.operands.at(0), invocation.format);
    case Command::DeviceUpload:
        return deviceUpload(link, invocation);
    case Command::DeviceDiff:
        return deviceDiff(link, invocation.operands.at(0));
    default:
        return RunSettingsCommand(link, invocation, feedback);
    }
}

// Whether the command may change what the device holds: the name of its write, or empty.
QString deviceWrite(const Invocation& invocation)
{
    if (invocation.command == Command::DeviceUpload)
        return QStringLiteral("upload");
    return invocation.change.writes() ? QStringLiteral("write") : QString();
}

int runSimulated(const Invocation& invocation, ConsoleFeedback& feedback)
{
    return RunOnSimulatedDevice(
        invocation.simulatedState, deviceWrite(invocation),
        [&](sim::SimulatedBackend& backend) { return runCommand(backend, invocation, feedback); });
}

// What a device tells about itself before any authorisation: model, firmware version,
// identification; nothing when it cannot be read. Control characters show as "?", so that a
// line stays one line of tab-separated fields.
QStringList description(UsbBackend& backend, Feedback& feedback)
{
    Link link(backend, feedback);
    QString model, firmware, identification;
    const bool read = link.ReopenLink(0) && ReadModelName(link, model) &&
                      ReadFirmwareVersion(link, firmware) &&
                      ReadIdentification(link, identification);
    link.CloseLink();
    if (!read)
        return {};
    return {printableText(model), printableText(firmware), printableText(identification)};
}

// The same file, also under another name or through a link; a path where nothing stands is
// the same as no other.
bool sameFile(const QString& one, const QString& other)
{
    struct stat first
    {
    }, second{};
    return ::stat(SystemName(one).constData(), &first) == 0 &&
           ::stat(SystemName(other).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The backup gets the device's old table: naming the list to upload or the state file would
// overwrite what the run is about to use.
bool backupIsAnotherFile(const Invocation& invocation)
{
    const QString& backup = invocation.backupPath;
    if (backup.isEmpty())
        return true;
    for (const QString& used : {invocation.operands.value(0), invocation.simulatedState}) {
        if (!used.isEmpty() && sameFile(backup, used)) {
            printUsageError(
                QStringLiteral("--backup %1 je ista datoteka kao %2; navedite drugu datoteku")
                    .arg(backup, used));
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<DeviceTable> ConnectAndReadTable(Link& link)
{
    ConnectedDevice device;
    if (!connectDevice(link, device))
        return std::nullopt;
    const DeviceSession& session = device.session;
    return DeviceTable{session.Identification, device.table.records(), session.Settings,
                       session.MasterKeys};
}

std::optional<QString> ReadDeviceIdentification(UsbBackend& backend, Feedback& feedback)
{
    Link link(backend, feedback);
    QString identification;
    const bool read = link.ReopenLink(0) && CheckModelName(link, ExpectedModel) &&
                      ReadIdentification(link, identification);
    link.CloseLink();
    return read ? std::optional(identification) : std::nullopt;
}

QString BackupFolderOf(const Invocation& invocation)
{
    return DataFolderOf(invocation) + u'/' + BackupFolderName;
}

// The state file is held for the whole run. Only a write changes the device, and its state is
// saved also after a failure, as far as the write came.
int RunOnSimulatedDevice(const QString& path, const QString& write,
                         const std::function<int(sim::SimulatedBackend&)>& run)
{
    QString error;
    // Anything but a regular file is refused by the load, without a lock file beside it.
    sim::StateFileLock lock(path);
    if (IsRegularFile(path) && !lock.acquire(&error)) {
        printFailure({}, error);
        return 1;
    }
    sim::Device device;
    if (!sim::loadDeviceState(path, device, &error)) {
        printFailure(path, QStringLiteral("simulirani uređaj nije učitan: %1").arg(error));
        return 1;
    }
    sim::SimulatedBackend backend(device);
    const int status = run(backend);
    if (write.isEmpty() || sim::saveDeviceState(path, device, &error))
        return status;
    if (status == 0)
        printFailure(path, QStringLiteral("simulirani uređaj je izmenjen, ali njegovo stanje nije "
                                          "sačuvano: %1")
                               .arg(error));
    else
        printFailure(path,
                     QStringLiteral("stanje simuliranog uređaja nije sačuvano: %1").arg(error));
    return 1;
}

bool ReachAuthorisedDevice(Link& link)
{
    if (!authorise(link))
        return false;
    if (VerifyDeviceAccess(link))
        return true;
    link.feedback().error(DeviceGoneText);
    return false;
}

int RunDeviceCommand(const Invocation& invocation)
{
    if (!backupIsAnotherFile(invocation))
        return 2;
    ConsoleFeedback feedback(invocation.passwordFromStdin, DeviceName(invocation));
    if (!invocation.simulatedState.isEmpty())
        return runSimulated(invocation, feedback);
    LibusbBackend backend;
    if (invocation.usbPath.isEmpty()) {
        if (const auto paths = backend.devicePaths(Link::DeviceSelector); paths.size() > 1) {
            QStringList listed;
            for (const std::string& path : paths)
                listed << QString::fromStdString(path);
            printFailure(QStringLiteral("uređaj"),
                         QStringLiteral("Priključeno je više uređaja ZELVO-40DX (%1); izaberite "
                                        "jedan sa --usb PATH.")
                             .arg(listed.join(QStringLiteral(", "))));
            return 1;
        }
    }
    const std::string usbPath = invocation.usbPath.toStdString();
    if (!usbPath.empty() &&
        !std::ranges::count(backend.devicePaths(Link::DeviceSelector), usbPath)) {
        feedback.warning(QStringLiteral("Uređaj nije priključen."));
        return 1;
    }
    backend.restrictToPath(usbPath);
    return runCommand(backend, invocation, feedback);
}

int RunListDevices()
{
    ConsoleFeedback feedback;
    const std::vector<std::string> paths = LibusbBackend().devicePaths(Link::DeviceSelector);
    if (paths.empty())
        printWarning(QStringLiteral("Nijedan uređaj ZELVO-40DX nije priključen."));
    for (const std::string& path : paths) {
        LibusbBackend backend;
        backend.restrictToPath(path);
        const QStringList fields =
            QStringList{QString::fromStdString(path)} + description(backend, feedback);
        printOut(fields.join(u'\t'));
    }
    return 0;
}
