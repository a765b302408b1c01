#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QProcess;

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

// A git started now and waited for later, so that the program's other gits run meanwhile; its
// time limit counts from its start. Waited for at the latest when it goes.
class GitCall
{
public:
    // `extra` is added to the environment (the merge driver's hints, for one); `input` is git's
    // standard input.
    GitCall(const QString& folder, const QStringList& arguments, int timeoutMs = GitTimeoutMs,
            const QProcessEnvironment& extra = {}, const QByteArray& input = {});
    ~GitCall();
    GitCall(const GitCall&) = delete;
    GitCall& operator=(const GitCall&) = delete;

    GitResult finish();

private:
    std::unique_ptr<QProcess> git_;
    QDeadlineTimer deadline_;
    std::optional<GitResult> result_;
};

// A git run to its end.
GitResult RunGit(const QString& folder, const QStringList& arguments, int timeoutMs = GitTimeoutMs,
                 const QProcessEnvironment& extra = {}, const QByteArray& input = {});

// The operator named in the data folder's repository (its user.name), or an empty text where the
// folder is not shared. Read once per folder and process.
QString SharingOperator(const QString& dataFolder);

// One of the program's changes at a time in a data folder's repository: a save waits for a
// sync's merge, a sync for a save, up to 20 s. The lock is the system's on a file of its own in
// .git (apart from git's locks), so that it goes with a process that is killed.
class RepositoryLock
{
public:
    explicit RepositoryLock(const QString& dataFolder);
    bool locked() const { return locked_; }

private:
    QFile file_;
    bool locked_ = false;
};

// Commits the paths (files or folders in the data folder; others are not shared) as one change
// where the data folder is shared; nothing to commit is no fault, unless evenUnchanged asks for
// a commit that records a decision all the same. Returns why it could not, or an empty text.
QString CommitInSharedFolder(const QString& dataFolder, const QStringList& paths,
                             const QString& message, bool evenUnchanged = false);
