#include "common/SystemName.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace {

NameEncoder encoder = nullptr;
NameDecoder decoder = nullptr;

} // namespace

QByteArray SystemName(const QString& path)
{
    return encoder ? encoder(path) : QFile::encodeName(path);
}

QString NameFromSystem(QByteArrayView name)
{
    return decoder ? decoder(name) : QFile::decodeName(name.toByteArray());
}

void SetSystemNameCharset(NameEncoder encode, NameDecoder decode)
{
    encoder = encode;
    decoder = decode;
}

namespace {

bool statusOf(const QString& path, struct stat& status)
{
    return ::stat(SystemName(path).constData(), &status) == 0;
}

} // namespace

bool IsRegularFile(const QString& path)
{
    struct stat status
    {
    };
    return statusOf(path, status) && S_ISREG(status.st_mode);
}

bool IsFolder(const QString& path)
{
    struct stat status
    {
    };
    return statusOf(path, status) && S_ISDIR(status.st_mode);
}

bool PathExists(const QString& path)
{
    struct stat status
    {
    };
    return statusOf(path, status);
}

bool MakeFolders(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (IsFolder(path))
        return true;
    const qsizetype slash = path.lastIndexOf(u'/', path.endsWith(u'/') ? -2 : -1);
    if (slash > 0 && !MakeFolders(path.left(slash)))
        return false;
    return ::mkdir(SystemName(path).constData(), 0777) == 0 || (errno == EEXIST && IsFolder(path));
}
