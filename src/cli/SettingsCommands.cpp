/*
 * Parses and runs the subcommands that read or change a device's settings, identification,
 * password and masters. Two tables decide which words are known, how many values an option takes
 * and which subcommand it belongs to. ParseSettingsOptions fills invocation.change, whose writes()
 * tells a write from a read, and a write also needs --yes. RunSettingsCommand checks a new
 * identification, reaches the device and hands the same change to one run function. Settings and
 * masters are read whole, altered where the change asks and written back whole, so what was not
 * named is kept.
 */
#include "cli/SettingsCommands.h"

#include "common/Counted.h"

#include "cli/ConsoleFeedback.h"
#include "cli/DeviceCommands.h"
#include "device/Commands.h"
#include "device/SummaryTree.h"
#include "device/mpusb.h"
#include "settings/Durations.h"
#include "settings/SettingsOperations.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace {

using Command = Invocation::Command;
using Change = Invocation::SettingsChange;

// Compared with QString::size(), so it counts UTF-16 units: a character outside the basic plane
// takes two of the 31.
constexpr int IdentificationMaxLength = 31;

// A word of the command line and what it stands for.
template <class Value> struct Word
{
    QStringView name;
    Value value;
};

// A case-sensitive linear search. The result points into the table itself, which here is a
// constant of static lifetime, and is null for an unknown name, so a caller must test it unless
// the name was checked before.
template <class Value, std::size_t Count>
const Word<Value>* findWord(const Word<Value> (&words)[Count], QStringView name)
{
    const auto found = std::find_if(std::begin(words), std::end(words),
                                    [name](const Word<Value>& word) { return word.name == name; });
    return found == std::end(words) ? nullptr : found;
}

constexpr Word<Command> Subcommands[] = {
    {u"settings", Command::DeviceSettings},
    {u"identification", Command::DeviceIdentification},
    {u"password", Command::DevicePassword},
    {u"masters", Command::DeviceMasters},
};

struct Option
{
    Command command; // the subcommand it belongs to
    // How many of the arguments after the option belong to it; 0 marks a plain flag.
    int values;
};
// --set takes a master's number and a key, --erase only the number. An option added here also
// needs its own branch in parseOption, ahead of the last one, which takes whatever is left for a
// master option.
constexpr Word<Option> Options[] = {
    {u"--mode", {Command::DeviceSettings, 1}},  {u"--lock-time", {Command::DeviceSettings, 1}},
    {u"--pause", {Command::DeviceSettings, 1}}, {u"--new-stdin", {Command::DevicePassword, 0}},
    {u"--clear", {Command::DevicePassword, 0}}, {u"--set", {Command::DeviceMasters, 2}},
    {u"--erase", {Command::DeviceMasters, 1}},
};

constexpr Word<int> ModeNames[] = {
    {u"on-off", OperatingSettings::OnOff},
    {u"impulse", OperatingSettings::Impulse},
    {u"impulse-with-break", OperatingSettings::ImpulseCancellable},
};

std::optional<int> modeOf(const QString& name)
{
    const Word<int>* mode = findWord(ModeNames, name);
    return mode ? std::optional<int>(mode->value) : std::nullopt;
}

// Drops a zero decimal: 20 tenths give "2" and 25 give "2.5". The point matches what tenthsOf
// accepts, so the bounds in its messages can be typed back as they stand.
QString secondsText(int tenths)
{
    return tenths % 10 == 0 ? QString::number(tenths / 10)
                            : QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

// Seconds with at most one decimal, within the dialog's bounds, in tenths; the usage error
// otherwise.
std::optional<int> tenthsOf(const QString& option, const QString& value, int shortest,
                            QString& error)
{
    // Seven digits are enough for 15 days, 1296000 seconds, and keep the sum below within int: at
    // most 9999999 * 10 + 9. Signs, a comma or a second decimal do not match.
    static const QRegularExpression seconds(QStringLiteral("^([0-9]{1,7})(?:\\.([0-9]))?$"));
    const QRegularExpressionMatch match = seconds.match(value);
    const QString bounds = QStringLiteral("%1 traži sekunde od %2 do %3 (15 dana), sa najviše "
                                          "jednom decimalom")
                               .arg(option, secondsText(shortest), secondsText(LongestDuration));
    if (!match.hasMatch()) {
        error = bounds + QStringLiteral(", a ne %1").arg(value);
        return std::nullopt;
    }
    // Without a decimal the second capture is empty and toInt gives 0, so "12" becomes 120 and
    // "2.5" becomes 25. Working in tenths avoids rounding through a floating-point value.
    const int tenths = match.captured(1).toInt() * 10 + match.captured(2).toInt();
    if (tenths < shortest || tenths > LongestDuration) {
        error = bounds + QStringLiteral("; %1 je van granica").arg(value);
        return std::nullopt;
    }
    return tenths;
}

// Masters 2 and 3 can be changed; master 1 is kept as it is, as in the masters window.
std::optional<int> masterNumberOf(const QString& option, const QString& value, QString& error)
{
    bool number = false;
    const int master = value.toInt(&number);
    if (number && master >= 2 && master <= MasterKeyCount)
        return master;
    error = QStringLiteral("%1 traži master 2 ili 3 (master 1 ne može da se menja), a ne %2")
                .arg(option, value);
    return std::nullopt;
}

// Stores one option in the change and returns the usage error, empty when accepted. It reads
// values by position without a check, so the list must hold as many as the option table says. The
// time and master helpers report through error, which the last line returns.
QString parseOption(Change& change, QStringView name, const QStringList& values)
{
    QString error;
    if (name == u"--mode") {
        change.mode = modeOf(values.at(0));
        if (!change.mode)
            return QStringLiteral("--mode traži on-off, impulse ili impulse-with-break, a ne %1")
                .arg(values.at(0));
    } else if (name == u"--lock-time") {
        change.lockOnTime = tenthsOf(name.toString(), values.at(0), ShortestLockOnTime, error);
    } else if (name == u"--pause") {
        change.protectivePause =
            tenthsOf(name.toString(), values.at(0), ShortestProtectivePause, error);
    } else if (name == u"--new-stdin") {
        change.newPasswordFromStdin = true;
    } else if (name == u"--clear") {
        // The final branch serves both --set and --erase. When the number is refused, the
        // condition is false, nothing is appended and masterNumberOf's message is returned.
        change.clearPassword = true;
    } else if (const std::optional<int> master =
                   masterNumberOf(name.toString(), values.at(0), error)) {
        // An empty key stands for erasing the master, so the form is tested only when there is
        // one. Upper-casing first lets a key be typed in small letters, while the message repeats
        // it as typed.
        const QString key = name == u"--set" ? values.at(1).toUpper() : QString();
        if (!key.isEmpty() && !KeyIdHasForm(key))
            return QStringLiteral("--set traži ID ključa CC-SSSSSSSSSSSS-FF, a ne %1")
                .arg(values.at(1));
        change.masters.append({*master, key});
    }
    return error;
}

QString parseOperands(Invocation& invocation, const QStringList& operands)
{
    // Only identification takes an operand. With "identification A B" the limit is 1 and
    // operands.at(1) names B as surplus; for the other subcommands the limit is 0 and the first
    // operand is named.
    const int allowed = invocation.command == Command::DeviceIdentification ? 1 : 0;
    if (operands.size() > allowed)
        return QStringLiteral("višak argument %1").arg(operands.at(allowed));
    if (operands.isEmpty())
        return {};
    const QString& identification = operands.first();
    if (identification.size() > IdentificationMaxLength)
        return QStringLiteral("identifikacija: najviše %1, a ne %2")
            .arg(Counted(IdentificationMaxLength, CountedNoun::Character))
            .arg(identification.size());
    // Reached only for identification. That the optional is set, not what its text holds, is what
    // makes runIdentification write instead of read.
    invocation.change.identification = identification;
    return {};
}

void printMasters(const MasterRows& masters)
{
    for (int number = 1; number <= MasterKeyCount; ++number) {
        // Masters are numbered from 1 and the rows from 0, so master 2 is row 1.
        const KeyIdParts& master = masters[number - 1];
        printOut(QStringLiteral("%1: ").arg(number) +
                 (master.isEmpty() ? QStringLiteral("-") : KeyIdText(master)));
    }
}

// An option left out keeps the device's value.
int runSettings(Link& link, const Change& change)
{
    // The device is read even before a write, because the write takes the whole structure: with
    // only --pause given, the mode and lock-on time sent are the ones just read.
    OperatingSettings settings;
    if (!ReadOperatingSettings(link, settings))
        return 1;
    if (change.writes()) {
        settings.Mode = change.mode.value_or(settings.Mode);
        settings.LockOnTime = change.lockOnTime.value_or(settings.LockOnTime);
        settings.ProtectivePause = change.protectivePause.value_or(settings.ProtectivePause);
        if (!WriteOperatingSettings(link, settings))
            return 1;
    }
    // Printed from the structure in hand after a read and a write alike; the device is not read a
    // second time.
    for (const QString& line : OperatingSettingsLines(settings))
        printOut(line);
    return 0;
}

int runIdentification(Link& link, const Change& change)
{
    if (!change.identification) {
        QString identification;
        // The identification is read only if the link opened, and the link is closed on either
        // outcome, before anything is printed.
        const bool read = link.ReopenLink(0) && ReadIdentification(link, identification);
        link.CloseLink();
        if (read)
            printOut(printableText(identification));
        return read ? 0 : 1;
    }
    return WriteDeviceIdentification(link, *change.identification).result == WriteResult::Written
               ? 0
               : 1;
}

// The new password is never shown, neither here nor in a trace.
int runPassword(Link& link, const Change& change, ConsoleFeedback& feedback)
{
    QString password;
    if (change.newPasswordFromStdin) {
        const std::optional<QString> line = feedback.nextSecretLine();
        if (!line) {
            printFailure({}, QStringLiteral("nova lozinka nije data na standardnom ulazu"));
            return 1;
        }
        // An empty password is refused here because empty text is what --clear passes on below; a
        // blank input line must not turn into a removal.
        if (line->isEmpty()) {
            printFailure(
                {}, QStringLiteral("nova lozinka je prazna; lozinka se isključuje sa --clear"));
            return 1;
        }
        password = *line;
    }
    PasswordQuestions questions;
    // True only under --clear. The parser has made sure that exactly one of --clear and
    // --new-stdin was given, so password is empty exactly when this answers true.
    questions.mayRemove = [&change] { return change.clearPassword; };
    questions.mayWrite = [] { return true; }; // given with --yes
    return ChangeDevicePassword(link, password, password, questions).result == WriteResult::Written
               ? 0
               : 1;
}

int runMasters(Link& link, const Change& change)
{
    std::optional<MasterRows> masters = ReadMasterKeys(link);
    if (!masters)
        return 1;
    if (!change.masters.isEmpty()) {
        // Changes are applied in command-line order, so a master named twice ends with the last
        // one: "--set 2 KEY --erase 2" leaves an empty key text for row 1. Rows not named keep
        // what was read, master 1 among them, since the parser refuses its number.
        for (const auto& [number, key] : change.masters)
            (*masters)[number - 1] = KeyIdPartsOfText(key);
        // Given with --yes.
        const MasterWrite write = WriteMasterKeys(link, *masters, [] { return true; });
        if (write.result != WriteResult::Written)
            return 1;
    }
    // Shows the rows as read, or as just written; a failed write has returned before this and
    // prints no rows.
    printMasters(*masters);
    return 0;
}

} // namespace

QStringList OperatingSettingsLines(const OperatingSettings& settings)
{
    return {QStringLiteral("mode: ") + SummaryTree::modeWords(settings.Mode),
            QStringLiteral("lock-on time: ") + SummaryTree::lockOnValue(settings),
            QStringLiteral("protective pause: ") + FormatDuration(settings.ProtectivePause)};
}

std::optional<Invocation::Command> SettingsSubcommand(QStringView name)
{
    const Word<Command>* subcommand = findWord(Subcommands, name);
    return subcommand ? std::optional<Command>(subcommand->value) : std::nullopt;
}

// Flags such as --new-stdin give 0 and unknown words -1, so a caller must test for a negative
// number and not for zero.
int SettingsOptionValueCount(QStringView option)
{
    const Word<Option>* known = findWord(Options, option);
    return known ? known->value.values : -1;
}

QString ParseSettingsOptions(Invocation& invocation, const QStringList& options,
                             const QStringList& operands, bool yes)
{
    if (QString error = parseOperands(invocation, operands); !error.isEmpty())
        return error;
    for (qsizetype i = 0; i < options.size(); ++i) {
        // The pointer is used unchecked: options may hold only names known to
        // SettingsOptionValueCount, each followed by its full number of values. A missing value
        // would make mid return a shorter list than parseOption reads.
        const Word<Option>* option = findWord(Options, options.at(i));
        if (option->value.command != invocation.command)
            return QStringLiteral("%1 ne ide uz %2")
                .arg(options.at(i), SettingsSubcommandName(invocation.command));
        const QStringList values = options.mid(i + 1, option->value.values);
        // Steps over the values, and the loop's own step moves to the next option. For "--set 2
        // KEY --erase 3" i goes from 0 to 2 and then to 3, where --erase stands.
        i += option->value.values;
        if (QString error = parseOption(invocation.change, option->name, values); !error.isEmpty())
            return error;
    }
    const Change& change = invocation.change;
    if (change.newPasswordFromStdin && change.clearPassword)
        return QStringLiteral("password: dajte ili --new-stdin ili --clear, ne oba");
    // Password has no reading form, as the others do. Asked before the --yes tests, so that a bare
    // "password" is told which option it lacks.
    if (invocation.command == Command::DevicePassword && !change.writes())
        return QStringLiteral("password: dajte --new-stdin ili --clear");
    if (change.writes() && !yes)
        return QStringLiteral("%1 upisuje u uređaj; dodajte --yes da biste nastavili")
            .arg(SettingsSubcommandName(invocation.command));
    // Refused rather than ignored, so --yes on a command that only reads does not pass unnoticed.
    if (!change.writes() && yes)
        return QStringLiteral("--yes ide samo uz upis");
    return {};
}

// The reverse search of the same table, used for messages; a command that is not in the table
// gives an empty string.
QString SettingsSubcommandName(Invocation::Command command)
{
    for (const Word<Command>& known : Subcommands) {
        if (known.value == command)
            return known.name.toString();
    }
    return {};
}

int RunSettingsCommand(Link& link, const Invocation& invocation, ConsoleFeedback& feedback)
{
    const Change& change = invocation.change;
    // Refused before the device is asked anything, as the window refuses it.
    if (change.identification && !AcceptIdentification(feedback, *change.identification))
        return 1;
    // Every run function relies on this having succeeded, so it comes before the dispatch and ends
    // the command with 1 when it fails.
    if (!ReachAuthorisedDevice(link))
        return 1;
    switch (invocation.command) {
    case Command::DeviceSettings:
        return runSettings(link, change);
    case Command::DeviceIdentification:
        return runIdentification(link, change);
    case Command::DevicePassword:
        return runPassword(link, change, feedback);
    case Command::DeviceMasters:
        return runMasters(link, change);
    default:
        return 2;
    }
}
