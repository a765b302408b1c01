#include "cli/BuildingCommands.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleFeedback.h"
#include "cli/DeviceCommands.h"
#include "cli/KeyListCommands.h"
#include "cli/PortfolioCommands.h"
#include "cli/ShareCommands.h"
#include "common/SystemName.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The key register is laid out in fonts, which only the GUI application has; it runs on the
// offscreen platform, so that it needs no display.
std::unique_ptr<QCoreApplication> application(int& argc, char* argv[])
{
    // Looks for "register" anywhere after "building", because options may stand between them. An
    // operand of that name matches as well, which merely selects the GUI application.
    const bool buildingRegister = argc > 2 && std::strcmp(argv[1], "building") == 0 &&
                                  std::any_of(argv + 2, argv + argc, [](const char* word) {
                                      return std::strcmp(word, "register") == 0;
                                  });
    if ((argc > 1 && std::strcmp(argv[1], "register") == 0) || buildingRegister) {
        // Must be set before the constructor below, which loads the platform plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt keeps the reference to argc for the application's lifetime, so it has to be main's
        // own variable, passed by reference.
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

// Qt's own diagnostics (such as QStandardPaths' note on a missing XDG_RUNTIME_DIR, as under
// cron) are no part of the tool's output; ZELVO_CLI_QT_MESSAGES=1 keeps them for debugging.
void dropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// File names reach the system in the bytes of their character set, which is not Qt's UTF-8
// under a locale of another one.
void takeFileNamesInTheirCharset()
{
    if (TerminalCharset::ofFileNames().isUtf8())
        return;
    SetSystemNameCharset(
        [](QStringView name) { return TerminalCharset::ofFileNames().encode(name); },
        [](QByteArrayView name) { return TerminalCharset::ofFileNames().decode(name); });
}

// The arguments in the terminal's character set.
QStringList arguments(int argc, char* argv[])
{
    QStringList decoded;
    for (int i = 1; i < argc; ++i)
        decoded.append(TerminalCharset::current().decode(argv[i]));
    return decoded;
}

int run(const Invocation& invocation)
{
    switch (invocation.command) {
    case Invocation::Command::Help:
        printOut(UsageText());
        return 0;
    case Invocation::Command::Version:
        printOut(QStringLiteral("zelvo40dx-cli " ZELVO_VERSION));
        return 0;
    case Invocation::Command::CheckId:
        return RunCheckId(invocation.operands);
    case Invocation::Command::List:
        return RunList(invocation.operands.at(0));
    case Invocation::Command::Convert:
        return RunConvert(invocation.operands.at(0), invocation.operands.at(1), invocation.format);
    case Invocation::Command::Register:
        return RunRegister(invocation.operands.at(0), invocation.operands.at(1),
                           invocation.identification);
    case Invocation::Command::Devices:
        return RunListDevices();
    case Invocation::Command::BuildingAdopt:
    case Invocation::Command::BuildingStatus:
    case Invocation::Command::BuildingApply:
    case Invocation::Command::BuildingLost:
    case Invocation::Command::BuildingShow:
    case Invocation::Command::BuildingRegister:
    case Invocation::Command::BuildingHistory:
        return RunBuildingCommand(invocation);
    case Invocation::Command::ShareInit:
    case Invocation::Command::ShareClone:
    case Invocation::Command::ShareSync:
    case Invocation::Command::ShareStatus:
    case Invocation::Command::ShareLog:
    case Invocation::Command::ShareResolve:
    case Invocation::Command::ShareMergeFile:
        return RunShareCommand(invocation);
    case Invocation::Command::PortfolioStatus:
    case Invocation::Command::PortfolioFind:
        return RunPortfolioCommand(invocation);
    default:
        return RunDeviceCommand(invocation);
    }
}

} // namespace

// zelvo40dx-cli: the program's key-list and device functions without a window, for scripts.
int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIntValue("ZELVO_CLI_QT_MESSAGES") != 1)
        qInstallMessageHandler(dropQtMessage);
    const std::unique_ptr<QCoreApplication> app = application(argc, argv);
    takeFileNamesInTheirCharset();
    const ParsedCommandLine parsed = ParseCommandLine(arguments(argc, argv));
    if (!parsed.invocation) {
        printUsageError(parsed.error);
        return 2;
    }
    int status = run(*parsed.invocation);
    // What standard output holds is written out now; a full disk there fails the command.
    if (QString reason; !flushOut(&reason)) {
        printFailure(StandardOutputName, reason);
        status = 1;
    }
    return status;
}
