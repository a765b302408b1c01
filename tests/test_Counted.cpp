/*
 * Checks the Serbian wording of a number with its noun, in the form used alone and in the
 * genitive. The data functions list counts with both expected texts, and the tests build each text
 * with Counted and compare it with the matching column.
 */
#include "common/Counted.h"

#include <QTest>

class TestCounted : public QObject
{
    Q_OBJECT

private slots:
    // The forms after a number alone and after "od"/"do", over the numbers where Serbian
    // changes its form: 1, 2–4, 5–20 and the teens, then again from 21 and 101.
    void forms_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("alone");
        QTest::addColumn<QString>("genitive");
        const struct
        {
            // The two forms differ only where the number ends in 1 but not in 11: 21 gives "ključ"
            // alone and "ključa" in the genitive, while 111 gives "ključeva" for both.
            qint64 count;
            const char* alone;
            const char* genitive;
        } rows[] = {
            {0, "0 ključeva", "0 ključeva"},       {1, "1 ključ", "1 ključa"},
            {2, "2 ključa", "2 ključa"},           {4, "4 ključa", "4 ključa"},
            {5, "5 ključeva", "5 ključeva"},       {11, "11 ključeva", "11 ključeva"},
            {12, "12 ključeva", "12 ključeva"},    {14, "14 ključeva", "14 ključeva"},
            {21, "21 ključ", "21 ključa"},         {22, "22 ključa", "22 ključa"},
            {25, "25 ključeva", "25 ključeva"},    {101, "101 ključ", "101 ključa"},
            {111, "111 ključeva", "111 ključeva"}, {112, "112 ključeva", "112 ključeva"},
            {121, "121 ključ", "121 ključa"},      {142, "142 ključa", "142 ključa"},
        };
        // Each row is named after its count, so a failure shows the number at once. The texts are
        // UTF-8 because of the letter č.
        for (const auto& row : rows)
            QTest::addRow("%lld", row.count)
                << row.count << QString::fromUtf8(row.alone) << QString::fromUtf8(row.genitive);
    }

    void forms()
    {
        QFETCH(qint64, count);
        // QTEST takes the expected text from the named column; without a third argument Counted
        // gives the form used alone.
        QTEST(Counted(count, CountedNoun::Key), "alone");
        QTEST(Counted(count, CountedNoun::Key, CountCase::Genitive), "genitive");
    }

    // The other nouns follow the same rule with their own endings.
    void nouns_data()
    {
        // The noun travels through the table as an int and is cast back in nouns(), so the enum
        // need not be known to Qt's meta-type system.
        QTest::addColumn<int>("noun");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("alone");
        QTest::addColumn<QString>("genitive");
        QTest::newRow("znak 31") << int(CountedNoun::Character) << qint64(31) << "31 znak"
                                 << "31 znaka";
        QTest::newRow("znak 3") << int(CountedNoun::Character) << qint64(3) << "3 znaka"
                                << "3 znaka";
        QTest::newRow("znak 13") << int(CountedNoun::Character) << qint64(13) << "13 znakova"
                                 << "13 znakova";
        QTest::newRow("red 1") << int(CountedNoun::Row) << qint64(1) << "1 red"
                               << "1 reda";
        QTest::newRow("red 512") << int(CountedNoun::Row) << qint64(512) << "512 redova"
                                 << "512 redova";
        // Large numbers go by their last two digits: 4194304 ends in 04 and takes "bajta", while
        // 16777216 ends in 16, a teen, and takes "bajtova".
        QTest::newRow("bajt 4194304")
            << int(CountedNoun::Byte) << qint64(4194304) << "4194304 bajta"
            << "4194304 bajta";
        QTest::newRow("bajt 16777216")
            << int(CountedNoun::Byte) << qint64(16777216) << "16777216 bajtova"
            << "16777216 bajtova";
        QTest::newRow("red 24") << int(CountedNoun::Row) << qint64(24) << "24 reda"
                                << "24 reda";
    }

    void nouns()
    {
        QFETCH(int, noun);
        QFETCH(qint64, count);
        QTEST(Counted(count, CountedNoun(noun)), "alone");
        QTEST(Counted(count, CountedNoun(noun), CountCase::Genitive), "genitive");
    }
};

QTEST_GUILESS_MAIN(TestCounted)
#include "test_Counted.moc"
