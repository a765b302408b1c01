#include "keys/FileOutput.h"

#include <QFileInfo>

// Replacing a device node or a pipe with a regular file would break it for everyone; a folder
// is left to the replace, which refuses it.
bool IsWrittenInPlace(const QString& path)
{
    const QFileInfo target(path);
    return target.exists() && !target.isFile() && !target.isDir();
}
