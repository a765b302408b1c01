#include "cli/BuildingCommands.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleFeedback.h"
#include "cli/DeviceCommands.h"
#include "cli/KeyListCommands.h"
#include "cli/PortfolioCommands.h"
#include "cli/ShareCommands.h"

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
    const bool buildingRegister = argc > 2 && std::strcmp(argv[1], "building") == 0 &&
                                  std::any_of(argv + 2, argv + argc, [](const char* word) {
                                      return std::strcmp(word, "register") == 0;
                                  });
    if ((argc > 1 && std::strcmp(argv[1], "register") == 0) || buildingRegister) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

// zelvo40dx-cli: the program's key-list and device functions without a window, for scripts.
int main(int argc, char* argv[])
{
    const std::unique_ptr<QCoreApplication> app = application(argc, argv);
    const ParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments().mid(1));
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
    case Invocation::Command::Version:
        printOut(QStringLiteral("zelvo40dx-cli " ZELVO_VERSION));
        return 0;
    case Invocation::Command::CheckId:
        return RunCheckId(invocation.operands);
    case Invocation::Command::List:
        return RunList(invocation.operands.at(0));
    case Invocation::Command::Convert:
        return RunConvert(invocation.operands.at(0), invocation.operands.at(1));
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
