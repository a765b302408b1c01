#include "keys/KeyRegister.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

namespace {

const QDate Today(2026, 12, 21);

// Apartments out of order, keys without an apartment among them, one apartment with two keys.
QList<KeyRecord> smallTable()
{
    return {{"AF-000000598E15-01", QStringLiteral("Petar Petrović"), 12, ActiveStatus},
            {"A1-800012345678-01", QStringLiteral("Domar"), 0, ""},
            {"0A-000000000001-01", QStringLiteral("Đurđa Šćekić"), 3, ActiveStatus},
            {"0B-000000000002-01", QStringLiteral("Žarko Šćekić"), 3, ""},
            {"0C-000000000003-01", QStringLiteral("Rezerva"), std::nullopt, ""}};
}

// The positions of the texts in the text, in order; -1 for one missing or out of order.
QList<qsizetype> positionsInOrder(const QString& text, const QStringList& parts)
{
    QList<qsizetype> positions;
    qsizetype from = 0;
    for (const QString& part : parts) {
        const qsizetype at = text.indexOf(part, from);
        positions.append(at);
        if (at >= 0)
            from = at + part.size();
    }
    return positions;
}

// The headings in apartment order, each followed by its keys in table order.
const QStringList ExpectedOrder = {QStringLiteral("Datum: 21.12.2026."),
                                   QStringLiteral("Stan br. 3"),
                                   QStringLiteral("0A-000000000001-01"),
                                   QStringLiteral("Đurđa Šćekić"),
                                   QStringLiteral("Aktivan"),
                                   QStringLiteral("Potpis: ______"),
                                   QStringLiteral("0B-000000000002-01"),
                                   QStringLiteral("Neaktivan"),
                                   QStringLiteral("Stan br. 12"),
                                   QStringLiteral("AF-000000598E15-01"),
                                   QStringLiteral("Bez stana"),
                                   QStringLiteral("A1-800012345678-01"),
                                   QStringLiteral("0C-000000000003-01")};

// The output of a poppler tool run on the PDF; empty when it fails.
QString popplerOutput(const QString& tool, const QByteArray& pdf, QStringList arguments)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("register.pdf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    QProcess extractor;
    extractor.start(tool, arguments << path << QStringLiteral("-"));
    if (!extractor.waitForFinished(120000) || extractor.exitCode() != 0)
        return {};
    return QString::fromUtf8(extractor.readAllStandardOutput());
}

QString pdfText(const QByteArray& pdf)
{
    return popplerOutput(
        QStringLiteral("pdftotext"), pdf,
        {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")});
}

QByteArray registerPdf(const KeyRegister& keyRegister)
{
    QString reason;
    const std::optional<QByteArray> pdf = keyRegister.pdfBytes(&reason);
    return pdf ? *pdf : QByteArray();
}

QString registerText(const QList<KeyRecord>& rows,
                     std::optional<KeyRegister::Column> extra = std::nullopt)
{
    return pdfText(registerPdf(KeyRegister(rows, QStringLiteral("Ulaz B"), Today, extra)));
}

KeyRecord key(int number, std::optional<int> apartment)
{
    return {QStringLiteral("01-%1-00").arg(number, 12, 10, QLatin1Char('0')),
            QStringLiteral("Stanar %1").arg(number), apartment, ActiveStatus};
}

// Keys numbered from first on, in blocks of the given sizes and apartments.
QList<KeyRecord> blocks(const QList<std::pair<int, std::optional<int>>>& sizes, int first = 0)
{
    QList<KeyRecord> rows;
    for (const auto& [size, apartment] : sizes) {
        for (int i = 0; i < size; ++i)
            rows.append(key(first++, apartment));
    }
    return rows;
}

// What a line of the register's text is.
struct Line
{
    enum Kind
    {
        Other,
        Heading,
        ColumnTitles,
        Row,
        Footer
    } kind = Other;
    QString heading; // "Stan br. 3", without " (nastavak)"
    bool continued = false;
    QString keyId; // of a row
    int page = 0;  // of a footer: "Strana page od count"
    int count = 0;
};

Line classify(const QString& text)
{
    static const QRegularExpression heading(
        QStringLiteral("^\\s*(Stan br\\. \\d+|Bez stana)( \\(nastavak\\))?\\s*$"));
    static const QRegularExpression row(
        QStringLiteral("^\\s*([0-9A-F]{2}-[0-9A-F]{12}-[0-9A-F]{2})\\s"));
    static const QRegularExpression footer(QStringLiteral("^\\s*Strana (\\d+) od (\\d+)\\s*$"));
    Line line;
    if (const QRegularExpressionMatch m = heading.match(text); m.hasMatch())
        line = {Line::Heading, m.captured(1), m.capturedLength(2) > 0, {}, 0, 0};
    else if (const QRegularExpressionMatch m = row.match(text); m.hasMatch())
        line = {Line::Row, {}, false, m.captured(1), 0, 0};
    else if (const QRegularExpressionMatch m = footer.match(text); m.hasMatch())
        line = {Line::Footer, {}, false, {}, m.captured(1).toInt(), m.captured(2).toInt()};
    else if (text.contains(QStringLiteral("ID ključa")))
        line.kind = Line::ColumnTitles;
    return line;
}

QString expectedHeading(const KeyRecord& row)
{
    return KeyRegister::apartmentHeading(row.Group.value_or(0), false);
}

// Walks the register's pages and checks what every page must hold: every key once, in the
// order given, under its apartment's heading; a page that begins inside an apartment repeats
// its heading as continued, a heading has the column titles and its first keys (two, or all
// of a smaller apartment) below it on its page; each page ends with its footer. Returns what
// is wrong, or an empty text.
QString registerFault(const QString& text, const QList<KeyRecord>& expected)
{
    QStringList pages = text.split(u'\f');
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast();
    qsizetype next = 0; // the next key expected
    QString heading;    // the apartment whose keys follow
    for (int page = 0; page < pages.size(); ++page) {
        const QString where = QStringLiteral("page %1: ").arg(page + 1);
        QList<Line> lines;
        for (const QString& text : pages[page].split(u'\n')) {
            if (const Line line = classify(text); line.kind != Line::Other)
                lines.append(line);
        }
        if (lines.isEmpty() || lines.constLast().kind != Line::Footer ||
            lines.constLast().page != page + 1 || lines.constLast().count != pages.size())
            return where +
                   QStringLiteral("no footer \"Strana %1 od %2\"").arg(page + 1).arg(pages.size());
        lines.removeLast();
        if (page > 0 && !lines.isEmpty() && lines.constFirst().kind != Line::Heading)
            return where + QStringLiteral("begins without a heading");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            if (line.kind == Line::Row) {
                if (next == expected.size() || line.keyId != expected[next].KeyID)
                    return where + QStringLiteral("%1 out of order").arg(line.keyId);
                if (heading != expectedHeading(expected[next]))
                    return where + QStringLiteral("%1 under %2").arg(line.keyId, heading);
                ++next;
            } else if (line.kind == Line::Heading) {
                if (next == expected.size())
                    return where + QStringLiteral("%1 after the last key").arg(line.heading);
                const bool inside = heading == expectedHeading(expected[next]);
                if (line.continued != inside || (inside && i > 0))
                    return where +
                           QStringLiteral("%1%2 where %3 continues")
                               .arg(line.heading, line.continued ? " (nastavak)" : "", heading);
                heading = line.heading;
                qsizetype rows = 0;
                while (i + 2 + rows < lines.size() && lines[i + 2 + rows].kind == Line::Row)
                    ++rows;
                qsizetype inBlock = 0;
                while (next + inBlock < expected.size() &&
                       expectedHeading(expected[next + inBlock]) == heading)
                    ++inBlock;
                const qsizetype kept = line.continued ? 1 : std::min<qsizetype>(2, inBlock);
                if (i + 1 >= lines.size() || lines[i + 1].kind != Line::ColumnTitles || rows < kept)
                    return where + heading + QStringLiteral(" without its column titles and keys");
            }
        }
    }
    if (next != expected.size())
        return QStringLiteral("%1 of %2 keys printed").arg(next).arg(expected.size());
    return {};
}

// The pages on which a line of the text stands first (after blank lines).
QList<int> pagesBeginningWith(const QString& text, const QString& first)
{
    QList<int> pages;
    const QStringList all = text.split(u'\f');
    for (int page = 0; page < all.size(); ++page) {
        const QString trimmed = all[page].trimmed();
        if (trimmed.startsWith(first) && !trimmed.startsWith(first + QStringLiteral(" (")))
            pages.append(page + 1);
    }
    return pages;
}

} // namespace

class TestKeyRegister : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (Debian poppler-utils, installed by scripts/setup) is missing");
    }

    void pdfHoldsApartmentsInOrder_data()
    {
        QTest::addColumn<QString>("identification");
        QTest::addColumn<QString>("title");
        QTest::newRow("identification") << "Ulaz A" << QStringLiteral("Registar ključeva – Ulaz A");
        QTest::newRow("none") << "" << QStringLiteral("Registar ključeva");
    }

    void pdfHoldsApartmentsInOrder()
    {
        QFETCH(QString, identification);
        QFETCH(QString, title);
        const QString text = pdfText(registerPdf(KeyRegister(smallTable(), identification, Today)));
        QVERIFY2(text.trimmed().startsWith(title + u'\n'), qPrintable(text));
        const QList<qsizetype> positions = positionsInOrder(text, ExpectedOrder);
        QVERIFY2(!positions.contains(-1), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("Potpis: ______")), smallTable().size());
        QVERIFY2(text.contains(QStringLiteral("Strana 1 od 1")), qPrintable(text));
    }

    // Past the size where a register laid out as one long document broke down: every key on
    // pages in order, the first and the last among them.
    void registerOfManyPages()
    {
        // The keys without an apartment come first in the table and last in the register.
        QList<KeyRecord> rows = blocks({{40, std::nullopt}}, 200000);
        for (int apartment = 1; apartment <= 250; ++apartment)
            rows += blocks({{480, apartment}}, apartment * 480);
        const QList<KeyRecord> expected = rows.mid(40) + rows.mid(0, 40);
        const QString text = registerText(rows);
        QVERIFY2(text.count(u'\f') > 2800, qPrintable(text.left(2000)));
        QCOMPARE(registerFault(text, expected), QString());
        QVERIFY(text.contains(expected.constFirst().KeyID));
        QVERIFY(text.contains(expected.constLast().KeyID));
    }

    // An apartment that runs over a page break, followed by one of three keys at each place
    // near the foot of the page: its heading goes on with its first keys or moves to the next
    // page, never stands there alone.
    void headingsAtPageBreaks_data()
    {
        QTest::addColumn<std::optional<int>>("apartment");
        QTest::addColumn<QString>("heading");
        QTest::newRow("apartment") << std::optional<int>(2) << QStringLiteral("Stan br. 2");
        QTest::newRow("no apartment") << std::optional<int>() << QStringLiteral("Bez stana");
    }

    void headingsAtPageBreaks()
    {
        QFETCH(std::optional<int>, apartment);
        QFETCH(QString, heading);
        // How many keys of a long apartment the first page holds.
        const QString longer = registerText(blocks({{120, 1}}));
        QCOMPARE(registerFault(longer, blocks({{120, 1}})), QString());
        QList<int> following(longer.count(u'\f') - 1);
        std::iota(following.begin(), following.end(), 2);
        QVERIFY(following.size() >= 2);
        QCOMPARE(pagesBeginningWith(longer, QStringLiteral("Stan br. 1 (nastavak)")), following);
        const QString firstPage = longer.section(u'\f', 0, 0);
        const int perPage = int(firstPage.count(QStringLiteral("Potpis:")));

        bool moved = false;
        bool continued = false;
        for (int size = perPage - 6; size <= perPage; ++size) {
            const QList<KeyRecord> rows = blocks({{size, 1}, {3, apartment}});
            const QString text = registerText(rows);
            QVERIFY2(registerFault(text, rows).isEmpty(),
                     qPrintable(registerFault(text, rows) + u'\n' + text));
            moved = moved || pagesBeginningWith(text, heading) == QList<int>{2};
            continued = continued || text.section(u'\f', 1, 1)
                                         .trimmed()
                                         .startsWith(heading + QStringLiteral(" (nastavak)"));
        }
        QVERIFY(moved);
        QVERIFY(continued);
    }

    // Every cell keeps to its column, and the signature line reaches the end of its column, the
    // page's right edge, at least 40 mm long: beside long owner names and an extra column too.
    void cellsKeepToTheirColumns_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<KeyRegister::Column>>("extra");
        QTest::newRow("short owner") << "Ana" << QString() << std::optional<KeyRegister::Column>();
        QTest::newRow("long owner")
            << QString(31, u'W') << ActiveStatus << std::optional<KeyRegister::Column>();
        QTest::newRow("extra column")
            << QStringLiteral("Đurđa Šćekić-Petrović") << QString()
            << std::optional<KeyRegister::Column>(
                   {QStringLiteral("Ulazi"),
                    {QStringLiteral("Ulaz A, Ulaz B, Garaža, Podrum, Ulaz C, Ulaz D")}});
    }

    void cellsKeepToTheirColumns()
    {
        QFETCH(QString, owner);
        QFETCH(QString, status);
        QFETCH(std::optional<KeyRegister::Column>, extra);
        const QList<KeyRecord> rows{{"AF-000000598E15-01", owner, 1, status}};
        const QByteArray pdf =
            registerPdf(KeyRegister(rows, QStringLiteral("Ulaz A"), Today, extra));
        // Words with their boxes, in points, in the order they are drawn.
        const QString boxes = popplerOutput(QStringLiteral("pdftotext"), pdf,
                                            {QStringLiteral("-bbox"), QStringLiteral("-raw"),
                                             QStringLiteral("-enc"), QStringLiteral("UTF-8")});
        const QRegularExpression word(QStringLiteral(
            "xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)<"));
        QList<QRegularExpressionMatch> words;
        for (auto it = word.globalMatch(boxes); it.hasNext();)
            words.append(it.next());
        const auto find = [&words](const QString& text) {
            return std::find_if(words.begin(), words.end(),
                                [&text](const auto& w) { return w.captured(3).startsWith(text); }) -
                   words.begin();
        };
        const qsizetype keyId = find(rows[0].KeyID);
        const qsizetype label = find(QStringLiteral("Potpis:"));
        const qsizetype line = find(QStringLiteral("___"));
        QVERIFY(keyId < label && label + 1 == line && line < words.size());

        const qreal pointsPerMm = 72 / 25.4;
        const qreal lineStart = words[line].captured(1).toDouble();
        const qreal lineEnd = words[line].captured(2).toDouble();
        QVERIFY2(lineEnd - lineStart >= 40 * pointsPerMm,
                 qPrintable(QString::number((lineEnd - lineStart) / pointsPerMm)));
        const qreal rightEdge = (210 - 15) * pointsPerMm;
        QVERIFY2(lineEnd <= rightEdge && lineEnd > rightEdge - 3 * pointsPerMm,
                 qPrintable(QString::number(lineEnd / pointsPerMm)));
        // The cells from the identifier to the signature, whole, each apart from the next:
        // the identifier and the status from what stands right of them, all of them from the
        // signature.
        const QString statusText = status.isEmpty() ? QStringLiteral("Neaktivan") : status;
        const auto gapAfter = [&](qsizetype i) {
            qreal gap = 1000;
            for (qsizetype j = keyId; j <= label; ++j) {
                if (words[j].captured(1).toDouble() > words[i].captured(1).toDouble())
                    gap = std::min(gap, words[j].captured(1).toDouble() -
                                            words[i].captured(2).toDouble());
            }
            return gap / pointsPerMm;
        };
        QString cells;
        for (qsizetype i = keyId; i < label; ++i) {
            cells += words[i].captured(3);
            const qreal gapToSignature =
                (words[label].captured(1).toDouble() - words[i].captured(2).toDouble()) /
                pointsPerMm;
            QVERIFY2(gapToSignature >= 1.5, qPrintable(words[i].captured(3)));
            if (i == keyId || words[i].captured(3) == statusText)
                QVERIFY2(gapAfter(i) >= 1.5, qPrintable(words[i].captured(3)));
        }
        const QString expected =
            rows[0].KeyID + owner + statusText + (extra ? extra->texts.at(0) : QString());
        QCOMPARE(cells, QString(expected).remove(u' '));
        if (extra)
            QVERIFY2(boxes.contains(u'>' + extra->title + u'<'), qPrintable(boxes));
    }

    // Pages too small for the register: the reason, and no page drawn.
    void pagesTooSmall_data()
    {
        QTest::addColumn<QSizeF>("millimetres");
        QTest::addColumn<QString>("reason");
        QTest::newRow("narrow") << QSizeF(90, 297)
                                << QStringLiteral(
                                       "Stranica je preuska za kolone registra ključeva.");
        QTest::newRow("low") << QSizeF(210, 35)
                             << QStringLiteral("Stranica je premala za registar ključeva: ključ "
                                               "01-000000000000-00 ne staje na nju.");
    }

    void pagesTooSmall()
    {
        QFETCH(QSizeF, millimetres);
        QFETCH(QString, reason);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(millimetres, QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        QString given;
        QVERIFY(!KeyRegister(blocks({{3, 1}}), QString(), Today).print(writer, &given));
        QCOMPARE(given, reason);
        QCOMPARE(buffer.size(), 0);
    }
};

QTEST_MAIN(TestKeyRegister)
#include "test_KeyRegister.moc"
