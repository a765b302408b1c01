#include "cli/CommandLine.h"

#include "cli/BuildingCommands.h"
#include "cli/PortfolioCommands.h"
#include "cli/SettingsCommands.h"
#include "cli/ShareCommands.h"

namespace {

using Command = Invocation::Command;

ParsedCommandLine refuse(const QString& error)
{
    return {std::nullopt, error};
}

const QString FormatError = QStringLiteral("--format traži zvk ili csv");

bool IsKeyListFormat(const QString& format)
{
    return format == u"zvk" || format == u"csv";
}

// --help and --version stand alone: as the last argument they are answered, with anything
// after them they are refused.
std::optional<ParsedCommandLine> parseHelpOrVersion(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const bool help = argument == u"--help" || argument == u"-h";
        if (!help && argument != u"--version")
            continue;
        if (i + 1 < arguments.size())
            return refuse(QStringLiteral("posle %1 ne sme da stoji ništa").arg(argument));
        Invocation invocation;
        invocation.command = help ? Command::Help : Command::Version;
        return ParsedCommandLine{invocation, {}};
    }
    return std::nullopt;
}

// Refuses a command that was given the wrong number of operands.
ParsedCommandLine withOperands(Invocation invocation, const QStringList& operands, int count,
                               const QString& name)
{
    if (operands.size() != count)
        return refuse(name + QStringLiteral(": broj argumenata treba da bude %1, a ne %2")
                                 .arg(count)
                                 .arg(operands.size()));
    invocation.operands = operands;
    return {invocation, {}};
}

// convert IN OUT [--format zvk|csv]
ParsedCommandLine parseConvert(const QStringList& arguments)
{
    Invocation invocation;
    invocation.command = Command::Convert;
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (const std::optional<QString> format = OptionValue(arguments, i, u"--format")) {
            invocation.format = *format;
            if (!IsKeyListFormat(invocation.format))
                return refuse(FormatError);
        } else if (arguments.at(i).startsWith(u'-') && arguments.at(i).size() > 1) {
            return refuse(QStringLiteral("nepoznata opcija %1").arg(arguments.at(i)));
        } else {
            files.append(arguments.at(i));
        }
    }
    return withOperands(invocation, files, 2, QStringLiteral("convert"));
}

// The device subcommands and how many operands each takes.
struct DeviceSubcommand
{
    QStringView name;
    Command command;
    int operands;
};

constexpr DeviceSubcommand DeviceSubcommands[] = {
    {u"info", Command::DeviceInfo, 0},
    {u"dump", Command::DeviceDump, 1},
    {u"upload", Command::DeviceUpload, 1},
    {u"diff", Command::DeviceDiff, 1},
};

// device [--simulated STATE | --usb PATH] [--trace] [--password-stdin] SUBCOMMAND OPERANDS
// [--yes] [--verify] [--first-512] [--backup FILE]
// Options may stand anywhere after "device".
ParsedCommandLine parseDevice(const QStringList& arguments)
{
    Invocation invocation;
    QStringList words;
    QStringList settingsOptions; // each with its values, "--mode=impulse" as two
    bool yes = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const QString name = argument.section(u'=', 0, 0);
        if (const int values = SettingsOptionValueCount(name); values >= 0) {
            QStringList taken{name};
            if (name != argument)
                taken << argument.section(u'=', 1);
            if (taken.size() > values + 1)
                return refuse(QStringLiteral("%1 ne prima vrednost").arg(name));
            while (taken.size() <= values) {
                if (++i >= arguments.size())
                    return refuse(
                        QStringLiteral("%1 traži broj vrednosti: %2").arg(name).arg(values));
                taken << arguments.at(i);
            }
            settingsOptions << taken;
        } else if (const std::optional<QString> state = OptionValue(arguments, i, u"--simulated")) {
            invocation.simulatedState = *state;
            if (invocation.simulatedState.isEmpty())
                return refuse(QStringLiteral("--simulated traži datoteku stanja"));
        } else if (const std::optional<QString> file = OptionValue(arguments, i, u"--backup")) {
            invocation.backupPath = *file;
            if (invocation.backupPath.isEmpty())
                return refuse(QStringLiteral("--backup traži datoteku"));
        } else if (const std::optional<QString> folder =
                       OptionValue(arguments, i, u"--data-folder")) {
            invocation.dataFolder = *folder;
            if (invocation.dataFolder.isEmpty())
                return refuse(QStringLiteral("--data-folder traži direktorijum"));
        } else if (const std::optional<QString> format = OptionValue(arguments, i, u"--format")) {
            invocation.format = *format;
            if (!IsKeyListFormat(invocation.format))
                return refuse(FormatError);
        } else if (argument == u"--first-512") {
            invocation.first512 = true;
        } else if (argument == u"--usb") {
            if (++i >= arguments.size() || arguments.at(i).isEmpty())
                return refuse(QStringLiteral("--usb traži USB putanju, kako je devices ispisuje"));
            invocation.usbPath = arguments.at(i);
        } else if (argument == u"--trace") {
            invocation.trace = true;
        } else if (argument == u"--password-stdin") {
            invocation.passwordFromStdin = true;
        } else if (argument == u"--yes") {
            yes = true;
        } else if (argument == u"--verify") {
            invocation.verify = true;
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return refuse(QStringLiteral("nepoznata opcija %1").arg(argument));
        } else {
            words.append(argument);
        }
    }
    if (words.isEmpty())
        return refuse(QStringLiteral("device: nedostaje podkomanda"));
    if (!invocation.usbPath.isEmpty() && !invocation.simulatedState.isEmpty())
        return refuse(QStringLiteral("--usb bira USB uređaj; simulirani uređaj ga nema"));

    const QString subcommand = words.takeFirst();
    if (const std::optional<Command> settings = SettingsSubcommand(subcommand)) {
        if (invocation.verify || invocation.first512 || !invocation.backupPath.isEmpty())
            return refuse(QStringLiteral("--verify, --first-512 i --backup idu samo uz upload"));
        invocation.command = *settings;
        const QString error = ParseSettingsOptions(invocation, settingsOptions, words, yes);
        if (!error.isEmpty())
            return refuse(error);
        return {invocation, {}};
    }
    if (!invocation.format.isEmpty() && subcommand != u"dump")
        return refuse(QStringLiteral("--format ide samo uz dump"));
    if (!settingsOptions.isEmpty())
        return refuse(QStringLiteral("%1 ne ide uz %2").arg(settingsOptions.first(), subcommand));
    if (subcommand == u"upload") {
        if (!yes)
            return refuse(QStringLiteral("upload menja celu memoriju ključeva uređaja; "
                                         "dodajte --yes da bi upis počeo"));
    } else if (yes || invocation.verify || invocation.first512 ||
               !invocation.backupPath.isEmpty()) {
        return refuse(
            QStringLiteral("--verify, --first-512 i --backup idu samo uz upload, --yes uz "
                           "upload i upise komandi podešavanja"));
    }
    // Standard input carries the password's line, or a key list, but not both.
    if (invocation.passwordFromStdin && subcommand != u"dump" && words.contains(u"-"))
        return refuse(QStringLiteral("--password-stdin čita standardni ulaz; lista ključeva "
                                     "tada ne može da dođe iz \"-\""));
    for (const DeviceSubcommand& known : DeviceSubcommands) {
        if (subcommand == known.name) {
            invocation.command = known.command;
            return withOperands(invocation, words, known.operands, subcommand);
        }
    }
    return refuse(QStringLiteral("nepoznata podkomanda device %1").arg(subcommand));
}

// register IN OUT [--identification TEXT]
ParsedCommandLine parseRegister(const QStringList& arguments)
{
    Invocation invocation;
    invocation.command = Command::Register;
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == u"--identification") {
            if (++i >= arguments.size())
                return refuse(QStringLiteral("--identification traži tekst"));
            invocation.identification = arguments.at(i);
        } else if (arguments.at(i).startsWith(u'-') && arguments.at(i).size() > 1) {
            return refuse(QStringLiteral("nepoznata opcija %1").arg(arguments.at(i)));
        } else {
            files.append(arguments.at(i));
        }
    }
    return withOperands(invocation, files, 2, QStringLiteral("register"));
}

} // namespace

std::optional<QString> OptionValue(const QStringList& arguments, qsizetype& i, QStringView name)
{
    const QString& argument = arguments.at(i);
    if (argument == name)
        return ++i < arguments.size() ? arguments.at(i) : QString();
    if (argument.startsWith(name) && argument.mid(name.size()).startsWith(u'='))
        return argument.mid(name.size() + 1);
    return std::nullopt;
}

QString DeviceName(const Invocation& invocation)
{
    if (!invocation.simulatedState.isEmpty())
        return invocation.simulatedState;
    const QString device = QStringLiteral("uređaj");
    return invocation.usbPath.isEmpty() ? device : device + u' ' + invocation.usbPath;
}

ParsedCommandLine ParseCommandLine(const QStringList& arguments)
{
    if (std::optional<ParsedCommandLine> helpOrVersion = parseHelpOrVersion(arguments))
        return *std::move(helpOrVersion);
    if (arguments.isEmpty())
        return refuse(QStringLiteral("nedostaje komanda"));

    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    Invocation invocation;
    if (command == u"check-id") {
        if (rest.isEmpty())
            return refuse(QStringLiteral("check-id: navedite bar jedan ID ključa"));
        invocation.command = Command::CheckId;
        invocation.operands = rest;
        return {invocation, {}};
    }
    if (command == u"list") {
        invocation.command = Command::List;
        return withOperands(invocation, rest, 1, command);
    }
    if (command == u"convert")
        return parseConvert(rest);
    if (command == u"register")
        return parseRegister(rest);
    if (command == u"devices") {
        invocation.command = Command::Devices;
        return withOperands(invocation, rest, 0, command);
    }
    if (command == u"device")
        return parseDevice(rest);
    if (command == u"building")
        return ParseBuildingCommandLine(rest);
    if (command == u"share")
        return ParseShareCommandLine(rest);
    if (command == u"portfolio")
        return ParsePortfolioCommandLine(rest);
    return refuse(QStringLiteral("nepoznata komanda %1").arg(command));
}

QString UsageText()
{
    return QStringLiteral(
        "Usage:\n"
        "  zelvo40dx-cli check-id ID...\n"
        "  zelvo40dx-cli list FILE\n"
        "  zelvo40dx-cli convert IN OUT [--format zvk|csv]\n"
        "  zelvo40dx-cli register IN OUT.pdf [--identification TEXT]\n"
        "  zelvo40dx-cli devices\n"
        "  zelvo40dx-cli device [--simulated STATE] [--trace] [--password-stdin] info\n"
        "  zelvo40dx-cli device [--simulated STATE] [--trace] [--password-stdin] dump OUT "
        "[--format zvk|csv]\n"
        "  zelvo40dx-cli device [--simulated STATE] [--trace] [--password-stdin] upload IN "
        "--yes [--verify] [--first-512] [--backup FILE] [--data-folder DIR]\n"
        "  zelvo40dx-cli device [--simulated STATE] [--trace] [--password-stdin] diff FILE\n"
        "  zelvo40dx-cli device [...] settings [--mode on-off|impulse|impulse-with-break] "
        "[--lock-time SECONDS] [--pause SECONDS] [--yes]\n"
        "  zelvo40dx-cli device [...] identification [TEXT --yes]\n"
        "  zelvo40dx-cli device [...] password --new-stdin|--clear --yes\n"
        "  zelvo40dx-cli device [...] masters [--set N KEY|--erase N ... --yes]\n"
        "  zelvo40dx-cli device --usb PATH [--trace] [--password-stdin] SUBCOMMAND ...\n"
        "  zelvo40dx-cli building [--simulated NAME=STATE]... [--data-folder DIR] "
        "[--password-stdin]\n"
        "                adopt OUT.csv [--from NAME=FILE]... [--prefer NAME] [--force]\n"
        "              | status REG.csv [--entrance NAME]...\n"
        "              | apply REG.csv [--entrance NAME]... [--dry-run] [--keep-unknown]\n"
        "                      [--allow-removal] --yes\n"
        "              | lost KEY REG.csv [--replace NEWKEY]\n"
        "              | show REG.csv [KEY | --apartment N | --owner TEXT]\n"
        "              | register REG.csv OUT.pdf\n"
        "              | history KEY\n"
        "  zelvo40dx-cli share [--data-folder DIR]\n"
        "                init [--remote URL] --operator NAME\n"
        "              | clone URL --operator NAME\n"
        "              | sync | status\n"
        "              | log [--building NAME] [--entrance NAME] [--key ID]\n"
        "              | resolve REG.csv [KEY FIELD] --take local|remote\n"
        "  zelvo40dx-cli portfolio [--data-folder DIR] status | find TEXT\n"
        "  zelvo40dx-cli --help\n"
        "  zelvo40dx-cli --version\n"
        "\n"
        "Commands:\n"
        "  check-id         tells for each key identifier whether it is valid\n"
        "  list             prints the rows of a key-list file: KeyID, Owner, Group, Status\n"
        "  convert          reads a key list and writes it in the program's own form; IN and\n"
        "                   OUT are key-list files (.zvk) or CSV tables (.csv), by extension\n"
        "  register         writes the printed key register of a key list as a PDF file\n"
        "  devices          lists the attached devices: USB path, model, firmware, identification\n"
        "  device info      connects and prints what the device reports about itself\n"
        "  device dump      connects and saves the device's key table to a key-list file\n"
        "  device upload    writes the rows of a key-list file into the device's key memory\n"
        "  device diff      compares the device's key table with a key-list file\n"
        "  building         one key register (CSV, a column per entrance) for the devices of\n"
        "                   a building, each known by its identification:\n"
        "    adopt          writes a register of what the attached devices (and --from files)\n"
        "                   hold; keys whose owner or apartment differ are refused unless\n"
        "                   --prefer names the entrance whose values win; an existing OUT is\n"
        "                   replaced only with --force, its copy kept in the backup folder\n"
        "    status         compares each entrance with its device, or with its last upload\n"
        "                   when the device is not attached\n"
        "    apply          brings every attached entrance in line, all at once, each with the\n"
        "                   upload's snapshots, journal line and read-back; keys unknown to\n"
        "                   the register are removed unless --keep-unknown; every entrance is\n"
        "                   read first, and one that would lose more than half of its keys\n"
        "                   (or any, to a register without keys) stops all unless\n"
        "                   --allow-removal\n"
        "    lost           switches a key off at every entrance and notes it lost; --replace\n"
        "                   adds the new key with the old one's owner, apartment and entrances\n"
        "    show           lists keys with the entrances each opens\n"
        "    register       writes the printed key register with a column of entrances\n"
        "    history        prints a key's lines of the key history, oldest first\n"
        "  share            the data folder (registers in Zgrada, snapshots and journals)\n"
        "                   shared through git with the office's repository:\n"
        "    init           makes the data folder a repository, pushed to --remote when given\n"
        "    clone          sets up this laptop from the office's repository; files already\n"
        "                   here are kept and merged\n"
        "    sync           commits what waits, fetches, merges (registers key by key,\n"
        "                   journals line by line) and pushes\n"
        "    status         remote, operator, last sync, what waits, open conflicts\n"
        "    log            who changed what and when, newest first\n"
        "    resolve        takes this laptop's (local) or the other's (remote) value of a\n"
        "                   conflict, or of all the register's conflicts\n"
        "    merge-file     the merge driver git runs (BASE LOCAL REMOTE PATH)\n"
        "  portfolio        every register in Zgrada at once:\n"
        "    status         one line per entrance against its last verified upload\n"
        "    find           finds an owner or a key in every register\n"
        "  device settings  prints the mode, lock-on time and protective pause, or writes\n"
        "                   those given (seconds with at most one decimal); the others stay\n"
        "  device identification\n"
        "                   prints the identification, or writes TEXT (at most 31 characters\n"
        "                   the device can store: no č, ć, đ, š, ž)\n"
        "  device password  sets the password read from standard input (--new-stdin; the line\n"
        "                   after the current one with --password-stdin), or switches it off\n"
        "                   (--clear)\n"
        "  device masters   prints masters 1 to 3 (\"-\" when erased), or sets or erases\n"
        "                   master 2 or 3; master 1 stays as it is\n"
        "\n"
        "A key list, CSV table or register named \"-\" is read from standard input, and so is one\n"
        "that is a pipe: a key-list file when it begins with \"<\", a CSV table otherwise. An\n"
        "output named \"-\" is written to standard output, a key list in the format of its input.\n"
        "\n"
        "Options:\n"
        "  --format zvk|csv   (convert, device dump) write the key list in this format, whatever\n"
        "                     the output's name\n"
        "  --simulated STATE  use the simulated device kept in the JSON state file STATE\n"
        "  --usb PATH         use the USB device at PATH (as devices lists it); needed when more\n"
        "                     than one is attached\n"
        "  --trace            print every frame sent and received on standard error\n"
        "  --password-stdin   answer the device's password request with one line of input\n"
        "  --yes              confirm that upload or a settings command may write into the device\n"
        "  --verify           after upload, read the key memory back and compare it\n"
        "  --first-512        upload of a list longer than 512 rows: write its first 512\n"
        "  --backup FILE      before upload, save the device's key table to the key list FILE\n"
        "  --data-folder DIR  keep the uploads' snapshots, journal and key history under DIR\n"
        "                     instead of the documents folder\n"
        "  --simulated NAME=STATE  (building) the simulated device of STATE stands for the\n"
        "                     attached device of entrance NAME; may be repeated\n"
        "  --simulated-latency MS  (building) each transfer of a simulated device takes MS\n"
        "                     milliseconds, as over USB\n"
        "\n"
        "  --operator NAME    (share) the name this laptop's changes are signed with\n"
        "  --take local|remote  (share resolve) which side's value stays\n"
        "\n"
        "Exit status: 0 done (diff, building status: no differences), 1 failed (diff,\n"
        "building status: differences found; share sync: the office not reached, the\n"
        "changes wait; portfolio status: something waits),\n"
        "2 usage error, 3 share sync: a merge left conflicts or was refused.");
}
