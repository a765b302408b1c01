#include "app/CheckPrevious.h"

#include "device/Feedback.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr const char* NamePrefix = "zelvo40dx-instance-";
constexpr int HashDigits = 32;
constexpr int BlockSize = 8;
// Byte ranges of the block file's locks: every holder shares the block's bytes; one step at a
// time holds the byte after them.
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

bool lockStep(int fd)
{
    return setLock(fd, F_WRLCK, StepByte, 1, true);
}
void unlockStep(int fd)
{
    setLock(fd, F_UNLCK, StepByte, 1, false);
}

struct StepUnlocker
{
    int fd;
    ~StepUnlocker() { unlockStep(fd); }
};

bool refersToPath(int fd, const QByteArray& path)
{
    struct stat opened = {};
    struct stat named = {};
    return fstat(fd, &opened) == 0 && stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Opens (creating when missing) the block file and takes the step lock. The last holder of a
// block removes its file under the step lock, so a file opened just before that is retried.
int openBlockFileForStep(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        const int fd = open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd == -1)
            throwSystemError(QStringLiteral("Cannot create the instance block %1").arg(path));
        if (!lockStep(fd)) {
            const int error = errno;
            close(fd);
            errno = error;
            throwSystemError(QStringLiteral("Cannot lock the instance block %1").arg(path));
        }
        if (refersToPath(fd, encoded))
            return fd;
        close(fd);
    }
    errno = EAGAIN;
    throwSystemError(QStringLiteral("Cannot create the instance block %1").arg(path));
}

std::optional<CheckPrevious::InstanceBlock> readBlock(int fd)
{
    unsigned char bytes[BlockSize];
    if (pread(fd, bytes, BlockSize, 0) != BlockSize)
        return std::nullopt;
    return CheckPrevious::InstanceBlock{qFromLittleEndian<std::uint32_t>(bytes),
                                        qFromLittleEndian<std::int32_t>(bytes + 4)};
}

bool writeBlock(int fd, const CheckPrevious::InstanceBlock& block)
{
    unsigned char bytes[BlockSize];
    qToLittleEndian(block.window, bytes);
    qToLittleEndian(block.count, bytes + 4);
    return pwrite(fd, bytes, BlockSize, 0) == BlockSize;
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

void sendActivationRequest(const QString& socketPath)
{
    const auto address = socketAddress(socketPath);
    if (!address)
        return;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd == -1)
        return;
    // Never waits: a running instance that does not read its requests must not hold this
    // start up.
    sendto(fd, ActivationRequest, sizeof ActivationRequest, MSG_DONTWAIT | MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    close(fd);
}

} // namespace

CheckPrevious::CheckPrevious(QString executablePath, QString folder, QObject* parent)
    : QObject(parent),
      executablePath_(executablePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                               : std::move(executablePath)),
      blockPath_((folder.isEmpty() ? RuntimeFolder() : folder) + QLatin1Char('/') +
                 PlatformName(BlockName(executablePath_)))
{
}

CheckPrevious::~CheckPrevious()
{
    ExitStep();
}

QString CheckPrevious::BlockName(const QString& executablePath)
{
    QString name = executablePath;
    return name.remove(QLatin1Char('\\'));
}

QString CheckPrevious::PlatformName(const QString& blockName)
{
    const QByteArray hash =
        QCryptographicHash::hash(blockName.toUtf8(), QCryptographicHash::Sha256).toHex();
    // Half of the 64 hex digits keeps the name at 51 characters. Length matters because the
    // activation address adds nine more and must still fit into a socket address.
    return QLatin1String(NamePrefix) + QString::fromLatin1(hash.left(HashDigits));
}

QString CheckPrevious::RuntimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

std::uint32_t CheckPrevious::applicationWindow() const
{
    return static_cast<std::uint32_t>(QCoreApplication::applicationPid());
}

QString CheckPrevious::activationSocketPath(std::uint32_t window) const
{
    return blockPath_ + QLatin1Char('.') +
           QStringLiteral("%1").arg(window, 8, 16, QLatin1Char('0'));
}

bool CheckPrevious::CheckPreviousInstance(std::uint32_t window, int allowed)
{
    blockFd_ = openBlockFileForStep(blockPath_);
    const StepUnlocker stepUnlocker{blockFd_};

    if (setLock(blockFd_, F_WRLCK, HolderStart, HolderLength, false)) {
        // No other process holds the block: it did not exist, and whatever an earlier holder
        // left in the file is stale.
        if (!registerIn(InstanceBlock{}, window))
            throwSystemError(QStringLiteral("Cannot create the instance block %1").arg(blockPath_));
        setLock(blockFd_, F_RDLCK, HolderStart, HolderLength, false);
        return false;
    }
    if (errno != EAGAIN && errno != EACCES)
        throwSystemError(QStringLiteral("Cannot lock the instance block %1").arg(blockPath_));

    // The block exists. Nobody holds it exclusively outside a step, so this cannot conflict.
    if (!setLock(blockFd_, F_RDLCK, HolderStart, HolderLength, false))
        return true;
    const std::optional<InstanceBlock> current = readBlock(blockFd_);
    if (!current)
        return true;
    if (current->count < allowed)
        return !registerIn(*current, window);
    sendActivationRequest(activationSocketPath(current->window));
    return true;
}

bool CheckPrevious::registerIn(InstanceBlock block, std::uint32_t window)
{
    block.window = window;
    block.count += 1;
    if (!writeBlock(blockFd_, block))
        return false;
    instanceCounted_ = true;
    listenForActivation(window);
    return true;
}

std::optional<int> CheckPrevious::guardStart(Feedback& feedback)
{
    try {
        if (!CheckPreviousInstance(applicationWindow(), AllowedInstances))
            return std::nullopt;
        feedback.beep();
        return 0;
    } catch (const std::system_error& error) {
        feedback.error(QStringLiteral("Sistemska greška. Kod: %1.\r%2")
                           .arg(error.code().value())
                           .arg(QString::fromLocal8Bit(error.what())));
        return 1;
    }
}

void CheckPrevious::ExitStep()
{
    stopListening();
    if (blockFd_ != -1 && lockStep(blockFd_)) {
        if (instanceCounted_) {
            if (std::optional<InstanceBlock> current = readBlock(blockFd_)) {
                current->count -= 1;
                writeBlock(blockFd_, *current);
            }
        }
        // Only the last holder can lock the block's bytes exclusively; it takes the file along.
        if (setLock(blockFd_, F_WRLCK, HolderStart, HolderLength, false))
            unlink(QFile::encodeName(blockPath_).constData());
        unlockStep(blockFd_);
    }
    if (blockFd_ != -1)
        close(blockFd_);
    blockFd_ = -1;
    instanceCounted_ = false;
}

std::optional<CheckPrevious::InstanceBlock> CheckPrevious::block() const
{
    if (blockFd_ == -1)
        return std::nullopt;
    return readBlock(blockFd_);
}

void CheckPrevious::listenForActivation(std::uint32_t window)
{
    const QString path = activationSocketPath(window);
    const auto address = socketAddress(path);
    if (!address) {
        qWarning("Path too long for the activation socket: %s", qPrintable(path));
        return;
    }
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd == -1)
        return;
    // A socket left by a killed process with the same identifier is no one's any more.
    unlink(address->sun_path);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == -1) {
        qWarning("Cannot open the activation socket %s: %s", qPrintable(path),
                 std::strerror(errno));
        close(fd);
        return;
    }
    socketFd_ = fd;
    socketPath_ = path;
    socketNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(socketNotifier_, &QSocketNotifier::activated, this,
            &CheckPrevious::readActivationRequests);
}

void CheckPrevious::stopListening()
{
    if (socketFd_ == -1)
        return;
    delete socketNotifier_;
    socketNotifier_ = nullptr;
    close(socketFd_);
    socketFd_ = -1;
    unlink(QFile::encodeName(socketPath_).constData());
    socketPath_.clear();
}

void CheckPrevious::readActivationRequests()
{
    bool requested = false;
    char datagram[sizeof ActivationRequest];
    ssize_t received;
    while ((received = recv(socketFd_, datagram, sizeof datagram, MSG_DONTWAIT | MSG_TRUNC)) >= 0) {
        if (received == ssize_t(sizeof ActivationRequest) &&
            std::memcmp(datagram, ActivationRequest, sizeof ActivationRequest) == 0)
            requested = true;
    }
    if (requested)
        emit activationRequested();
}
