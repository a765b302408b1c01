#include "keys/KeyRegister.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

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
const QStringList ExpectedOrder = {QStringLiteral("Registar ključeva – Ulaz A"),
                                   QStringLiteral("Datum: 21.12.2026."),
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

QString pdfText(const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("register.pdf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    QProcess extractor;
    extractor.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                     path, QStringLiteral("-")});
    if (!extractor.waitForFinished(30000) || extractor.exitCode() != 0)
        return {};
    return QString::fromUtf8(extractor.readAllStandardOutput());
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

    void documentHoldsApartmentsInOrder()
    {
        const KeyRegister keyRegister(smallTable(), QStringLiteral("Ulaz A"), Today);
        const QString text = keyRegister.document().toPlainText();
        const QList<qsizetype> positions = positionsInOrder(text, ExpectedOrder);
        QVERIFY2(!positions.contains(-1), qPrintable(text));
        // One signature line per key, each a cell of its own.
        QCOMPARE(text.split(u'\n').count(QStringLiteral("Potpis: ______")), smallTable().size());
    }

    void titleWithoutIdentification()
    {
        const KeyRegister keyRegister(smallTable(), QString(), Today);
        QVERIFY(keyRegister.document().toPlainText().startsWith(
            QStringLiteral("Registar ključeva\nDatum: 21.12.2026.")));
    }

    void pdfHoldsEveryKeyAndTheFooters()
    {
        const KeyRegister keyRegister(smallTable(), QStringLiteral("Ulaz A"), Today);
        const QString text = pdfText(keyRegister.pdfBytes());
        const QList<qsizetype> positions = positionsInOrder(text, ExpectedOrder);
        QVERIFY2(!positions.contains(-1), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Strana 1 od 1")), qPrintable(text));
    }

    // A long register runs over pages; each carries its number and the count.
    void longRegisterNumbersItsPages()
    {
        QList<KeyRecord> rows;
        for (int i = 0; i < 120; ++i)
            rows.append({QStringLiteral("01-%1-00").arg(i, 12, 10, QLatin1Char('0')),
                         QStringLiteral("Stanar %1").arg(i), i % 40 + 1, ActiveStatus});
        const KeyRegister keyRegister(rows, QStringLiteral("Ulaz B"), Today);
        const QString text = pdfText(keyRegister.pdfBytes());
        const QRegularExpression footer(QStringLiteral("Strana (\\d+) od (\\d+)"));
        QList<int> pages;
        int count = 0;
        for (auto it = footer.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            pages.append(match.captured(1).toInt());
            count = match.captured(2).toInt();
        }
        QVERIFY2(count > 1, qPrintable(text.left(2000)));
        QCOMPARE(pages.size(), count);
        for (int page = 0; page < count; ++page)
            QCOMPARE(pages[page], page + 1);
        for (const KeyRecord& row : rows)
            QVERIFY2(text.contains(row.KeyID), qPrintable(row.KeyID));
    }
};

QTEST_MAIN(TestKeyRegister)
#include "test_KeyRegister.moc"
