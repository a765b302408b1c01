#pragma once

#include "keys/KeyListFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Key lists are key-list files (".zvk") or CSV tables (".csv"), told apart by the extension of
// their path; every reading and writing of a key list goes through these two.

// The rows of the key list at the path, read in the format of its extension.
KeyListReadResult ReadKeyListAt(const QString& path);
// The bytes of the rows in the format of the path's extension.
QByteArray KeyListBytesFor(const QString& path, const QList<KeyRecord>& rows);
