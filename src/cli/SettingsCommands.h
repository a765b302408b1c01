#pragma once

#include "cli/CommandLine.h"

#include <QStringList>
#include <QStringView>

class ConsoleFeedback;
class Link;
struct OperatingSettings;

// The device commands of the settings windows: settings, identification, password, masters.

// The settings subcommand of that name, if it is one.
std::optional<Invocation::Command> SettingsSubcommand(QStringView name);
QString SettingsSubcommandName(Invocation::Command command);
// How many values follow an option of the settings subcommands; -1 for any other argument.
int SettingsOptionValueCount(QStringView option);
// Reads the options (each with its values, as SettingsOptionValueCount counts them) and the
// operands of a settings subcommand into invocation.change; the usage error when refused.
QString ParseSettingsOptions(Invocation& invocation, const QStringList& options,
                             const QStringList& operands, bool yes);

// The settings' lines, "mode: ", "lock-on time: " and "protective pause: ", with the values as
// the summary shows them.
QStringList OperatingSettingsLines(const OperatingSettings& settings);

// Runs a settings subcommand: reads and prints, or writes what invocation.change asks for.
// Exit status 0 done, 1 failed or refused.
int RunSettingsCommand(Link& link, const Invocation& invocation, ConsoleFeedback& feedback);
