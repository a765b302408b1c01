#include "keys/KeyListCsv.h"

#include "keys/KeyTable.h"
#include "keys/RegularFile.h"
#include "keys/iButton.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace {

using enum KeyTable::Column;

// The header line carries the grid's column titles.
const KeyTable::ColumnTitles& ColumnTitles = KeyTable::columnTitles();

constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";
constexpr QChar WrittenSeparator = u';';
const QString LineEnd = QStringLiteral("\r\n");

// --- writing ---

void appendField(QString& line, const QString& field)
{
    const bool quoted = field.contains(WrittenSeparator) || field.contains(u'"') ||
                        field.contains(u'\r') || field.contains(u'\n');
    if (!quoted) {
        line += field;
        return;
    }
    line += u'"';
    for (const QChar c : field) {
        if (c == u'"')
            line += u'"';
        line += c;
    }
    line += u'"';
}

void appendLine(QString& out, std::span<const QString> fields)
{
    for (std::size_t column = 0; column < fields.size(); ++column) {
        if (column > 0)
            out += WrittenSeparator;
        appendField(out, fields[column]);
    }
    out += LineEnd;
}

// --- reading ---

KeyListReadResult refused(KeyListError error, const QString& detail)
{
    KeyListReadResult result;
    result.error = error;
    result.detail = detail;
    return result;
}

QString lineFault(int line, const QString& what)
{
    return QStringLiteral("red %1: %2").arg(line).arg(what);
}

// UTF-8 after a byte-order mark or when the bytes are valid UTF-8, else Windows-1250.
QString decodedText(const QByteArray& bytes)
{
    if (bytes.startsWith(ByteOrderMark))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QStringDecoder("windows-1250").decode(bytes);
}

bool isKeyIdentifier(const QString& field)
{
    return field.size() == KeyIdWidth && field[2] == u'-' && field[15] == u'-' &&
           KeyIdToRom(field).has_value();
}

// The fields of one record. They look into the text, or, for a quoted field with doubled
// quotes, into the record's own copy of it; a file's fields are rarely copied at all.
using Fields = std::vector<QStringView>;

bool isBlank(const Fields& fields)
{
    return std::all_of(fields.begin(), fields.end(),
                       [](QStringView field) { return field.trimmed().isEmpty(); });
}

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Splits the text into records of fields as RFC 4180 has them, with the separator that the
// first line uses.
class CsvRecords
{
public:
    explicit CsvRecords(QStringView text) : text(text), separator(separatorOfFirstLine(text)) {}

    // The next record, or false at the end of the text or on a fault (then fault() is set).
    // The fields stay valid until the next call.
    bool next(Fields& fields)
    {
        fields.clear();
        unquoted.clear();
        // Empty lines are skipped here, as they come, rather than as blank records.
        while (pos < text.size() && isLineBreak(text[pos]))
            skipLineBreak();
        if (pos >= text.size() || !fault_.isEmpty())
            return false;
        line_ = nextLine;
        limit = pos + MaxCsvLineLength;
        for (bool last = false; !last;) {
            QStringView field;
            if (!readField(field, last))
                return false;
            fields.push_back(field);
        }
        return true;
    }

    // The line on which the last record began.
    int line() const { return line_; }
    const QString& fault() const { return fault_; }

private:
    // The first of ";", "," and tab outside quotes on the first line that is not empty; ";"
    // when there is none.
    static QChar separatorOfFirstLine(QStringView text)
    {
        bool quoted = false;
        bool filled = false;
        for (const QChar c : text) {
            if (c == u'"')
                quoted = !quoted;
            else if (!quoted && (c == u';' || c == u',' || c == u'\t'))
                return c;
            else if (!quoted && isLineBreak(c) && filled)
                break;
            filled = filled || !isLineBreak(c);
        }
        return WrittenSeparator;
    }

    bool fail(const QString& what)
    {
        fault_ = lineFault(line_, what);
        return false;
    }

    bool tooLong() const { return pos > limit; }

    bool failTooLong() { return fail(QStringLiteral("duži od %1 znakova").arg(MaxCsvLineLength)); }

    bool readField(QStringView& field, bool& last)
    {
        if (pos < text.size() && text[pos] == u'"') {
            if (!readQuoted(field))
                return false;
        } else {
            const qsizetype start = pos;
            while (pos < text.size() && text[pos] != separator && !isLineBreak(text[pos])) {
                if (text[pos] == u'"')
                    return fail(QStringLiteral("navodnici u polju koje nije pod navodnicima"));
                if (tooLong())
                    return failTooLong();
                ++pos;
            }
            field = text.sliced(start, pos - start);
        }
        if (pos >= text.size()) {
            last = true;
        } else if (text[pos] == separator) {
            ++pos;
        } else if (isLineBreak(text[pos])) {
            skipLineBreak();
            last = true;
        } else {
            return fail(QStringLiteral("tekst posle zatvorenih navodnika"));
        }
        return !tooLong() || failTooLong();
    }

    // A quoted field without doubled quotes is the text between its quotes; one with them is
    // copied without the doubles.
    bool readQuoted(QStringView& field)
    {
        const qsizetype start = ++pos;
        QString* copy = nullptr;
        for (;;) {
            if (pos >= text.size())
                return fail(QStringLiteral("navodnici nisu zatvoreni"));
            if (tooLong())
                return failTooLong();
            const QChar c = text[pos];
            if (c == u'"') {
                if (pos + 1 >= text.size() || text[pos + 1] != u'"')
                    break;
                if (!copy)
                    copy = &unquoted.emplace_back(text.sliced(start, pos - start).toString());
                *copy += c;
                pos += 2;
                continue;
            }
            const qsizetype from = pos;
            if (isLineBreak(c))
                skipLineBreak();
            else
                ++pos;
            if (copy)
                *copy += text.sliced(from, pos - from);
        }
        field = copy ? QStringView(*copy) : text.sliced(start, pos - start);
        ++pos;
        return true;
    }

    // CR LF, CR or LF: one line break.
    void skipLineBreak()
    {
        if (text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n')
            ++pos;
        ++pos;
        ++nextLine;
    }

    QStringView text;
    const QChar separator;
    qsizetype pos = 0;
    qsizetype limit = 0;
    int line_ = 1;
    int nextLine = 1;
    QString fault_;
    std::deque<QString> unquoted; // the copied fields of the current record
};

// Where each of the four fields stands in a line; -1 for one that the file lacks.
// Qualified where a constant is needed: clang 14 does not take ColumnCount through the using enum.
using ColumnPlaces = std::array<int, KeyTable::ColumnCount>;

constexpr ColumnPlaces WrittenPlaces = {0, 1, 2, 3};

// The places that a header line names, or none when it names no column at all.
std::optional<ColumnPlaces> headerPlaces(const Fields& fields)
{
    ColumnPlaces places = {-1, -1, -1, -1};
    bool any = false;
    for (int i = 0; i < int(fields.size()); ++i) {
        const QStringView name = fields[i].trimmed();
        for (int column = 0; column < KeyTable::ColumnCount; ++column) {
            if (places[column] < 0 &&
                name.compare(ColumnTitles[column], Qt::CaseInsensitive) == 0) {
                places[column] = i;
                any = true;
            }
        }
    }
    return any ? std::optional(places) : std::nullopt;
}

QStringView fieldAt(const Fields& fields, int place)
{
    return place >= 0 && place < int(fields.size()) ? fields[place] : QStringView();
}

class CsvTableReader
{
public:
    explicit CsvTableReader(QStringView text) : records(text) {}

    KeyListReadResult read()
    {
        Fields fields;
        if (!nextFilledRecord(fields))
            return refusedOrEmpty(QStringLiteral("datoteka nema ni zaglavlje ni redove"));
        // A first line that begins with a key is a row, whatever its other fields hold.
        if (isKeyIdentifier(fields.front().trimmed().toString())) {
            if (fields.size() <= std::size_t(WrittenPlaces[StatusColumn]))
                places[StatusColumn] = -1;
            if (!appendRow(fields))
                return refused(KeyListError::NotKeyList, fault);
        } else if (const std::optional<ColumnPlaces> header = headerPlaces(fields)) {
            if ((*header)[KeyIdColumn] < 0)
                return refused(
                    KeyListError::NotKeyList,
                    lineFault(records.line(), QStringLiteral("zaglavlje nema kolonu „%1“")
                                                  .arg(ColumnTitles[KeyIdColumn])));
            places = *header;
            if (places[StatusColumn] < 0)
                watchEntranceColumns(fields);
        } else {
            return refused(
                KeyListError::NotKeyList,
                lineFault(records.line(), QStringLiteral("nije ni zaglavlje ni red sa ID ključa")));
        }
        while (nextFilledRecord(fields)) {
            if (!appendRow(fields))
                return refused(KeyListError::NotKeyList, fault);
        }
        if (!records.fault().isEmpty())
            return refused(KeyListError::NotKeyList, records.fault());
        if (hasEntranceColumn())
            return refused(KeyListError::NotKeyList,
                           QStringLiteral("Datoteka je registar zgrade, a ne lista ključeva."));
        KeyListReadResult result;
        result.rows = std::move(rows);
        return result;
    }

private:
    // The next record that is not blank; false at the end or on a fault.
    bool nextFilledRecord(Fields& fields)
    {
        while (records.next(fields)) {
            if (!isBlank(fields))
                return true;
        }
        return false;
    }

    KeyListReadResult refusedOrEmpty(const QString& detail) const
    {
        if (!records.fault().isEmpty())
            return refused(KeyListError::NotKeyList, records.fault());
        return refused(KeyListError::Empty, detail);
    }

    bool appendRow(const Fields& fields)
    {
        if (rows.size() >= MaxKeyListRows) {
            fault = lineFault(records.line(),
                              QStringLiteral("tabela ima više od %1 redova").arg(MaxKeyListRows));
            return false;
        }
        const QStringView group = fieldAt(fields, places[GroupColumn]).trimmed();
        bool number = true;
        const int apartment = group.isEmpty() ? 0 : group.toInt(&number);
        if (!number) {
            fault = lineFault(
                records.line(),
                QStringLiteral("„%1“ nije broj: %2").arg(ColumnTitles[GroupColumn], group));
            return false;
        }
        // A table without a status column is a list of keys to let in, not to switch off.
        const bool active =
            places[StatusColumn] < 0 || fieldAt(fields, places[StatusColumn])
                                                .trimmed()
                                                .compare(ActiveStatus, Qt::CaseInsensitive) == 0;
        watchEntranceCells(fields);
        rows.append(
            {storedText(fieldAt(fields, places[KeyIdColumn]).trimmed().toString(), KeyIdWidth),
             storedText(fieldAt(fields, places[OwnerColumn]).toString(), OwnerWidth), apartment,
             active ? ActiveStatus : QString()});
        return true;
    }

    // A building register has no status column but a column per entrance whose cells are "A",
    // "N" or empty; such columns are watched, so that a register is not read as a key list.
    void watchEntranceColumns(const Fields& header)
    {
        for (int i = 0; i < int(header.size()); ++i) {
            if (std::find(places.begin(), places.end(), i) == places.end())
                entranceColumns.push_back({i, false});
        }
    }

    void watchEntranceCells(const Fields& fields)
    {
        std::erase_if(entranceColumns, [&](EntranceColumn& column) {
            const QStringView cell = fieldAt(fields, column.place).trimmed();
            if (cell.isEmpty())
                return false;
            column.filled = true;
            return cell.compare(u"A", Qt::CaseInsensitive) != 0 &&
                   cell.compare(u"N", Qt::CaseInsensitive) != 0;
        });
    }

    bool hasEntranceColumn() const
    {
        return std::any_of(entranceColumns.begin(), entranceColumns.end(),
                           [](const EntranceColumn& column) { return column.filled; });
    }

    struct EntranceColumn
    {
        int place;
        bool filled;
    };

    CsvRecords records;
    ColumnPlaces places = WrittenPlaces;
    QList<KeyRecord> rows;
    QString fault;
    std::vector<EntranceColumn> entranceColumns;
};

} // namespace

QString CsvLine(const QStringList& fields)
{
    QString line;
    appendLine(line, fields);
    return line;
}

std::optional<QList<QStringList>> CsvRecordsOf(QStringView text, QString* fault)
{
    CsvRecords records(text);
    QList<QStringList> all;
    for (Fields fields; records.next(fields);) {
        QStringList& record = all.emplace_back();
        for (const QStringView field : fields)
            record.append(field.toString());
    }
    if (records.fault().isEmpty())
        return all;
    if (fault)
        *fault = records.fault();
    return std::nullopt;
}

bool IsCsvPath(const QString& path)
{
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

QByteArray CsvFileBytes(const QString& lines)
{
    return ByteOrderMark + lines.toUtf8();
}

QString ForEachCsvRecord(const QByteArray& bytes, const CsvRecordHandler& handler)
{
    const QString text = decodedText(bytes);
    CsvRecords records(text);
    Fields fields;
    while (records.next(fields)) {
        if (!isBlank(fields) && !handler(records.line(), fields))
            return {};
    }
    return records.fault();
}

QByteArray KeyListCsvWriter::bytes(const QList<KeyRecord>& rows)
{
    QString text;
    text.reserve((rows.size() + 1) * 64);
    appendLine(text, ColumnTitles);
    for (const KeyRecord& row : rows) {
        const QString group = row.Group ? QString::number(*row.Group) : QString();
        appendLine(text, std::array<QString, KeyTable::ColumnCount>{row.KeyID, row.Owner, group,
                                                                    row.Status});
    }
    return CsvFileBytes(text);
}

KeyListReadResult KeyListCsvReader::parse(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return refused(KeyListError::Empty, QStringLiteral("datoteka je prazna"));
    const QString text = decodedText(bytes);
    return CsvTableReader(text).read();
}

KeyListReadResult KeyListCsvReader::read(const QString& path)
{
    QByteArray bytes;
    QString reason;
    if (!ReadRegularFile(path, MaxKeyListSize, bytes, &reason))
        return refused(KeyListError::CannotRead, reason);
    return parse(bytes);
}
