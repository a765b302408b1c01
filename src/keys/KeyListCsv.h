#pragma once

#include "keys/KeyListFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// Key tables as spreadsheet files (".csv"): a header line of the grid's column titles, then one
// line per row, ";" between fields, quoted as RFC 4180 quotes them, UTF-8 with a byte-order
// mark, CRLF line ends. Every table the program writes as CSV (key lists, the building register,
// the upload journal and the change journal) goes through CsvLine: a field that begins with
// "=", "+", "-", "@", an apostrophe, a tab or a carriage return, which a spreadsheet program
// would take as a formula or a text mark, is written after an apostrophe, and every reader takes
// it off again by CsvText.

// True when the path names a CSV file (its extension ".csv", in any letter case).
bool IsCsvPath(const QString& path);

// Longer lines (a quoted field with line breaks counts as one line) are refused; a row of the
// four fields, quoted, takes a few hundred characters at most.
constexpr qsizetype MaxCsvLineLength = 64 * 1024;

// One line of a CSV file as the writer writes it: each field after an apostrophe where a
// spreadsheet would take it for a formula, quoted where it needs it, ";" between them, CRLF at
// the end.
QString CsvLine(const QStringList& fields);

// A field as it was before CsvLine wrote it: a leading apostrophe is taken off only when what
// follows would have needed it, so that a bare "'navodnik" stays as it is.
QStringView CsvText(QStringView field);

// A whole CSV file of these lines (CsvLine's): UTF-8 with a byte-order mark.
QByteArray CsvFileBytes(const QString& lines);

// The fields of one record (they stay valid during the call) and the line on which it began;
// false stops the reading.
using CsvRecordHandler = std::function<bool(int line, const std::vector<QStringView>& fields)>;

// Splits a file as the key-list reader does (encoding, separator, RFC 4180 quotes, line length)
// and hands on each record that is not blank, in file order, its fields read by CsvText. Returns
// why the text could not be split ("red N: ..."), or an empty text when it was read through or the
// handler stopped it.
QString ForEachCsvRecord(const QByteArray& bytes, const CsvRecordHandler& handler);

// The records of a CSV text as the reader splits them (RFC 4180 quoting, the separator of its
// first line, empty lines skipped), their fields read by CsvText, for other tables the program
// keeps; none, with the line and
// what is wrong in fault, when the text is not CSV.
std::optional<QList<QStringList>> CsvRecordsOf(QStringView text, QString* fault = nullptr);

// The records, as CsvRecordsOf splits them, of a file CsvFileBytes wrote: UTF-8, its byte-order
// mark taken off where it has one.
std::optional<QList<QStringList>> CsvFileRecords(QByteArrayView bytes, QString* fault = nullptr);

// Writes the rows, in this order, as a CSV file.
class KeyListCsvWriter
{
public:
    static QByteArray bytes(const QList<KeyRecord>& rows);
};

// Reads what spreadsheet programs write: UTF-8 with or without a byte-order mark, UTF-16 of
// either byte order after its byte-order mark, or Windows-1250 when the bytes hold no UTF-8
// sequence of several bytes (UTF-8 with a stray byte is refused at its line); ";", "," or tab
// between fields, as the first line has it; the header names in any letter case and column
// order, extra columns ignored, or no header when the first line begins with a key
// identifier; blank lines skipped. Without a status column every key is active; a building
// register (entrance columns of "A" and "N" cells, no status column) is refused. Texts come as
// the key list readers give them
// (KeyListReadResult), with the line of each row. A refusal names the line and what is wrong
// with it.
class KeyListCsvReader
{
public:
    static KeyListReadResult read(const QString& path);
    static KeyListReadResult parse(const QByteArray& bytes);

    // Takes each row as it is read, with the line on which it began.
    using RowHandler = std::function<void(KeyRecord&& row, int line)>;
    // The same reading with each row handed on as it is read rather than kept: the result holds
    // no rows. A table refused after some rows has handed those on already.
    static KeyListReadResult parseEach(const QByteArray& bytes, const RowHandler& handler);
};
