#include "keys/FileOutput.h"

#include <QFile>
#include <QSaveFile>

namespace {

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

// Unbuffered, so that a write cut short (a full disk, a file size limit) shows at once and
// the next write gives the system's reason.
constexpr QIODevice::OpenMode WriteMode = QIODevice::WriteOnly | QIODevice::Unbuffered;

bool writeInPlace(const QString& path, const QByteArray& bytes, QString* reason)
{
    QFile file(path);
    const bool written = file.open(WriteMode) && writeAll(file, bytes);
    if (!written && reason)
        *reason = file.errorString();
    return written;
}

bool replaceWith(const QString& path, const QByteArray& bytes, QString* reason)
{
    QSaveFile file(path);
    const bool written = file.open(WriteMode) && writeAll(file, bytes) && file.commit();
    if (!written && reason)
        *reason = file.errorString();
    return written;
}

} // namespace

bool WriteOutputFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    return IsWrittenInPlace(path) ? writeInPlace(path, bytes, reason)
                                  : replaceWith(path, bytes, reason);
}
