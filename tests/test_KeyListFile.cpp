/*
 * Checks the trip of key lists between KeyRecord rows and the bytes of a file, and how unusable
 * input or an unusable target is reported. Parsing tests mostly build bytes with KeyListBytes,
 * edit them in memory and hand them to ParseKeyList, or read prepared files through ReadKeyList
 * and LoadKeyListFile. Saving tests go through WriteKeyList or ExportKeyList into temporary
 * folders of their own, then look at the bytes written and at what else lies in the folder.
 * RecordingFeedback stands in for the dialogs: it takes queued file names and keeps messages as
 * text lines. No test relies on what another one left behind.
 */
#include "common/RegularFile.h"
#include "keys/ImportRows.h"
#include "keys/KeyListCsv.h"
#include "keys/KeyListExport.h"
#include "keys/KeyListFile.h"
#include "support/FileSizeLimit.h"
#include "support/NonRegularFiles.h"
#include "support/RecordingFeedback.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

// Test tables carry their values by meta-type. KeyRecord is needed as the element of the QList
// columns, KeyListError as a column of its own.
Q_DECLARE_METATYPE(KeyRecord)
Q_DECLARE_METATYPE(KeyListError)

namespace {

// Compared as the whole line "save: " plus this text, so a changed dialog title fails the export
// tests.
const QString SaveTitle = QStringLiteral("Sačuvaj listu ključeva na disk:");

// The size cap of key lists as the README gives it, written out here rather than taken from
// the reader, so that a cap moved by a byte fails.
constexpr qint64 SizeCap = 16 * 1024 * 1024;

// The group is optional because a row may carry no apartment at all; std::nullopt and 0 are
// different values when rows are compared.
KeyRecord key(const QString& id, const QString& owner, std::optional<int> group,
              const QString& status)
{
    // Fields are set by position, so the order here must follow the order of the members of
    // KeyRecord.
    return KeyRecord{id, owner, group, status};
}

// The rows of three-keys.zvk and of its other spellings.
QList<KeyRecord> threeKeys()
{
    // The three rows differ on purpose: letters outside ASCII, quotes and an ampersand that must
    // be escaped, an empty owner, an empty status, and the groups 0 and 250 at the two ends of the
    // apartment range.
    return {key("AF-000000598E15-01", QStringLiteral("Petar Petrović"), 12, ActiveStatus),
            key("A1-800012345678-01", QStringLiteral("Đurđa Šćekić & \"Žika\""), 0, ""),
            key("0A-000000000001-01", "", 250, ActiveStatus)};
}

// ZELVO_TEST_DATA has to be a string literal, since it is joined to the next literal at compile
// time.
QString fixture(const QString& name)
{
    return QStringLiteral(ZELVO_TEST_DATA "/keylists/") + name;
}

// A file that cannot be opened gives the same empty result as an empty file, so callers compare
// with bytes known not to be empty or look for text inside.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly cuts an existing file to nothing first. A check that fails here marks the
// test as failed but returns from this helper alone; the calling test runs on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name then runs once for each row of it, fetching the columns by name with
// QFETCH.
class TestKeyListFile : public QObject
{
    Q_OBJECT

private slots:
    // Files laid out as the program writes them take a fast path; it reads them, and refuses or
    // leaves to the XML reader whatever else it meets, with the XML reader's result.
    void fastPathReadsAsTheXmlReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Takes whatever lies in the folder, broken lists included, so a file added for another
        // test is compared here too without being named.
        for (const QFileInfo& file :
             QDir(QStringLiteral(ZELVO_TEST_DATA "/keylists")).entryInfoList(QDir::Files))
            QTest::newRow(qPrintable(file.fileName())) << readBytes(file.filePath());
        const QByteArray written = KeyListBytes(threeKeys());
        const QByteArray row = "<ROW KeyID=\"AF-000000598E15-01\" Owner=\"%1\" Group=\"7\"/>";
        // Puts one more row before the closing ROWDATA tag. The owner bytes go in raw, without the
        // writer's escaping, which is how the cases below get text that KeyListBytes would not
        // produce. The auto return type drops the reference that insert() gives, so the caller
        // receives its own copy and not a reference to the local array.
        const auto withRow = [&](const QByteArray& owner) {
            QByteArray bytes = written;
            return bytes.insert(bytes.indexOf("</ROWDATA>"), QByteArray(row).replace("%1", owner));
        };
        QTest::newRow("written") << written;
        QTest::newRow("every reference the writer writes")
            << withRow("&lt;&gt;&amp;&apos;&quot;&#013;&#010;&#009;&#092;");
        // The last two references name code points that XML does not allow as characters. No
        // outcome is written down here; the two readers just have to agree on it.
        QTest::newRow("other references") << withRow("&#65;&#x42;&#0;&#xD800;");
        // An XML reader turns raw tabs and line breaks inside an attribute value into blanks, so a
        // fast path that copied the bytes unchanged would give a different owner.
        QTest::newRow("a blank in a value") << withRow("Ana\tMarko\r\nJovan");
        QTest::newRow("a control character") << withRow("Ana\x01");
        QTest::newRow("a less-than sign") << withRow("a<b");
        QTest::newRow("a greater-than sign") << withRow("a>b");
        QTest::newRow("an unknown reference") << withRow("&nbsp;");
        QTest::newRow("a cut reference") << withRow("&amp");
        // Six letters that exist in Windows-1250, followed by the byte 0x81, which that code page
        // leaves unassigned; both readers must treat that byte alike.
        QTest::newRow("Windows-1250 letters") << withRow("\x8A\x9A\xC8\xE8\xD0\xF0\x81");
        // Lies between the 40000 bytes that boundsTagsAndNesting expects to be read and the 100000
        // it expects to be refused.
        QTest::newRow("a long value") << withRow(QByteArray(70000, 'x'));
        // replace() changes the array in place, so each edited case works on a copy and leaves the
        // shared base list as it was.
        QByteArray duplicated = written;
        QTest::newRow("an attribute twice")
            << duplicated.replace("Group=\"12\"", "Group=\"12\" Group=\"13\"");
        QByteArray unknown = written;
        // Group="12" stands only in the first of the three rows. That row loses its group and
        // gains an attribute that FIELDS does not declare; the other two stay untouched.
        QTest::newRow("another attribute") << unknown.replace("Group=\"12\"", "Floor=\"2\"");
        QByteArray blanks = written;
        QTest::newRow("blanks between rows") << blanks.replace("/><ROW", "/>\n  <ROW");
        QTest::newRow("a comment after the end") << written + "<!-- kraj -->";
        QTest::newRow("blanks after the end") << written + "\r\n\t ";
        QTest::newRow("text after the end") << written + "x";
        // The list ends in </DATAPACKET>, which is 13 bytes long. Dropping 10 leaves "</D", a cut
        // inside the last tag after all rows were complete.
        QTest::newRow("cut short") << written.first(written.size() - 10);
        // The search finds the first row and not the metadata, where Owner is followed by a quote.
        // Owner= takes 6 of the 10 bytes, so the text ends in Owner="Pet, inside an open value.
        QTest::newRow("cut in a row") << written.first(written.indexOf("Owner=") + 10);
        QByteArray tiny = written;
        QTest::newRow("a row without attributes") << tiny.replace("</ROWDATA>", "<ROW/></ROWDATA>");
        QByteArray many = KeyListBytes({});
        QByteArray rows;
        // The loop includes the bound itself, which makes MaxKeyListRows + 1 rows, the smallest
        // number past the cap.
        for (qsizetype i = 0; i <= MaxKeyListRows; ++i)
            rows += "<ROW KeyID=\"AF-000000598E15-01\"/>";
        QTest::newRow("more rows than the cap") << many.insert(many.indexOf("</ROWDATA>"), rows);
    }

    // ParseKeyList may take the fast path, ParseKeyListGenerally is the yardstick. The detail text
    // is compared along with the error, so a refusal must also give the same reason, whichever
    // path came to it.
    void fastPathReadsAsTheXmlReader()
    {
        QFETCH(QByteArray, bytes);
        const KeyListReadResult fast = ParseKeyList(bytes);
        const KeyListReadResult general = ParseKeyListGenerally(bytes);
        QCOMPARE(fast.error, general.error);
        QCOMPARE(fast.detail, general.detail);
        QCOMPARE(fast.rows, general.rows);
    }

    void writesOneKeyOnOneLine()
    {
        // Pins the layout byte for byte, down to the two blanks after the XML declaration. The
        // declaration names no encoding, and the last letter of Petrović is the single byte E6 of
        // Windows-1250. The KeyID width of 18 is the length of an identifier: 2 + 1 + 12 + 1 + 2.
        const QByteArray expected =
            "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\">"
            "<METADATA><FIELDS>"
            "<FIELD attrname=\"KeyID\" fieldtype=\"string\" WIDTH=\"18\"/>"
            "<FIELD attrname=\"Owner\" fieldtype=\"string\" WIDTH=\"31\"/>"
            "<FIELD attrname=\"Group\" fieldtype=\"i4\"/>"
            "<FIELD attrname=\"Status\" fieldtype=\"string\" WIDTH=\"8\"/>"
            "</FIELDS><PARAMS/></METADATA>"
            "<ROWDATA>"
            "<ROW KeyID=\"AF-000000598E15-01\" Owner=\"Petar Petrovi\xE6\" Group=\"12\" "
            "Status=\"Aktivan\"/>"
            "</ROWDATA></DATAPACKET>";
        QCOMPARE(KeyListBytes({threeKeys().first()}), expected);
    }

    void escapesOwnerTexts_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("readBack");
        // The text read back is the owner itself unless a case gives another one, which is needed
        // where writing loses characters.
        const auto row = [](const char* name, const char* owner, const QByteArray& written,
                            const char* readBack = nullptr) {
            QTest::newRow(name) << QString::fromUtf8(owner) << written
                                << QString::fromUtf8(readBack ? readBack : owner);
        };
        row("ć, quotes, ampersand, angles", "Ćirić \"Mika\" & <Sin>",
            "\xC6iri\xE6 &quot;Mika&quot; &amp; &lt;Sin&gt;");
        row("Serbian letters", "čćđšž ČĆĐŠŽ", "\xE8\xE6\xF0\x9A\x9E \xC8\xC6\xD0\x8A\x8E");
        // Carriage return and line feed become separate references of three decimal digits, so a
        // CR LF pair comes back as two characters and not as one break or a blank.
        row("line break", "Prvi\r\nDrugi", "Prvi&#013;&#010;Drugi");
        row("tab, backslash, apostrophe", "a\tb\\c'd", "a&#009;b&#092;c&apos;d");
        // One question mark for each character without a code page byte, four here. The loss is
        // final: the question marks are what is read back.
        row("not in the code page", "Женя", "????", "????");
        row("control character", "a\x01z", "a?z", "a?z");
    }

    void escapesOwnerTexts()
    {
        QFETCH(QString, owner);
        QFETCH(QByteArray, written);
        QFETCH(QString, readBack);
        const KeyRecord row = key("AF-000000598E15-01", owner, 3, "");
        const QByteArray bytes = KeyListBytes({row});
        // The blank in front and the quote and blank behind tie the match to the whole attribute
        // value, so an owner with extra text at either end would not pass.
        QVERIFY2(bytes.contains(" Owner=\"" + written + "\" "), bytes.constData());
        // Raw tabs and line breaks would be turned into blanks by an XML reader, so none may stand
        // anywhere in the output.
        QVERIFY(!bytes.contains('\n') && !bytes.contains('\r') && !bytes.contains('\t'));

        const KeyListReadResult read = ParseKeyList(bytes);
        QVERIFY2(read.ok(), qPrintable(read.detail));
        QCOMPARE(read.rows, QList<KeyRecord>{key("AF-000000598E15-01", readBack, 3, "")});
    }

    void roundTripsThroughAFile()
    {
        QList<KeyRecord> rows = threeKeys();
        // Neither a negative group nor an identifier whose check byte is wrong (F6 where AF
        // belongs) is refused here: the file layer carries values as they are, and RowFault is
        // what judges them. The last row shows that no apartment stays no apartment.
        rows << key("F6-000000598E15-01", QStringLiteral("Žarko Đokić"), -7, "")
             << key("0B-000000000002-01", "Bez stana", std::nullopt, ActiveStatus);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lista.zvk"));
        // The target exists beforehand, so saving has to replace its contents and not add to them.
        writeBytes(path, "old contents");
        QVERIFY(WriteKeyList(path, rows));
        QVERIFY(readBytes(path).contains("Group=\"-7\""));
        const KeyListReadResult read = ReadKeyList(path);
        QVERIFY2(read.ok(), qPrintable(read.detail));
        QCOMPARE(read.rows, rows);
        // Just the target may remain; a leftover working file would show up in this list.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"lista.zvk"});
    }

    void readsWhatTheFormatAllows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<KeyRecord>>("rows");
        const QList<KeyRecord> three = threeKeys();
        QTest::newRow("as written") << "three-keys.zvk" << three;
        QTest::newRow("indented, CR LF") << "indented.zvk" << three;
        QTest::newRow("UTF-8 byte-order mark") << "utf8-bom.zvk" << three;
        QTest::newRow("UTF-8 declaration") << "utf8-declaration.zvk" << three;
        QTest::newRow("no DATAPACKET") << "no-datapacket.zvk" << three;
        QTest::newRow("any order, more fields") << "any-order.zvk" << three;
        // An absent Group reads as std::nullopt, while absent texts read as empty strings. A row
        // without an identifier is still a row.
        QTest::newRow("missing attributes")
            << "missing-attributes.zvk"
            << QList<KeyRecord>{key("AF-000000598E15-01", QStringLiteral("Petar Petrović"), 12, ""),
                                key("A1-800012345678-01", "", std::nullopt, ActiveStatus),
                                key("", "Ana", std::nullopt, "")};
        QTest::newRow("only declared fields")
            << "undeclared-field.zvk" << QList<KeyRecord>{key("AF-000000598E15-01", "", 12, "")};
        QTest::newRow("references")
            << "references.zvk"
            << QList<KeyRecord>{key("AF-000000598E15-01", QStringLiteral("Petar Petrović\r\n\t\\"),
                                    -5, ActiveStatus),
                                key("A1-800012345678-01", QStringLiteral("<>&'\" ćš"), 0, "")};
        // The first group is expected as the largest int, so an oversized number neither loses the
        // row nor counts as no apartment.
        QTest::newRow("oversized values")
            << "oversized.zvk"
            << QList<KeyRecord>{key("AF-000000598E15-01",
                                    QStringLiteral("Ana Anić iz ulice Kneza Miloša"),
                                    std::numeric_limits<int>::max(), ActiveStatus),
                                key("0A-000000000001-01", "Ženja", 7, ActiveStatus)};
        // A list without rows is a good result with an empty table; KeyListError::Empty is kept
        // for empty.zvk in the refusal test.
        QTest::newRow("empty ROWDATA") << "empty-rowdata.zvk" << QList<KeyRecord>{};
        QTest::newRow("empty ROWDATA, short") << "empty-rowdata-short.zvk" << QList<KeyRecord>{};
    }

    void readsWhatTheFormatAllows()
    {
        QFETCH(QString, file);
        QFETCH(QList<KeyRecord>, rows);
        const KeyListReadResult read = ReadKeyList(fixture(file));
        QVERIFY2(read.ok(), qPrintable(read.detail));
        QCOMPARE(read.rows, rows);
    }

    void refusesWhatIsNoKeyList_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<KeyListError>("error");
        // No file of this name may be added to the folder, since the case depends on the open
        // failing.
        QTest::newRow("missing file") << "missing.zvk" << KeyListError::CannotRead;
        QTest::newRow("empty") << "empty.zvk" << KeyListError::Empty;
        QTest::newRow("not XML") << "not-xml.zvk" << KeyListError::NotXml;
        QTest::newRow("cut short") << "truncated.zvk" << KeyListError::NotXml;
        QTest::newRow("invalid UTF-8") << "bad-utf8.zvk" << KeyListError::NotXml;
        QTest::newRow("binary packet") << "binary.zvk" << KeyListError::NotXml;
        QTest::newRow("ROWDATA first") << "wrong-first.zvk" << KeyListError::NotKeyList;
        QTest::newRow("other outermost element") << "wrong-root.zvk" << KeyListError::NotKeyList;
        QTest::newRow("FIELDS not first") << "no-fields.zvk" << KeyListError::NotKeyList;
        QTest::newRow("FIELD without attrname")
            << "field-without-attrname.zvk" << KeyListError::NotKeyList;
        QTest::newRow("FIELD without fieldtype")
            << "field-without-fieldtype.zvk" << KeyListError::NotKeyList;
        // These cases expect NotKeyList and not NotXml: the document is turned down for what it
        // declares, not as broken XML.
        QTest::newRow("billion laughs") << "billion-laughs.zvk" << KeyListError::NotKeyList;
        QTest::newRow("external entity") << "external-entity.zvk" << KeyListError::NotKeyList;
        QTest::newRow("attribute defaults") << "attribute-defaults.zvk" << KeyListError::NotKeyList;
        QTest::newRow("late DOCTYPE") << "late-doctype.zvk" << KeyListError::NotKeyList;
        // Stands for nesting as a whole; the exact limits for depth and attributes are counted out
        // in boundsTagsAndNesting.
        QTest::newRow("deep nesting") << "deep-nesting.zvk" << KeyListError::NotKeyList;
        QTest::newRow("many attributes") << "many-attributes.zvk" << KeyListError::NotKeyList;
    }

    // Each is refused with the load error, whatever its reason.
    void refusesWhatIsNoKeyList()
    {
        QFETCH(QString, file);
        QFETCH(KeyListError, error);
        RecordingFeedback feedback;
        const KeyListReadResult read = LoadKeyListFile(feedback, fixture(file));
        QCOMPARE(read.error, error);
        QVERIFY(!read.detail.isEmpty());
        // Rows read before the fault was met must not reach the caller, who could otherwise take
        // part of a list for the whole.
        QVERIFY(read.rows.isEmpty());
        // LoadKeyListFile reports the failure itself, in exactly one message. The detail stays in
        // the result for the caller and is not part of the text shown.
        QCOMPARE(feedback.lines, QStringList{"error: Greška pri učitavanju: " + fixture(file) +
                                             "\rNemoguće je učitati listu ključeva!"});
    }

    // The reader takes the text in slices; what lies across their seams must read whole.
    void readsUtf8AcrossSlices()
    {
        QList<KeyRecord> rows;
        // The owner lengths run from 1 to 31 and start over: row 0 has one letter, row 30 has 31,
        // row 31 has one again. The two-byte letters therefore fall at ever different offsets, so
        // that some can straddle a seam.
        for (int i = 0; i < 2000; ++i)
            rows << key("AF-000000598E15-01", QString(i % 31 + 1, u'ć'), i, ActiveStatus);
        // The file as written, spelt in UTF-8: the one byte of ć becomes two.
        QByteArray bytes = KeyListBytes(rows);
        // The encoding has to stand before standalone in an XML declaration, which is why the word
        // is replaced by both. Without it the reader would have no sign that C4 87 is one letter
        // and not two.
        bytes.replace("standalone", "encoding=\"UTF-8\" standalone").replace("\xE6", "\xC4\x87");
        const KeyListReadResult read = ParseKeyList(bytes);
        QVERIFY2(read.ok(), qPrintable(read.detail));
        QCOMPARE(read.rows, rows);
    }

    // Where a key list never comes near, the reader stops before its work grows without bound:
    // one piece of text that runs on, a tag of many attributes (checked against each other in
    // the square of their number) and elements nested deep.
    void boundsTagsAndNesting_data()
    {
        QTest::addColumn<QByteArray>("rowData");
        QTest::addColumn<KeyListError>("error");
        // The tag is left open so that the cases can add attributes to it; its own two, KeyID and
        // Group, count towards the limit.
        const QByteArray row = "<ROW KeyID=\"AF-000000598E15-01\" Group=\"4\"";
        const auto attributes = [](int count) {
            QByteArray extra;
            for (int i = 0; i < count; ++i)
                extra += " a" + QByteArray::number(i) + "=\"\"";
            return extra;
        };
        // Opens the given number of elements inside each other and closes them again, which keeps
        // the document well formed at every depth.
        const auto nested = [](int levels) {
            return QByteArray("<x>").repeated(levels) + QByteArray("</x>").repeated(levels);
        };
        QTest::newRow("long owner")
            << row + " Owner=\"" + QByteArray(40000, 'a') + "\"/>" << KeyListError::None;
        QTest::newRow("too long owner")
            << row + " Owner=\"" + QByteArray(100000, 'a') + "\"/>" << KeyListError::NotXml;
        // 62 extra attributes and the two of the row make 64, the most that is accepted; the next
        // case has 63 + 2 = 65.
        QTest::newRow("64 attributes") << row + attributes(62) + "/>" << KeyListError::None;
        QTest::newRow("65 attributes") << row + attributes(63) + "/>" << KeyListError::NotKeyList;
        QTest::newRow("20000 attributes")
            << row + attributes(19998) + "/>" << KeyListError::NotKeyList;
        // Below ROWDATA, at the second level.
        QTest::newRow("32 levels") << row + "/>" + nested(30) << KeyListError::None;
        // DATAPACKET is level 1 and ROWDATA level 2, so 31 nested elements reach level 33, one too
        // deep, while 30 end at level 32.
        QTest::newRow("33 levels") << row + "/>" + nested(31) << KeyListError::NotKeyList;
    }

    void boundsTagsAndNesting()
    {
        QFETCH(QByteArray, rowData);
        QFETCH(KeyListError, error);
        // Starts from a list without rows, so the row of the test case is the sole one expected in
        // the result.
        const QByteArray bytes = KeyListBytes({}).replace("<ROWDATA>", "<ROWDATA>" + rowData);
        const KeyListReadResult read = ParseKeyList(bytes);
        QCOMPARE(read.error, error);
        if (error != KeyListError::None)
            return;
        // An accepted owner of 40000 letters comes back cut to 31, the width that the writer
        // declares for the field. Cases without an Owner attribute expect an empty one.
        const QString owner = rowData.contains("Owner") ? QString(31, u'a') : QString();
        QCOMPARE(read.rows, QList<KeyRecord>{key("AF-000000598E15-01", owner, 4, "")});
    }

    void boundsTheRows_data()
    {
        QTest::addColumn<qsizetype>("rows");
        QTest::addColumn<KeyListError>("error");
        // Both sides of the bound are tested, so a comparison that is off by one fails in one of
        // the two rows.
        QTest::newRow("as many as allowed") << MaxKeyListRows << KeyListError::None;
        QTest::newRow("one more") << MaxKeyListRows + 1 << KeyListError::NotKeyList;
    }

    void boundsTheRows()
    {
        QFETCH(qsizetype, rows);
        QFETCH(KeyListError, error);
        // A row without attributes is the shortest that still counts, which keeps the document
        // small even with the full number of rows.
        const QByteArray bytes = KeyListBytes({}).replace(
            "<ROWDATA>", "<ROWDATA>" + QByteArray("<ROW/>").repeated(rows));
        const KeyListReadResult read = ParseKeyList(bytes);
        QCOMPARE(read.error, error);
        QCOMPARE(read.rows.size(), error == KeyListError::None ? rows : 0);
    }

    // The size cap of 16 MiB itself is allowed, one byte past it is refused, in both formats of
    // key lists. The padding lies where the readers skip it: comments and blanks between the
    // elements, blank lines after the rows.
    void sizeCap_data()
    {
        QTest::addColumn<QString>("name");
        // A value streamed into a table row must have exactly the type of its column. SizeCap is a
        // qint64, and adding or taking away 1 leaves it one.
        QTest::addColumn<qint64>("size");
        for (const char* name : {"lista.zvk", "lista.csv"}) {
            QTest::addRow("%s one byte under the cap", name) << name << SizeCap - 1;
            QTest::addRow("%s at the cap", name) << name << SizeCap;
            QTest::addRow("%s one byte past the cap", name) << name << SizeCap + 1;
        }
    }

    void sizeCap()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        const bool csv = IsCsvPath(name);
        const QList<KeyRecord> rows = threeKeys();
        QByteArray bytes = csv ? KeyListCsvWriter::bytes(rows) : KeyListBytes(rows);
        // Computed from the real length of the list, so the total stays exact if the rows ever
        // change.
        const qsizetype padding = size - bytes.size();
        if (csv) {
            bytes += QByteArray(padding, '\n');
        } else {
            // One run of blanks of nearly 16 MiB would itself be a piece of text that runs on too
            // long. The comment of 7 bytes and 1017 blanks make a chunk of 1024 bytes, and the
            // remainder adds at most 1023 blanks, so a run stays near two thousand.
            const QByteArray chunk = "<!---->" + QByteArray(1017, ' ');
            const QByteArray fill =
                chunk.repeated(padding / chunk.size()) + QByteArray(padding % chunk.size(), ' ');
            bytes.replace("<ROWDATA>", "<ROWDATA>" + fill);
        }
        // Guards the padding arithmetic: a total that is off by one would test the wrong side of
        // the cap.
        QCOMPARE(bytes.size(), size);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        writeBytes(path, bytes);
        const KeyListReadResult read = csv ? KeyListCsvReader::read(path) : ReadKeyList(path);
        if (size <= SizeCap) {
            QVERIFY2(read.ok(), qPrintable(read.detail));
            QCOMPARE(read.rows, rows);
        } else {
            QCOMPARE(read.error, KeyListError::CannotRead);
            // The refusal names the cap, so the expected text is built from the cap written in
            // this test and not from the reader's constant.
            QCOMPARE(read.detail, LargerThanText(SizeCap));
        }
    }

    // A folder, a device that never ends, a file too large to be a key list and one that fails
    // to be read.
    void refusesWhatIsNoKeyListFile()
    {
        QTemporaryDir dir;
        QFile huge(dir.filePath(QStringLiteral("velika.zvk")));
        // Resizing gives the file its length without writing contents; one byte past the cap is
        // enough to be refused.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(MaxKeyListSize + 1));
        huge.close();
        // The last path can be opened on Linux, but reading from its start fails, so it covers an
        // error that comes after a successful open.
        for (const QString& path : {dir.path(), QStringLiteral("/dev/zero"), huge.fileName(),
                                    QStringLiteral("/proc/self/mem")}) {
            const KeyListReadResult read = ReadKeyList(path);
            QCOMPARE(read.error, KeyListError::CannotRead);
            QVERIFY(!read.detail.isEmpty());
        }
    }

    // A device node or a pipe at the chosen path is written into and stays what it is; a full
    // device gives the system's reason.
    void writesIntoWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("null device") << "null";
        QTest::newRow("full device") << "full";
    }

    void writesIntoWhatIsNoRegularFile()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QList<KeyRecord> rows = threeKeys();
        QString reason;
        if (target == "pipe") {
            const QString path = dir.filePath(QStringLiteral("lista.zvk"));
            // Opening a pipe for writing waits until someone reads from it, so the reader has to
            // be in place before WriteKeyList is called.
            PipeReader pipe(path);
            QVERIFY2(WriteKeyList(path, rows, &reason), qPrintable(reason));
            QCOMPARE(pipe.received(), KeyListBytes(rows));
            // Saving by renaming a finished file over the path would leave a regular file here,
            // even though the bytes were right.
            QVERIFY(IsPipe(path));
        } else if (target == "null") {
            const QString path = CharacterDevice(dir.path(), "null", 1, 3);
            QVERIFY2(WriteKeyList(path, rows, &reason), qPrintable(reason));
            QVERIFY(IsCharacterDevice(path));
        } else {
            // Writing to this device fails with "no space left", which makes the failure
            // repeatable without filling a disk.
            const QString path = CharacterDevice(dir.path(), "full", 1, 7);
            QVERIFY(!WriteKeyList(path, rows, &reason));
            QCOMPARE(reason, qt_error_string(ENOSPC));
            QVERIFY(IsCharacterDevice(path));
        }
        // This filter leaves out pipes and devices, so an empty list means that no regular file
        // was left beside the target or put in its place.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void proposesAName_data()
    {
        QTest::addColumn<QString>("identification");
        QTest::addColumn<QString>("name");
        QTest::newRow("example") << "Ulaz A"
                                 << "ListaKljuceva_Ulaz A_05-03-2017.zvk";
        // The underscores on both sides of the identification stay when it is empty, hence two in
        // a row.
        QTest::newRow("empty") << ""
                               << "ListaKljuceva__05-03-2017.zvk";
        QTest::newRow("Serbian letters") << "Ulaz Č"
                                         << "ListaKljuceva_Ulaz Č_05-03-2017.zvk";
        QTest::newRow("slashes") << "Ulaz A/B\\C"
                                 << "ListaKljuceva_Ulaz A_B_C_05-03-2017.zvk";
        // Tab and DEL each become an underscore. The second one meets the underscore before the
        // date, which gives the pair after B.
        QTest::newRow("control characters") << "A\tB\x7F"
                                            << "ListaKljuceva_A_B__05-03-2017.zvk";
    }

    void proposesAName()
    {
        QFETCH(QString, identification);
        QFETCH(QString, name);
        // The date is written day first: 5 March 2017 becomes 05-03-2017.
        QCOMPARE(DefaultKeyListName(identification, QDate(2017, 3, 5)), name);
    }

    void exportBeepsWithoutRowsOrFolder()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("datoteka"));
        writeBytes(file, "x");
        const struct
        {
            QList<KeyRecord> rows;
            QString folder;
        } cases[] = {{{}, dir.path()},
                     {threeKeys(), dir.filePath(QStringLiteral("nema"))},
                     {threeKeys(), file}};
        for (const auto& c : cases) {
            RecordingFeedback feedback;
            // A name is queued although no dialog should come up: if one did, the export would
            // have a path to write to and the checks below would fail.
            feedback.fileNames << dir.filePath(QStringLiteral("lista.zvk"));
            QVERIFY(!ExportKeyList(feedback, c.rows, "Ulaz A", c.folder, QDate(2017, 3, 5)));
            QCOMPARE(feedback.lines, QStringList{"beep"});
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"datoteka"});
    }

    void exportCancelled()
    {
        QTemporaryDir dir;
        RecordingFeedback feedback;
        // No file name is queued, which stands for a dialog that was cancelled.
        QVERIFY(!ExportKeyList(feedback, threeKeys(), "Ulaz A", dir.path(), QDate(2017, 3, 5)));
        QCOMPARE(feedback.lines, QStringList{"save: " + SaveTitle});
        QCOMPARE(feedback.lastFolder, dir.path());
        QCOMPARE(feedback.lastFilter, KeyListFilter);
        QCOMPARE(feedback.lastProposedName, "ListaKljuceva_Ulaz A_05-03-2017.zvk");
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void exportWritesExactlyTheChosenPath()
    {
        // The proposed folder and the chosen one differ, so a file written to the proposed folder
        // would be noticed.
        QTemporaryDir folder, elsewhere;
        RecordingFeedback feedback;
        // The name has a blank and no suffix; it must be used as it is, without .zvk being added.
        const QString chosen = elsewhere.filePath(QStringLiteral("moja lista"));
        feedback.fileNames << chosen;
        QVERIFY(ExportKeyList(feedback, threeKeys(), "Ulaz/A", folder.path(), QDate(2017, 3, 5)));
        QCOMPARE(feedback.lines, QStringList{"save: " + SaveTitle});
        QCOMPARE(feedback.lastProposedName, "ListaKljuceva_Ulaz_A_05-03-2017.zvk");
        QCOMPARE(readBytes(chosen), KeyListBytes(threeKeys()));
        // Ties the prepared file to the writer: if the layout changes, three-keys.zvk must be
        // renewed as well.
        QCOMPARE(readBytes(fixture(QStringLiteral("three-keys.zvk"))), readBytes(chosen));
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"moja lista"});
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    // Each case fails also for root: permissions alone would not.
    void failedSaveKeepsTheOldFile_data()
    {
        // target is the path given to the export, keeper the old file that must outlive it, and a
        // sizeLimit of 0 means no limit.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("keeper");
        QTest::addColumn<int>("sizeLimit");
        QTest::addColumn<QString>("reason");
        // The keeper lies inside a folder called lista.zvk, so the target path names a folder and
        // cannot be replaced by a file.
        QTest::newRow("folder in place of the file")
            << "lista.zvk"
            << "lista.zvk/stara.zvk" << 0 << qt_error_string(EISDIR);
        QTest::newRow("path under a regular file") << "stara.zvk/lista.zvk"
                                                   << "stara.zvk" << 0 << qt_error_string(ENOTDIR);
        QTest::newRow("write cut off") << "stara.zvk"
                                       << "stara.zvk" << 4096 << qt_error_string(EFBIG);
    }

    void failedSaveKeepsTheOldFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, keeper);
        QFETCH(int, sizeLimit);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // Creates the folder around the keeper, which in the first case is the very path that the
        // export is told to write.
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(keeper)).path()));
        const QByteArray old = KeyListBytes({threeKeys().first()});
        writeBytes(dir.filePath(keeper), old);
        QList<KeyRecord> rows;
        // A row takes at least 70 bytes, so 200 of them need 14000 or more and go well past the
        // limit of 4096 in the last case.
        for (int i = 0; i < 200; ++i)
            rows << key("AF-000000598E15-01", QString::number(i), i, ActiveStatus);

        RecordingFeedback feedback;
        const QString path = dir.filePath(target);
        feedback.fileNames << path;
        bool saved = true;
        {
            // The limit exists just for the export: the optional stays empty without one, and the
            // block ends its life before the checks below read files.
            std::optional<FileSizeLimit> limit;
            if (sizeLimit > 0)
                limit.emplace(sizeLimit);
            saved = ExportKeyList(feedback, rows, "Ulaz A", dir.path(), QDate(2017, 3, 5));
        }
        QVERIFY(!saved);
        // The save dialog and one error, nothing else.
        QCOMPARE(feedback.lines.size(), 2);
        // The system's reason, never Qt's "Unknown error".
        QCOMPARE(feedback.lines.at(1), "error: " + path + "\r" + reason);
        QCOMPARE(readBytes(dir.filePath(keeper)), old);
        // A half-written working file next to the old one would appear in this list.
        QCOMPARE(QDir(QFileInfo(dir.filePath(keeper)).path()).entryList(QDir::Files),
                 QStringList{QFileInfo(keeper).fileName()});
    }
};

// Runs on a core application without windows, which is enough because the export talks to
// RecordingFeedback and not to real dialogs.
QTEST_GUILESS_MAIN(TestKeyListFile)
#include "test_KeyListFile.moc"
