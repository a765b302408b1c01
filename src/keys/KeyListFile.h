#pragma once

#include "keys/KeyRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Key-list files (".zvk"): the key table as an XML data packet on one line, texts as
// Windows-1250 bytes.

// The filter list of the key-list file dialogs; key tables are also saved and read as CSV.
inline const QString KeyListFilter =
    QStringLiteral("Zelvo Key files (*.zvk);;CSV tabela (*.csv);;All files (*)");

// Why a file was refused. Every refusal is one load failure for the operator; the kinds and the
// detail serve the command-line tool and the tests.
enum class KeyListError
{
    None,
    CannotRead, // the file could not be opened or read
    Empty,      // the file holds no bytes
    NotXml,     // not well-formed XML in its encoding, or a binary data packet
    NotKeyList  // well-formed, but not laid out as a key list
};

struct KeyListReadResult
{
    // In file order, texts as the key table keeps them, except that an owner keeps characters
    // that the code page lacks (EnteredOwner); empty on failure.
    QList<KeyRecord> rows;
    KeyListError error = KeyListError::None;
    QString detail;   // what went wrong, with the line and column for XML faults
    QList<int> lines; // CSV tables: the line of the file on which each row began

    bool ok() const { return error == KeyListError::None; }
    // "red N": the row's line in a CSV table, or its place among the rows of a key-list file.
    QString placeOfRow(qsizetype row) const
    {
        return QStringLiteral("red %1").arg(row < lines.size() ? lines[row] : row + 1);
    }
};

// Larger files are refused: unread when their size tells it, else when the reading passes it.
// At some 85 bytes a key this leaves room for 190,000 keys; the device holds 512. The XML
// reader needs some 2 s for 64 MiB of text dense with references; up to this cap every file is
// read or refused within a second (bench/keylist_hostile.sh).
constexpr qint64 MaxKeyListSize = 16 * 1024 * 1024;
// Files of more rows are refused; those that the program writes stay below it up to the cap,
// while tiny rows would take memory far beyond the file's size.
constexpr qsizetype MaxKeyListRows = 300000;

// Reads a key-list file.
KeyListReadResult ReadKeyList(const QString& path);
// Reads a key list from the bytes of a file. A file laid out as the program writes it is read
// on a fast path, with the same result as the XML reader's.
KeyListReadResult ParseKeyList(const QByteArray& bytes);
// The same through the XML reader alone, for the tests that compare the two.
KeyListReadResult ParseKeyListGenerally(const QByteArray& bytes);
// Whether bytes begin as a key-list file does, with "<" (its XML declaration or first element)
// after any byte-order marks and blanks that editors leave; a CSV table does not.
bool StartsAsKeyListFile(QByteArrayView bytes);

// The bytes of a key-list file holding these rows, in this order.
QByteArray KeyListBytes(const QList<KeyRecord>& rows);
// Writes the rows as a key-list file through WriteOutputFile: a regular file at the path is
// replaced only when the whole file has been written, a device or a pipe is written into. On
// failure returns false with the system's reason in reason.
bool WriteKeyList(const QString& path, const QList<KeyRecord>& rows, QString* reason = nullptr);
