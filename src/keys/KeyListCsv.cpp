#include "keys/KeyListCsv.h"

#include "common/RegularFile.h"
#include "keys/KeyEntry.h"
#include "keys/KeyTable.h"
#include "keys/iButton.h"

#include <QStringDecoder>

#include <cstring>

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
constexpr char Utf16LeMark[] = "\xFF\xFE";
constexpr char Utf16BeMark[] = "\xFE\xFF";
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

// A spreadsheet program takes a cell that begins with one of these as a formula (or, for the
// apostrophe, as the mark of a text cell; a tab or a line break first hides a formula from a
// glance), so a text beginning with one is written after an apostrophe, which the spreadsheet
// keeps as a text mark and the reader removes.
bool startsLikeAFormula(QStringView field)
{
    return !field.isEmpty() && QStringView(u"=+-@'\t\r").contains(field.front());
}

// A whole number as QString::number writes it ("-1") is a number to a spreadsheet too, and comes
// back the same without the mark, as long as the spreadsheet's double holds all of its digits.
bool needsTextMark(QStringView field)
{
    constexpr qsizetype ExactDigits = 15;
    if (!startsLikeAFormula(field))
        return false;
    bool number = false;
    const qlonglong value = field.toLongLong(&number);
    return !number || field.size() > ExactDigits + 1 || QString::number(value) != field;
}

void appendLine(QString& out, std::span<const QString> fields)
{
    for (std::size_t column = 0; column < fields.size(); ++column) {
        if (column > 0)
            out += WrittenSeparator;
        appendField(out, needsTextMark(fields[column]) ? u'\'' + fields[column] : fields[column]);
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

// The line on which position pos of the text stands; CR LF, CR and LF each end a line.
int lineAt(QStringView text, qsizetype pos)
{
    int line = 1;
    for (qsizetype i = 0; i < pos; ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= pos || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

// The text in the encoding, or a refusal naming the line of the first sequence that is not of
// it. The decoder is stateless, so that a sequence cut off at the end of the file counts too;
// for UTF-16 an odd last byte counts, which the decoder drops without an error.
bool decodeStrictly(QStringConverter::Encoding encoding, QByteArrayView bytes, QString& text,
                    QString& fault)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes);
    const bool utf8 = encoding == QStringConverter::Utf8;
    if (!decoder.hasError() && (utf8 || bytes.size() % 2 == 0))
        return true;
    const qsizetype bad = text.indexOf(QChar::ReplacementCharacter);
    fault = lineFault(lineAt(text, bad < 0 ? text.size() : bad),
                      utf8 ? QStringLiteral("neispravan UTF-8 zapis")
                           : QStringLiteral("neispravan UTF-16 zapis"));
    return false;
}

bool holdsMultiByteUtf8(QStringView decoded)
{
    return std::any_of(decoded.begin(), decoded.end(), [](QChar c) {
        return c.unicode() >= 0x80 && c != QChar::ReplacementCharacter;
    });
}

// UTF-16 after its byte-order mark and UTF-8 after its own; without a mark, UTF-8 when the bytes
// are UTF-8, and Windows-1250 only when they hold no UTF-8 sequence of several bytes at all: a
// UTF-8 file with one stray byte is refused at the stray byte's line rather than read with
// every name garbled.
bool decodeText(const QByteArray& bytes, QString& text, QString& fault)
{
    const QByteArrayView view(bytes);
    if (bytes.startsWith(ByteOrderMark))
        return decodeStrictly(QStringConverter::Utf8, view.sliced(3), text, fault);
    if (bytes.startsWith(Utf16LeMark))
        return decodeStrictly(QStringConverter::Utf16LE, view.sliced(2), text, fault);
    if (bytes.startsWith(Utf16BeMark))
        return decodeStrictly(QStringConverter::Utf16BE, view.sliced(2), text, fault);
    if (decodeStrictly(QStringConverter::Utf8, view, text, fault))
        return true;
    if (holdsMultiByteUtf8(text))
        return false;
    text = QStringDecoder("windows-1250").decode(bytes);
    return true;
}

// Text is decoded for the reader in pieces of about this many bytes, so that a table is never
// held whole as text; a piece ends before a byte that begins a character.
constexpr qsizetype DecodedPieceLength = 64 * 1024;

// True when the bytes are UTF-8 throughout; most are ASCII, tested eight bytes at a time.
bool isUtf8(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (i + 8 <= bytes.size()) {
            quint64 word;
            std::memcpy(&word, bytes.data() + i, 8);
            if ((word & 0x8080808080808080) == 0) {
                i += 8;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence and the range of its second byte (no overlong forms, no
        // surrogates, nothing past U+10FFFF).
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            low = byte == 0xE0 ? 0xA0 : 0x80;
            high = byte == 0xED ? 0x9F : 0xBF;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            low = byte == 0xF0 ? 0x90 : 0x80;
            high = byte == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + length > bytes.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

// The text of a table's UTF-8 bytes (without their byte-order mark), decoded a piece at a time
// as the reader needs it.
class DecodedPieces
{
public:
    explicit DecodedPieces(QByteArrayView bytes) : bytes(bytes) {}

    // Appends the next piece; false at the end of the bytes.
    bool appendTo(QString& text)
    {
        if (at >= bytes.size())
            return false;
        qsizetype end = std::min(at + DecodedPieceLength, bytes.size());
        // A piece ends before a byte that begins a character: never within one.
        while (end < bytes.size() && end > at &&
               (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        text += QString::fromUtf8(bytes.sliced(at, end - at));
        at = end;
        return true;
    }

private:
    QByteArrayView bytes;
    qsizetype at = 0;
};

bool isKeyIdentifier(const QString& field)
{
    return KeyIdHasForm(field);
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
    // Over text decoded a piece at a time: the text of a record and the next lines stands in
    // a window that moves on as the records are read.
    explicit CsvRecords(DecodedPieces& pieces) : pieces(&pieces)
    {
        fill();
        separator = separatorOfFirstLine(text);
    }

    // The next record, or false at the end of the text or on a fault (then fault() is set).
    // The fields stay valid until the next call.
    bool next(Fields& fields)
    {
        fields.clear();
        unquoted.clear();
        // Empty lines are skipped here, as they come, rather than as blank records.
        for (fill(); pos < text.size() && isLineBreak(text[pos]); fill())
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
    // A record is refused once it passes MaxCsvLineLength characters; the window holds that
    // much after the record's beginning, and the character after it, or the rest of the text.
    void fill()
    {
        if (!pieces || window.size() - pos > MaxCsvLineLength + 2)
            return;
        window.remove(0, pos);
        limit -= pos;
        pos = 0;
        while (window.size() <= 2 * MaxCsvLineLength && pieces->appendTo(window)) {
        }
        text = window;
    }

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

    DecodedPieces* pieces = nullptr;
    QString window; // the text before the reader, when it comes in pieces
    QStringView text;
    QChar separator;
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

// The identifier as the table stores it: trimmed, cut to its width, and trimmed again where the
// cut ends in blanks, which a second read would trim, so that what the save writes reads back.
QString storedKeyId(QStringView field)
{
    return storedText(field.trimmed().toString(), KeyIdWidth).trimmed();
}

// The field as the writer had it (CsvText), empty for one that the line lacks.
QStringView fieldAt(const Fields& fields, int place)
{
    return place >= 0 && place < int(fields.size()) ? CsvText(fields[place]) : QStringView();
}

class CsvTableReader
{
public:
    // Every row read goes to the handler, with its line; without one, to the result.
    CsvTableReader(QStringView text, const KeyListCsvReader::RowHandler& handler)
        : records(text), handler(handler)
    {
    }
    CsvTableReader(DecodedPieces& pieces, const KeyListCsvReader::RowHandler& handler)
        : records(pieces), handler(handler)
    {
    }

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
        result.lines = std::move(lines);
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
        if (rowCount >= MaxKeyListRows) {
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
        KeyRecord row{storedKeyId(fieldAt(fields, places[KeyIdColumn])),
                      EnteredOwner(fieldAt(fields, places[OwnerColumn]).toString()), apartment,
                      active ? ActiveStatus : QString()};
        ++rowCount;
        if (handler) {
            handler(std::move(row), records.line());
        } else {
            rows.append(std::move(row));
            lines.append(records.line());
        }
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
    const KeyListCsvReader::RowHandler& handler;
    qsizetype rowCount = 0;
    QList<KeyRecord> rows;
    QList<int> lines;
    QString fault;
    std::vector<EntranceColumn> entranceColumns;
};

} // namespace

QStringView CsvText(QStringView field)
{
    return field.startsWith(u'\'') && startsLikeAFormula(field.sliced(1)) ? field.sliced(1) : field;
}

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
            record.append(CsvText(field).toString());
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

std::optional<QList<QStringList>> CsvFileRecords(QByteArrayView bytes, QString* fault)
{
    if (bytes.startsWith(ByteOrderMark))
        bytes = bytes.sliced(std::size(ByteOrderMark) - 1);
    return CsvRecordsOf(QString::fromUtf8(bytes), fault);
}

QString ForEachCsvRecord(const QByteArray& bytes, const CsvRecordHandler& handler)
{
    QString text;
    QString fault;
    if (!decodeText(bytes, text, fault))
        return fault;
    CsvRecords records(text);
    Fields fields;
    while (records.next(fields)) {
        if (isBlank(fields))
            continue;
        std::transform(fields.begin(), fields.end(), fields.begin(), CsvText);
        if (!handler(records.line(), fields))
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
    return parseEach(bytes, {});
}

KeyListReadResult KeyListCsvReader::parseEach(const QByteArray& bytes, const RowHandler& handler)
{
    if (bytes.isEmpty())
        return refused(KeyListError::Empty, QStringLiteral("datoteka je prazna"));
    // UTF-8, the usual case, is decoded as the reader goes; anything else, and a fault to name
    // at its line, is decoded whole.
    const bool marked = bytes.startsWith(ByteOrderMark);
    const QByteArrayView utf8 = marked ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    if ((marked || (!bytes.startsWith(Utf16LeMark) && !bytes.startsWith(Utf16BeMark))) &&
        isUtf8(utf8)) {
        DecodedPieces pieces(utf8);
        return CsvTableReader(pieces, handler).read();
    }
    QString text;
    QString fault;
    if (!decodeText(bytes, text, fault))
        return refused(KeyListError::NotKeyList, fault);
    return CsvTableReader(text, handler).read();
}

KeyListReadResult KeyListCsvReader::read(const QString& path)
{
    QByteArray bytes;
    QString reason;
    if (!ReadRegularFile(path, MaxKeyListSize, bytes, &reason))
        return refused(KeyListError::CannotRead, reason);
    return parse(bytes);
}
