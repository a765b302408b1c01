#pragma once

#include <QByteArray>
#include <QString>

// Reading files that the program takes in whole: a device or a pipe could be read without end or
// wait for a writer forever, so only regular files are read, and only up to a size cap.

// "veća od N bajtova", the reason for a file over its cap.
QString LargerThanText(qint64 maxSize);

// Reads the whole of a regular file of at most maxSize bytes into bytes, in pieces, so that a
// file that grows while it is read is refused as well. On failure returns false with the
// reason in reason.
bool ReadRegularFile(const QString& path, qint64 maxSize, QByteArray& bytes, QString* reason);
