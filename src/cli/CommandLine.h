#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <utility>

// What one run of the command-line tool is asked to do.
struct Invocation
{
    enum class Command
    {
        Help,
        Version,
        CheckId,
        List,
        Convert,
        Register,
        Devices,
        DeviceInfo,
        DeviceDump,
        DeviceUpload,
        DeviceDiff,
        BuildingAdopt,
        BuildingStatus,
        BuildingApply,
        BuildingLost,
        BuildingShow,
        BuildingRegister,
        BuildingHistory,
        DeviceSettings,
        DeviceIdentification,
        DevicePassword,
        DeviceMasters,
        ShareInit,
        ShareClone,
        ShareSync,
        ShareStatus,
        ShareLog,
        ShareResolve,
        ShareMergeFile,
        PortfolioStatus,
        PortfolioFind
    };

    Command command = Command::Help;
    QStringList operands; // key identifiers or file paths, in the order given

    // register: the device's identification in the register's title.
    QString identification;
    // convert, device dump: the key list's format ("zvk" or "csv"); empty: that of the output
    // file's extension, or for standard output ("-") the input's.
    QString format;

    // Device commands.
    QString simulatedState; // the simulated device's state file; empty for the real device
    QString usbPath;        // the USB device at this bus and port path ("1-2.3"); empty for any
    bool trace = false;
    bool passwordFromStdin = false;
    bool verify = false;   // upload: read the key memory back and compare
    bool first512 = false; // upload: a longer list writes its first 512 rows
    QString backupPath;    // upload: the device's key table is saved here before the upload
    QString dataFolder;    // the snapshots, journal and key history go under it; empty: documents

    // Building commands.
    QList<std::pair<QString, QString>> simulatedEntrances; // NAME=STATE, in the order given
    QList<std::pair<QString, QString>> fromFiles;          // adopt: NAME=FILE, in the order given
    QStringList namedOrder;                                // the names of both, in the order given
    QStringList entrances;                                 // --entrance: only these
    QString prefer;                                        // adopt: whose values win
    QString replacement;                                   // lost: the new key
    std::optional<int> apartment;                          // show
    QString owner;                                         // show
    bool dryRun = false;
    bool keepUnknown = false;
    bool allowRemoval = false;  // apply: an entrance may lose more than half of its keys
    bool force = false;         // adopt: an existing file is replaced, its copy kept
    bool worker = false;        // status, apply: one entrance's worker of a parallel run
    int simulatedLatencyMs = 0; // each transfer of a simulated device takes this long

    // Share commands.
    QString operatorName; // init, clone: --operator
    QString remote;       // init: --remote
    QString building;     // log: --building; --entrance goes in entrances
    QString keyId;        // log: --key
    QString take;         // resolve: "local" or "remote"

    // Settings commands: what to write; nothing given only reads.
    struct SettingsChange
    {
        std::optional<int> mode;
        std::optional<int> lockOnTime; // tenths of a second
        std::optional<int> protectivePause;
        std::optional<QString> identification;
        bool newPasswordFromStdin = false;
        bool clearPassword = false;
        QList<std::pair<int, QString>> masters; // master number and key identifier (empty: erase)

        bool writes() const
        {
            return mode || lockOnTime || protectivePause || identification ||
                   newPasswordFromStdin || clearPassword || !masters.isEmpty();
        }
    } change;
};

struct ParsedCommandLine
{
    std::optional<Invocation> invocation;
    QString error; // why the arguments were refused, when there is no invocation
};

// A command line refused for a reason, as a usage error.
ParsedCommandLine UsageRefusal(const QString& reason);

// A word of a command with subcommands ("building adopt", "share sync") and how many operands
// it takes.
struct Subcommand
{
    QStringView name;
    Invocation::Command command;
    int fewestOperands;
    int mostOperands;
};

// The invocation of the subcommand that `words` begin with, the rest of them its operands; a
// usage error when `group` (the command's name) has no such subcommand or it takes another
// number of operands.
ParsedCommandLine WithSubcommand(Invocation invocation, QStringList words,
                                 std::span<const Subcommand> subcommands, const QString& group);

// The value of an option given as "NAME VALUE" or "NAME=VALUE" at position i (an empty one
// when it is missing); i moves past a separate value. No value when the argument is another.
std::optional<QString> OptionValue(const QStringList& arguments, qsizetype& i, QStringView name);

// The device a device command works on, as its failures name it: the simulated device's state
// file, or "uređaj" with its USB path when one is given.
QString DeviceName(const Invocation& invocation);

// Reads the arguments that follow the program name.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

QString UsageText();
