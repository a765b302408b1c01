#include "cli/CommandLine.h"
#include "cli/ConsoleFeedback.h"
#include "cli/DeviceCommands.h"
#include "cli/KeyListCommands.h"

#include <QCoreApplication>

// zelvo40dx-cli: the program's key-list and device functions without a window, for scripts.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const ParsedCommandLine parsed = ParseCommandLine(application.arguments().mid(1));
    if (!parsed.invocation) {
        printErr(QStringLiteral("zelvo40dx-cli: ") + parsed.error + u'\n');
        printErr(UsageText());
        return 2;
    }
    const Invocation& invocation = *parsed.invocation;
    switch (invocation.command) {
    case Invocation::Command::Help:
        printOut(UsageText());
        return 0;
    case Invocation::Command::CheckId:
        return RunCheckId(invocation.operands);
    case Invocation::Command::List:
        return RunList(invocation.operands.at(0));
    case Invocation::Command::Convert:
        return RunConvert(invocation.operands.at(0), invocation.operands.at(1));
    default:
        return RunDeviceCommand(invocation);
    }
}
