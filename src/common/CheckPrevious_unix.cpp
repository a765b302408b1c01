#include "common/InstancePlatform.h"

#include <QFile>
#include <QSocketNotifier>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The shared block is a file holding its 8 bytes. Every process that holds the block keeps a
// shared open-file-description lock on bytes 0-7; a start that can lock them exclusively is the
// only holder. The kernel drops a killed process's locks, so a crash never locks out later
// starts. A step runs under an exclusive lock on byte 8. The activation channel is a datagram
// socket.

namespace {

constexpr int BlockSize = 8;
constexpr off_t HolderStart = 0;
constexpr off_t HolderLength = BlockSize;
constexpr off_t StepByte = BlockSize;
// A start that sees the file replaced under it tries again; each retry needs a whole exit of
// another process in between, so a few tries are plenty.
constexpr int OpenAttempts = 10;
constexpr char ActivationRequest[] = "raise";

[[noreturn]] void throwSystemError(const QString& what)
{
    throw std::system_error(errno, std::generic_category(), what.toStdString());
}

// Open-file-description locks: owned by the descriptor, not the process, so two guards in one
// process exclude each other too, and closing the descriptor (or dying) drops them.
bool setLock(int fd, short type, off_t start, off_t length, bool wait)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    int result;
    do {
        result = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (result == -1 && errno == EINTR);
    return result == 0;
}

bool refersToPath(int fd, const QByteArray& path)
{
    struct stat opened = {};
    struct stat named = {};
    return fstat(fd, &opened) == 0 && stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::optional<sockaddr_un> socketAddress(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address = {};
    if (encoded.size() >= int(sizeof address.sun_path))
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    return address;
}

} // namespace

// The last holder of a block removes its file under the step lock, so a file opened just before
// that is retried.
void SharedInstanceBlock::openForStep()
{
    const QByteArray encoded = QFile::encodeName(path_);
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        const int fd = open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd == -1)
            throwSystemError(QStringLiteral("Cannot create the instance block %1").arg(path_));
        handle_ = fd;
        if (!beginStep()) {
            const int error = errno;
            close();
            errno = error;
            throwSystemError(QStringLiteral("Cannot lock the instance block %1").arg(path_));
        }
        if (refersToPath(fd, encoded))
            return;
        close();
    }
    errno = EAGAIN;
    throwSystemError(QStringLiteral("Cannot create the instance block %1").arg(path_));
}

bool SharedInstanceBlock::beginStep()
{
    return setLock(handle_, F_WRLCK, StepByte, 1, true);
}

void SharedInstanceBlock::endStep()
{
    setLock(handle_, F_UNLCK, StepByte, 1, false);
}

bool SharedInstanceBlock::holdAlone()
{
    if (setLock(handle_, F_WRLCK, HolderStart, HolderLength, false))
        return true;
    if (errno != EAGAIN && errno != EACCES)
        throwSystemError(QStringLiteral("Cannot lock the instance block %1").arg(path_));
    return false;
}

bool SharedInstanceBlock::shareHold()
{
    return setLock(handle_, F_RDLCK, HolderStart, HolderLength, false);
}

std::optional<InstanceBlock> SharedInstanceBlock::read() const
{
    unsigned char bytes[BlockSize];
    if (pread(handle_, bytes, BlockSize, 0) != BlockSize)
        return std::nullopt;
    return InstanceBlock{qFromLittleEndian<std::uint32_t>(bytes),
                         qFromLittleEndian<std::int32_t>(bytes + 4)};
}

bool SharedInstanceBlock::write(const InstanceBlock& block)
{
    unsigned char bytes[BlockSize];
    qToLittleEndian(block.window, bytes);
    qToLittleEndian(block.count, bytes + 4);
    return pwrite(handle_, bytes, BlockSize, 0) == BlockSize;
}

void SharedInstanceBlock::remove()
{
    unlink(QFile::encodeName(path_).constData());
}

void SharedInstanceBlock::close()
{
    if (handle_ != -1)
        ::close(handle_);
    handle_ = -1;
}

bool ActivationChannel::listen(const QString& address)
{
    const auto socketPath = socketAddress(address);
    if (!socketPath) {
        qWarning("Path too long for the activation socket: %s", qPrintable(address));
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd == -1)
        return false;
    // A socket left by a killed process with the same identifier is no one's any more.
    unlink(socketPath->sun_path);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&*socketPath), sizeof *socketPath) == -1) {
        qWarning("Cannot open the activation socket %s: %s", qPrintable(address),
                 std::strerror(errno));
        ::close(fd);
        return false;
    }
    handle_ = fd;
    address_ = address;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ActivationChannel::readRequests);
    return true;
}

void ActivationChannel::stop()
{
    if (handle_ == -1)
        return;
    delete notifier_;
    notifier_ = nullptr;
    ::close(handle_);
    handle_ = -1;
    unlink(QFile::encodeName(address_).constData());
    address_.clear();
}

void ActivationChannel::request(const QString& address)
{
    const auto socketPath = socketAddress(address);
    if (!socketPath)
        return;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd == -1)
        return;
    // Never waits: a running instance that does not read its requests must not hold this
    // start up.
    sendto(fd, ActivationRequest, sizeof ActivationRequest, MSG_DONTWAIT | MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr*>(&*socketPath), sizeof *socketPath);
    ::close(fd);
}

void ActivationChannel::readRequests()
{
    bool requested = false;
    char datagram[sizeof ActivationRequest];
    ssize_t received;
    while ((received = recv(handle_, datagram, sizeof datagram, MSG_DONTWAIT | MSG_TRUNC)) >= 0) {
        if (received == ssize_t(sizeof ActivationRequest) &&
            std::memcmp(datagram, ActivationRequest, sizeof ActivationRequest) == 0)
            requested = true;
    }
    if (requested)
        emit this->requested();
}
