#include "cli/BuildingCommands.h"

#include "building/BuildingRegister.h"
#include "building/EntranceTable.h"
#include "building/Portfolio.h"
#include "building/RegisterEdits.h"
#include "building/Sharing.h"
#include "cli/ConsoleFeedback.h"
#include "cli/DeviceCommands.h"
#include "cli/KeyListCommands.h"
#include "cli/ShareCommands.h"
#include "common/Counted.h"
#include "common/SystemName.h"
#include "device/Access.h"
#include "device/LibusbBackend.h"
#include "device/RecordedUpload.h"
#include "device/SummaryTree.h"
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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>

#include <chrono>
#include <iostream>
#include <string>

namespace {

using Command = Invocation::Command;

// The parser finds subcommands and checks operand counts from this table alone. A new entry also
// needs a case in RunBuildingCommand, which otherwise returns 2 for it.
constexpr Subcommand Subcommands[] = {
    {u"adopt", Command::BuildingAdopt, 1, 1},     {u"status", Command::BuildingStatus, 1, 1},
    {u"apply", Command::BuildingApply, 1, 1},     {u"lost", Command::BuildingLost, 2, 2},
    {u"show", Command::BuildingShow, 1, 2},       {u"register", Command::BuildingRegister, 2, 2},
    {u"history", Command::BuildingHistory, 1, 1},
};

// "NAME=VALUE" of --simulated and --from.
std::optional<std::pair<QString, QString>> namedValue(const QString& text)
{
    // Splits at the first equals sign, so the value may contain more of them but the name cannot:
    // "A=x=y" gives "A" and "x=y". "A", "=x" and "A=" are refused, which means both halves are
    // non-empty.
    const qsizetype equals = text.indexOf(u'=');
    if (equals <= 0 || equals == text.size() - 1)
        return std::nullopt;
    return std::pair(text.left(equals), text.mid(equals + 1));
}

// Which options each subcommand takes besides the common ones.
QString misplacedOption(const Invocation& invocation, bool yes)
{
    const Command command = invocation.command;
    if (!invocation.fromFiles.isEmpty() || !invocation.prefer.isEmpty() || invocation.force) {
        if (command != Command::BuildingAdopt)
            return QStringLiteral("--from, --prefer i --force idu samo uz adopt");
    }
    if (!invocation.entrances.isEmpty() && command != Command::BuildingStatus &&
        command != Command::BuildingApply)
        return QStringLiteral("--entrance ide samo uz status i apply");
    if ((yes || invocation.dryRun || invocation.keepUnknown || invocation.allowRemoval) &&
        command != Command::BuildingApply)
        return QStringLiteral("--yes, --dry-run, --keep-unknown i --allow-removal idu samo uz "
                              "apply");
    // The other commands write the register back, or hand its name on to the entrances' workers.
    const QString registerName = command == Command::BuildingLost ? invocation.operands.value(1)
                                 : command == Command::BuildingHistory
                                     ? QString()
                                     : invocation.operands.value(0);
    if (registerName == u"-" && command != Command::BuildingShow &&
        command != Command::BuildingRegister)
        return QStringLiteral("„-“ (standardni ulaz) ide kao registar samo uz show i register");
    if (!invocation.replacement.isEmpty() && command != Command::BuildingLost)
        return QStringLiteral("--replace ide samo uz lost");
    if ((invocation.apartment || !invocation.owner.isEmpty()) && command != Command::BuildingShow)
        return QStringLiteral("--apartment i --owner idu samo uz show");
    if (command == Command::BuildingApply && !yes && !invocation.dryRun)
        return QStringLiteral("apply menja memoriju ključeva uređaja svakog ulaza; dodajte --yes "
                              "da biste nastavili ili --dry-run da vidite šta bi uradio");
    if (command == Command::BuildingShow && int(invocation.operands.size() > 1) +
                                                    int(invocation.apartment.has_value()) +
                                                    int(!invocation.owner.isEmpty()) >
                                                1)
        return QStringLiteral("show prima samo jedno od: KLJUČ, --apartment N, --owner TEKST");
    return {};
}

// --- devices of the entrances ---

// A device standing for an entrance: a simulated one's state file or a USB device's path.
struct EntranceDevice
{
    // The register's entrances are matched with devices by this name.
    QString name;
    // One of the two paths is filled and the other left empty; onDevice takes the device for a
    // simulated one when this is not empty.
    QString statePath;
    QString usbPath;
    int latencyMs = 0; // a simulated device's time per transfer
};

// The identification of a simulated device, read from its state file.
std::optional<QString> simulatedIdentification(const QString& path, QString& error)
{
    // Loads the whole state just for the identification; the device itself is loaded again when a
    // command runs on it.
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
            printFailure(name,
                         QStringLiteral("simulirani uređaj %1 nije učitan: %2").arg(path, error));
            refused = true;
        } else if (*identification != name) {
            printFailure(name, QStringLiteral("simulirani uređaj %1 ima identifikaciju „%2“")
                                   .arg(path, printableText(*identification)));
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
                printFailure({}, QStringLiteral("Uređaj na %1 nema identifikaciju.").arg(usbPath));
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
                printFailure({}, QStringLiteral("Dva uređaja imaju identifikaciju „%1“: %2 i %3")
                                     .arg(printableText(devices[i].name), where(devices[i]),
                                          where(devices[j])));
                refused = true;
            }
        }
    }
    return refused ? std::nullopt : std::optional(devices);
}

// Null when no device has the name. The pointer leads into the list, so the list must outlive it
// and stay unchanged.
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
    // The Link refers to the backend and lives only for this call, so whatever run wants to keep
    // must be copied out before it returns.
    const auto overLink = [&](UsbBackend& backend) {
        Link link(backend, feedback);
        return run(link);
    };
    // The simulated path can return without calling run, for instance on a state that does not
    // load, so callers must not count on run having set their variables.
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
    // The status is dropped because the table says the same: it stays empty when the device was
    // not reached or not read.
    onDevice(device, feedback, {}, [&](Link& link) {
        table = ConnectAndReadTable(link);
        return table ? 0 : 1;
    });
    return table;
}

// --- reading an entrance ---

// What the read of an entrance's device found.
struct EntranceRead
{
    enum class Kind
    {
        Read,
        Unplugged, // the device is not attached to the computer
        Failed
    };
    Kind kind = Kind::Failed;
    DeviceTable table = {};
    QString failure = {}; // why it failed
};

EntranceRead readEntrance(Link& link, const QString& name)
{
    // Asked quietly: an unplugged entrance is a line of its own, not a warning.
    if (!link.isDevicePresent())
        return {EntranceRead::Kind::Unplugged};
    std::optional<DeviceTable> table = ConnectAndReadTable(link);
    if (!table)
        return {EntranceRead::Kind::Failed, {}, QStringLiteral("uređaj nije pročitan")};
    if (table->identification != name)
        return {EntranceRead::Kind::Failed,
                {},
                QStringLiteral("uređaj se predstavlja kao „%1“")
                    .arg(printableText(table->identification))};
    return {EntranceRead::Kind::Read, std::move(*table)};
}

// A worker's read as one line of JSON, its first line of output; its kind by name, in the
// order of the kinds.
const QStringList KindNames = {QStringLiteral("read"), QStringLiteral("unplugged"),
                               QStringLiteral("failed")};

QString reportLine(const EntranceRead& read)
{
    QJsonArray rows;
    for (const KeyRecord& row : read.table.rows)
        rows.append(QJsonArray{row.KeyID, row.Owner,
                               row.Group ? QJsonValue(*row.Group) : QJsonValue(), row.Status});
    const OperatingSettings& settings = read.table.settings;
    const QJsonObject report = {
        {QStringLiteral("kind"), KindNames[int(read.kind)]},
        {QStringLiteral("failure"), read.failure},
        {QStringLiteral("identification"), read.table.identification},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("settings"),
         QJsonArray{settings.Mode, settings.LockOnTime, settings.ProtectivePause}},
        {QStringLiteral("masters"), QJsonArray::fromStringList(read.table.activeMasters)}};
    return QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact));
}

std::optional<EntranceRead> readOfReport(const QByteArray& line)
{
    const QJsonObject report = QJsonDocument::fromJson(line).object();
    const qsizetype kind = KindNames.indexOf(report.value(QStringLiteral("kind")).toString());
    if (kind < 0)
        return std::nullopt;
    EntranceRead read{EntranceRead::Kind(kind)};
    read.failure = report.value(QStringLiteral("failure")).toString();
    read.table.identification = report.value(QStringLiteral("identification")).toString();
    for (const QJsonValue& value : report.value(QStringLiteral("rows")).toArray()) {
        const QJsonArray row = value.toArray();
        read.table.rows.append(
            {row.at(0).toString(), row.at(1).toString(),
             row.at(2).isDouble() ? std::optional(row.at(2).toInt()) : std::nullopt,
             row.at(3).toString()});
    }
    const QJsonArray settings = report.value(QStringLiteral("settings")).toArray();
    read.table.settings = {settings.at(0).toInt(), settings.at(1).toInt(), settings.at(2).toInt()};
    for (const QJsonValue& master : report.value(QStringLiteral("masters")).toArray())
        read.table.activeMasters.append(master.toString());
    return read;
}

// The one line of standard input that serves every entrance asking for a password.
std::optional<QByteArray> passwordLine(bool fromStdin)
{
    std::string line;
    if (!fromStdin || !std::getline(std::cin, line))
        return std::nullopt;
    // In the terminal's character set, for a worker that reads UTF-8.
    return TerminalCharset::current()
               .decode(QByteArrayView(line.data(), qsizetype(line.size())))
               .toUtf8() +
           '\n';
}

// The arguments of a worker of one entrance: the command given, on that entrance alone.
QStringList workerArguments(const Invocation& invocation, const QString& name,
                            const EntranceDevice& device, bool password)
{
    const bool applies = invocation.command == Command::BuildingApply;
    QStringList arguments = {
        QStringLiteral("building"),   applies ? QStringLiteral("apply") : QStringLiteral("status"),
        invocation.operands.at(0),    QStringLiteral("--worker"),
        QStringLiteral("--entrance"), name};
    if (applies)
        arguments << QStringLiteral("--yes");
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
    // Only with a line to give: a worker told to expect one would take the word to upload.
    if (password)
        arguments << QStringLiteral("--password-stdin");
    return arguments;
}

// The word by which an apply's worker goes on from its read to the upload.
const QString UploadWord = QStringLiteral("upload");

// An entrance read (and for apply written) by a process of its own, so that no encoder, decoder
// or link is shared and one failing entrance leaves the others be. The worker's first line is
// its read (reportLine); an apply's worker then waits for UploadWord on standard input.
class EntranceWorker
{
public:
    EntranceWorker(const QStringList& arguments, const std::optional<QByteArray>& password)
    {
        // A worker speaks UTF-8 with the tool, as QProcess gives it its arguments, whatever
        // the terminal's character set; the tool writes what it says in that one. Its file
        // names stay in the bytes of the terminal's.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        if (const QByteArray& charset = TerminalCharset::ofFileNames().name(); !charset.isEmpty())
            environment.insert(QLatin1StringView(FileNameCharsetVariable),
                               QString::fromLatin1(charset));
        process_.setProcessEnvironment(environment);
        process_.start(QCoreApplication::applicationFilePath(), arguments);
        if (password)
            send(*password);
    }

    // The worker's read; a failed one when it ended without one.
    EntranceRead awaitRead()
    {
        while (!process_.canReadLine() && process_.waitForReadyRead(-1)) {
        }
        const std::optional<EntranceRead> read =
            process_.canReadLine() ? readOfReport(process_.readLine()) : std::nullopt;
        return read.value_or(EntranceRead{
            EntranceRead::Kind::Failed, {}, QStringLiteral("radni proces nije završio")});
    }

    // Lets an apply's worker go on to the upload, or end it.
    void answer(bool upload)
    {
        if (upload)
            send((UploadWord + u'\n').toLatin1());
        process_.closeWriteChannel();
    }

    // Waits for the end; its lines of output after the read, its failures on standard error as
    // the entrance's; true when it succeeded.
    bool finish(const QString& name, QStringList& lines)
    {
        process_.closeWriteChannel();
        process_.waitForFinished(-1);
        lines =
            QString::fromUtf8(process_.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QString errors = QString::fromUtf8(process_.readAllStandardError());
        // The worker's failures and warnings are the entrance's; its frame trace keeps its lines.
        const QString own = ToolName + QStringLiteral(": ");
        const QString warning = own + QStringLiteral("upozorenje: ");
        for (const QString& line : errors.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(warning))
                printWarning(name + QStringLiteral(": ") + line.mid(warning.size()));
            else if (line.startsWith(own))
                printFailure(name, line.mid(own.size()));
            else
                printErr(name + QStringLiteral(": ") + line);
        }
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

private:
    // Without an event loop a write leaves only in a wait on this process: the worker gets it
    // now, not when its end is waited for.
    void send(const QByteArray& bytes)
    {
        process_.write(bytes);
        process_.waitForBytesWritten(-1);
    }

    QProcess process_;
};

// A worker for each chosen entrance whose device is attached, all started at once; none for
// the others.
std::vector<std::unique_ptr<EntranceWorker>> startWorkers(const Invocation& invocation,
                                                          const BuildingRegister& reg,
                                                          const QList<int>& chosen,
                                                          const QList<EntranceDevice>& devices)
{
    const std::optional<QByteArray> password = passwordLine(invocation.passwordFromStdin);
    std::vector<std::unique_ptr<EntranceWorker>> workers;
    for (const int entrance : chosen) {
        const QString& name = reg.entrances[entrance];
        const EntranceDevice* device = deviceOf(devices, name);
        workers.push_back(
            device ? std::make_unique<EntranceWorker>(
                         workerArguments(invocation, name, *device, password.has_value()), password)
                   : nullptr);
    }
    return workers;
}

// The device a worker's entrance stands for.
EntranceDevice workerDevice(const Invocation& invocation, const QString& name)
{
    for (const auto& [entrance, path] : invocation.simulatedEntrances) {
        if (entrance == name)
            return {name, path, {}, invocation.simulatedLatencyMs};
    }
    return {name, {}, invocation.usbPath};
}

int attachedCount(const BuildingRegister& reg, const QList<int>& chosen,
                  const QList<EntranceDevice>& devices)
{
    return int(std::count_if(chosen.begin(), chosen.end(), [&](int entrance) {
        return deviceOf(devices, reg.entrances[entrance]) != nullptr;
    }));
}

// --- adopt ---

// A file that adopt would replace: a regular one, or a link to one; a device or a pipe is
// written into as every save does.
bool replacesFile(const QString& path)
{
    return IsRegularFile(path);
}

// Without --force a file is never replaced; true after saying so.
bool replacementRefused(const Invocation& invocation, const QString& out)
{
    if (invocation.force || !replacesFile(out))
        return false;
    printFailure(out, QStringLiteral("Datoteka već postoji; registar nije upisan. Da biste je "
                                     "zamenili, dodajte --force."));
    return true;
}

int adopt(const Invocation& invocation, Feedback& feedback)
{
    const QString& out = invocation.operands.at(0);
    // Asked before the devices are read, and again before the file is written.
    if (replacementRefused(invocation, out))
        return 1;
    const std::optional<QList<EntranceDevice>> devices = attachedDevices(invocation, feedback);
    if (!devices)
        return 1;
    QList<EntranceTable> tables;
    for (const EntranceDevice& device : *devices) {
        const std::optional<DeviceTable> table = readDevice(device, feedback);
        if (!table) {
            printFailure(device.name, QStringLiteral("uređaj nije pročitan"));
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
        printFailure({}, conflict);
    if (!adopted.conflicts.isEmpty()) {
        printFailure({}, QStringLiteral("Registar nije upisan; izaberite čije vrednosti važe sa "
                                        "--prefer ULAZ."));
        return 1;
    }
    // What is written must read back: a list standing for an entrance may hold what a register
    // refuses.
    const QByteArray bytes = BuildingRegisterBytes(adopted.reg);
    if (const BuildingRegisterReadResult check = ParseBuildingRegister(bytes); !check.ok()) {
        printFailure({}, QStringLiteral("Registar nije upisan: %1").arg(check.error));
        return 1;
    }
    if (replacementRefused(invocation, out))
        return 1;
    QString kept;
    if (replacesFile(out)) {
        QString reason;
        kept = KeepReplacedRegister(out, BackupFolderOf(invocation), QDateTime::currentDateTime(),
                                    &reason);
        if (kept.isEmpty()) {
            printFailure(
                {}, QStringLiteral("Registar nije upisan: kopija datoteke %1 nije sačuvana: %2")
                        .arg(out, reason));
            return 1;
        }
    }
    if (!SaveOutputFile(feedback, out, bytes))
        return 1;
    if (!kept.isEmpty())
        printOut(QStringLiteral("Prethodna datoteka %1 sačuvana je kao %2").arg(out, kept));
    QStringList committed = {out};
    if (!kept.isEmpty())
        committed.append(kept);
    CommitSharedChange(DataFolderOf(invocation), committed,
                       QStringLiteral("%1: registar napravljen od ulaza %2")
                           .arg(QFileInfo(out).completeBaseName(),
                                adopted.reg.entrances.join(QStringLiteral(", "))));
    for (int entrance = 0; entrance < adopted.reg.entrances.size(); ++entrance)
        printOut(QStringLiteral("%1: %2").arg(
            adopted.reg.entrances[entrance],
            Counted(adopted.reg.keyCount(entrance), CountedNoun::Key)));
    return 0;
}

// --- status ---

// The register as the key lists are read: also from standard input ("-") or a pipe.
std::optional<BuildingRegister> loadRegister(const QString& path)
{
    QByteArray bytes;
    QString reason;
    BuildingRegisterReadResult read = ReadCommandLineInput(path, bytes, reason)
                                          ? ParseBuildingRegister(bytes)
                                          : BuildingRegisterReadResult{{}, reason};
    if (read.ok())
        return std::move(read.reg);
    printFailure(InputName(path), QStringLiteral("Registar nije učitan: %1").arg(read.error));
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
            printFailure({}, QStringLiteral("Ulaz „%1“ nije u registru.").arg(name));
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
    bool unplugged = false;   // its device was named, but is not attached
    QString interrupted = {}; // of a device read now whose last upload was cut off
};

// The shared journal holds every operator's uploads: the last verified one names who made it,
// and a later attempt by anyone that did not finish leaves only its record to show.
KnownTable lastUpload(const QString& backupFolder, const QString& name)
{
    if (const std::optional<UploadJournalEntry> cutOff = InterruptedAttempt(backupFolder, name))
        return {std::nullopt, InterruptedAttemptText(*cutOff)};
    const LastUpload last = LastVerifiedUpload(backupFolder, name);
    if (last.interrupted)
        return {std::nullopt, last.detail};
    if (!last.rows)
        return {std::nullopt, last.detail.isEmpty()
                                  ? QStringLiteral("nije proveren")
                                  : QStringLiteral("nije proveren (%1)").arg(last.detail)};
    return {last.rows, LastUploadText(last.at, last.operatorName)};
}

KnownTable knownTable(const EntranceRead& read, const QString& backupFolder, const QString& name)
{
    switch (read.kind) {
    case EntranceRead::Kind::Read: {
        const std::optional<UploadJournalEntry> cutOff = InterruptedAttempt(backupFolder, name);
        return {read.table.rows,
                QStringLiteral("povezan"),
                read.table.settings,
                int(read.table.activeMasters.size()),
                false,
                cutOff ? InterruptedAttemptText(*cutOff) : QString()};
    }
    case EntranceRead::Kind::Unplugged: {
        KnownTable known = lastUpload(backupFolder, name);
        known.unplugged = true;
        return known;
    }
    case EntranceRead::Kind::Failed:
        break;
    }
    return {std::nullopt, QStringLiteral("povezan, ali nije pročitan")};
}

// What is known of each chosen entrance: those attached read at once, each by a worker of its
// own when more than one is, the others by their last upload.
QList<KnownTable> knownTables(const Invocation& invocation, const BuildingRegister& reg,
                              const QList<int>& chosen, const QList<EntranceDevice>& devices,
                              Feedback& feedback)
{
    const QString backupFolder = BackupFolderOf(invocation);
    std::vector<std::unique_ptr<EntranceWorker>> workers;
    if (attachedCount(reg, chosen, devices) > 1)
        workers = startWorkers(invocation, reg, chosen, devices);
    QList<KnownTable> known;
    for (int i = 0; i < chosen.size(); ++i) {
        const QString& name = reg.entrances[chosen[i]];
        const EntranceDevice* device = deviceOf(devices, name);
        if (!device) {
            known.append(lastUpload(backupFolder, name));
            continue;
        }
        EntranceRead read;
        if (workers.empty()) {
            onDevice(*device, feedback, {}, [&](Link& link) {
                read = readEntrance(link, name);
                return 0;
            });
        } else {
            read = workers[std::size_t(i)]->awaitRead();
            QStringList lines;
            workers[std::size_t(i)]->finish(name, lines);
        }
        known.append(knownTable(read, backupFolder, name));
    }
    return known;
}

// What each entrance's settings are compared with, as they are shown: a lock-on time that the
// on-off mode does not use makes no difference.
struct SettingsReference
{
    // Empty when no entrance's settings are known. printEntranceSettings then returns before it
    // compares, so an empty reference marks nobody.
    QStringList lines;
    QString differs; // the mark of an entrance whose settings are not these
};

// The settings in the words of the window's summary; the on-off mode has no lock-on time.
QStringList settingsLines(const OperatingSettings& settings)
{
    QStringList lines = {QStringLiteral("Nacin rada: ") + SummaryTree::modeWords(settings.Mode)};
    if (settings.Mode != OperatingSettings::OnOff)
        lines << QStringLiteral("Vreme ukljucenosti: ") + SummaryTree::lockOnValue(settings);
    lines << QStringLiteral("Zastitna pauza: ") + FormatDuration(settings.ProtectivePause);
    return lines;
}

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
        shown.append(settingsLines(*known[i].settings));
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
    const QStringList lines = settingsLines(*known.settings);
    for (const QString& line : lines)
        printOut(QStringLiteral("  ") + line);
    if (lines != reference.lines)
        printOut(QStringLiteral("  ") + reference.differs);
    printOut(QStringLiteral("  Aktivnih master kljuceva: %1").arg(known.activeMasters));
}

// One entrance's block; returns whether the entrance's keys are in line (its settings are
// marked, not counted: an apply does not change them). Lost keys still active there are
// gathered for the end.
bool printEntranceStatus(const BuildingRegister& reg, int entrance, const KnownTable& known,
                         const SettingsReference& reference, QMap<QString, QStringList>& lostActive)
{
    const QString& name = reg.entrances[entrance];
    if (known.unplugged)
        printOut(QStringLiteral("%1: nije priključen").arg(name));
    if (!known.rows) {
        printOut(QStringLiteral("%1: %2").arg(name, known.state));
        return false;
    }
    const EntranceComparison comparison = CompareEntrance(reg, entrance, *known.rows);
    printOut(EntranceSummaryLine(name, comparison));
    printOut(QStringLiteral("  ") + known.state);
    if (!known.interrupted.isEmpty())
        printOut(QStringLiteral("  ") + known.interrupted);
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
    return comparison.inLine() && known.interrupted.isEmpty();
}

void printLostStillActive(const BuildingRegister& reg, const QMap<QString, QStringList>& lostActive)
{
    // Goes through the register's keys and not through the map, which would give them sorted by ID
    // instead of in register order.
    for (const RegisterKey& key : reg.keys) {
        if (lostActive.contains(key.keyId))
            printOut(QStringLiteral("Izgubljen ključ %1 je još aktivan na: %2")
                         .arg(key.keyId, lostActive[key.keyId].join(QStringLiteral(", "))));
    }
}

// Why an apply leaves an entrance alone whose device it would empty by accident: more than half
// of what it holds taken off, or anything at all by a register without keys; empty when the
// apply may go on.
QString removalRefusal(const Invocation& invocation, const BuildingRegister& reg, int entrance,
                       const QList<KeyRecord>& device)
{
    if (invocation.allowRemoval)
        return {};
    const EntranceRemoval removal = CheckEntranceRemoval(
        reg, device, EntranceUploadRows(reg, entrance, device, invocation.keepUnknown));
    if (!removal.refused)
        return {};
    return QStringLiteral("%1; ništa nije upisano. Proverite registar ili dodajte "
                          "--allow-removal.")
        .arg(EntranceRemovalText(removal));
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
    // Every entrance is read before any is shown, so that each one's settings can be compared
    // with all the others'.
    const QList<KnownTable> known = knownTables(invocation, *reg, *chosen, *devices, feedback);
    const SettingsReference reference = settingsReference(*reg, *chosen, known);
    bool inLine = true;
    QMap<QString, QStringList> lostActive;
    for (int i = 0; i < chosen->size(); ++i)
        inLine =
            printEntranceStatus(*reg, chosen->at(i), known[i], reference, lostActive) && inLine;
    printLostStillActive(*reg, lostActive);
    // A dry run names the entrances that the apply would refuse, as the apply does.
    if (invocation.dryRun) {
        for (int i = 0; i < chosen->size(); ++i) {
            if (known[i].rows && known[i].settings) {
                const QString refusal =
                    removalRefusal(invocation, *reg, chosen->at(i), *known[i].rows);
                if (!refusal.isEmpty())
                    printOut(reg->entrances[chosen->at(i)] + QStringLiteral(": ") + refusal);
            }
        }
    }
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
        return QStringLiteral("provera se razlikuje (slotova: %1)").arg(run.differences.size());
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

// Whether the apply goes on to upload what the entrance's device was found holding; one that
// does not has said why, or is left to its caller to name.
using UploadGate = std::function<bool(const EntranceRead&)>;

// Brings one entrance in line through its own link once `gate` has let the read through. The
// last line printed is the entrance's result, unless the gate held back a device it read.
int applyEntrance(const Invocation& invocation, const BuildingRegister& reg, int entrance,
                  const EntranceDevice& device, Feedback& feedback, const UploadGate& gate)
{
    const QString& name = reg.entrances[entrance];
    QString result;
    bool held = false;
    const int status = onDevice(device, feedback, QStringLiteral("upload"), [&](Link& link) {
        const EntranceRead read = readEntrance(link, name);
        if (!gate(read)) {
            held = read.kind == EntranceRead::Kind::Read;
            result = read.kind == EntranceRead::Kind::Unplugged
                         ? QStringLiteral("uređaj nije priključen")
                         : read.failure;
            return 1;
        }
        const DeviceTable& table = read.table;
        for (const KeyRecord& unknown : CompareEntrance(reg, entrance, table.rows).unknown)
            printOut(QStringLiteral("%1: %2 višak: %3 %4")
                         .arg(name,
                              invocation.keepUnknown ? QStringLiteral("ostaje")
                                                     : QStringLiteral("uklanja se"),
                              unknown.KeyID, printableText(unknown.Owner)));
        const QList<KeyRecord> rows =
            EntranceUploadRows(reg, entrance, table.rows, invocation.keepUnknown);
        UploadSteps steps;
        steps.readBack = true;
        const RecordedRun recorded =
            RecordedUpload(link, feedback,
                           {BackupFolderOf(invocation), table.identification, table.rows, rows,
                            QFileInfo(invocation.operands.at(0)).completeBaseName()},
                           steps);
        const UploadRun& run = recorded.run;
        for (const SlotDifference& difference : run.differences)
            printOut(QStringLiteral("%1: %2").arg(name, SlotDifferenceLine(difference)));
        if (run.result == UploadResult::Written) {
            if (recorded.recorded)
                return 0;
            result = QStringLiteral("upisano i provereno, ali zapis o upisu nije potpun");
            return 1;
        }
        result = failureText(run);
        if (PathExists(recorded.writtenSnapshot))
            result += QStringLiteral("; tabela sačuvana u ") + recorded.writtenSnapshot;
        return 1;
    });
    if (held)
        return 1;
    if (status == 0)
        printOut(QStringLiteral("%1: upisano i provereno").arg(name));
    else
        printOut(
            QStringLiteral("%1: greška — %2")
                .arg(name, result.isEmpty() ? QStringLiteral("uređaj nije dostupan") : result));
    return status;
}

// One entrance of a parallel run, in a process of its own: its read goes to the caller as the
// first line, then, for apply, the caller's word decides whether it uploads.
int runWorker(const Invocation& invocation, const BuildingRegister& reg, int entrance,
              ConsoleFeedback& feedback)
{
    const QString& name = reg.entrances[entrance];
    const EntranceDevice device = workerDevice(invocation, name);
    if (invocation.command == Command::BuildingStatus)
        return onDevice(device, feedback, {}, [&](Link& link) {
            printOut(reportLine(readEntrance(link, name)));
            return 0;
        });
    return applyEntrance(
        invocation, reg, entrance, device, feedback, [&](const EntranceRead& read) {
            printOut(reportLine(read));
            return read.kind == EntranceRead::Kind::Read && feedback.nextSecretLine() == UploadWord;
        });
}

int worker(const Invocation& invocation, ConsoleFeedback& feedback)
{
    const std::optional<BuildingRegister> reg = loadRegister(invocation.operands.at(0));
    if (!reg)
        return 1;
    const std::optional<QList<int>> chosen = chosenEntrances(*reg, invocation.entrances);
    if (!chosen || chosen->size() != 1)
        return 1;
    return runWorker(invocation, *reg, chosen->front(), feedback);
}

// Every attached entrance by a worker of its own, all at once. Every one is read and checked
// before any is written: an entrance that the apply would empty by accident stops them all.
// Their output follows in the register's order, then one result line per entrance.
int applyInParallel(const Invocation& invocation, const BuildingRegister& reg,
                    const QList<int>& chosen, const QList<EntranceDevice>& devices)
{
    // Made here, so that the workers do not each start a new journal at once.
    ConsoleFeedback feedback;
    if (!PrepareUploadRecord(feedback, BackupFolderOf(invocation)))
        return 1;
    std::vector<std::unique_ptr<EntranceWorker>> workers =
        startWorkers(invocation, reg, chosen, devices);
    QList<EntranceRead> reads;
    QStringList refusals; // by entrance, empty for one that may be written
    for (int i = 0; i < chosen.size(); ++i) {
        EntranceWorker* worker = workers[std::size_t(i)].get();
        reads.append(worker ? worker->awaitRead() : EntranceRead{EntranceRead::Kind::Unplugged});
        refusals.append(reads[i].kind == EntranceRead::Kind::Read
                            ? removalRefusal(invocation, reg, chosen[i], reads[i].table.rows)
                            : QString());
    }
    const bool upload = std::all_of(refusals.begin(), refusals.end(),
                                    [](const QString& refusal) { return refusal.isEmpty(); });
    for (int i = 0; i < chosen.size(); ++i) {
        if (EntranceWorker* worker = workers[std::size_t(i)].get())
            worker->answer(upload && reads[i].kind == EntranceRead::Kind::Read);
    }
    QStringList results;
    bool failed = !upload;
    for (int i = 0; i < chosen.size(); ++i) {
        const QString& name = reg.entrances[chosen[i]];
        EntranceWorker* worker = workers[std::size_t(i)].get();
        if (!worker) {
            results.append(QStringLiteral("%1: nije priključen").arg(name));
            continue;
        }
        QStringList lines;
        failed = !worker->finish(name, lines) || failed;
        if (!upload && reads[i].kind == EntranceRead::Kind::Read) {
            // Held back, its device untouched.
            if (!refusals[i].isEmpty())
                printFailure(name, refusals[i]);
            continue;
        }
        const bool reported = !lines.isEmpty() && lines.last().startsWith(name + u':');
        results.append(reported
                           ? lines.takeLast()
                           : QStringLiteral("%1: greška — radni proces nije završio").arg(name));
        for (const QString& line : lines)
            printOut(line);
    }
    for (const QString& line : results)
        printOut(line);
    return failed ? 1 : 0;
}

int apply(const Invocation& invocation, ConsoleFeedback& feedback)
{
    if (invocation.dryRun)
        return status(invocation, feedback);
    const std::optional<BuildingRegister> reg = loadRegister(invocation.operands.at(0));
    if (!reg)
        return 1;
    const std::optional<QList<int>> chosen = chosenEntrances(*reg, invocation.entrances);
    if (!chosen)
        return 1;
    const std::optional<QList<EntranceDevice>> devices = attachedDevices(invocation, feedback);
    if (!devices)
        return 1;
    if (chosen->size() == 1) {
        const int entrance = chosen->front();
        if (const EntranceDevice* device = deviceOf(*devices, reg->entrances[entrance]))
            return applyEntrance(
                invocation, *reg, entrance, *device, feedback, [&](const EntranceRead& read) {
                    if (read.kind != EntranceRead::Kind::Read)
                        return false;
                    const QString refusal =
                        removalRefusal(invocation, *reg, entrance, read.table.rows);
                    if (!refusal.isEmpty())
                        printFailure(reg->entrances[entrance], refusal);
                    return refusal.isEmpty();
                });
    }
    return applyInParallel(invocation, *reg, *chosen, *devices);
}

// --- lost, show, history ---

// A key identifier given on the command line; false after saying what is wrong with it.
bool keyIdGiven(const QString& text)
{
    if (KeyIdIsValid(text))
        return true;
    printUsageError(KeyIdFaultText(text));
    return false;
}

int lost(const Invocation& invocation, Feedback& feedback)
{
    const QString& keyId = invocation.operands.at(0);
    if (!keyIdGiven(keyId))
        return 2;
    const QString& path = invocation.operands.at(1);
    std::optional<BuildingRegister> reg = loadRegister(path);
    if (!reg)
        return 1;
    const LostKey lost = MarkKeyLost(*reg, keyId, QDate::currentDate(), invocation.replacement);
    if (!lost.error.isEmpty()) {
        printFailure({}, lost.error);
        return 1;
    }
    if (!lost.alreadyLost.isEmpty()) {
        printOut(lost.alreadyLost);
        return 0;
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

// What show was asked for, as its answer names it when nothing matches.
QString showQuery(const Invocation& invocation)
{
    if (invocation.operands.size() > 1)
        return invocation.operands.at(1);
    if (invocation.apartment)
        return QStringLiteral("stan %1").arg(*invocation.apartment);
    return invocation.owner;
}

int show(const Invocation& invocation)
{
    if (invocation.operands.size() > 1 && !keyIdGiven(invocation.operands.at(1)))
        return 2;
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
    if (!any) {
        const QString query = showQuery(invocation);
        printFailure(
            {},
            query.isEmpty()
                ? QStringLiteral("Registar nema nijedan ključ.")
                : QStringLiteral("Nema ključeva koji odgovaraju: %1").arg(printableText(query)));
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
    // Rows and opened entrances are parallel lists, so they must be handed to KeyRegister in the
    // same order.
    const PrintedRegisterRows printed = RegisterPrintRows(*reg);
    // completeBaseName drops only the last suffix: "zgrada.2.csv" gives the title "zgrada.2".
    const KeyRegister keyRegister(printed.rows, QFileInfo(path).completeBaseName(),
                                  QDate::currentDate(),
                                  KeyRegister::Column{QStringLiteral("Ulazi"), printed.opened});
    return SaveKeyRegister(feedback, keyRegister, invocation.operands.at(1));
}

int history(const Invocation& invocation)
{
    const QString& keyId = invocation.operands.at(0);
    if (!keyIdGiven(keyId))
        return 2;
    const QString path = BackupFolderOf(invocation) + u'/' + KeyHistoryName;
    QString reason;
    const std::optional<QList<QStringList>> lines = ReadKeyHistory(path, keyId, &reason);
    if (!lines) {
        printFailure(path, QStringLiteral("Dnevnik promena nije pročitan: %1").arg(reason));
        return 1;
    }
    if (lines->isEmpty()) {
        printFailure(
            {}, QStringLiteral("Ključ %1 nema zapisa u dnevniku promena.").arg(keyId.toUpper()));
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
                return UsageRefusal(QStringLiteral("--simulated traži ULAZ=STANJE"));
            invocation.simulatedEntrances.append(*named);
            invocation.namedOrder.append(named->first);
        } else if (const auto file = OptionValue(arguments, i, u"--from")) {
            const auto named = namedValue(*file);
            if (!named)
                return UsageRefusal(QStringLiteral("--from traži ULAZ=DATOTEKA"));
            invocation.fromFiles.append(*named);
            invocation.namedOrder.append(named->first);
        } else if (const auto entrance = OptionValue(arguments, i, u"--entrance")) {
            if (entrance->isEmpty())
                return UsageRefusal(QStringLiteral("--entrance traži naziv ulaza"));
            invocation.entrances.append(*entrance);
        } else if (const auto folder = OptionValue(arguments, i, u"--data-folder")) {
            if (folder->isEmpty())
                return UsageRefusal(QStringLiteral("--data-folder traži direktorijum"));
            invocation.dataFolder = *folder;
        } else if (const auto prefer = OptionValue(arguments, i, u"--prefer")) {
            invocation.prefer = *prefer;
        } else if (const auto replacement = OptionValue(arguments, i, u"--replace")) {
            if (replacement->isEmpty())
                return UsageRefusal(QStringLiteral("--replace traži ID ključa"));
            invocation.replacement = *replacement;
        } else if (const auto apartment = OptionValue(arguments, i, u"--apartment")) {
            bool number = false;
            invocation.apartment = apartment->toInt(&number);
            if (!number)
                return UsageRefusal(QStringLiteral("--apartment traži broj stana"));
        } else if (const auto owner = OptionValue(arguments, i, u"--owner")) {
            if (owner->isEmpty())
                return UsageRefusal(QStringLiteral("--owner traži tekst"));
            invocation.owner = *owner;
        } else if (const auto latency = OptionValue(arguments, i, u"--simulated-latency")) {
            bool number = false;
            invocation.simulatedLatencyMs = latency->toInt(&number);
            if (!number || invocation.simulatedLatencyMs < 0 ||
                invocation.simulatedLatencyMs > 1000)
                return UsageRefusal(
                    QStringLiteral("--simulated-latency traži milisekunde od 0 do 1000"));
        } else if (const auto usb = OptionValue(arguments, i, u"--usb")) {
            invocation.usbPath = *usb; // a worker's one entrance
        } else if (argument == u"--worker") {
            invocation.worker = true;
        } else if (argument == u"--password-stdin") {
            invocation.passwordFromStdin = true;
        } else if (argument == u"--yes") {
            yes = true;
        } else if (argument == u"--dry-run") {
            invocation.dryRun = true;
        } else if (argument == u"--keep-unknown") {
            invocation.keepUnknown = true;
        } else if (argument == u"--allow-removal") {
            invocation.allowRemoval = true;
        } else if (argument == u"--force") {
            invocation.force = true;
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return UsageRefusal(QStringLiteral("nepoznata opcija %1").arg(argument));
        } else {
            words.append(argument);
        }
    }
    ParsedCommandLine parsed =
        WithSubcommand(invocation, words, Subcommands, QStringLiteral("building"));
    if (!parsed.invocation)
        return parsed;
    invocation = *parsed.invocation;
    if (const QString misplaced = misplacedOption(invocation, yes); !misplaced.isEmpty())
        return UsageRefusal(misplaced);
    return {invocation, {}};
}

int RunBuildingCommand(const Invocation& invocation)
{
    ConsoleFeedback feedback(invocation.passwordFromStdin);
    if (invocation.worker)
        return worker(invocation, feedback);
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
