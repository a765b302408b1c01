/*
 * Parses the portfolio arguments into an Invocation and runs it over the data folder, printing
 * what the building code returns. The parser settles the subcommand and its operand count, so the
 * runner only chooses between two printing functions and reads the operand unchecked. Errors go
 * through printFailure and the work continues with what remains. Exit status 1 is an answer here:
 * something waits, or nothing was found.
 */
#include "cli/PortfolioCommands.h"

#include "building/Portfolio.h"
#include "cli/ConsoleFeedback.h"
#include "cli/ShareCommands.h"

namespace {

using Command = Invocation::Command;

int status(const QString& dataFolder)
{
    bool waits = false;
    for (const BuildingOverview& building : PortfolioOverview(dataFolder)) {
        // Taken before the error check, so a building with an error still counts when its waits()
        // is true.
        waits = waits || building.waits();
        if (!building.error.isEmpty()) {
            printFailure(building.path, building.error);
            continue;
        }
        for (const EntranceOverview& entrance : building.entrances)
            printOut(printableText(EntranceOverviewLine(building, entrance)));
        for (const RegisterConflict& conflict : building.conflicts)
            printOut(
                printableText(QStringLiteral("%1: %2").arg(building.name, ConflictLine(conflict))));
    }
    return waits ? 1 : 0;
}

int find(const QString& dataFolder, const QString& text)
{
    QStringList errors;
    const QList<PortfolioMatch> matches = FindInPortfolio(dataFolder, text, &errors);
    // Errors do not touch the status: matches found beside an error still give 0.
    for (const QString& error : errors)
        printFailure({}, error);
    for (const PortfolioMatch& match : matches) {
        // Fields are made printable one by one before joining, which keeps the separating tabs out
        // of printableText.
        QStringList fields;
        for (const QString& field : match.fields)
            fields.append(printableText(field));
        printOut(fields.join(u'\t'));
    }
    return matches.isEmpty() ? 1 : 0;
}

} // namespace

ParsedCommandLine ParsePortfolioCommandLine(const QStringList& arguments)
{
    Invocation invocation;
    QStringList words;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (const auto folder = OptionValue(arguments, i, u"--data-folder")) {
            if (folder->isEmpty())
                return UsageRefusal(QStringLiteral("--data-folder traži direktorijum"));
            invocation.dataFolder = *folder;
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return UsageRefusal(QStringLiteral("nepoznata opcija %1").arg(argument));
        } else {
            // A lone "-" also lands here, so "find -" searches for it, while "find -x" is refused
            // above.
            words.append(argument);
        }
    }
    if (words.isEmpty())
        return UsageRefusal(QStringLiteral("portfolio: nedostaje podkomanda"));
    const QString subcommand = words.takeFirst();
    if (subcommand == u"status" && words.isEmpty()) {
        invocation.command = Command::PortfolioStatus;
    } else if (subcommand == u"find" && words.size() == 1 && !words.front().isEmpty()) {
        invocation.command = Command::PortfolioFind;
    } else if (subcommand == u"status" || subcommand == u"find") {
        // A known name with the wrong operands: "status x", "find" alone, or "find" with an empty
        // text.
        return UsageRefusal(
            QStringLiteral("portfolio %1: pogrešan broj argumenata").arg(subcommand));
    } else {
        return UsageRefusal(QStringLiteral("nepoznata podkomanda portfolio %1").arg(subcommand));
    }
    invocation.operands = words;
    return {invocation, {}};
}

int RunPortfolioCommand(const Invocation& invocation)
{
    const QString folder = DataFolderOf(invocation);
    if (invocation.command == Command::PortfolioFind)
        return find(folder, invocation.operands.at(0));
    return status(folder);
}
