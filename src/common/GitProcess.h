#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The git program, run directly (never through a shell) in a repository's folder. Nobody is
// there to answer a question: git asks none (GIT_TERMINAL_PROMPT=0), and a call that does not
// end within the time given is stopped. Credentials stay git's own business.

constexpr int GitTimeoutMs = 30000;

struct GitResult
{
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool ok() const { return started && !timedOut && exitCode == 0; }
    // Standard output as text, its last line break taken off.
    QString text() const;
    // Why the call failed, for a message: git's own last words, or what stopped it.
    QString reason() const;
};

// `extra` is added to the environment (the merge driver's hints, for one); `input` is git's
// standard input.
GitResult RunGit(const QString& folder, const QStringList& arguments, int timeoutMs = GitTimeoutMs,
                 const QProcessEnvironment& extra = {}, const QByteArray& input = {});

// The operator named in the data folder's repository (its user.name), or an empty text where the
// folder is not shared. Read once per folder and process.
QString SharingOperator(const QString& dataFolder);
