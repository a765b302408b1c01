#include "gui/main/Printing.h"
#include "keys/KeyRegister.h"
#include "support/RecordingFeedback.h"

#include <QTest>

// This test does not link the printing library and has none beside it, so printing finds
// no library to load.

class TestPrinting : public QObject
{
    Q_OBJECT

private slots:
    void aMissingLibraryIsReportedEveryTime()
    {
        RecordingFeedback feedback;
        const KeyRegister keyRegister({}, QStringLiteral("Ulaz A"), QDate(2026, 12, 21));
        PreviewKeyRegister(nullptr, feedback, keyRegister);
        PreviewKeyRegister(nullptr, feedback, keyRegister);
        QCOMPARE(feedback.lines.size(), 2);
        for (const QString& line : feedback.lines) {
            QVERIFY2(line.startsWith(QStringLiteral("error: Nemoguće je pokrenuti štampu!\r")),
                     qPrintable(line));
            QVERIFY2(line.contains(QStringLiteral("libzelvo40dx-printing")), qPrintable(line));
        }
    }
};

QTEST_MAIN(TestPrinting)
#include "test_Printing.moc"
