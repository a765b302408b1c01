#include "common/FileOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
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

QByteArray nativeName(const QString& path)
{
    return QFile::encodeName(path);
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

bool writeAll(QIODevice& device, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 count = device.write(bytes.constData() + done, bytes.size() - done);
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

// Replacing a device node or a pipe with a regular file would break it for everyone; a folder
// is left to the replace, which refuses it.
bool isWrittenInPlace(const QString& path)
{
    const QFileInfo target(path);
    return target.exists() && !target.isFile() && !target.isDir();
}

bool writeInPlace(const QString& path, const QByteArray& bytes, QString* reason)
{
    // Unbuffered, so that a write cut short shows at once and the next write gives the reason.
    QFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && writeAll(file, bytes);
    if (!written && reason)
        *reason = file.errorString();
    return written;
}

// A link is kept, and the file it leads to is replaced.
QString replacedFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
}

const QString TemporaryMark = QStringLiteral(".zelvo-save-");

bool processIsGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// What saves killed halfway left in the folder: their processes are gone. A process alive
// under such an id (perhaps another one that got the id since) keeps its file.
void removeTemporariesOfGoneProcesses(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({u'*' + TemporaryMark + u'*'}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        bool isNumber = false;
        const qint64 pid =
            name.mid(name.lastIndexOf(TemporaryMark) + TemporaryMark.size()).toLongLong(&isNumber);
        if (isNumber && pid != ::getpid() && processIsGone(pid))
            QFile::remove(dir.filePath(name));
    }
}

// The new file takes the old one's permissions, as an editor's save keeps them.
void keepPermissions(int fd, const QString& target)
{
    struct stat old
    {
    };
    if (::stat(nativeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
}

bool replaceWith(const QString& path, const QByteArray& bytes, QString* reason)
{
    const QString target = replacedFile(path);
    if (QFileInfo(target).isDir())
        return failWithErrno(reason, EISDIR);
    removeTemporariesOfGoneProcesses(QFileInfo(target).absolutePath());
    const QString temporary = SaveTemporaryName(target, ::getpid());
    const QByteArray temporaryName = nativeName(temporary);
    // One left by an earlier process of this same id is as stale as any other.
    ::unlink(temporaryName.constData());
    Descriptor file(::open(temporaryName.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.get() < 0)
        return failWithErrno(reason, errno);
    keepPermissions(file.get(), target);
    const bool written = writeAll(file.get(), bytes) && ::fsync(file.get()) == 0 && file.close() &&
                         ::rename(temporaryName.constData(), nativeName(target).constData()) == 0;
    if (written)
        return true;
    const int error = errno;
    ::unlink(temporaryName.constData());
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

// Whether the last byte of the file is a line feed; an empty file counts as ending in one.
bool endsInLineBreak(int fd, off_t size)
{
    char last = '\n';
    return size == 0 || (::pread(fd, &last, 1, size - 1) == 1 && last == '\n');
}

QByteArray lineBreakOf(const QByteArray& line)
{
    return line.endsWith("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

} // namespace

QString SaveTemporaryName(const QString& path, qint64 pid)
{
    return path + TemporaryMark + QString::number(pid);
}

bool WriteOutputFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    return isWrittenInPlace(path) ? writeInPlace(path, bytes, reason)
                                  : replaceWith(path, bytes, reason);
}

QString WriteNewFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    for (int n = 1; n <= MaxNumberedNames; ++n) {
        const QString candidate = n == 1 ? path : numberedName(path, n);
        const QByteArray name = nativeName(candidate);
        // O_EXCL also refuses a link at the name, wherever it leads.
        Descriptor file(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file.get() < 0 && errno == EEXIST)
            continue;
        if (file.get() < 0) {
            failWithErrno(reason, errno);
            return {};
        }
        if (writeAll(file.get(), bytes) && ::fsync(file.get()) == 0 && file.close())
            return candidate;
        const int error = errno;
        ::unlink(name.constData());
        failWithErrno(reason, error);
        return {};
    }
    failWithErrno(reason, EEXIST);
    return {};
}

bool AppendWholeLine(const QString& path, const QByteArray& firstLines, const QByteArray& line,
                     QString* reason)
{
    // Not blocking, so that a pipe at the path is refused rather than waited on.
    Descriptor file(::open(nativeName(path).constData(),
                           O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                           0666));
    if (file.get() < 0)
        return failWithErrno(reason, errno);
    struct stat info
    {
    };
    if (::fstat(file.get(), &info) != 0)
        return failWithErrno(reason, errno);
    if (!S_ISREG(info.st_mode))
        return fail(reason, QStringLiteral("Nije obična datoteka."));
    QByteArray bytes;
    if (info.st_size == 0)
        bytes = firstLines;
    else if (!line.isEmpty() && !endsInLineBreak(file.get(), info.st_size))
        bytes = lineBreakOf(line);
    bytes += line;
    // One write takes the whole line unless the disk fills or a size limit strikes.
    if (writeAll(file.get(), bytes))
        return true;
    const int error = errno;
    if (::ftruncate(file.get(), info.st_size) != 0)
        return fail(reason, qt_error_string(error) + QStringLiteral("; ") + qt_error_string(errno));
    return failWithErrno(reason, error);
}
