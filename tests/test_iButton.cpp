/*
 * Checks the CRC-8, the validity test and the conversions between a key number's text and its
 * eight ROM bytes. The text runs in reverse of the ROM: its first pair is the last byte, which
 * holds the check value over the other seven. The number AF-000000598E15-01 recurs in every slot,
 * so the different forms confirm each other.
 */
#include "keys/iButton.h"

#include <QTest>

class TestIButton : public QObject
{
    Q_OBJECT

private slots:
    void crcTableStartsWithStandardEntries()
    {
        const std::uint8_t expected[16] = {0x00, 0x5E, 0xBC, 0xE2, 0x61, 0x3F, 0xDD, 0x83,
                                           0xC2, 0x9C, 0x7E, 0x20, 0xA3, 0xFD, 0x1F, 0x41};
        for (int i = 0; i < 16; ++i) {
            // One step from crc 0 over byte i gives table[i].
            const std::uint8_t b = static_cast<std::uint8_t>(i);
            QCOMPARE(RomCrc8(&b, 1), expected[i]);
        }
        const RomCode ff{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        // With no length given, seven bytes go into the CRC. Seven times FF gives 0x14, not FF,
        // which is why the all-FF number is not valid.
        QCOMPARE(RomCrc8(ff.data()), std::uint8_t(0x14));
        const RomCode good = *KeyIdToRom(QStringLiteral("AF-000000598E15-01"));
        // Running the CRC on through the check byte itself leaves zero when that byte matches.
        QCOMPARE(RomCrc8(good.data(), 8), std::uint8_t(0));
    }

    void validity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid 1") << "AF-000000598E15-01" << true;
        QTest::newRow("valid 2") << "A2-00000001B81C-02" << true;
        QTest::newRow("valid 3") << "0A-000000000001-01" << true;
        QTest::newRow("lower case") << "af-000000598e15-01" << true;
        // Zero bytes keep a CRC that starts at zero at zero, so the number matches its own check
        // byte.
        QTest::newRow("all zero") << "00-000000000000-00" << true;
        QTest::newRow("empty slot") << "FF-FFFFFFFFFFFF-FF" << false;
        QTest::newRow("help example") << "F6-000000598E15-01" << false;
        QTest::newRow("17 chars") << "AF-000000598E15-0" << false;
        QTest::newRow("19 chars") << "AF-000000598E15-011" << false;
        QTest::newRow("blank for dash") << "AF 000000598E15-01" << false;
        QTest::newRow("blank for the second dash") << "AF-000000598E15 01" << false;
        QTest::newRow("G in family") << "AF-000000598E15-0G" << false;
        QTest::newRow("G in serial") << "AF-000000598E1G-01" << false;
        QTest::newRow("blank digit") << "AF-0 0000598E15-01" << false;
        QTest::newRow("sign in check") << "+F-000000598E15-01" << false;
        QTest::newRow("empty") << "" << false;
        // Still 18 characters long, so the letter must be what rejects it, not the length.
        QTest::newRow("non-latin") << QString::fromUtf8("AF-00000059ČE15-01") << false;
    }

    void validity()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(KeyIdIsValid(text), valid);
    }

    void doCrcTakesSevenLowBytes()
    {
        // The low byte 01 goes in first, then 15, 8E, 59 and three zeros, which gives AF.
        QVERIFY(Do_CRC(0xAF, 0x000000598E1501ULL));
        QVERIFY(!Do_CRC(0xF6, 0x000000598E1501ULL));
        QVERIFY(Do_CRC(0, 0));
    }

    void conversions()
    {
        const RomCode rom{0x01, 0x15, 0x8E, 0x59, 0x00, 0x00, 0x00, 0xAF};
        QCOMPARE(*KeyIdToRom(QStringLiteral("AF-000000598E15-01")), rom);
        QCOMPARE(*KeyIdToRom(QStringLiteral("af-000000598e15-01")), rom);
        QCOMPARE(KeyIdFromRom(rom), QStringLiteral("AF-000000598E15-01"));
        QCOMPARE(PlainKeyDigits(rom), QStringLiteral("AF000000598E1501"));
        QCOMPARE(RomWithCheckByte(0x01, 0x598E15), rom);
        const RomCode ff{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        QCOMPARE(KeyIdFromRom(ff), EmptyMasterId);
        // Conversion looks at the form only: these bytes fail the CRC and still convert.
        QCOMPARE(*KeyIdToRom(EmptyMasterId), ff);
        QVERIFY(!KeyIdToRom(QStringLiteral("AF-000000598E1G-01")));
        QVERIFY(!KeyIdToRom(QStringLiteral("AF-000000598E15-0")));
        QVERIFY(!KeyIdToRom(QString()));
    }
};

QTEST_APPLESS_MAIN(TestIButton)
#include "test_iButton.moc"
