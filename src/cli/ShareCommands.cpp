/*
 * Parses the share arguments and runs them on a SharedFolder, or on four plain files for git's
 * merge driver. Parsing goes in two steps: the loop collects options wherever they stand, then,
 * once WithSubcommand has settled the command and its operands, misplacedOption refuses options
 * that do not go with it. The run functions rely on those checks and index operands directly.
 * Commands that change the folder end in finish, which prints the result and turns its outcome
 * into the exit status. Two helpers, for the data folder and for committing a change, are offered
 * to other commands.
 */
#include "cli/ShareCommands.h"

#include "building/Portfolio.h"
#include "building/Sharing.h"
#include "cli/ConsoleFeedback.h"
#include "device/UploadBackup.h"
#include "keys/iButton.h"

namespace {

using Command = Invocation::Command;

// The numbers bound the operand count. For resolve the range 1 to 3 also admits 2, which
// misplacedOption refuses, since a key without a field is not accepted.
constexpr Subcommand Subcommands[] = {
    {u"init", Command::ShareInit, 0, 0},
    {u"clone", Command::ShareClone, 1, 1},
    {u"sync", Command::ShareSync, 0, 0},
    {u"status", Command::ShareStatus, 0, 0},
    {u"log", Command::ShareLog, 0, 0},
    {u"resolve", Command::ShareResolve, 1, 3},
    {u"merge-file", Command::ShareMergeFile, 4, 4},
};

// Gives the usage error for an option that is missing or does not go with the command, or an empty
// string. It runs after the operand count is settled, because the resolve branch reads
// operands.at(0).
QString misplacedOption(const Invocation& invocation)
{
    const Command command = invocation.command;
    const bool setsUp = command == Command::ShareInit || command == Command::ShareClone;
    if (setsUp && invocation.operatorName.trimmed().isEmpty())
        return QStringLiteral("%1 traži --operator IME")
            .arg(command == Command::ShareInit ? u"init" : u"clone");
    if (!setsUp && !invocation.operatorName.isEmpty())
        return QStringLiteral("--operator ide samo uz init i clone");
    if (!invocation.remote.isEmpty() && command != Command::ShareInit)
        return QStringLiteral("--remote ide samo uz init");
    if ((!invocation.building.isEmpty() || !invocation.entrances.isEmpty() ||
         !invocation.keyId.isEmpty()) &&
        command != Command::ShareLog)
        return QStringLiteral("--building, --entrance i --key idu samo uz log");
    if (command == Command::ShareResolve) {
        // An omitted --take is empty and fails here too, so a resolve always states which side
        // wins.
        if (invocation.take != u"local" && invocation.take != u"remote")
            return QStringLiteral("resolve traži --take local ili --take remote");
        if (invocation.operands.size() == 2)
            return QStringLiteral("resolve prima REG ili REG KLJUČ POLJE");
        if (invocation.operands.at(0) == u"-")
            return QStringLiteral("„-“ (standardni ulaz) ne ide uz resolve: registar se upisuje "
                                  "nazad");
    } else if (!invocation.take.isEmpty()) {
        return QStringLiteral("--take ide samo uz resolve");
    }
    return {};
}

// The lines are printed even when there is an error, so steps reported before a failure are still
// seen. The outcome's numeric value is the exit status itself: renumbering that enumeration
// changes what scripts get.
int finish(const QString& folder, const ShareResult& result)
{
    for (const QString& line : result.lines)
        printOut(line);
    if (!result.error.isEmpty())
        printFailure(folder, result.error);
    return int(result.outcome);
}

QString timeText(const QDateTime& at)
{
    return at.toString(QStringLiteral("dd.MM.yyyy. HH:mm"));
}

int status(const SharedFolder& shared)
{
    QString reason;
    const std::optional<ShareState> state = shared.state(&reason);
    if (!state) {
        printFailure(shared.dataFolder(), reason);
        return 1;
    }
    printOut(QStringLiteral("Kancelarija: %1")
                 .arg(state->remote.isEmpty() ? QStringLiteral("nije zadata") : state->remote));
    printOut(QStringLiteral("Operater: %1").arg(state->operatorName));
    // The validity test is needed because an invalid QDateTime formats as an empty string, which
    // would leave the line without a value.
    printOut(
        QStringLiteral("Poslednja sinhronizacija: %1")
            .arg(state->lastSync.isValid() ? timeText(state->lastSync) : QStringLiteral("nikad")));
    printOut(QStringLiteral("Izmena čeka slanje: %1").arg(state->commitsWaiting));
    printOut(QStringLiteral("Nesačuvanih izmena: %1").arg(state->uncommitted));
    printOut(QStringLiteral("Otvorenih sukoba: %1").arg(state->conflicts.size()));
    // Open conflicts are listed but do not change the status: 0 means that the state could be
    // read.
    for (const OpenConflict& open : state->conflicts)
        printOut(QStringLiteral("  %1: %2").arg(open.registerName, ConflictLine(open.conflict)));
    return 0;
}

int log(const SharedFolder& shared, const Invocation& invocation)
{
    QString reason;
    // A filter that was not given is passed as an empty string; value(0) supplies it for an empty
    // entrance list, where at(0) would be out of range.
    const std::optional<QList<ShareLogEntry>> entries =
        shared.log({invocation.building, invocation.entrances.value(0), invocation.keyId}, &reason);
    if (!entries) {
        printFailure(shared.dataFolder(), reason);
        return 1;
    }
    // The three-argument arg fills all places in one pass, so a "%1" inside an author or message
    // is not taken for a place to fill.
    for (const ShareLogEntry& entry : *entries)
        printOut(QStringLiteral("%1\t%2\t%3")
                     .arg(timeText(entry.at), printableText(entry.author),
                          printableText(entry.message)));
    return 0;
}

} // namespace

QString DataFolderOf(const Invocation& invocation)
{
    return invocation.dataFolder.isEmpty() ? DefaultDataFolder() : invocation.dataFolder;
}

// Returns nothing, so a caller's own exit status cannot depend on the commit; the reason is only
// printed.
void CommitSharedChange(const QString& dataFolder, const QStringList& paths, const QString& message)
{
    const SharedFolder shared(dataFolder);
    if (const QString why = shared.commitChange(paths, message); !why.isEmpty())
        printFailure(dataFolder, QStringLiteral("izmena nije upisana u istoriju deljenja (%1); "
                                                "sačuvaće je sledeća sinhronizacija")
                                     .arg(why));
}

ParsedCommandLine ParseShareCommandLine(const QStringList& arguments)
{
    Invocation invocation;
    QStringList words;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // The merge driver's operands are git's file names, whatever they look like.
        if (!words.isEmpty() && words.front() == u"merge-file") {
            // Holds from the word merge-file on. Options before it are still read, so
            // "--data-folder DIR merge-file" works, while a later "-x" is kept as a file name.
            words.append(argument);
        } else if (const auto folder = OptionValue(arguments, i, u"--data-folder")) {
            if (folder->isEmpty())
                return UsageRefusal(QStringLiteral("--data-folder traži direktorijum"));
            invocation.dataFolder = *folder;
        } else if (const auto name = OptionValue(arguments, i, u"--operator")) {
            // Trimmed but not refused when empty: whether a name is needed depends on the command,
            // which may come later in the arguments. misplacedOption then treats a name of blanks
            // as missing.
            invocation.operatorName = name->trimmed();
        } else if (const auto remote = OptionValue(arguments, i, u"--remote")) {
            if (remote->isEmpty())
                return UsageRefusal(QStringLiteral("--remote traži adresu spremišta"));
            invocation.remote = *remote;
        } else if (const auto building = OptionValue(arguments, i, u"--building")) {
            if (building->isEmpty())
                return UsageRefusal(QStringLiteral("--building traži naziv zgrade"));
            invocation.building = *building;
        } else if (const auto entrance = OptionValue(arguments, i, u"--entrance")) {
            if (entrance->isEmpty())
                return UsageRefusal(QStringLiteral("--entrance traži naziv ulaza"));
            // Assigned, not appended: a repeated --entrance replaces the earlier one, and the list
            // holds at most one name, the one that log reads.
            invocation.entrances = {*entrance};
        } else if (const auto key = OptionValue(arguments, i, u"--key")) {
            if (!KeyIdHasForm(key->toUpper()))
                return UsageRefusal(QStringLiteral("--key traži ID ključa"));
            // Stored in capitals, the form that was checked, so a key typed in small letters is
            // accepted.
            invocation.keyId = key->toUpper();
        } else if (const auto take = OptionValue(arguments, i, u"--take")) {
            invocation.take = *take;
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return UsageRefusal(QStringLiteral("nepoznata opcija %1").arg(argument));
        } else {
            words.append(argument);
        }
    }
    ParsedCommandLine parsed =
        WithSubcommand(invocation, words, Subcommands, QStringLiteral("share"));
    if (!parsed.invocation)
        return parsed;
    // From here the invocation carries the command and its operands as well as the options
    // collected above, and misplacedOption needs all of them.
    invocation = *parsed.invocation;
    if (const QString misplaced = misplacedOption(invocation); !misplaced.isEmpty())
        return UsageRefusal(misplaced);
    return {invocation, {}};
}

int RunShareCommand(const Invocation& invocation)
{
    // Handled before a SharedFolder is made, because the driver works only on the four files named
    // by git. The status is returned unchanged: git takes 0 as a finished merge and anything else
    // as a conflict or failure.
    if (invocation.command == Command::ShareMergeFile) {
        const QStringList& files = invocation.operands;
        QString reason;
        const int status = MergeFile(files[0], files[1], files[2], files[3], &reason);
        if (status != 0)
            printFailure({}, reason);
        return status;
    }
    SharedFolder shared(DataFolderOf(invocation));
    const QString folder = shared.dataFolder();
    // A sync writes them itself.
    if (shared.isShared() && invocation.command != Command::ShareSync) {
        // A failure here is shown and the command still runs; its exit status comes from the
        // command alone.
        if (const QString why = shared.updateMergeDrivers(); !why.isEmpty())
            printFailure(folder, why);
    }
    switch (invocation.command) {
    case Command::ShareInit:
        return finish(folder, shared.init(invocation.remote, invocation.operatorName));
    case Command::ShareClone:
        return finish(folder, shared.clone(invocation.operands.at(0), invocation.operatorName));
    case Command::ShareSync:
        return finish(folder, shared.sync());
    case Command::ShareStatus:
        return status(shared);
    case Command::ShareLog:
        return log(shared, invocation);
    case Command::ShareResolve: {
        const QStringList& words = invocation.operands;
        // With REG alone, value(1) and value(2) give an empty key and field. The last argument is
        // true for "remote" and false for "local", the only two values the parser lets through.
        // Errors are named with the register, not with the folder.
        return finish(words.at(0), shared.resolve(words.at(0), words.value(1), words.value(2),
                                                  invocation.take == u"remote"));
    }
    default:
        return 2;
    }
}
