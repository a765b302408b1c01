#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

// Files that are not regular files, for tests of what the program reads and writes.

// A character device node such as null (1, 3) or full (1, 7). Where the system lets the test
// make one (as root) it is the test's own in folder, so that a faulty save replaces only that;
// elsewhere it is the system's own, which an ordinary user cannot replace.
inline QString CharacterDevice(const QString& folder, const char* name, unsigned major,
                               unsigned minor)
{
    const QString own = folder + u'/' + QString::fromLatin1(name);
    if (::mknod(QFile::encodeName(own).constData(), S_IFCHR | 0666, makedev(major, minor)) == 0)
        return own;
    return QStringLiteral("/dev/") + QString::fromLatin1(name);
}

inline bool IsCharacterDevice(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

inline bool IsPipe(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// A named pipe with a reader that collects everything written into it. The pipe holds a
// writer of its own until received(), so that the reader ends there even when the writer never
// came or replaced the pipe.
class PipeReader
{
public:
    explicit PipeReader(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) != 0)
            return;
        const int reading = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        holder_ = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        ::fcntl(reading, F_SETFL, ::fcntl(reading, F_GETFL) & ~O_NONBLOCK);
        reader_ = std::thread([this, reading] {
            char buffer[4096];
            for (ssize_t count; (count = ::read(reading, buffer, sizeof buffer)) > 0;)
                received_.append(buffer, count);
            ::close(reading);
        });
    }
    ~PipeReader() { received(); }

    // What the pipe carried, once every writer has closed it.
    QByteArray received()
    {
        if (holder_ >= 0)
            ::close(holder_);
        holder_ = -1;
        if (reader_.joinable())
            reader_.join();
        return received_;
    }

private:
    int holder_ = -1;
    QByteArray received_;
    std::thread reader_;
};
