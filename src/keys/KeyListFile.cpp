#include "keys/KeyListFile.h"

#include "common/FileOutput.h"
#include "common/RegularFile.h"
#include "keys/KeyEntry.h"
#include "keys/KeyTable.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>

namespace {

// Windows-1250, the code page of key table texts, as bytes of a file. Qt's decoder gives the
// characters of the upper half once; the writer and the reader then look them up.
class CodePage
{
public:
    static const CodePage& windows1250()
    {
        static const CodePage page("windows-1250");
        return page;
    }

    QString decode(QByteArrayView bytes) const
    {
        // The lower half is ASCII, and most files hold nothing else: Qt widens that fastest.
        if (isAscii(bytes))
            return QString::fromLatin1(bytes);
        QString text(bytes.size(), Qt::Uninitialized);
        QChar* out = text.data();
        for (const char byte : bytes)
            *out++ = charOfByte[static_cast<unsigned char>(byte)];
        return text;
    }

    QChar charOf(char byte) const { return charOfByte[static_cast<unsigned char>(byte)]; }

    // The byte of a character, or "?" for one that the code page lacks.
    char byteOf(QChar c) const
    {
        if (c.unicode() < 0x80)
            return static_cast<char>(c.unicode());
        return byteOfChar.value(c.unicode(), '?');
    }

private:
    // Tests eight bytes at a time; the compiler does not turn a loop over bytes into that.
    static bool isAscii(QByteArrayView bytes)
    {
        quint64 any = 0;
        qsizetype i = 0;
        for (; i + 8 <= bytes.size(); i += 8) {
            quint64 word;
            std::memcpy(&word, bytes.data() + i, 8);
            any |= word;
        }
        for (; i < bytes.size(); ++i)
            any |= static_cast<unsigned char>(bytes[i]);
        return (any & 0x8080808080808080) == 0;
    }

    explicit CodePage(const char* name)
    {
        QByteArray upper;
        for (int b = 0; b < 0x100; ++b) {
            charOfByte[b] = QChar(b < 0x80 ? b : u'?');
            if (b >= 0x80)
                upper += static_cast<char>(b);
        }
        // Short only when Qt lacks the code page; its letters then read as "?".
        const QString decoded = QStringDecoder(name).decode(upper);
        for (qsizetype i = 0; i < decoded.size() && i < upper.size(); ++i) {
            charOfByte[0x80 + i] = decoded[i];
            byteOfChar.insert(decoded[i].unicode(), upper[i]);
        }
    }

    std::array<QChar, 256> charOfByte;
    QHash<char16_t, char> byteOfChar;
};

// Field names as they stand in FIELD attrname and as ROW attributes.
enum Field
{
    KeyIdField,
    OwnerField,
    GroupField,
    StatusField,
    FieldCount
};

constexpr QStringView FieldNames[FieldCount] = {u"KeyID", u"Owner", u"Group", u"Status"};

// Every attribute of every row passes here; comparing the few letters in place is quicker
// than a call to compare them.
int fieldOf(QStringView name)
{
    const auto found =
        std::find_if(std::begin(FieldNames), std::end(FieldNames), [name](QStringView known) {
            return std::equal(name.begin(), name.end(), known.begin(), known.end());
        });
    return found == std::end(FieldNames) ? -1 : int(found - std::begin(FieldNames));
}

// --- writing ---

constexpr char Header[] =
    "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"KeyID\" fieldtype=\"string\" WIDTH=\"18\"/>"
    "<FIELD attrname=\"Owner\" fieldtype=\"string\" WIDTH=\"31\"/>"
    "<FIELD attrname=\"Group\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"Status\" fieldtype=\"string\" WIDTH=\"8\"/>"
    "</FIELDS><PARAMS/></METADATA><ROWDATA>";
constexpr char Footer[] = "</ROWDATA></DATAPACKET>";

bool isTextControl(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r';
}

void appendEscaped(QByteArray& out, const QString& text)
{
    const CodePage& page = CodePage::windows1250();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'<':
            out += "&lt;";
            break;
        case u'>':
            out += "&gt;";
            break;
        case u'&':
            out += "&amp;";
            break;
        case u'\'':
            out += "&apos;";
            break;
        case u'"':
            out += "&quot;";
            break;
        case u'\r':
            out += "&#013;";
            break;
        case u'\n':
            out += "&#010;";
            break;
        case u'\t':
            out += "&#009;";
            break;
        case u'\\':
            out += "&#092;";
            break;
        default:
            // XML cannot carry the other control characters at all; a "?" keeps the file
            // readable, as it does for a character that the code page lacks.
            out += c.unicode() < 0x20 && !isTextControl(c.unicode()) ? '?' : page.byteOf(c);
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
    }
}

void appendAttribute(QByteArray& out, const char* name, const QString& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendEscaped(out, value);
    out += '"';
}

void appendRow(QByteArray& out, const KeyRecord& row)
{
    out += "<ROW";
    appendAttribute(out, "KeyID", row.KeyID);
    appendAttribute(out, "Owner", row.Owner);
    if (row.Group) {
        out += " Group=\"";
        out += QByteArray::number(*row.Group);
        out += '"';
    }
    appendAttribute(out, "Status", row.Status);
    out += "/>";
}

// --- reading ---

bool declaresUtf8(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml"))
        return false;
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return false;
    QXmlStreamReader declaration(QString::fromLatin1(bytes.left(end + 2)));
    return declaration.readNext() == QXmlStreamReader::StartDocument &&
           declaration.documentEncoding().compare(u"UTF-8", Qt::CaseInsensitive) == 0;
}

// A Group value as toInt() reads it, or none. Most are a few plain digits; those are read here
// without toInt()'s general parse, which costs several times more. A whole number beyond an int
// is read as the nearer bound, so that the row is refused as an apartment outside 0-250 rather
// than taken for a row without one.
std::optional<int> groupOf(QStringView value)
{
    constexpr qsizetype MaxPlainDigits = 9; // so many digits always fit an int
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (!value.isEmpty() && value.size() <= MaxPlainDigits &&
        std::all_of(value.begin(), value.end(), isDigit)) {
        int group = 0;
        for (const QChar c : value)
            group = group * 10 + (c.unicode() - u'0');
        return group;
    }
    bool number = false;
    const int group = value.toInt(&number);
    if (number)
        return group;
    const QStringView digits =
        value.startsWith(u'-') || value.startsWith(u'+') ? value.sliced(1) : value;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    return value.startsWith(u'-') ? std::numeric_limits<int>::min()
                                  : std::numeric_limits<int>::max();
}

// The text reaches the XML reader in slices: one tag or other piece that runs on for long is
// refused before the reader holds it whole. Pieces of up to MaxTokenLength characters always pass;
// a refused one is always longer.
constexpr qsizetype SliceLength = 16 * 1024;
constexpr qsizetype MaxTokenLength = 4 * SliceLength;

// A key list needs four levels of elements (DATAPACKET, METADATA, FIELDS, FIELD); every level
// costs the XML reader memory, so a file of unclosed elements would take it without bound.
constexpr int MaxDepth = 32;
// A ROW has four attributes and a FIELD three. The XML reader compares every attribute of a tag
// with every other one before it hands the tag over, so tags are counted before it sees them.
constexpr int MaxAttributes = 64;

// Counts the attributes of the tags in the text on its way to the XML reader, never fewer than
// the reader will find. A tag cannot hold a "<", not even in a value, so every attribute of the
// tag that a "<" opens has its "=" before the next "<"; closing tags, comments and the like
// ("</", "<!", "<?") are not counted.
class AttributeCounter
{
public:
    // False when a tag in the text has more than MaxAttributes; line is then the line where
    // the count passed it, counted from 1.
    bool passes(QStringView text)
    {
        for (const QChar c : text) {
            switch (c.unicode()) {
            case u'<':
                afterOpening = true;
                continue;
            case u'=':
                if (inTag && ++equalSigns > MaxAttributes)
                    return false;
                break;
            case u'\n':
                ++line;
                break;
            default:
                break;
            }
            if (afterOpening) {
                inTag = c != u'/' && c != u'!' && c != u'?';
                equalSigns = 0;
                afterOpening = false;
            }
        }
        return true;
    }

    qint64 line = 1;

private:
    bool afterOpening = false; // the last character was a "<"
    bool inTag = false;
    int equalSigns = 0;
};

// Sets a field of a row from its value in the file, as the key table keeps it.
void setField(KeyRecord& row, int field, const QString& value)
{
    switch (field) {
    case KeyIdField:
        row.KeyID = storedText(value, KeyIdWidth);
        break;
    case OwnerField:
        row.Owner = EnteredOwner(value);
        break;
    case GroupField:
        row.Group = groupOf(value);
        break;
    case StatusField:
        // Most rows share the one "Aktivan" text rather than holding copies.
        row.Status = value == ActiveStatus ? ActiveStatus : storedText(value, StatusWidth);
        break;
    }
}

KeyListReadResult refused(KeyListError error, const QString& detail)
{
    KeyListReadResult result;
    result.error = error;
    result.detail = detail;
    return result;
}

class KeyListParser
{
public:
    // A key list in UTF-8 or, when utf8 is false, in Windows-1250.
    KeyListParser(QIODevice& source, bool utf8) : source(source), utf8(utf8)
    {
        xml.setNamespaceProcessing(false);
    }

    KeyListReadResult parse()
    {
        if (readOutermostElement() && readPacket())
            readToEnd();
        // A file that failed or grew past the limit while it was read.
        if (!readFault.isEmpty())
            return refused(KeyListError::CannotRead, readFault);
        if (result.ok())
            result.rows = std::move(rows);
        return std::move(result);
    }

private:
    QXmlStreamReader::TokenType next()
    {
        const QXmlStreamReader::TokenType token = readToken();
        switch (token) {
        case QXmlStreamReader::DTD:
            // Key lists have none; refusing it keeps out entity and default-value bombs, also
            // where the reader takes one after the outermost element has begun.
            return refuseShape(xml.lineNumber(), QStringLiteral("a document type declaration"));
        case QXmlStreamReader::StartElement:
            if (++depth > MaxDepth)
                return refuseShape(xml.lineNumber(),
                                   QStringLiteral("elements nested deeper than %1").arg(MaxDepth));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
        return token;
    }

    QXmlStreamReader::TokenType readToken()
    {
        for (qsizetype waited = 0;;) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token != QXmlStreamReader::Invalid ||
                xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || sourceEnded)
                return token;
            if (waited >= MaxTokenLength) {
                xml.raiseError(
                    QStringLiteral("a tag or text longer than %1 characters").arg(MaxTokenLength));
                return QXmlStreamReader::Invalid;
            }
            waited += feedSlice();
        }
    }

    // Reads and decodes the next slice of the file for the XML reader and returns its length
    // in characters. The UTF-8 decoder keeps a character whose bytes straddle two slices whole.
    qsizetype feedSlice()
    {
        slice.resize(SliceLength);
        const qint64 count = source.read(slice.data(), slice.size());
        if (count < 0)
            readFault = source.errorString();
        else if ((fed += count) > MaxKeyListSize)
            readFault = LargerThanText(MaxKeyListSize);
        if (count <= 0 || !readFault.isEmpty()) {
            sourceEnded = true;
            return 0;
        }
        const QByteArrayView bytes = QByteArrayView(slice).first(count);
        const QString text =
            utf8 ? utf8Decoder.decode(bytes) : CodePage::windows1250().decode(bytes);
        if (!attributes.passes(text)) {
            refuseShape(attributes.line,
                        QStringLiteral("a tag with more than %1 attributes").arg(MaxAttributes));
            return 0;
        }
        xml.addData(text);
        if (utf8Decoder.hasError())
            xml.raiseError(QStringLiteral("invalid UTF-8"));
        return text.size();
    }

    // Moves to the next child of the current element; false at its end or on a fault.
    bool readNextChild()
    {
        for (;;) {
            switch (next()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Invalid:
                return false;
            default:
                break;
            }
        }
    }

    void skipCurrentElement()
    {
        for (int depth = 1; depth > 0;) {
            switch (next()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Invalid:
                return;
            default:
                break;
            }
        }
    }

    bool refuse(KeyListError error, const QString& detail)
    {
        // A fault in the XML ends every loop early; name it rather than what it left missing.
        if (xml.hasError())
            return refuseXml();
        result.error = error;
        result.detail = detail;
        return false;
    }

    // Ends the reading at a shape that no key list has and that would cost the XML reader time
    // or memory without bound.
    QXmlStreamReader::TokenType refuseShape(qint64 line, const QString& shape)
    {
        result.error = KeyListError::NotKeyList;
        result.detail = QStringLiteral("line %1: %2").arg(line).arg(shape);
        shapeRefused = true;
        xml.raiseError(shape);
        return QXmlStreamReader::Invalid;
    }

    bool refuseXml()
    {
        if (shapeRefused)
            return false;
        result.error = KeyListError::NotXml;
        result.detail = QStringLiteral("line %1, column %2: %3")
                            .arg(xml.lineNumber())
                            .arg(xml.columnNumber())
                            .arg(xml.errorString());
        return false;
    }

    bool readOutermostElement()
    {
        for (;;) {
            switch (next()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Invalid:
                return refuse(KeyListError::NotXml, QStringLiteral("no element"));
            default:
                break;
            }
        }
    }

    bool readPacket()
    {
        const bool packet = xml.name() == u"DATAPACKET";
        if (packet && !readNextChild())
            return refuse(KeyListError::NotKeyList, QStringLiteral("DATAPACKET holds no METADATA"));
        if (xml.name() != u"METADATA")
            return refuse(KeyListError::NotKeyList,
                          QStringLiteral("%1 in place of METADATA").arg(xml.name()));
        if (!readMetadata(!packet))
            return false;
        if (packet)
            readRowData();
        return true;
    }

    // Without DATAPACKET, ROWDATA stands inside METADATA.
    bool readMetadata(bool holdsRows)
    {
        if (!readNextChild() || xml.name() != u"FIELDS")
            return refuse(KeyListError::NotKeyList,
                          QStringLiteral("METADATA does not begin with FIELDS"));
        if (!readFields())
            return false;
        if (holdsRows)
            readRowData();
        else
            skipCurrentElement();
        return true;
    }

    bool readFields()
    {
        while (readNextChild()) {
            if (xml.name() == u"FIELD") {
                const QXmlStreamAttributes attributes = xml.attributes();
                if (!attributes.hasAttribute(QStringLiteral("attrname")) ||
                    !attributes.hasAttribute(QStringLiteral("fieldtype")))
                    return refuse(KeyListError::NotKeyList,
                                  QStringLiteral("line %1: FIELD without attrname or fieldtype")
                                      .arg(xml.lineNumber()));
                const int field = fieldOf(attributes.value(QStringLiteral("attrname")));
                if (field >= 0)
                    declared[field] = true;
            }
            skipCurrentElement();
        }
        return true;
    }

    // Reads the ROWDATA children of the current element, skipping everything else in it.
    void readRowData()
    {
        while (readNextChild()) {
            if (xml.name() == u"ROWDATA")
                readRows();
            else
                skipCurrentElement();
        }
    }

    void readRows()
    {
        while (readNextChild()) {
            if (xml.name() == u"ROW") {
                if (rows.size() == MaxKeyListRows) {
                    refuseShape(xml.lineNumber(),
                                QStringLiteral("more than %1 rows").arg(MaxKeyListRows));
                    return;
                }
                rows.append(readRow());
            }
            skipCurrentElement();
        }
    }

    KeyRecord readRow()
    {
        KeyRecord row;
        const QXmlStreamAttributes attributes = xml.attributes();
        for (const QXmlStreamAttribute& attribute : attributes) {
            const int field = fieldOf(attribute.name());
            if (field >= 0 && declared[field])
                setField(row, field, attribute.value().toString());
        }
        return row;
    }

    void readToEnd()
    {
        for (;;) {
            switch (next()) {
            case QXmlStreamReader::EndDocument:
                return;
            case QXmlStreamReader::Invalid:
                refuseXml();
                return;
            default:
                break;
            }
        }
    }

    QIODevice& source;
    const bool utf8;
    QByteArray slice;
    qint64 fed = 0;
    bool sourceEnded = false;
    QString readFault;
    QStringDecoder utf8Decoder{QStringDecoder::Utf8};
    AttributeCounter attributes;
    QXmlStreamReader xml;
    int depth = 0;
    bool shapeRefused = false;
    bool declared[FieldCount] = {};
    QList<KeyRecord> rows;
    KeyListReadResult result;
};

// Files as the program writes them (its header, rows of the writer's attributes, its footer)
// are read here without the XML reader, several times faster. The scan takes only what the XML
// reader reads alike: anything else (a declaration of its own, blanks between rows, comments, a
// reference the writer does not write, a control character) leaves the file to the XML reader,
// from its beginning.
class WrittenFormScan
{
    // The writer's values are a few dozen bytes; a much longer one is left to the XML reader,
    // which refuses those over its length of a piece.
    static constexpr qsizetype MaxPlainValueLength = 1024;

public:
    explicit WrittenFormScan(QByteArrayView bytes) : bytes(bytes) {}

    std::optional<QList<KeyRecord>> rows()
    {
        if (!bytes.startsWith(QByteArrayView(Header)))
            return std::nullopt;
        pos = qsizetype(std::strlen(Header));
        QList<KeyRecord> rows;
        rows.reserve(std::min<qsizetype>((bytes.size() - pos) / 64 + 1, MaxKeyListRows));
        while (bytes.sliced(pos).startsWith("<ROW ")) {
            if (rows.size() == MaxKeyListRows || !readRow(rows.emplace_back()))
                return std::nullopt;
        }
        if (!bytes.sliced(pos).startsWith(QByteArrayView(Footer)))
            return std::nullopt;
        pos += qsizetype(std::strlen(Footer));
        while (pos < bytes.size() && (bytes[pos] == ' ' || bytes[pos] == '\t' ||
                                      bytes[pos] == '\r' || bytes[pos] == '\n'))
            ++pos;
        if (pos != bytes.size())
            return std::nullopt;
        return rows;
    }

private:
    // <ROW NAME="VALUE" ... /> with each of the four names at most once.
    bool readRow(KeyRecord& row)
    {
        pos += 4;
        bool seen[FieldCount] = {};
        while (!bytes.sliced(pos).startsWith("/>")) {
            if (pos >= bytes.size() || bytes[pos] != ' ')
                return false;
            const qsizetype name = ++pos;
            while (pos < bytes.size() && std::isalpha(static_cast<unsigned char>(bytes[pos])))
                ++pos;
            const int field = fieldOfBytes(bytes.sliced(name, pos - name));
            if (field < 0 || seen[field] || !bytes.sliced(pos).startsWith("=\""))
                return false;
            seen[field] = true;
            pos += 2;
            if (!readValue())
                return false;
            setField(row, field, value);
        }
        pos += 2;
        return true;
    }

    // The value up to its closing quote, decoded and its references resolved. Most values are
    // plain ASCII, which Qt widens fastest.
    bool readValue()
    {
        const qsizetype end = bytes.indexOf('"', pos);
        if (end < 0 || end - pos > MaxPlainValueLength)
            return false;
        const QByteArrayView plain = bytes.sliced(pos, end - pos);
        if (std::all_of(plain.begin(), plain.end(), [](char byte) {
                const auto code = static_cast<unsigned char>(byte);
                return code >= 0x20 && code < 0x80 && byte != '&' && byte != '<';
            })) {
            value = QString::fromLatin1(plain);
            pos = end + 1;
            return true;
        }
        value.clear();
        const CodePage& page = CodePage::windows1250();
        while (pos < end) {
            const char byte = bytes[pos];
            if (byte == '&') {
                if (!readReference())
                    return false;
                continue;
            }
            // Blanks in a value are read as spaces by the XML reader, other controls refused.
            if (static_cast<unsigned char>(byte) < 0x20 || byte == '<')
                return false;
            value += page.charOf(byte);
            ++pos;
        }
        ++pos;
        return true;
    }

    // The references that the writer writes.
    bool readReference()
    {
        static constexpr std::pair<QByteArrayView, char16_t> References[] = {
            {"&lt;", u'<'},    {"&gt;", u'>'},    {"&amp;", u'&'},
            {"&apos;", u'\''}, {"&quot;", u'"'},  {"&#013;", u'\r'},
            {"&#010;", u'\n'}, {"&#009;", u'\t'}, {"&#092;", u'\\'}};
        const QByteArrayView rest = bytes.sliced(pos);
        for (const auto& [reference, c] : References) {
            if (rest.startsWith(reference)) {
                value += QChar(c);
                pos += reference.size();
                return true;
            }
        }
        return false;
    }

    static int fieldOfBytes(QByteArrayView name)
    {
        static constexpr const char* Names[FieldCount] = {"KeyID", "Owner", "Group", "Status"};
        for (int field = 0; field < FieldCount; ++field) {
            if (name == Names[field])
                return field;
        }
        return -1;
    }

    QByteArrayView bytes;
    qsizetype pos = 0;
    QString value;
};

// Reads a key list from the source's current position to its end.
KeyListReadResult readKeyList(QIODevice& source)
{
    // The beginning tells the encoding. It holds any XML declaration that the reader would
    // take: a longer one is refused as an overlong piece in either encoding.
    QByteArray head(MaxTokenLength + SliceLength, Qt::Uninitialized);
    const qint64 count = source.peek(head.data(), head.size());
    if (count < 0)
        return refused(KeyListError::CannotRead, source.errorString());
    head.truncate(count);
    if (head.isEmpty())
        return refused(KeyListError::Empty, QStringLiteral("the file is empty"));
    if (head.startsWith("\x96\x19\xE0\xBD"))
        return refused(KeyListError::NotXml, QStringLiteral("a binary data packet"));
    const bool utf8 = head.startsWith("\xEF\xBB\xBF") || declaresUtf8(head);
    return KeyListParser(source, utf8).parse();
}

} // namespace

bool StartsAsKeyListFile(QByteArrayView bytes)
{
    const QByteArrayView mark = "\xEF\xBB\xBF";
    while (!bytes.isEmpty()) {
        if (bytes.startsWith(mark))
            bytes = bytes.sliced(mark.size());
        else if (bytes.front() == ' ' || (bytes.front() >= '\t' && bytes.front() <= '\r'))
            bytes = bytes.sliced(1);
        else
            return bytes.front() == '<';
    }
    return false;
}

QByteArray KeyListBytes(const QList<KeyRecord>& rows)
{
    QByteArray out(Header);
    out.reserve(out.size() + rows.size() * 110 + sizeof(Footer));
    for (const KeyRecord& row : rows)
        appendRow(out, row);
    out += Footer;
    return out;
}

bool WriteKeyList(const QString& path, const QList<KeyRecord>& rows, QString* reason)
{
    return WriteOutputFile(path, KeyListBytes(rows), reason);
}

KeyListReadResult ParseKeyListGenerally(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readKeyList(buffer);
}

KeyListReadResult ParseKeyList(const QByteArray& bytes)
{
    if (std::optional<QList<KeyRecord>> rows = WrittenFormScan(bytes).rows()) {
        KeyListReadResult result;
        result.rows = *std::move(rows);
        return result;
    }
    return ParseKeyListGenerally(bytes);
}

KeyListReadResult ReadKeyList(const QString& path)
{
    QByteArray bytes;
    QString reason;
    if (!ReadRegularFile(path, MaxKeyListSize, bytes, &reason))
        return refused(KeyListError::CannotRead, reason);
    return ParseKeyList(bytes);
}
