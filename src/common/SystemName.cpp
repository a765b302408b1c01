/*
 * Translates file names between text and the system's bytes, and does the file queries and folder
 * work that rest on it. Without a charset set, Qt's own conversion applies; SetSystemNameCharset
 * replaces both directions for the calls that follow.
 */
#include "common/SystemName.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString NameFromQt(const QString& name)
{
    // Encoding restores the bytes Qt had decoded, which the set decoder then reads in the right
    // charset.
    return decoder ? decoder(QFile::encodeName(name)) : name;
}

void SetSystemNameCharset(NameEncoder encode, NameDecoder decode)
{
    encoder = encode;
    decoder = decode;
}

namespace {

bool statusOf(const QString& path, struct stat& status)
{
    // False for any failure of stat, so a dangling link or an unreachable folder counts as absent.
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
    // Starting at -2 skips a trailing slash: "a/b/" finds the slash at 1 and makes "a" first. For
    // "/x" the slash is at 0, which ends the recursion.
    const qsizetype slash = path.lastIndexOf(u'/', path.endsWith(u'/') ? -2 : -1);
    if (slash > 0 && !MakeFolders(path.left(slash)))
        return false;
    // Another process may make the folder after the check above; EEXIST is then success, unless
    // something other than a folder stands there.
    return ::mkdir(SystemName(path).constData(), 0777) == 0 || (errno == EEXIST && IsFolder(path));
}

QStringList FileNamesIn(const QString& folder, QStringView suffix)
{
    QStringList names;
    const int folderFd = ::open(SystemName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success the stream owns folderFd and closedir closes it; on failure it must be closed
    // here.
    DIR* const entries = folderFd < 0 ? nullptr : ::fdopendir(folderFd);
    if (!entries) {
        if (folderFd >= 0)
            ::close(folderFd);
        return names;
    }
    while (const dirent* entry = ::readdir(entries)) {
        struct stat status
        {
        };
        const QString name = NameFromSystem(entry->d_name);
        // The status is asked with the raw d_name, not the decoded text, and flag 0 follows links.
        if (!name.startsWith(u'.') && name.endsWith(suffix, Qt::CaseInsensitive) &&
            ::fstatat(folderFd, entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode))
            names.append(name);
    }
    ::closedir(entries);
    std::sort(names.begin(), names.end(), [](const QString& one, const QString& other) {
        const int order = one.compare(other, Qt::CaseInsensitive);
        // Names that differ only in case fall back to an exact comparison, so the order does not
        // depend on readdir: "A.txt" comes before "a.txt".
        return order != 0 ? order < 0 : one < other;
    });
    return names;
}
