#pragma once

#include "cli/CommandLine.h"

#include <QStringList>

// portfolio [--data-folder DIR] status | find TEXT
ParsedCommandLine ParsePortfolioCommandLine(const QStringList& arguments);

// Runs one portfolio command; returns the tool's exit status.
int RunPortfolioCommand(const Invocation& invocation);
