/*
 * Runs git as a child process, collects its output and exit state, and builds on that the operator
 * lookup and the commits in a shared data folder. RunGit is a GitCall finished at once; a caller
 * that holds a GitCall itself lets git run on until finish() or the destructor.
 * CommitInSharedFolder takes the repository lock, then stages, compares and commits, and turns a
 * failed add or commit into its message through GitResult::reason().
 */
#include "common/GitProcess.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QThread>

#include <sys/file.h>

QString GitResult::text() const
{
    QString text = QString::fromUtf8(out);
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QString GitResult::reason() const
{
    // Checked first, as the other fields only hold their defaults when git never ran.
    if (!started)
        return QStringLiteral("program git nije pokrenut (da li je instaliran?)");
    if (timedOut)
        return QStringLiteral("git nije odgovorio za %1 s").arg(GitTimeoutMs / 1000);
    const QStringList lines = QString::fromUtf8(err).trimmed().split(u'\n', Qt::SkipEmptyParts);
    // Searched from the end, but hints may follow the real message: for "error: failed to push"
    // and then "hint: fetch first", the error line is returned, not the hint.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(QStringLiteral("fatal:")) ||
            line->startsWith(QStringLiteral("error:")))
            return line->trimmed();
    }
    return lines.isEmpty() ? QStringLiteral("git je završio sa kodom %1").arg(exitCode)
                           : lines.last().trimmed();
}

GitCall::GitCall(const QString& folder, const QStringList& arguments, int timeoutMs,
                 const QProcessEnvironment& extra, const QByteArray& input)
    : git_(std::make_unique<QProcess>()), deadline_(timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    // Git's messages are read for what happened (a refused push); in English they stay the same.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // Inserted last, so that a variable in extra wins over the ones set above.
    environment.insert(extra);
    git_->setProcessEnvironment(environment);
    git_->setWorkingDirectory(folder);
    if (input.isEmpty())
        git_->setStandardInputFile(QProcess::nullDevice());
    git_->start(QStringLiteral("git"), arguments);
    // Start and finish draw on one deadline: when starting takes 200 of 30000 ms, finish() has
    // 29800 left.
    if (!git_->waitForStarted(int(deadline_.remainingTime()))) {
        // Storing a result here keeps finish() and the destructor from waiting for a process that
        // never ran.
        result_ = GitResult();
        return;
    }
    if (!input.isEmpty()) {
        git_->write(input);
        // Git sees the end of its input only when the channel closes; a command that reads to the
        // end would otherwise wait until the deadline.
        git_->closeWriteChannel();
    }
}

GitCall::~GitCall()
{
    finish();
}

GitResult GitCall::finish()
{
    if (result_)
        return *result_;
    GitResult result;
    result.started = true;
    if (!git_->waitForFinished(int(deadline_.remainingTime()))) {
        result.timedOut = true;
        git_->kill();
        // The killed process must be gone before its exit status and remaining output are read
        // below.
        git_->waitForFinished(-1);
    }
    // After a crash or a kill there is no meaningful exit code; -1 keeps ok() false.
    result.exitCode = git_->exitStatus() == QProcess::NormalExit ? git_->exitCode() : -1;
    result.out = git_->readAllStandardOutput();
    result.err = git_->readAllStandardError();
    result_ = result;
    return result;
}

GitResult RunGit(const QString& folder, const QStringList& arguments, int timeoutMs,
                 const QProcessEnvironment& extra, const QByteArray& input)
{
    return GitCall(folder, arguments, timeoutMs, extra, input).finish();
}

QString SharingOperator(const QString& dataFolder)
{
    // Read again only when the configuration changed: sharing may begin while a window is open.
    struct Known
    {
        QDateTime changed;
        QString name;
    };
    static QMutex mutex;
    static QHash<QString, Known> known;
    const QString config = dataFolder + QStringLiteral("/.git/config");
    const QFileInfo file(config);
    if (!file.isFile())
        return {};
    // Held while git runs as well: entry refers into known, and another thread's insertion could
    // move it.
    QMutexLocker lock(&mutex);
    Known& entry = known[config];
    if (entry.changed != file.lastModified()) {
        // Noted before the read, so a change made while git runs carries a newer time and is read
        // at the next call.
        entry.changed = file.lastModified();
        entry.name = RunGit(dataFolder, {QStringLiteral("config"), QStringLiteral("--file"), config,
                                         QStringLiteral("user.name")})
                         .text();
    }
    return entry.name;
}

RepositoryLock::RepositoryLock(const QString& dataFolder)
    : file_(dataFolder + QStringLiteral("/.git/zelvo.lock"))
{
    if (!file_.open(QIODevice::ReadWrite)) // opened close-on-exec: no git inherits it
        return;
    const QDeadlineTimer deadline(20000);
    // Tried every 20 ms without blocking, since a blocking flock has no time limit of its own. On
    // expiry locked_ stays false, so callers must check it.
    while (!(locked_ = ::flock(file_.handle(), LOCK_EX | LOCK_NB) == 0) && !deadline.hasExpired())
        QThread::msleep(20);
}

QString CommitInSharedFolder(const QString& dataFolder, const QStringList& paths,
                             const QString& message, bool evenUnchanged)
{
    if (!QFileInfo(dataFolder + QStringLiteral("/.git")).isDir())
        return {};
    QStringList relative;
    const QDir top(dataFolder);
    for (const QString& path : paths) {
        const QString inside = top.relativeFilePath(QFileInfo(path).absoluteFilePath());
        // With the data folder /d, /d/a/b.txt becomes a/b.txt and is kept, while /e/x becomes
        // ../e/x and is dropped.
        if (!inside.startsWith(QStringLiteral("..")))
            relative.append(inside);
    }
    // Without a path, "add -A" would stage the whole working tree.
    if (relative.isEmpty())
        return {};
    RepositoryLock lock(dataFolder);
    if (!lock.locked())
        return QStringLiteral("spremište je zauzeto; izmena će biti sačuvana pri sledećoj "
                              "sinhronizaciji");
    const GitResult add = RunGit(dataFolder, QStringList{"add", "-A", "--"} + relative);
    if (!add.ok())
        return add.reason();
    // "diff --quiet" exits with 0 when the index equals the last commit for these paths, so ok()
    // means there is nothing to commit.
    if (RunGit(dataFolder, QStringList{"diff", "--cached", "--quiet", "--"} + relative).ok()) {
        if (!evenUnchanged)
            return {};
        const GitResult note =
            RunGit(dataFolder, {"commit", "--quiet", "--allow-empty", "-m", message});
        return note.ok() ? QString() : note.reason();
    }
    // Naming the paths limits the commit to them; what is staged elsewhere stays staged.
    const GitResult commit =
        RunGit(dataFolder, QStringList{"commit", "--quiet", "-m", message, "--"} + relative);
    return commit.ok() ? QString() : commit.reason();
}
