/*
 * Reads a whole regular file into memory under a size cap. openRegularFile checks type and size on
 * the open descriptor, then ReadRegularFile reads in pieces and checks the cap again as the bytes
 * arrive. Failures pass through fail, which fills the optional reason.
 */
#include "common/RegularFile.h"

#include "common/Counted.h"
#include "common/SystemName.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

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

// Opens the file at path for reading when it is a regular file of at most maxSize bytes; a pipe
// is not waited on.
bool openRegularFile(const QString& path, QFile& file, qint64 maxSize, QString* reason)
{
    // O_NONBLOCK lets the open of a pipe without a writer return at once, so that the type check
    // below can refuse it.
    const int fd = ::open(SystemName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(reason, qt_error_string(errno));
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // The zeroed st_mode tells a failed fstat from a file of another type. errno is read
        // before close can change it.
        const QString refusal = S_ISREG(status.st_mode) || status.st_mode == 0
                                    ? qt_error_string(errno)
                                    : QStringLiteral("nije obična datoteka");
        ::close(fd);
        return fail(reason, refusal);
    }
    // From here the QFile owns fd and closes it; only when this open fails is it closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(reason, file.errorString());
    }
    if (file.size() > maxSize)
        return fail(reason, LargerThanText(maxSize));
    return true;
}

} // namespace

QString LargerThanText(qint64 maxSize)
{
    return QStringLiteral("veća od ") + Counted(maxSize, CountedNoun::Byte, CountCase::Genitive);
}

bool ReadRegularFile(const QString& path, qint64 maxSize, QByteArray& bytes, QString* reason)
{
    QFile file;
    if (!openRegularFile(path, file, maxSize, reason))
        return false;
    QByteArray read;
    // The size at the start, which a file that grows meanwhile passes.
    read.reserve(std::min(file.size(), maxSize) + 1);
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 count = 0;
    while ((count = file.read(piece.data(), piece.size())) > 0) {
        read.append(piece.constData(), count);
        // Checked after each piece, so memory passes the cap by at most 64 KiB.
        if (read.size() > maxSize)
            return fail(reason, LargerThanText(maxSize));
    }
    if (count < 0)
        return fail(reason, file.errorString());
    // Assigned only on success; a failed read leaves the caller's bytes as they were.
    bytes = std::move(read);
    return true;
}
