#include "keys/KeyListFile.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <array>

namespace {

// Windows-1250, the code page of key table texts. Qt's decoder gives the characters of the
// upper half once; the writer and the reader then look them up.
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
        QString text(bytes.size(), Qt::Uninitialized);
        QChar* out = text.data();
        for (const char byte : bytes)
            *out++ = chars[static_cast<unsigned char>(byte)];
        return text;
    }

    // The byte of a character, or "?" for one that the code page lacks.
    char byteOf(QChar c) const
    {
        if (c.unicode() < 0x80)
            return static_cast<char>(c.unicode());
        return bytes.value(c.unicode(), '?');
    }

    // The text with every character that the code page lacks replaced by "?".
    QString restrict(QStringView text) const
    {
        QString result;
        result.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.unicode() < 0x80 || bytes.contains(c.unicode()))
                result += c;
            else
                result += u'?';
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i; // one character, one "?"
        }
        return result;
    }

private:
    explicit CodePage(const char* name)
    {
        for (int b = 0; b < 0x80; ++b)
            chars[b] = QChar(b);
        QByteArray upper;
        for (int b = 0x80; b < 0x100; ++b)
            upper += static_cast<char>(b);
        QStringDecoder decoder(name);
        const QString decoded = decoder.decode(upper);
        for (int b = 0x80; b < 0x100; ++b) {
            chars[b] = decoded.size() == 0x80 ? decoded[b - 0x80] : QChar(u'?');
            if (decoded.size() == 0x80)
                bytes.insert(chars[b].unicode(), static_cast<char>(b));
        }
    }

    std::array<QChar, 256> chars;
    QHash<char16_t, char> bytes;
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

int fieldOf(QStringView name)
{
    if (name == u"KeyID")
        return KeyIdField;
    if (name == u"Owner")
        return OwnerField;
    if (name == u"Group")
        return GroupField;
    if (name == u"Status")
        return StatusField;
    return -1;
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

bool writeAll(QIODevice& device, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 count = device.write(bytes.constData() + done, bytes.size() - done);
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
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

QString restrictedText(QStringView value, int width)
{
    QString text = CodePage::windows1250().restrict(value);
    if (text.size() > width) {
        text.truncate(width);
        while (text.endsWith(u' '))
            text.chop(1);
    }
    return text;
}

class KeyListParser
{
public:
    explicit KeyListParser(const QString& text) : xml(text) { xml.setNamespaceProcessing(false); }

    KeyListReadResult parse()
    {
        if (readOutermostElement() && readPacket())
            readToEnd();
        if (result.ok())
            result.rows = std::move(rows);
        return std::move(result);
    }

private:
    bool refuse(KeyListError error, const QString& detail)
    {
        // A fault in the XML ends every loop early; name it rather than what it left missing.
        if (xml.hasError())
            return refuseXml();
        result.error = error;
        result.detail = detail;
        return false;
    }

    bool refuseXml()
    {
        result.error = KeyListError::NotXml;
        result.detail = QStringLiteral("line %1, column %2: %3")
                            .arg(xml.lineNumber())
                            .arg(xml.columnNumber())
                            .arg(xml.errorString());
        return false;
    }

    bool readOutermostElement()
    {
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::DTD:
                // Key lists declare no entities; refusing them here keeps expansion bombs out.
                if (!xml.entityDeclarations().isEmpty())
                    return refuse(KeyListError::NotKeyList,
                                  QStringLiteral("the document type declares entities"));
                break;
            default:
                break;
            }
        }
        return refuse(KeyListError::NotXml, QStringLiteral("no element"));
    }

    bool readPacket()
    {
        const bool packet = xml.name() == u"DATAPACKET";
        if (packet && !xml.readNextStartElement())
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
        if (!xml.readNextStartElement() || xml.name() != u"FIELDS")
            return refuse(KeyListError::NotKeyList,
                          QStringLiteral("METADATA does not begin with FIELDS"));
        if (!readFields())
            return false;
        if (holdsRows)
            readRowData();
        else
            xml.skipCurrentElement();
        return true;
    }

    bool readFields()
    {
        while (xml.readNextStartElement()) {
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
            xml.skipCurrentElement();
        }
        return true;
    }

    // Reads the ROWDATA children of the current element, skipping everything else in it.
    void readRowData()
    {
        while (xml.readNextStartElement()) {
            if (xml.name() == u"ROWDATA")
                readRows();
            else
                xml.skipCurrentElement();
        }
    }

    void readRows()
    {
        while (xml.readNextStartElement()) {
            if (xml.name() == u"ROW")
                rows.append(readRow());
            xml.skipCurrentElement();
        }
    }

    KeyRecord readRow()
    {
        KeyRecord row;
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            const int field = fieldOf(attribute.name());
            if (field < 0 || !declared[field])
                continue;
            const QStringView value = attribute.value();
            switch (field) {
            case KeyIdField:
                row.KeyID = restrictedText(value, KeyIdWidth);
                break;
            case OwnerField:
                row.Owner = restrictedText(value, OwnerWidth);
                break;
            case GroupField: {
                bool number = false;
                const int group = value.toInt(&number);
                if (number)
                    row.Group = group;
                break;
            }
            case StatusField:
                row.Status = restrictedText(value, StatusWidth);
                break;
            }
        }
        return row;
    }

    void readToEnd()
    {
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            refuseXml();
    }

    QXmlStreamReader xml;
    bool declared[FieldCount] = {};
    QList<KeyRecord> rows;
    KeyListReadResult result;
};

KeyListReadResult refused(KeyListError error, const QString& detail)
{
    KeyListReadResult result;
    result.error = error;
    result.detail = detail;
    return result;
}

} // namespace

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
    // Unbuffered, so that a write cut short (a full disk, a file size limit) shows here and
    // the next write gives the system's reason; an unfinished save file is never committed.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                         writeAll(file, KeyListBytes(rows)) && file.commit();
    if (!written && reason)
        *reason = file.errorString();
    return written;
}

KeyListReadResult ParseKeyList(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return refused(KeyListError::Empty, QStringLiteral("the file is empty"));
    if (bytes.startsWith("\x96\x19\xE0\xBD"))
        return refused(KeyListError::NotXml, QStringLiteral("a binary data packet"));

    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF") || declaresUtf8(bytes)) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            return refused(KeyListError::NotXml, QStringLiteral("invalid UTF-8"));
    } else {
        text = CodePage::windows1250().decode(bytes);
    }
    return KeyListParser(text).parse();
}

KeyListReadResult ReadKeyList(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(KeyListError::CannotRead, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return refused(KeyListError::CannotRead, file.errorString());
    return ParseKeyList(bytes);
}
