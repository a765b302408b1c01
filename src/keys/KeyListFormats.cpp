/*
 * Chooses the reader or writer from the path alone; a file's bytes play no part in it.
 */
#include "keys/KeyListFormats.h"

#include "keys/KeyListCsv.h"

KeyListReadResult ReadKeyListAt(const QString& path)
{
    return IsCsvPath(path) ? KeyListCsvReader::read(path) : ReadKeyList(path);
}

QByteArray KeyListBytesFor(const QString& path, const QList<KeyRecord>& rows)
{
    return IsCsvPath(path) ? KeyListCsvWriter::bytes(rows) : KeyListBytes(rows);
}
