#include "common/RegularFile.h"

#include "common/Counted.h"

#include <QFileInfo>

#include <algorithm>

namespace {

bool fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

QString LargerThanText(qint64 maxSize)
{
    return QStringLiteral("veća od ") + Counted(maxSize, CountedNoun::Byte, CountCase::Genitive);
}

bool OpenRegularFile(QFile& file, qint64 maxSize, QString* reason)
{
    if (const QFileInfo info(file.fileName()); info.exists() && !info.isFile())
        return fail(reason, QStringLiteral("nije obična datoteka"));
    if (!file.open(QIODevice::ReadOnly))
        return fail(reason, file.errorString());
    if (file.size() > maxSize)
        return fail(reason, LargerThanText(maxSize));
    return true;
}

bool ReadRegularFile(const QString& path, qint64 maxSize, QByteArray& bytes, QString* reason)
{
    QFile file(path);
    if (!OpenRegularFile(file, maxSize, reason))
        return false;
    QByteArray read;
    // The size at the start, which a file that grows meanwhile passes.
    read.reserve(std::min(file.size(), maxSize) + 1);
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 count = 0;
    while ((count = file.read(piece.data(), piece.size())) > 0) {
        read.append(piece.constData(), count);
        if (read.size() > maxSize)
            return fail(reason, LargerThanText(maxSize));
    }
    if (count < 0)
        return fail(reason, file.errorString());
    bytes = std::move(read);
    return true;
}
