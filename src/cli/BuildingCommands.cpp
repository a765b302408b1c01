#include "cli/BuildingCommands.h"

#include "building/BuildingRegister.h"
#include "building/EntranceTable.h"
#include "building/Portfolio.h"
#include "building/RegisterEdits.h"
#include "building/Sharing.h"
#include "cli/ConsoleFeedback.h"
#include "cli/DeviceCommands.h"
#include "cli/KeyListCommands.h"
#include "cli/SettingsCommands.h"
#include "cli/ShareCommands.h"
#include "device/Access.h"
#include "device/LibusbBackend.h"
#include "device/UploadBackup.h"
#include "device/mpusb.h"
#include "keys/KeyFilter.h"
#include "keys/KeyListExport.h"
#include "keys/KeyListFile.h"
#include "keys/KeyRegister.h"
#include "keys/iButton.h"
#include "sim/Device.h"
#include "sim/SimulatedBackend.h"
#include "sim/StateFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <chrono>
#include <iostream>
#include <string>

namespace {

using Command = Invocation::Command;

ParsedCommandLine refuse(const QString& error)
{
    return {std::nullopt, error};
}

struct Subcommand
{
    QStringView name;
    Command command;
    int fewestOperands;
    int mostOperands;
};

constexpr Subcommand Subcommands[] = {
    {u"adopt", Command::BuildingAdopt, 1, 1},     {u"status", Command::BuildingStatus, 1, 1},
    {u"apply", Command::BuildingApply, 1, 1},     {u"lost", Command::BuildingLost, 2, 2},
    {u"show", Command::BuildingShow, 1, 2},       {u"register", Command::BuildingRegister, 2, 2},
    {u"history", Command::BuildingHistory, 1, 1},
};

// "NAME=VALUE" of --simulated and --from.
std::optional<std::pair<QString, QString>> namedValue(const QString& text)
{
    const qsizetype equals = text.indexOf(u'=');
    if (equals <= 0 || equals == text.size() - 1)
        return std::nullopt;
    return std::pair(text.left(equals), text.mid(equals + 1));
}

// Which options each subcommand takes besides the common ones.
QString misplacedOption(const Invocation& invocation, bool yes)
{
    const Command command = invocation.command;
    if (!invocation.fromFiles.isEmpty() || !invocation.prefer.isEmpty()) {
        if (command != Command::BuildingAdopt)
            return QStringLiteral("--from and --prefer belong to adopt");
    }
    if (!invocation.entrances.isEmpty() && command != Command::BuildingStatus &&
        command != Command::BuildingApply)
        return QStringLiteral("--entrance belongs to status and apply");
    if ((yes || invocation.dryRun || invocation.keepUnknown) && command != Command::BuildingApply)
        return QStringLiteral("--yes, --dry-run and --keep-unknown belong to apply");
    if (!invocation.replacement.isEmpty() && command != Command::BuildingLost)
        return QStringLiteral("--replace belongs to lost");
    if ((invocation.apartment || !invocation.owner.isEmpty()) && command != Command::BuildingShow)
        return QStringLiteral("--apartment and --owner belong to show");
    if (command == Command::BuildingApply && !yes && !invocation.dryRun)
        return QStringLiteral("apply overwrites the key memory of every entrance's device; give "
                              "--yes to go ahead, or --dry-run to see what it would do");
    if (command == Command::BuildingShow && int(invocation.operands.size() > 1) +
                                                    int(invocation.apartment.has_value()) +
                                                    int(!invocation.owner.isEmpty()) >
                                                1)
        return QStringLiteral("show takes one of KEY, --apartment N and --owner TEXT");
    return {};
}

// --- devices of the entrances ---

// A device standing for an entrance: a simulated one's state file or a USB device's path.
struct EntranceDevice
{
    QString name;
    QString statePath;
    QString usbPath;
    int latencyMs = 0; // a simulated device's time per transfer
};

// The identification of a simulated device, read from its state file.
std::optional<QString> simulatedIdentification(const QString& path, QString& error)
{
    sim::Device device;
    if (!sim::loadDeviceState(path, device, &error))
        return std::nullopt;
    return QString::fromLatin1(device.identification);
}

// The devices at hand: the simulated ones as named (each state file's identification must be
// its name), then the attached USB devices in path order, each named by its identification.
// None when one is refused; the reasons are on standard error.
std::optional<QList<EntranceDevice>> attachedDevices(const Invocation& invocation,
                                                     Feedback& feedback)
{
    QList<EntranceDevice> devices;
    bool refused = false;
    for (const auto& [name, path] : invocation.simulatedEntrances) {
        QString error;
        const std::optional<QString> identification = simulatedIdentification(path, error);
        if (!identification) {
            printErr(
                QStringLiteral("%1: simulirani uređaj %2 nije učitan: %3").arg(name, path, error));
            refused = true;
        } else if (*identification != name) {
            printErr(QStringLiteral("%1: simulirani uređaj %2 ima identifikaciju „%3“")
                         .arg(name, path, printableText(*identification)));
            refused = true;
        }
        devices.append({name, path, {}, invocation.simulatedLatencyMs});
    }
    if (invocation.simulatedEntrances.isEmpty()) {
        for (const std::string& path : LibusbBackend().devicePaths(Link::DeviceSelector)) {
            LibusbBackend backend;
            backend.restrictToPath(path);
            const QString usbPath = QString::fromStdString(path);
            const QString name = ReadDeviceIdentification(backend, feedback).value_or(QString());
            if (name.isEmpty()) {
                printErr(QStringLiteral("Uređaj na %1 nema identifikaciju.").arg(usbPath));
                refused = true;
            }
            devices.append({name, {}, usbPath});
        }
    }
    for (int i = 0; i < devices.size(); ++i) {
        for (int j = i + 1; j < devices.size(); ++j) {
            if (!devices[i].name.isEmpty() && devices[i].name == devices[j].name) {
                const auto where = [](const EntranceDevice& device) {
                    return device.usbPath.isEmpty() ? device.statePath : device.usbPath;
                };
                printErr(
                    QStringLiteral("Dva uređaja imaju identifikaciju „%1“: %2 i %3")
                        .arg(printableText(devices[i].name), where(devices[i]), where(devices[j])));
                refused = true;
            }
        }
    }
    return refused ? std::nullopt : std::optional(devices);
}

const EntranceDevice* deviceOf(const QList<EntranceDevice>& devices, const QString& name)
{
    const auto found =
        std::find_if(devices.begin(), devices.end(),
                     [&](const EntranceDevice& device) { return device.name == name; });
    return found == devices.end() ? nullptr : &*found;
}

// Runs on the entrance's device through a link of its own; a simulated device that changes is
// saved back.
int onDevice(const EntranceDevice& device, Feedback& feedback, const QString& write,
             const std::function<int(Link&)>& run)
{
    const auto overLink = [&](UsbBackend& backend) {
        Link link(backend, feedback);
        return run(link);
    };
    if (!device.statePath.isEmpty())
        return RunOnSimulatedDevice(device.statePath, write, [&](sim::SimulatedBackend& backend) {
            backend.setLatency(std::chrono::milliseconds(device.latencyMs));
            return overLink(backend);
        });
    LibusbBackend backend;
    backend.restrictToPath(device.usbPath.toStdString());
    return overLink(backend);
}

std::optional<DeviceTable> readDevice(const EntranceDevice& device, Feedback& feedback)
{
    std::optional<DeviceTable> table;
    onDevice(device, feedback, {}, [&](Link& link) {
        table = ConnectAndReadTable(link);
        return table ? 0 : 1;
    });
    return table;
}

// --- adopt ---

int adopt(const Invocation& invocation, Feedback& feedback)
{
    const std::optional<QList<EntranceDevice>> devices = attachedDevices(invocation, feedback);
    if (!devices)
        return 1;
    QList<EntranceTable> tables;
    for (const EntranceDevice& device : *devices) {
        const std::optional<DeviceTable> table = readDevice(device, feedback);
        if (!table) {
            printErr(QStringLiteral("%1: uređaj nije pročitan").arg(device.name));
            return 1;
        }
        tables.append({device.name, table->rows});
    }
    for (const auto& [name, path] : invocation.fromFiles) {
        const std::optional<QList<KeyRecord>> rows = LoadKeyList(feedback, path);
        if (!rows)
            return 1;
        tables.append({name, *rows});
    }
    // The command line's order for what it names, USB devices after it in path order.
    const auto place = [&](const EntranceTable& table) {
        const qsizetype named = invocation.namedOrder.indexOf(table.name);
        return named < 0 ? invocation.namedOrder.size() : named;
    };
    std::stable_sort(tables.begin(), tables.end(),
                     [&](const auto& a, const auto& b) { return place(a) < place(b); });
    const AdoptedRegister adopted = AdoptRegister(tables, invocation.prefer);
    for (const QString& conflict : adopted.conflicts)
        printErr(conflict);
    if (!adopted.conflicts.isEmpty()) {
        printErr(QStringLiteral("Registar nije upisan; izaberite čije vrednosti važe sa "
                                "--prefer ULAZ."));
        return 1;
    }
    // What is written must read back: a list standing for an entrance may hold what a register
    // refuses.
    const QByteArray bytes = BuildingRegisterBytes(adopted.reg);
    if (const BuildingRegisterReadResult check = ParseBuildingRegister(bytes); !check.ok()) {
        printErr(QStringLiteral("Registar nije upisan: %1").arg(check.error));
        return 1;
    }
    const QString& path = invocation.operands.at(0);
    if (!SaveOutputFile(feedback, path, bytes))
        return 1;
    CommitSharedChange(DataFolderOf(invocation), {path},
                       QStringLiteral("%1: registar napravljen od ulaza %2")
                           .arg(QFileInfo(path).completeBaseName(),
                                adopted.reg.entrances.join(QStringLiteral(", "))));
    for (int entrance = 0; entrance < adopted.reg.entrances.size(); ++entrance)
        printOut(QStringLiteral("%1: %2 ključeva")
                     .arg(adopted.reg.entrances[entrance])
                     .arg(adopted.reg.keyCount(entrance)));
    return 0;
}

// --- status ---

std::optional<BuildingRegister> loadRegister(const QString& path)
{
    BuildingRegisterReadResult read = ReadBuildingRegister(path);
    if (read.ok())
        return std::move(read.reg);
    printErr(QStringLiteral("Registar %1 nije učitan: %2").arg(path, read.error));
    return std::nullopt;
}

// The register's entrances that the command names (all without --entrance); none when one
// named is not in the register.
std::optional<QList<int>> chosenEntrances(const BuildingRegister& reg, const QStringList& names)
{
    QList<int> chosen;
    for (const QString& name : names) {
        const int entrance = reg.entranceIndex(name);
        if (entrance < 0) {
            printErr(QStringLiteral("Ulaz „%1“ nije u registru.").arg(name));
            return std::nullopt;
        }
        chosen.append(entrance);
    }
    if (names.isEmpty()) {
        for (int entrance = 0; entrance < reg.entrances.size(); ++entrance)
            chosen.append(entrance);
    }
    return chosen;
}

// The table an entrance's device holds by what is known of it: the device read now, or the
// snapshot of its last successful upload.
struct KnownTable
{
    std::optional<QList<KeyRecord>> rows;
    QString state; // "povezan", "poslednji upis dd.MM.yyyy. HH:mm", "nije proveren"
    // Known only of a device read now.
    std::optional<OperatingSettings> settings = std::nullopt;
    int activeMasters = 0;
    bool interrupted = false; // an upload after the last verified one did not finish
};

// The shared journal holds every operator's uploads; a later attempt by anyone that did not
// finish is named, and the entrance is not in line.
KnownTable lastUpload(const QString& backupFolder, const QString& name)
{
    const LastUpload last = LastVerifiedUpload(backupFolder, name);
    KnownTable known;
    if (!last.rows)
        known.state = last.detail.isEmpty() ? QStringLiteral("nije proveren")
                                            : QStringLiteral("nije proveren (%1)").arg(last.detail);
    else
        known = {last.rows, LastUploadText(last.at, last.operatorName)};
    if (last.interrupted) {
        const UploadJournalEntry& attempt = *last.interrupted;
        known.state += QStringLiteral("; prekinuto %1")
                           .arg(attempt.at.toString(QStringLiteral("dd.MM.yyyy. HH:mm")));
        if (!attempt.operatorName.isEmpty())
            known.state += QStringLiteral(", ") + attempt.operatorName;
        known.interrupted = true;
    }
    return known;
}

KnownTable knownTable(const QList<EntranceDevice>& devices, const QString& name,
                      const QString& backupFolder, Feedback& feedback)
{
    if (const EntranceDevice* device = deviceOf(devices, name)) {
        const std::optional<DeviceTable> table = readDevice(*device, feedback);
        if (!table)
            return {std::nullopt, QStringLiteral("povezan, ali nije pročitan")};
        return {table->rows, QStringLiteral("povezan"), table->settings,
                int(table->activeMasters.size())};
    }
    return lastUpload(backupFolder, name);
}

// What each entrance's settings are compared with, as they are shown: a lock-on time that the
// on-off mode does not use makes no difference.
struct SettingsReference
{
    QStringList lines;
    QString differs; // the mark of an entrance whose settings are not these
};

// The settings of more than half of the entrances whose settings are known, or else the first
// one's.
SettingsReference settingsReference(const BuildingRegister& reg, const QList<int>& chosen,
                                    const QList<KnownTable>& known)
{
    QList<QStringList> shown;
    QString first;
    for (int i = 0; i < known.size(); ++i) {
        if (!known[i].settings)
            continue;
        if (shown.isEmpty())
            first = reg.entrances[chosen[i]];
        shown.append(OperatingSettingsLines(*known[i].settings));
    }
    for (const QStringList& lines : shown) {
        if (shown.count(lines) * 2 > shown.size())
            return {lines, QStringLiteral("podešavanja se razlikuju od većine ulaza")};
    }
    if (shown.isEmpty())
        return {};
    return {shown.first(), QStringLiteral("podešavanja se razlikuju od ulaza %1").arg(first)};
}

void printEntranceSettings(const KnownTable& known, const SettingsReference& reference)
{
    if (!known.settings) {
        printOut(QStringLiteral("  podešavanja i broj master ključeva nisu poznati: uređaj nije "
                                "priključen"));
        return;
    }
    const QStringList lines = OperatingSettingsLines(*known.settings);
    for (const QString& line : lines)
        printOut(QStringLiteral("  ") + line);
    if (lines != reference.lines)
        printOut(QStringLiteral("  ") + reference.differs);
    printOut(QStringLiteral("  masters: %1").arg(known.activeMasters));
}

// One entrance's block; returns whether the entrance's keys are in line (its settings are
// marked, not counted: an apply does not change them). Lost keys still active there are
// gathered for the end.
bool printEntranceStatus(const BuildingRegister& reg, int entrance, const KnownTable& known,
                         const SettingsReference& reference, QMap<QString, QStringList>& lostActive)
{
    const QString& name = reg.entrances[entrance];
    if (!known.rows) {
        printOut(QStringLiteral("%1: %2").arg(name, known.state));
        return false;
    }
    const EntranceComparison comparison = CompareEntrance(reg, entrance, *known.rows);
    printOut(EntranceSummaryLine(name, comparison));
    printOut(QStringLiteral("  ") + known.state);
    printEntranceSettings(known, reference);
    if (!comparison.differences.isEmpty()) {
        QStringList lines = KeyDifferenceLines(comparison.differences);
        lines.removeLast(); // the counts, which the summary line gives
        for (const QString& line : lines)
            printOut(QStringLiteral("  ") + line);
    }
    for (const KeyRecord& unknown : comparison.unknown)
        printOut(QStringLiteral("  višak: %1 %2, stan %3")
                     .arg(unknown.KeyID, printableText(unknown.Owner))
                     .arg(unknown.Group.value_or(0)));
    for (const QString& keyId : comparison.lostStillActive)
        lostActive[keyId].append(name);
    return comparison.inLine() && !known.interrupted;
}

void printLostStillActive(const BuildingRegister& reg, const QMap<QString, QStringList>& lostActive)
{
    for (const RegisterKey& key : reg.keys) {
        if (lostActive.contains(key.keyId))
            printOut(QStringLiteral("Izgubljen ključ %1 je još aktivan na: %2")
                         .arg(key.keyId, lostActive[key.keyId].join(QStringLiteral(", "))));
    }
}

int status(const Invocation& invocation, Feedback& feedback)
{
    const std::optional<BuildingRegister> reg = loadRegister(invocation.operands.at(0));
    if (!reg)
        return 1;
    const std::optional<QList<int>> chosen = chosenEntrances(*reg, invocation.entrances);
    const std::optional<QList<EntranceDevice>> devices = attachedDevices(invocation, feedback);
    if (!chosen || !devices)
        return 1;
    const QString backupFolder = BackupFolderOf(invocation.dataFolder);
    // Every entrance is read before any is shown, so that each one's settings can be compared
    // with all the others'.
    QList<KnownTable> known;
    for (const int entrance : *chosen)
        known.append(knownTable(*devices, reg->entrances[entrance], backupFolder, feedback));
    const SettingsReference reference = settingsReference(*reg, *chosen, known);
    bool inLine = true;
    QMap<QString, QStringList> lostActive;
    for (int i = 0; i < chosen->size(); ++i)
        inLine =
            printEntranceStatus(*reg, chosen->at(i), known[i], reference, lostActive) && inLine;
    printLostStillActive(*reg, lostActive);
    const QList<RegisterConflict> conflicts = OpenConflicts(invocation.operands.at(0));
    for (const RegisterConflict& conflict : conflicts)
        printOut(printableText(ConflictLine(conflict)));
    return inLine && conflicts.isEmpty() ? 0 : 1;
}

// --- apply ---

// What an upload's failure is called in the entrance's line.
QString failureText(const UploadRun& run)
{
    switch (run.result) {
    case UploadResult::LinkFailed:
        return QStringLiteral("veza sa uređajem nije uspostavljena");
    case UploadResult::WriteFailed:
        return QStringLiteral("upis je prekinut, tabela je samo delimično upisana");
    case UploadResult::ReadBackFailed:
        return QStringLiteral("upisano, ali provera nije pročitana");
    case UploadResult::ReadBackDiffers:
        return QStringLiteral("provera se razlikuje u %1 slotova").arg(run.differences.size());
    case UploadResult::NotPrepared:
        return QStringLiteral("zapis o upisu nije sačuvan, ništa nije poslato");
    case UploadResult::BadKeyId:
        return QStringLiteral("neispravan ID ključa, ništa nije poslato");
    case UploadResult::Cancelled:
    case UploadResult::Written:
        break;
    }
    return QStringLiteral("upis prekinut");
}

// Brings one entrance in line through its own link; the last line printed is the entrance's
// result.
int applyEntrance(const Invocation& invocation, const BuildingRegister& reg, int entrance,
                  const EntranceDevice& device, Feedback& feedback)
{
    const QString& name = reg.entrances[entrance];
    QString result;
    std::optional<std::pair<UploadResult, KeyChangeCounts>> attempt;
    const int status = onDevice(device, feedback, QStringLiteral("upload"), [&](Link& link) {
        const std::optional<DeviceTable> table = ConnectAndReadTable(link);
        if (!table) {
            result = QStringLiteral("uređaj nije pročitan");
            return 1;
        }
        if (table->identification != name) {
            result = QStringLiteral("uređaj se predstavlja kao „%1“")
                         .arg(printableText(table->identification));
            return 1;
        }
        for (const KeyRecord& unknown : CompareEntrance(reg, entrance, table->rows).unknown)
            printOut(QStringLiteral("%1: %2 višak: %3 %4")
                         .arg(name,
                              invocation.keepUnknown ? QStringLiteral("ostaje")
                                                     : QStringLiteral("uklanja se"),
                              unknown.KeyID, printableText(unknown.Owner)));
        const QList<KeyRecord> rows =
            EntranceUploadRows(reg, entrance, table->rows, invocation.keepUnknown);
        QString snapshot;
        const UploadRun run = RecordedUpload(link, BackupFolderOf(invocation.dataFolder), *table,
                                             rows, true, &snapshot);
        attempt = {run.result, CountKeyChanges(DiffKeyTable(table->rows, rows))};
        for (const SlotDifference& difference : run.differences)
            printOut(QStringLiteral("%1: %2").arg(name, SlotDifferenceLine(difference)));
        if (run.result == UploadResult::Written)
            return 0;
        result = failureText(run);
        if (QFileInfo::exists(snapshot))
            result += QStringLiteral("; tabela sačuvana u ") + snapshot;
        return 1;
    });
    if (status == 0)
        printOut(QStringLiteral("%1: upisano i provereno").arg(name));
    else
        printOut(
            QStringLiteral("%1: greška — %2")
                .arg(name, result.isEmpty() ? QStringLiteral("uređaj nije dostupan") : result));
    if (attempt)
        CommitSharedChange(
            DataFolderOf(invocation), {BackupFolderOf(invocation.dataFolder)},
            UploadChangeMessage(name, QFileInfo(invocation.operands.at(0)).completeBaseName(),
                                attempt->first, true, attempt->second));
    return status;
}

// The arguments of a worker that applies one entrance in a process of its own.
QStringList workerArguments(const Invocation& invocation, const QString& name,
                            const EntranceDevice& device)
{
    QStringList arguments = {QStringLiteral("building"),   QStringLiteral("apply"),
                             invocation.operands.at(0),    QStringLiteral("--yes"),
                             QStringLiteral("--entrance"), name};
    if (!device.statePath.isEmpty())
        arguments << QStringLiteral("--simulated") << name + u'=' + device.statePath;
    else
        arguments << QStringLiteral("--usb") << device.usbPath;
    if (!invocation.dataFolder.isEmpty())
        arguments << QStringLiteral("--data-folder") << invocation.dataFolder;
    if (invocation.keepUnknown)
        arguments << QStringLiteral("--keep-unknown");
    if (device.latencyMs > 0)
        arguments << QStringLiteral("--simulated-latency") << QString::number(device.latencyMs);
    if (invocation.passwordFromStdin)
        arguments << QStringLiteral("--password-stdin");
    return arguments;
}

// The one line of standard input that serves every entrance asking for a password.
std::optional<QByteArray> passwordLine(bool fromStdin)
{
    std::string line;
    if (!fromStdin || !std::getline(std::cin, line))
        return std::nullopt;
    return QByteArray::fromStdString(line) + '\n';
}

// Every attached entrance in a process of its own, all at once, so that no encoder, decoder or
// link is shared and one failing entrance leaves the others be. Their output follows in the
// register's order, then one result line per entrance.
int applyInParallel(const Invocation& invocation, const BuildingRegister& reg,
                    const QList<int>& chosen, const QList<EntranceDevice>& devices)
{
    // Made here, so that the workers do not each start a new journal at once.
    ConsoleFeedback feedback;
    if (!PrepareUploadRecord(feedback, BackupFolderOf(invocation.dataFolder)))
        return 1;
    const std::optional<QByteArray> password = passwordLine(invocation.passwordFromStdin);
    std::vector<std::unique_ptr<QProcess>> workers;
    QStringList results;
    bool failed = false;
    for (const int entrance : chosen) {
        const QString& name = reg.entrances[entrance];
        const EntranceDevice* device = deviceOf(devices, name);
        if (!device) {
            workers.push_back(nullptr);
            continue;
        }
        auto& worker = workers.emplace_back(std::make_unique<QProcess>());
        worker->start(QCoreApplication::applicationFilePath(),
                      workerArguments(invocation, name, *device));
        if (password)
            worker->write(*password);
        worker->closeWriteChannel();
    }
    for (std::size_t i = 0; i < workers.size(); ++i) {
        const QString& name = reg.entrances[chosen[int(i)]];
        if (!workers[i]) {
            results.append(QStringLiteral("%1: nije priključen").arg(name));
            continue;
        }
        QProcess& worker = *workers[i];
        worker.waitForFinished(-1);
        QStringList lines =
            QString::fromUtf8(worker.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QString errors = QString::fromUtf8(worker.readAllStandardError()).trimmed();
        const bool done = worker.exitStatus() == QProcess::NormalExit && worker.exitCode() == 0;
        failed = failed || !done;
        const bool reported = !lines.isEmpty() && lines.last().startsWith(name + u':');
        results.append(reported
                           ? lines.takeLast()
                           : QStringLiteral("%1: greška — radni proces nije završio").arg(name));
        for (const QString& line : lines)
            printOut(line);
        for (const QString& line : errors.split(u'\n', Qt::SkipEmptyParts))
            printErr(name + QStringLiteral(": ") + line);
    }
    for (const QString& line : results)
        printOut(line);
    return failed ? 1 : 0;
}

int apply(const Invocation& invocation, Feedback& feedback)
{
    if (invocation.dryRun)
        return status(invocation, feedback);
    const std::optional<BuildingRegister> reg = loadRegister(invocation.operands.at(0));
    if (!reg)
        return 1;
    const std::optional<QList<int>> chosen = chosenEntrances(*reg, invocation.entrances);
    if (!chosen)
        return 1;
    // A worker's one entrance: its device given, nothing else to look for.
    if (chosen->size() == 1 && !invocation.usbPath.isEmpty()) {
        const QString& name = reg->entrances[chosen->front()];
        return applyEntrance(invocation, *reg, chosen->front(), {name, {}, invocation.usbPath},
                             feedback);
    }
    const std::optional<QList<EntranceDevice>> devices = attachedDevices(invocation, feedback);
    if (!devices)
        return 1;
    if (chosen->size() == 1) {
        const QString& name = reg->entrances[chosen->front()];
        if (const EntranceDevice* device = deviceOf(*devices, name))
            return applyEntrance(invocation, *reg, chosen->front(), *device, feedback);
    }
    return applyInParallel(invocation, *reg, *chosen, *devices);
}

// --- lost, show, history ---

int lost(const Invocation& invocation, Feedback& feedback)
{
    const QString& path = invocation.operands.at(1);
    std::optional<BuildingRegister> reg = loadRegister(path);
    if (!reg)
        return 1;
    const LostKey lost =
        MarkKeyLost(*reg, invocation.operands.at(0), QDate::currentDate(), invocation.replacement);
    if (!lost.error.isEmpty()) {
        printErr(lost.error);
        return 1;
    }
    if (!SaveOutputFile(feedback, path, BuildingRegisterBytes(*reg)))
        return 1;
    QString message =
        QStringLiteral("%1: izgubljen ključ %2")
            .arg(QFileInfo(path).completeBaseName(), invocation.operands.at(0).toUpper());
    if (!invocation.replacement.isEmpty())
        message += QStringLiteral(", zamena %1").arg(invocation.replacement.toUpper());
    CommitSharedChange(DataFolderOf(invocation), {path}, message);
    if (lost.toApply.isEmpty())
        printOut(QStringLiteral("Ključ nije upisan ni na jednom ulazu."));
    else
        printOut(QStringLiteral("Primenite registar na: %1")
                     .arg(lost.toApply.join(QStringLiteral(", "))));
    return 0;
}

bool shown(const Invocation& invocation, const RegisterKey& key)
{
    if (invocation.operands.size() > 1)
        return key.keyId.compare(invocation.operands.at(1), Qt::CaseInsensitive) == 0;
    if (invocation.apartment)
        return key.apartment == *invocation.apartment;
    return invocation.owner.isEmpty() || SearchTextMatches(key.owner, invocation.owner);
}

int show(const Invocation& invocation)
{
    const std::optional<BuildingRegister> reg = loadRegister(invocation.operands.at(0));
    if (!reg)
        return 1;
    bool any = false;
    for (const RegisterKey& key : reg->keys) {
        if (!shown(invocation, key))
            continue;
        any = true;
        const QStringList opened = OpenedEntrances(*reg, key);
        QStringList fields = {key.keyId, printableText(key.owner),
                              QStringLiteral("stan %1").arg(key.apartment),
                              opened.isEmpty() ? QStringLiteral("ne otvara nijedan ulaz")
                                               : opened.join(QStringLiteral(", "))};
        if (!key.note.isEmpty())
            fields << printableText(key.note);
        printOut(fields.join(u'\t'));
    }
    return any ? 0 : 1;
}

// The key register of every key, with the entrances each opens in a column "Ulazi"; a key that
// opens any entrance counts as active. Titled by the register file's name.
int printRegister(const Invocation& invocation, Feedback& feedback)
{
    const QString& path = invocation.operands.at(0);
    const std::optional<BuildingRegister> reg = loadRegister(path);
    if (!reg)
        return 1;
    const PrintedRegisterRows printed = RegisterPrintRows(*reg);
    const KeyRegister keyRegister(printed.rows, QFileInfo(path).completeBaseName(),
                                  QDate::currentDate(),
                                  KeyRegister::Column{QStringLiteral("Ulazi"), printed.opened});
    return SaveKeyRegister(feedback, keyRegister, invocation.operands.at(1));
}

int history(const Invocation& invocation)
{
    const QString path = BackupFolderOf(invocation.dataFolder) + u'/' + KeyHistoryName;
    QString reason;
    const std::optional<QList<QStringList>> lines =
        ReadKeyHistory(path, invocation.operands.at(0), &reason);
    if (!lines) {
        printErr(QStringLiteral("Dnevnik promena %1 nije pročitan: %2").arg(path, reason));
        return 1;
    }
    for (const QStringList& fields : *lines) {
        const QDateTime at = QDateTime::fromString(fields[0], Qt::ISODate);
        printOut(QStringLiteral("%1\t%2\t%3\t%4, stan %5\t%6")
                     .arg(at.toString(QStringLiteral("dd.MM.yyyy. HH:mm:ss")),
                          printableText(fields[1]), printableText(fields[5]),
                          printableText(fields[3]), fields[4], printableText(fields[6])));
    }
    return 0;
}

} // namespace

ParsedCommandLine ParseBuildingCommandLine(const QStringList& arguments)
{
    Invocation invocation;
    QStringList words;
    bool yes = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (const auto state = OptionValue(arguments, i, u"--simulated")) {
            const auto named = namedValue(*state);
            if (!named)
                return refuse(QStringLiteral("--simulated needs NAME=STATE"));
            invocation.simulatedEntrances.append(*named);
            invocation.namedOrder.append(named->first);
        } else if (const auto file = OptionValue(arguments, i, u"--from")) {
            const auto named = namedValue(*file);
            if (!named)
                return refuse(QStringLiteral("--from needs NAME=FILE"));
            invocation.fromFiles.append(*named);
            invocation.namedOrder.append(named->first);
        } else if (const auto entrance = OptionValue(arguments, i, u"--entrance")) {
            if (entrance->isEmpty())
                return refuse(QStringLiteral("--entrance needs a name"));
            invocation.entrances.append(*entrance);
        } else if (const auto folder = OptionValue(arguments, i, u"--data-folder")) {
            if (folder->isEmpty())
                return refuse(QStringLiteral("--data-folder needs a folder"));
            invocation.dataFolder = *folder;
        } else if (const auto prefer = OptionValue(arguments, i, u"--prefer")) {
            invocation.prefer = *prefer;
        } else if (const auto replacement = OptionValue(arguments, i, u"--replace")) {
            if (replacement->isEmpty())
                return refuse(QStringLiteral("--replace needs a key"));
            invocation.replacement = *replacement;
        } else if (const auto apartment = OptionValue(arguments, i, u"--apartment")) {
            bool number = false;
            invocation.apartment = apartment->toInt(&number);
            if (!number)
                return refuse(QStringLiteral("--apartment needs a number"));
        } else if (const auto owner = OptionValue(arguments, i, u"--owner")) {
            if (owner->isEmpty())
                return refuse(QStringLiteral("--owner needs a text"));
            invocation.owner = *owner;
        } else if (const auto latency = OptionValue(arguments, i, u"--simulated-latency")) {
            bool number = false;
            invocation.simulatedLatencyMs = latency->toInt(&number);
            if (!number || invocation.simulatedLatencyMs < 0 ||
                invocation.simulatedLatencyMs > 1000)
                return refuse(
                    QStringLiteral("--simulated-latency needs milliseconds from 0 to 1000"));
        } else if (const auto usb = OptionValue(arguments, i, u"--usb")) {
            invocation.usbPath = *usb; // a worker's one entrance
        } else if (argument == u"--password-stdin") {
            invocation.passwordFromStdin = true;
        } else if (argument == u"--yes") {
            yes = true;
        } else if (argument == u"--dry-run") {
            invocation.dryRun = true;
        } else if (argument == u"--keep-unknown") {
            invocation.keepUnknown = true;
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return refuse(QStringLiteral("unknown option %1").arg(argument));
        } else {
            words.append(argument);
        }
    }
    if (words.isEmpty())
        return refuse(QStringLiteral("building: missing subcommand"));
    const QString subcommand = words.takeFirst();
    const auto known = std::find_if(std::begin(Subcommands), std::end(Subcommands),
                                    [&](const Subcommand& s) { return s.name == subcommand; });
    if (known == std::end(Subcommands))
        return refuse(QStringLiteral("unknown building subcommand %1").arg(subcommand));
    if (words.size() < known->fewestOperands || words.size() > known->mostOperands)
        return refuse(QStringLiteral("building %1: expected %2 operand(s), got %3")
                          .arg(subcommand)
                          .arg(known->fewestOperands == known->mostOperands
                                   ? QString::number(known->fewestOperands)
                                   : QStringLiteral("%1 or %2")
                                         .arg(known->fewestOperands)
                                         .arg(known->mostOperands))
                          .arg(words.size()));
    invocation.command = known->command;
    invocation.operands = words;
    if (const QString misplaced = misplacedOption(invocation, yes); !misplaced.isEmpty())
        return refuse(misplaced);
    return {invocation, {}};
}

int RunBuildingCommand(const Invocation& invocation)
{
    ConsoleFeedback feedback(invocation.passwordFromStdin);
    switch (invocation.command) {
    case Command::BuildingAdopt:
        return adopt(invocation, feedback);
    case Command::BuildingStatus:
        return status(invocation, feedback);
    case Command::BuildingApply:
        return apply(invocation, feedback);
    case Command::BuildingLost:
        return lost(invocation, feedback);
    case Command::BuildingShow:
        return show(invocation);
    case Command::BuildingRegister:
        return printRegister(invocation, feedback);
    case Command::BuildingHistory:
        return history(invocation);
    default:
        return 2;
    }
}
