/*
 * Checks the text of durations counted in tenths of a second and the refresh of the key count in a
 * SummaryTree. The tree tests need no window, so QTEST_GUILESS_MAIN is enough.
 */
#include "device/SummaryTree.h"

#include <QSignalSpy>
#include <QTest>

class TestSummaryTree : public QObject
{
    Q_OBJECT

private slots:
    void formatDuration_data()
    {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00:00.000";
        QTest::newRow("tenths") << 25 << "00:00:02.500";
        QTest::newRow("minute") << 600 << "00:01:00.000";
        QTest::newRow("hour") << 36000 << "01:00:00.000";
        QTest::newRow("just under a day") << 863999 << "23:59:59.900";
        QTest::newRow("one day") << 864000 << "1dan  00:00:00.000";
        QTest::newRow("two days and a second") << 2 * 864000 + 10 << "2dana  00:00:01.000";
        // 16777215 tenths are 19 days of 864000 and 361215 more, that is 36121.5 seconds or
        // 10:02:01.500.
        QTest::newRow("24-bit maximum") << 0xFFFFFF << "19dana  10:02:01.500";
    }

    void formatDuration()
    {
        QFETCH(int, tenths);
        QTEST(FormatDuration(tenths), "text");
    }

    void refreshKeyCount()
    {
        SummaryTree tree;
        for (int i = 0; i < SummaryTree::NodeCount; ++i)
            tree.addNode(i, QString::number(i));
        // Attached after the nodes are filled, so it counts the refresh alone.
        QSignalSpy changed(&tree, &SummaryTree::nodeChanged);
        RefreshKeyCount(tree, 7);
        QCOMPARE(tree.text(SummaryTree::KeyCount), "Ključeva u listi:" + QString(14, ' ') + "7");
        QCOMPARE(changed.count(), 1);
    }

    // A refresh with no nodes has to do nothing, and above all must not create the missing one.
    void refreshKeyCountOnAnEmptyTree()
    {
        SummaryTree tree;
        RefreshKeyCount(tree, 3);
        QCOMPARE(tree.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSummaryTree)
#include "test_SummaryTree.moc"
