#include "device/Commands.h"
#include "device/mpusb.h"
#include "support/RecordingFeedback.h"
#include "support/ScriptedBackend.h"

#include <QTest>

class TestCommands : public QObject
{
    Q_OBJECT

    ScriptedBackend backend;
    RecordingFeedback feedback;
    std::unique_ptr<Link> link;

    QByteArray sent() const { return backend.written.value(0); }

private slots:
    void init()
    {
        backend = ScriptedBackend();
        feedback = RecordingFeedback();
        link = std::make_unique<Link>(backend, feedback);
        QVERIFY(link->ReopenLink(0));
    }

    void firmwareVersion_data()
    {
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("major");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.8") << 8 << 1 << "1.8";
        QTest::newRow("2.12") << 12 << 2 << "2.12";
    }

    void firmwareVersion()
    {
        QFETCH(int, minor);
        QFETCH(int, major);
        QFETCH(QString, text);
        backend.replies << replyBytes({5, 4, minor, major}, 4);
        QString version;
        QVERIFY(ReadFirmwareVersion(*link, version));
        QCOMPARE(version, text);
        QCOMPARE(sent(), QByteArray::fromHex("0502"));
    }

    void capacityAndWrongEcho()
    {
        backend.replies << replyBytes({6, 4, 0x00, 0x02}, 4) << replyBytes({0, 4, 1, 1}, 4);
        int capacity = -1;
        QVERIFY(ReadKeyCapacity(*link, capacity));
        QCOMPARE(capacity, 512);
        QVERIFY(!ReadKeyCapacity(*link, capacity));
        QCOMPARE(capacity, 512); // untouched on failure
        QCOMPARE(feedback.lines, QStringList{"error: Error: Wrong ID 0"});
    }

    void settingsBothWays()
    {
        backend.replies << replyBytes({15, 9, 1, 0x10, 0x27, 0x00, 0x05, 0, 0}, 9)
                        << replyBytes({16, 2}, 2);
        int mode = -1, lockOn = -1, pause = -1;
        QVERIFY(ReadSettings(*link, mode, lockOn, pause));
        QCOMPARE(mode, 1);
        QCOMPARE(lockOn, 10000);
        QCOMPARE(pause, 5);
        QVERIFY(WriteSettings(*link, 2, 0xABCDEF, 0x010203));
        QCOMPARE(backend.written[1], QByteArray::fromHex("100902EFCDAB030201"));
    }

    void texts()
    {
        backend.replies << replyBytes({8, 34, 0}, 34) << replyBytes({4, 34, 3, 'A', 'B', 'C'}, 34)
                        << replyBytes({8, 34, 200, 'x'}, 34);
        QString text = "old";
        QVERIFY(ReadIdentification(*link, text));
        QCOMPARE(text, QString());
        QVERIFY(ReadModelName(*link, text));
        QCOMPARE(text, "ABC");
        // A count beyond the reply is limited to the 31 characters that fit.
        QVERIFY(ReadIdentification(*link, text));
        QCOMPARE(text.size(), 31);
        QCOMPARE(text.at(0), QChar('x'));
    }

    void textFramesAre34Bytes()
    {
        backend.replies << replyBytes({12, 2}, 2) << replyBytes({9, 2}, 2);
        const QString password(31, QChar('p'));
        QVERIFY(WritePassword(*link, password));
        QVERIFY(WriteIdentification(*link, QString::fromUtf8("Ulaz ć")));
        const QByteArray pw = backend.written[0];
        QCOMPARE(pw.size(), 34);
        QCOMPARE(pw.left(3), QByteArray::fromHex("0C221F"));
        QCOMPARE(pw.mid(3), QByteArray(31, 'p'));
        const QByteArray id = backend.written[1];
        QCOMPARE(id.size(), 34);
        // ć is U+0107: its low 8 bits travel.
        QCOMPARE(id.left(9), QByteArray("\x09\x22\x06Ulaz \x07", 9));
        QCOMPARE(id.mid(9), QByteArray(25, '\0'));
        QCOMPARE(backend.readTimeouts, (QList<int>{200, 200}));
    }

    void passwordFramesMarkTheirWholeTextSecret()
    {
        backend.replies << replyBytes({12, 2}, 2) << replyBytes({2, 3, 1}, 3);
        QList<int> secretFrom, secretCount;
        link->setFrameObserver(
            [&](const std::uint8_t*, int, SecretBytes secret, const std::uint8_t*, int) {
                secretFrom << secret.from;
                secretCount << secret.count;
            });
        bool accepted = false;
        QVERIFY(WritePassword(*link, "abc"));
        QVERIFY(ExchangePassword(*link, "abc", accepted));
        // Length byte and all 31 character positions: the trace shows no length either.
        QCOMPARE(secretFrom, (QList<int>{2, 2}));
        QCOMPARE(secretCount, (QList<int>{32, 32}));
    }

    void masters()
    {
        QByteArray reply = replyBytes({10, 26}, 26);
        for (int i = 2; i < 26; ++i)
            reply[i] = char(0xFF);
        backend.replies << reply << replyBytes({11, 2}, 2);
        QString text;
        QVERIFY(ReadMasters(*link, text));
        QCOMPARE(text, QString(48, QChar('F')));
        QVERIFY(WriteMasters(*link, "A1-000012345678-01", EmptyMasterId, "00-000000000000-00"));
        const QByteArray frame = backend.written[1];
        QCOMPARE(frame.size(), 26);
        QCOMPARE(frame.mid(2, 8), QByteArray::fromHex("01785634120000A1"));
        QCOMPARE(frame.mid(10, 8), QByteArray(8, char(0xFF)));
        QCOMPARE(frame.mid(18, 8), QByteArray(8, '\0'));
        QCOMPARE(backend.readTimeouts.last(), 300);
    }

    void mastersOrder()
    {
        QByteArray reply = replyBytes({10, 26}, 26);
        for (int i = 2; i < 26; ++i)
            reply[i] = char(i);
        backend.replies << reply;
        QString text;
        QVERIFY(ReadMasters(*link, text));
        // Bytes 25 down to 2: master 3 first, each master b7 first.
        QCOMPARE(text.left(4), "1918");
        QCOMPARE(text.right(4), "0302");
    }

    void readerKey()
    {
        backend.replies << replyBytes({3, 11, 1, 0x01, 0x15, 0x8E, 0x59, 0, 0, 0, 0xAF}, 11)
                        << replyBytes({3, 11, 0}, 11) << replyBytes({9, 11}, 11);
        bool present = false;
        QString digits;
        QVERIFY(ReadReaderKey(*link, present, digits));
        QVERIFY(present);
        QCOMPARE(digits, "AF000000598E1501");
        QVERIFY(ReadReaderKey(*link, present, digits));
        QVERIFY(!present);
        // In the reader poll a wrong echo beeps and shows a plain message.
        QVERIFY(!ReadReaderKey(*link, present, digits));
        QCOMPARE(feedback.lines, (QStringList{"beep", "message: Error: Wrong ID 9"}));
    }

    void checkModelName()
    {
        backend.replies << replyBytes({4, 34, 10, 'Z', 'E', 'L', 'V', 'O', '-', '4', '0', 'D', 'X'},
                                      34)
                        << replyBytes({4, 34, 5, 'O', 'T', 'H', 'E', 'R'}, 34);
        QVERIFY(CheckModelName(*link, ExpectedModel));
        QVERIFY(feedback.lines.isEmpty());
        QVERIFY(!CheckModelName(*link, ExpectedModel));
        const QString pad(22, QChar(' '));
        QCOMPARE(feedback.lines,
                 QStringList{"error: Paznja! Program ocekuje komunikaciju sa uredjajem: \r\r" +
                             pad + "ZELVO-40DX\r\ra pronasao uredjaj:\r\r" + pad +
                             "OTHER\r\r\r\rKomunikacija sa uredjajem je obustavljena!!!\r"});
    }

    void accessAndPassword()
    {
        backend.replies << replyBytes({1, 3, 2}, 3) << replyBytes({2, 3, 0}, 3);
        int state = -1;
        QVERIFY(ExchangeAccessState(*link, state));
        QCOMPARE(state, 2);
        bool accepted = true;
        QVERIFY(ExchangePassword(*link, "abc", accepted));
        QVERIFY(!accepted);
        QCOMPARE(backend.written[1], QByteArray("\x02\x22\x03"
                                                "abc",
                                                6) +
                                         QByteArray(28, '\0'));
    }

    void memoryFrames()
    {
        backend.replies << QByteArray(64, char(0xFF)) << replyBytes({18, 5, 1, 7, 0}, 5);
        FrameBuffer data{};
        QVERIFY(ReadMemoryBlock(*link, MemoryArea::Owners, 0x0102, data));
        QCOMPARE(backend.written[0], QByteArray::fromHex("1105010201"));
        QCOMPARE(data[63], std::uint8_t(0xFF));
        UploadPayload payload{};
        payload.fill(0xAB);
        FrameBuffer reply{};
        // The first half gets no reply: a read of 0 bytes with time-out 0.
        QVERIFY(WriteUploadFrame(*link, UploadFrame::KeysFirst, 7, payload, reply));
        QVERIFY(WriteUploadFrame(*link, UploadFrame::KeysSecond, 7, payload, reply));
        QCOMPARE(backend.written[1], QByteArray::fromHex("12250007") + QByteArray(1, '\0') +
                                         QByteArray(32, char(0xAB)));
        QCOMPARE(backend.written[2].at(2), char(1));
        QCOMPARE(backend.readTimeouts, (QList<int>{100, 0, 100}));
        QCOMPARE(reply[2], std::uint8_t(1));
    }
};

QTEST_APPLESS_MAIN(TestCommands)
#include "test_Commands.moc"
