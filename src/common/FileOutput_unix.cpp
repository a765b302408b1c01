#include "common/FileOutput.h"

#include "common/SystemName.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

bool failWithErrno(QString* reason, int error)
{
    return fail(reason, qt_error_string(error));
}

// Closes a file descriptor when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes it now, so that an error of the close itself is seen; errno tells it.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Writes all of bytes; on failure errno tells why.
bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count == 0)
                errno = EIO;
            return false;
        }
        done += count;
    }
    return true;
}

// What stands at path, the link itself for a link; false where nothing does.
bool statusOf(const QString& path, struct stat& status, bool followLink = true)
{
    const QByteArray name = SystemName(path);
    return (followLink ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) ==
           0;
}

// Replacing a device node or a pipe with a regular file would break it for everyone; a folder
// is left to the replace, which refuses it.
bool isWrittenInPlace(const QString& path)
{
    struct stat target
    {
    };
    return statusOf(path, target) && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode);
}

bool writeInPlace(const QString& path, const QByteArray& bytes, QString* reason)
{
    Descriptor file(::open(SystemName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (file.get() < 0 || !writeAll(file.get(), bytes))
        return failWithErrno(reason, errno);
    return true;
}

// A link is kept, and the file it leads to is replaced.
QString replacedFile(const QString& path)
{
    struct stat link
    {
    }, target{};
    if (!statusOf(path, link, false) || !S_ISLNK(link.st_mode) || !statusOf(path, target))
        return path;
    char resolved[PATH_MAX];
    return ::realpath(SystemName(path).constData(), resolved) ? NameFromSystem(resolved) : path;
}

// The folder that holds path, as the system reaches it.
QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

const QByteArray TemporaryMark = QByteArrayLiteral(".zelvo-save-");

bool processIsGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// What saves killed halfway left in the folder: their processes are gone. A process alive
// under such an id (perhaps another one that got the id since) keeps its file.
void removeTemporariesOfGoneProcesses(const QString& folder)
{
    const int folderFd = ::open(SystemName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const entries = folderFd < 0 ? nullptr : ::fdopendir(folderFd);
    if (!entries) {
        if (folderFd >= 0)
            ::close(folderFd);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArrayView name(entry->d_name);
        const qsizetype mark = name.lastIndexOf(TemporaryMark);
        if (mark < 0)
            continue;
        bool isNumber = false;
        const qint64 pid = name.sliced(mark + TemporaryMark.size()).toLongLong(&isNumber);
        struct stat status
        {
        };
        if (isNumber && pid != ::getpid() &&
            ::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && processIsGone(pid))
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(entries);
}

// Writes bytes whole into a new file of that name, with the permissions of the regular file
// `keepModeOf` stands for (-1: none); removed again on failure.
bool writeTemporary(const QByteArray& name, const QByteArray& bytes, int keepModeOf,
                    QString* reason)
{
    // One left by an earlier process of this same id is as stale as any other.
    ::unlink(name.constData());
    Descriptor file(
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.get() < 0)
        return failWithErrno(reason, errno);
    if (keepModeOf >= 0)
        ::fchmod(file.get(), mode_t(keepModeOf));
    if (writeAll(file.get(), bytes) && ::fsync(file.get()) == 0 && file.close())
        return true;
    const int error = errno;
    ::unlink(name.constData());
    return failWithErrno(reason, error);
}

// The permissions of the regular file at target, or -1; the new file takes them, as an editor's
// save keeps them.
int permissionsOf(const QString& target)
{
    struct stat old
    {
    };
    if (statusOf(target, old) && S_ISREG(old.st_mode))
        return int(old.st_mode & 07777);
    return -1;
}

bool replaceWith(const QString& path, const QByteArray& bytes, QString* reason)
{
    const QString target = replacedFile(path);
    if (IsFolder(target))
        return failWithErrno(reason, EISDIR);
    removeTemporariesOfGoneProcesses(folderOf(target));
    const QByteArray temporary = SystemName(SaveTemporaryName(target, ::getpid()));
    if (!writeTemporary(temporary, bytes, permissionsOf(target), reason))
        return false;
    if (::rename(temporary.constData(), SystemName(target).constData()) == 0)
        return true;
    const int error = errno;
    ::unlink(temporary.constData());
    return failWithErrno(reason, error);
}

// path with "_n" before the extension of its file name.
QString numberedName(const QString& path, int n)
{
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= nameStart)
        dot = path.size();
    return path.left(dot) + u'_' + QString::number(n) + path.mid(dot);
}

// Enough for every attempt a person could make in one second.
constexpr int MaxNumberedNames = 1000;

QByteArray lineBreakOf(const QByteArray& line)
{
    return line.endsWith("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// Holds the lock of a folder's appends: flock on the folder itself, so that no lock file stands
// beside the journals, and so that it holds across the rename that replaces a journal. Waits a
// while for another writer, then gives up rather than hang behind a process that stopped.
class FolderLock
{
public:
    explicit FolderLock(const QString& folder)
        : folder_(::open(SystemName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (folder_.get() < 0) {
            error_ = errno;
            return;
        }
        for (int attempt = 0; attempt < MaxLockAttempts; ++attempt) {
            if (::flock(folder_.get(), LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            ::usleep(LockPauseMicroseconds);
        }
        error_ = errno;
    }
    // The descriptor's close lets the lock go.

    bool held(QString* reason) const
    {
        if (error_ == 0)
            return true;
        if (error_ == EWOULDBLOCK)
            return fail(reason, QStringLiteral("Datoteku dugo zauzima drugi proces."));
        return failWithErrno(reason, error_);
    }

private:
    static constexpr int MaxLockAttempts = 2000;
    static constexpr useconds_t LockPauseMicroseconds = 5000; // ten seconds in all

    Descriptor folder_;
    int error_ = 0;
};

// The whole contents of the regular file at path, none for a path where nothing stands; false
// for anything else, which the journals refuse: a link is not followed, a pipe is not waited on.
bool readJournal(const QString& path, QByteArray& bytes, QString* reason)
{
    Descriptor file(
        ::open(SystemName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return errno == ENOENT || failWithErrno(reason, errno);
    struct stat info
    {
    };
    if (::fstat(file.get(), &info) != 0)
        return failWithErrno(reason, errno);
    if (S_ISDIR(info.st_mode))
        return failWithErrno(reason, EISDIR);
    if (!S_ISREG(info.st_mode))
        return fail(reason, QStringLiteral("Nije obična datoteka."));
    bytes.resize(qsizetype(info.st_size));
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t count = ::read(file.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return failWithErrno(reason, errno);
        if (count == 0) { // cut short meanwhile by hand
            bytes.resize(done);
            break;
        }
        done += count;
    }
    return true;
}

} // namespace

QString SaveTemporaryName(const QString& path, qint64 pid)
{
    return path + QLatin1StringView(TemporaryMark) + QString::number(pid);
}

bool WriteOutputFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    return isWrittenInPlace(path) ? writeInPlace(path, bytes, reason)
                                  : replaceWith(path, bytes, reason);
}

QString WriteNewFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    // Written whole under a temporary name first, so that a process killed halfway leaves no
    // short file under a snapshot's name.
    removeTemporariesOfGoneProcesses(folderOf(path));
    const QByteArray temporary = SystemName(SaveTemporaryName(path, ::getpid()));
    if (!writeTemporary(temporary, bytes, -1, reason))
        return {};
    for (int n = 1; n <= MaxNumberedNames; ++n) {
        const QString candidate = n == 1 ? path : numberedName(path, n);
        // The rename refuses a name where anything stands, a link too, wherever it leads.
        if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD,
                        SystemName(candidate).constData(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    ::unlink(temporary.constData());
    failWithErrno(reason, error);
    return {};
}

bool AppendWholeLine(const QString& path, const QByteArray& firstLines, const QByteArray& line,
                     QString* reason)
{
    const FolderLock lock(folderOf(path));
    QByteArray bytes;
    if (!lock.held(reason) || !readJournal(path, bytes, reason))
        return false;
    if (bytes.isEmpty())
        bytes = firstLines;
    else if (!line.isEmpty() && !bytes.endsWith('\n'))
        bytes += lineBreakOf(line);
    bytes += line;
    // Also when nothing is added: the check that the file takes lines is that it can be
    // written anew.
    return replaceWith(path, bytes, reason);
}
