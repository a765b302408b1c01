/*
 * Turns the argument list into a ParsedCommandLine, which holds either an Invocation ready to run
 * or the reason for a refusal, and supplies the usage text. ParseCommandLine answers help and
 * version first, then takes the first word as the command and hands the rest to that command's
 * parser. Parsers walk the list with an index that OptionValue may move forward, gather plain
 * words as operands, and finish by checking how many there are. Wrong input goes back through
 * UsageRefusal as Serbian text, so a caller has to look at the result before using the invocation.
 */
#include "cli/CommandLine.h"

#include "cli/BuildingCommands.h"
#include "cli/PortfolioCommands.h"
#include "cli/SettingsCommands.h"
#include "cli/ShareCommands.h"

#include <algorithm>

namespace {

using Command = Invocation::Command;

// "list: broj argumenata treba da bude 1, a ne 2"
QString operandCountError(const QString& name, int fewest, int most, qsizetype given)
{
    // Equal bounds give one number and different bounds give both ends: 1 and 1 with two operands
    // reads "1, a ne 2", while 1 and 2 with three reads "1 ili 2, a ne 3".
    const QString wanted = fewest == most ? QString::number(fewest)
                                          : QStringLiteral("%1 ili %2").arg(fewest).arg(most);
    return name +
           QStringLiteral(": broj argumenata treba da bude %1, a ne %2").arg(wanted).arg(given);
}

// Shared by convert and device, so that a bad or missing format is refused with the same words in
// both.
const QString FormatError = QStringLiteral("--format traži zvk ili csv");

// The match is exact and case-sensitive. An empty string fails it too, which is how a --format
// without a value gets refused: OptionValue returns an empty string for it.
bool IsKeyListFormat(const QString& format)
{
    // A format added here also has to be added to FormatError and to the usage text, since both
    // spell out the accepted names.
    return format == u"zvk" || format == u"csv";
}

// --help and --version stand alone: as the last argument they are answered, with anything
// after them they are refused.
std::optional<ParsedCommandLine> parseHelpOrVersion(const QStringList& arguments)
{
    // Looks through the whole list, not just its first word, so "device info --help" is answered
    // as well. This runs before a command is chosen, so even a word meant as an option's value is
    // taken for --help if it is spelled that way.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const bool help = argument == u"--help" || argument == u"-h";
        if (!help && argument != u"--version")
            continue;
        // "list --help" finds the option at index 1 of 2 and is answered; "--help list" finds it
        // at index 0 with a word after it and is refused.
        if (i + 1 < arguments.size())
            return UsageRefusal(QStringLiteral("posle %1 ne sme da stoji ništa").arg(argument));
        Invocation invocation;
        invocation.command = help ? Command::Help : Command::Version;
        return ParsedCommandLine{invocation, {}};
    }
    // No value means that neither option was present and normal parsing should go on.
    return std::nullopt;
}

// Refuses a command that was given the wrong number of operands.
ParsedCommandLine withOperands(Invocation invocation, const QStringList& operands, int count,
                               const QString& name)
{
    // The name goes into the message as given, so device passes its subcommand's name while list
    // passes its own. Operands are stored after the count is right, so code that runs the command
    // can index them up to that count.
    if (operands.size() != count)
        return UsageRefusal(operandCountError(name, count, count, operands.size()));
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
        // OptionValue gets the index by reference and moves it onto the value when that is a
        // separate word, so the loop does not then take "csv" for a file name.
        if (const std::optional<QString> format = OptionValue(arguments, i, u"--format")) {
            invocation.format = *format;
            if (!IsKeyListFormat(invocation.format))
                return UsageRefusal(FormatError);
        } else if (arguments.at(i).startsWith(u'-') && arguments.at(i).size() > 1) {
            // A lone "-" has length 1, passes this test and becomes an operand, because it names
            // standard input or output.
            return UsageRefusal(QStringLiteral("nepoznata opcija %1").arg(arguments.at(i)));
        } else {
            files.append(arguments.at(i));
        }
    }
    return withOperands(invocation, files, 2, QStringLiteral("convert"));
}

// The device subcommands and how many operands each takes.
struct DeviceSubcommand
{
    // Compared with the typed word exactly.
    QStringView name;
    Command command;
    // The exact number required, not a minimum.
    int operands;
};

// Holds the subcommands that are not about settings. Those are recognised by SettingsSubcommand
// before this table is searched, so a name known there never gets this far.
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
    // Works in two passes. The loop sorts the arguments into fields, settings options and plain
    // words without knowing the subcommand, since options may come before it. The checks after the
    // loop then decide which of the collected options fit the subcommand.
    Invocation invocation;
    QStringList words;
    QStringList settingsOptions; // each with its values, "--mode=impulse" as two
    // Kept apart from the invocation: upload checks it in this function, and the settings
    // subcommands get it as a parameter of ParseSettingsOptions.
    bool yes = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // The part before the first "=", or the whole argument if there is none, so that both
        // spellings of a settings option are looked up by the same name.
        const QString name = argument.section(u'=', 0, 0);
        // A negative count means that the name is not a settings option, and the argument goes on
        // to the tests below. Zero is a valid count, for an option that stands alone.
        if (const int values = SettingsOptionValueCount(name); values >= 0) {
            QStringList taken{name};
            // Everything after the first "=" is one value, so further equals signs stay in it.
            if (name != argument)
                taken << argument.section(u'=', 1);
            // The list has at most two entries here, the name and the value after "=", so this
            // catches "=" on an option whose count is 0.
            if (taken.size() > values + 1)
                return UsageRefusal(QStringLiteral("%1 ne prima vrednost").arg(name));
            // Fetches the values still missing. With a count of 2, "--set=2 KEY" starts with two
            // entries and takes one more word, while "--set 2 KEY" starts with one and takes two.
            // The words are taken as they are, even if they begin with a dash.
            while (taken.size() <= values) {
                if (++i >= arguments.size())
                    return UsageRefusal(
                        QStringLiteral("%1 traži broj vrednosti: %2").arg(name).arg(values));
                taken << arguments.at(i);
            }
            // The list stays flat, with each name followed by exactly its number of values. A
            // reader has to step through it by the same counts to tell names from values.
            settingsOptions << taken;
        } else if (const std::optional<QString> state = OptionValue(arguments, i, u"--simulated")) {
            invocation.simulatedState = *state;
            // Covers both "--simulated" as the last word and "--simulated=", as OptionValue gives
            // an empty string for each. The later checks depend on this: an empty field there
            // means that the option was not given.
            if (invocation.simulatedState.isEmpty())
                return UsageRefusal(QStringLiteral("--simulated traži datoteku stanja"));
        } else if (const std::optional<QString> file = OptionValue(arguments, i, u"--backup")) {
            invocation.backupPath = *file;
            if (invocation.backupPath.isEmpty())
                return UsageRefusal(QStringLiteral("--backup traži datoteku"));
        } else if (const std::optional<QString> folder =
                       OptionValue(arguments, i, u"--data-folder")) {
            invocation.dataFolder = *folder;
            if (invocation.dataFolder.isEmpty())
                return UsageRefusal(QStringLiteral("--data-folder traži direktorijum"));
        } else if (const std::optional<QString> format = OptionValue(arguments, i, u"--format")) {
            invocation.format = *format;
            if (!IsKeyListFormat(invocation.format))
                return UsageRefusal(FormatError);
        } else if (argument == u"--first-512") {
            invocation.first512 = true;
        } else if (argument == u"--usb") {
            // The path has to be the next word; "--usb=PATH" does not match and ends up as an
            // unknown option. The size test comes first because it guards the access after it.
            if (++i >= arguments.size() || arguments.at(i).isEmpty())
                return UsageRefusal(
                    QStringLiteral("--usb traži USB putanju, kako je devices ispisuje"));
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
            return UsageRefusal(QStringLiteral("nepoznata opcija %1").arg(argument));
        } else {
            words.append(argument);
        }
    }
    if (words.isEmpty())
        return UsageRefusal(QStringLiteral("device: nedostaje podkomanda"));
    // The two options name different devices, so neither is allowed to win silently over the
    // other.
    if (!invocation.usbPath.isEmpty() && !invocation.simulatedState.isEmpty())
        return UsageRefusal(QStringLiteral("--usb bira USB uređaj; simulirani uređaj ga nema"));

    // The first plain word is the subcommand wherever the options stand, and what remains in the
    // list are its operands.
    const QString subcommand = words.takeFirst();
    if (const std::optional<Command> settings = SettingsSubcommand(subcommand)) {
        // This branch returns before the similar check further down, so it needs its own. Unlike
        // that one it lets --yes through, because settings that write to the device use it.
        if (invocation.verify || invocation.first512 || !invocation.backupPath.isEmpty())
            return UsageRefusal(
                QStringLiteral("--verify, --first-512 i --backup idu samo uz upload"));
        invocation.command = *settings;
        // The error comes back as text, and an empty string means that the options were accepted.
        const QString error = ParseSettingsOptions(invocation, settingsOptions, words, yes);
        if (!error.isEmpty())
            return UsageRefusal(error);
        return {invocation, {}};
    }
    // An option that does not fit is reported before an unknown subcommand, because the name is
    // looked up in the table last.
    if (!invocation.format.isEmpty() && subcommand != u"dump")
        return UsageRefusal(QStringLiteral("--format ide samo uz dump"));
    // The settings subcommands have already returned, so any option collected for them is out of
    // place here. The first entry of the list is always an option name, never a value, which makes
    // it fit for the message.
    if (!settingsOptions.isEmpty())
        return UsageRefusal(
            QStringLiteral("%1 ne ide uz %2").arg(settingsOptions.first(), subcommand));
    // Upload needs --yes, and the other subcommands left at this point refuse it together with the
    // options that belong to upload.
    if (subcommand == u"upload") {
        if (!yes)
            return UsageRefusal(QStringLiteral("upload menja celu memoriju ključeva uređaja; "
                                               "dodajte --yes da bi upis počeo"));
    } else if (yes || invocation.verify || invocation.first512 ||
               !invocation.backupPath.isEmpty()) {
        return UsageRefusal(
            QStringLiteral("--verify, --first-512 i --backup idu samo uz upload, --yes uz "
                           "upload i upise komandi podešavanja"));
    }
    // Standard input carries the password's line, or a key list, but not both.
    if (invocation.passwordFromStdin && subcommand != u"dump" && words.contains(u"-"))
        return UsageRefusal(QStringLiteral("--password-stdin čita standardni ulaz; lista ključeva "
                                           "tada ne može da dođe iz \"-\""));
    for (const DeviceSubcommand& known : DeviceSubcommands) {
        if (subcommand == known.name) {
            invocation.command = known.command;
            // "upload a b" leaves two words against the table's 1 and is refused with "upload:
            // broj argumenata treba da bude 1, a ne 2".
            return withOperands(invocation, words, known.operands, subcommand);
        }
    }
    return UsageRefusal(QStringLiteral("nepoznata podkomanda device %1").arg(subcommand));
}

// register IN OUT [--identification TEXT]
ParsedCommandLine parseRegister(const QStringList& arguments)
{
    Invocation invocation;
    invocation.command = Command::Register;
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == u"--identification") {
            // The text is the next word as it stands, so it may be empty or begin with a dash.
            // Just a missing word is refused. The form with "=" is not recognised here.
            if (++i >= arguments.size())
                return UsageRefusal(QStringLiteral("--identification traži tekst"));
            invocation.identification = arguments.at(i);
        } else if (arguments.at(i).startsWith(u'-') && arguments.at(i).size() > 1) {
            return UsageRefusal(QStringLiteral("nepoznata opcija %1").arg(arguments.at(i)));
        } else {
            files.append(arguments.at(i));
        }
    }
    return withOperands(invocation, files, 2, QStringLiteral("register"));
}

} // namespace

// A refusal has no invocation and carries a reason; the successful returns in this file do the
// opposite. The missing invocation is what marks the failure.
ParsedCommandLine UsageRefusal(const QString& reason)
{
    return {std::nullopt, reason};
}

// Picks the subcommand from the caller's table, by the first word, and checks the operand count
// against that entry's range. Fields that the caller has already set in the invocation are kept;
// the command and the operands are filled in here.
ParsedCommandLine WithSubcommand(Invocation invocation, QStringList words,
                                 std::span<const Subcommand> subcommands, const QString& group)
{
    if (words.isEmpty())
        return UsageRefusal(QStringLiteral("%1: nedostaje podkomanda").arg(group));
    const QString name = words.takeFirst();
    const auto known = std::find_if(subcommands.begin(), subcommands.end(),
                                    [&](const Subcommand& s) { return s.name == name; });
    // Has to come before the count check, which reads the entry that was found.
    if (known == subcommands.end())
        return UsageRefusal(QStringLiteral("nepoznata podkomanda %1 %2").arg(group, name));
    // Both bounds are allowed. With the group "building", the word "show", bounds 1 and 2 and
    // three operands, the message starts with "building show:" and asks for "1 ili 2, a ne 3".
    if (words.size() < known->fewestOperands || words.size() > known->mostOperands)
        return UsageRefusal(operandCountError(group + u' ' + name, known->fewestOperands,
                                              known->mostOperands, words.size()));
    invocation.command = known->command;
    invocation.operands = words;
    return {invocation, {}};
}

// Reads one option in either spelling. No value means that the argument at i is something else,
// and i is unchanged. An empty string means that the option is there but its value is missing or
// empty, which the caller has to refuse itself. The index must be valid on entry.
std::optional<QString> OptionValue(const QStringList& arguments, qsizetype& i, QStringView name)
{
    const QString& argument = arguments.at(i);
    // For "--format csv" at index 0, i becomes 1 and the result is "csv". If the option is the
    // last word, i ends up equal to the list's size, so the caller must not read the list at i
    // again before checking it.
    if (argument == name)
        return ++i < arguments.size() ? arguments.at(i) : QString();
    // The "=" has to follow the name directly, so "--formatted" is not taken for "--format". The
    // value is all that comes after that sign: "--simulated=A=B" gives "A=B".
    if (argument.startsWith(name) && argument.mid(name.size()).startsWith(u'='))
        return argument.mid(name.size() + 1);
    return std::nullopt;
}

// Gives the text that stands for the device in messages: the state file's name for a simulated
// one, otherwise "uređaj", followed by the USB path if one was chosen.
QString DeviceName(const Invocation& invocation)
{
    if (!invocation.simulatedState.isEmpty())
        return invocation.simulatedState;
    const QString device = QStringLiteral("uređaj");
    return invocation.usbPath.isEmpty() ? device : device + u' ' + invocation.usbPath;
}

// Expects the arguments without the program's name, since the first one is taken as the command.
// Names are compared whole, so "device" and "devices" do not get mixed up.
ParsedCommandLine ParseCommandLine(const QStringList& arguments)
{
    if (std::optional<ParsedCommandLine> helpOrVersion = parseHelpOrVersion(arguments))
        return *std::move(helpOrVersion);
    // Guards the call to first() below, which needs a list that is not empty.
    if (arguments.isEmpty())
        return UsageRefusal(QStringLiteral("nedostaje komanda"));

    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    Invocation invocation;
    if (command == u"check-id") {
        // One ID is the minimum and there is no upper limit, so this command does not go through
        // withOperands, which wants an exact count.
        if (rest.isEmpty())
            return UsageRefusal(QStringLiteral("check-id: navedite bar jedan ID ključa"));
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
    // The groups building, share and portfolio have parsers of their own, whose result, refusal or
    // not, is returned unchanged.
    if (command == u"building")
        return ParseBuildingCommandLine(rest);
    if (command == u"share")
        return ParseShareCommandLine(rest);
    if (command == u"portfolio")
        return ParsePortfolioCommandLine(rest);
    return UsageRefusal(QStringLiteral("nepoznata komanda %1").arg(command));
}

// The text is written by hand and not built from the subcommand tables, so a change to a command,
// an option or an exit status has to be repeated here.
QString UsageText()
{
    // The pieces join into one literal, so each line needs its own "\n". The last one has none,
    // which leaves the final line break to whoever prints the text.
    return QStringLiteral(
        "Upotreba:\n"
        "  zelvo40dx-cli check-id ID...\n"
        "  zelvo40dx-cli list DATOTEKA\n"
        "  zelvo40dx-cli convert IZVOR CILJ [--format zvk|csv]\n"
        "  zelvo40dx-cli register IZVOR CILJ.pdf [--identification TEKST]\n"
        "  zelvo40dx-cli devices\n"
        "  zelvo40dx-cli device [--simulated STANJE] [--trace] [--password-stdin] info\n"
        "  zelvo40dx-cli device [--simulated STANJE] [--trace] [--password-stdin] dump CILJ "
        "[--format zvk|csv]\n"
        "  zelvo40dx-cli device [--simulated STANJE] [--trace] [--password-stdin] upload IZVOR "
        "--yes [--verify] [--first-512] [--backup DATOTEKA] [--data-folder DIREKTORIJUM]\n"
        "  zelvo40dx-cli device [--simulated STANJE] [--trace] [--password-stdin] diff "
        "DATOTEKA\n"
        "  zelvo40dx-cli device [...] settings [--mode on-off|impulse|impulse-with-break] "
        "[--lock-time SEKUNDE] [--pause SEKUNDE] [--yes]\n"
        "  zelvo40dx-cli device [...] identification [TEKST --yes]\n"
        "  zelvo40dx-cli device [...] password --new-stdin|--clear --yes\n"
        "  zelvo40dx-cli device [...] masters [--set N KLJUČ|--erase N ... --yes]\n"
        "  zelvo40dx-cli device --usb PUTANJA [--trace] [--password-stdin] PODKOMANDA ...\n"
        "  zelvo40dx-cli building [--simulated ULAZ=STANJE]... [--data-folder DIREKTORIJUM] "
        "[--password-stdin]\n"
        "                adopt CILJ.csv [--from ULAZ=DATOTEKA]... [--prefer ULAZ] [--force]\n"
        "              | status REGISTAR.csv [--entrance ULAZ]...\n"
        "              | apply REGISTAR.csv [--entrance ULAZ]... [--dry-run] [--keep-unknown]\n"
        "                      [--allow-removal] --yes\n"
        "              | lost KLJUČ REGISTAR.csv [--replace NOVI_KLJUČ]\n"
        "              | show REGISTAR.csv [KLJUČ | --apartment N | --owner TEKST]\n"
        "              | register REGISTAR.csv CILJ.pdf\n"
        "              | history KLJUČ\n"
        "  zelvo40dx-cli share [--data-folder DIREKTORIJUM]\n"
        "                init [--remote ADRESA] --operator IME\n"
        "              | clone ADRESA --operator IME\n"
        "              | sync | status\n"
        "              | log [--building ZGRADA] [--entrance ULAZ] [--key ID]\n"
        "              | resolve REGISTAR.csv [KLJUČ POLJE] --take local|remote\n"
        "  zelvo40dx-cli portfolio [--data-folder DIREKTORIJUM] status | find TEKST\n"
        "  zelvo40dx-cli --help\n"
        "  zelvo40dx-cli --version\n"
        "\n"
        "Komande:\n"
        "  check-id         za svaki ID ključa kaže da li je ispravan (valid, invalid)\n"
        "  list             ispisuje redove liste ključeva: ID, vlasnik, stan, status\n"
        "  convert          čita listu ključeva i upisuje je u obliku programa; IZVOR i CILJ\n"
        "                   su liste ključeva (.zvk) ili CSV tabele (.csv), po nastavku imena\n"
        "  register         upisuje registar ključeva za štampu kao PDF datoteku\n"
        "  devices          priključeni uređaji: USB putanja, model, verzija, identifikacija\n"
        "  device info      povezuje se i ispisuje šta uređaj kaže o sebi\n"
        "  device dump      povezuje se i čuva tabelu ključeva uređaja u listu ključeva\n"
        "  device upload    upisuje redove liste ključeva u memoriju ključeva uređaja\n"
        "  device diff      poredi tabelu ključeva uređaja sa listom ključeva\n"
        "  building         jedan registar ključeva (CSV, kolona po ulazu) za uređaje zgrade,\n"
        "                   svaki poznat po svojoj identifikaciji:\n"
        "    adopt          upisuje registar onoga što priključeni uređaji (i datoteke --from)\n"
        "                   sadrže; ključevi sa različitim vlasnikom ili stanom se odbijaju\n"
        "                   ako --prefer ne kaže čije vrednosti važe; postojeći CILJ se menja\n"
        "                   samo uz --force, a njegova kopija ostaje u rezervnim kopijama\n"
        "    status         poredi svaki ulaz sa njegovim uređajem, ili sa poslednjim upisom\n"
        "                   kada uređaj nije priključen\n"
        "    apply          usklađuje sve priključene ulaze odjednom, svaki sa rezervnim\n"
        "                   kopijama, zapisom u dnevniku i proverom; ključevi koje registar\n"
        "                   ne zna se uklanjaju osim uz --keep-unknown; svi ulazi se prvo\n"
        "                   čitaju, a ulaz koji bi izgubio više od pola ključeva (ili bilo\n"
        "                   koji, kada registar nema ključeva) zaustavlja sve osim uz\n"
        "                   --allow-removal\n"
        "    lost           isključuje ključ na svim ulazima i beleži ga kao izgubljen;\n"
        "                   --replace dodaje novi ključ sa vlasnikom, stanom i ulazima starog\n"
        "    show           ključevi sa ulazima koje otvaraju\n"
        "    register       upisuje registar ključeva za štampu sa kolonom ulaza\n"
        "    history        redovi ključa u dnevniku promena, od najstarijeg\n"
        "  share            direktorijum podataka (registri u Zgrada, rezervne kopije i\n"
        "                   dnevnici) deljen kroz git sa spremištem kancelarije:\n"
        "    init           pravi spremište od direktorijuma podataka, uz --remote ga i šalje\n"
        "    clone          postavlja ovaj računar iz spremišta kancelarije; datoteke koje su\n"
        "                   već ovde ostaju i spajaju se\n"
        "    sync           beleži ono što čeka, preuzima, spaja (registre ključ po ključ,\n"
        "                   dnevnike red po red) i šalje\n"
        "    status         spremište, operater, poslednja sinhronizacija, šta čeka, sukobi\n"
        "    log            ko je šta i kada promenio, od najnovijeg\n"
        "    resolve        uzima vrednost sukoba sa ovog računara (local) ili sa drugog\n"
        "                   (remote), za jedan sukob ili za sve sukobe registra\n"
        "    merge-file     spajanje koje git pokreće (BAZA OVDE DRUGI PUTANJA)\n"
        "  portfolio        svi registri iz Zgrada odjednom:\n"
        "    status         red po ulazu prema poslednjem proverenom upisu\n"
        "    find           traži vlasnika ili ključ u svim registrima\n"
        "  device settings  ispisuje način rada, vreme uključenosti i zaštitnu pauzu, ili\n"
        "                   upisuje date vrednosti (sekunde, najviše jedna decimala); ostale\n"
        "                   ostaju kakve jesu\n"
        "  device identification\n"
        "                   ispisuje identifikaciju, ili upisuje TEKST (najviše 31 znak koji\n"
        "                   uređaj može da sačuva: bez č, ć, đ, š, ž)\n"
        "  device password  postavlja lozinku pročitanu sa standardnog ulaza (--new-stdin; uz\n"
        "                   --password-stdin red posle trenutne), ili je isključuje (--clear)\n"
        "  device masters   ispisuje mastere 1 do 3 (\"-\" kada je obrisan), ili postavlja ili\n"
        "                   briše master 2 ili 3; master 1 ostaje kakav jeste\n"
        "\n"
        "Lista ključeva, CSV tabela ili registar sa imenom \"-\" čita se sa standardnog ulaza,\n"
        "kao i datoteka koja je cev: lista ključeva kada počinje sa \"<\", inače CSV tabela.\n"
        "Cilj sa imenom \"-\" upisuje se na standardni izlaz, lista ključeva u obliku izvora.\n"
        "\n"
        "Opcije:\n"
        "  --format zvk|csv   (convert, device dump) upisuje listu ključeva u tom obliku, bez\n"
        "                     obzira na ime cilja\n"
        "  --simulated STANJE simulirani uređaj iz JSON datoteke stanja STANJE\n"
        "  --usb PUTANJA      USB uređaj na PUTANJI (kako ga devices ispisuje); potrebno kada\n"
        "                     je priključeno više uređaja\n"
        "  --trace            svaki poslati i primljeni okvir na standardnom izlazu za greške\n"
        "  --password-stdin   na zahtev uređaja za lozinkom odgovara jednim redom ulaza\n"
        "  --yes              potvrđuje da upload ili komanda podešavanja sme da upiše u uređaj\n"
        "  --verify           posle upload-a čita memoriju ključeva i poredi je\n"
        "  --first-512        upload liste duže od 512 redova: upisuje prvih 512\n"
        "  --backup DATOTEKA  pre upload-a čuva tabelu ključeva uređaja u listu DATOTEKA\n"
        "  --data-folder DIREKTORIJUM  rezervne kopije, dnevnik upisa i dnevnik promena u\n"
        "                     DIREKTORIJUMU umesto u direktorijumu dokumenata\n"
        "  --simulated ULAZ=STANJE  (building) simulirani uređaj iz STANJA stoji umesto\n"
        "                     priključenog uređaja ulaza ULAZ; može više puta\n"
        "  --simulated-latency MS  (building) svaki prenos simuliranog uređaja traje MS\n"
        "                     milisekundi, kao preko USB-a\n"
        "\n"
        "  --operator IME     (share) ime kojim se potpisuju promene sa ovog računara\n"
        "  --take local|remote  (share resolve) čija vrednost ostaje\n"
        "\n"
        "Izlazni status: 0 urađeno (diff, building status: nema razlika), 1 neuspeh (diff,\n"
        "building status: ima razlika; share sync: kancelarija nije dostupna, promene čekaju;\n"
        "portfolio status: nešto čeka), 2 greška u pozivu, 3 share sync: spajanje je ostavilo\n"
        "sukobe ili je odbijeno.");
}
