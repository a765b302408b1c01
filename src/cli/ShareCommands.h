#pragma once

#include "cli/CommandLine.h"

#include <QStringList>

// share [--data-folder DIR] SUBCOMMAND ... with the subcommands init, clone, sync, status, log,
// resolve and merge-file (git's merge driver).
ParsedCommandLine ParseShareCommandLine(const QStringList& arguments);

// Runs one share command; returns the tool's exit status.
int RunShareCommand(const Invocation& invocation);

// The data folder a command works in: --data-folder, or the documents folder's program folder.
QString DataFolderOf(const Invocation& invocation);

// Commits the paths as one change of the shared data folder; a failure is shown, never fatal:
// the change is on disk and the next sync commits it.
void CommitSharedChange(const QString& dataFolder, const QStringList& paths,
                        const QString& message);
