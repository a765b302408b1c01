#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes as the whole contents of the file at path; every file the program saves goes
// through here. A regular file, or a path where nothing stands yet, gets a new file that takes
// the old one's place only once it has been written whole, so a failed write keeps the old
// file. Anything else that stands there (a device such as /dev/null, a pipe, /dev/stdout) is
// written into directly, as cp does, and stays what it is. On failure returns false with the
// system's reason in reason.
bool WriteOutputFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// True for a path that is written into rather than replaced: on POSIX systems anything that
// stands there and is neither a regular file nor a folder (FileOutput_unix.cpp).
bool IsWrittenInPlace(const QString& path);
