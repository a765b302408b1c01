#include "sim/StateFile.h"

#include "common/SystemName.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The state file's lock on POSIX systems: flock on the lock file, which the kernel drops with
// the process that holds it.

namespace sim {

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// The same file, not merely the same name.
bool sameFile(int fd, const QByteArray& path)
{
    struct stat opened
    {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Names this process in the lock file, for the message of a run that waits for it. The lock
// holds without it, also on a full disk.
bool writeHolder(int fd)
{
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    return ::ftruncate(fd, 0) == 0 &&
           ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) == ssize_t(pid.size());
}

} // namespace

StateFileLock::~StateFileLock()
{
    if (fd_ < 0)
        return;
    // Removed while still locked, so that a waiter that opened it meanwhile sees it replaced.
    if (const QByteArray name = SystemName(path_); sameFile(fd_, name))
        ::unlink(name.constData());
    ::close(fd_);
}

StateFileLock::Attempt StateFileLock::tryLock(QString* error)
{
    const QByteArray name = SystemName(path_);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail(error, QStringLiteral("Simulirani uređaj %1 nije dostupan: datoteka zaključavanja %2 "
                                   "nije napravljena: %3")
                        .arg(statePath(), path_, qt_error_string(errno)));
        return Attempt::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        if (reason == EWOULDBLOCK)
            fail(error, heldText(fd));
        else
            fail(error, QStringLiteral("Simulirani uređaj %1 nije dostupan: datoteka zaključavanja "
                                       "%2 nije zaključana: %3")
                            .arg(statePath(), path_, qt_error_string(reason)));
        ::close(fd);
        return reason == EWOULDBLOCK ? Attempt::Held : Attempt::Failed;
    }
    if (!sameFile(fd, name)) {
        ::close(fd);
        return Attempt::Replaced;
    }
    writeHolder(fd);
    fd_ = fd;
    return Attempt::Taken;
}

QString StateFileLock::heldText(int fd) const
{
    char text[32] = {};
    const ssize_t count = ::pread(fd, text, sizeof text - 1, 0);
    bool isNumber = false;
    const qint64 pid =
        QByteArray(text, std::max<ssize_t>(count, 0)).trimmed().toLongLong(&isNumber);
    if (isNumber && pid > 0)
        return QStringLiteral("Simulirani uređaj %1 koristi drugi proces (%2); pokušajte ponovo.")
            .arg(statePath())
            .arg(pid);
    return QStringLiteral("Simulirani uređaj %1 koristi drugi proces; pokušajte ponovo.")
        .arg(statePath());
}

} // namespace sim
