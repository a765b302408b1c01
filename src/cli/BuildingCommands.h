#pragma once

#include "cli/CommandLine.h"

#include <QStringList>

// building [--simulated NAME=STATE]... [--data-folder DIR] [--password-stdin] SUBCOMMAND ...
// with the subcommands adopt, status, apply, lost, show, register and history.
ParsedCommandLine ParseBuildingCommandLine(const QStringList& arguments);

// Runs one building command; returns the tool's exit status.
int RunBuildingCommand(const Invocation& invocation);
