/*
 * Fixes the bytes that each command routine sends, the time-outs it uses and the values it draws
 * from a reply. The routines run over a Link whose backend hands out scripted replies and records
 * the frames written, so no device takes part. A test queues its replies in the order in which the
 * commands will take them, calls the routines and then reads the recorded frames, time-outs and
 * feedback lines. One table of commands, run through send(), serves both the time-out test and the
 * test of wrong reply lengths.
 */
#include "device/Commands.h"
#include "device/mpusb.h"
#include "support/RecordingFeedback.h"
#include "support/ScriptedBackend.h"

#include <QTest>

namespace {

// The device commands, each as its routine sends it.
enum class Command
{
    AccessState,
    Password,
    ReaderKey,
    Model,
    Version,
    Capacity,
    Identification,
    WriteIdentification,
    Masters,
    WriteMasters,
    WritePassword,
    Settings,
    WriteSettings,
    KeyBlock,
    OwnerBlock,
    UploadFirst,
    UploadSecond
};

// Results go into locals and are dropped, since callers look at the return value, the frame and
// the time-outs. The switch has no default, which lets a compiler warn when a new enumerator lacks
// its case.
bool send(Link& link, Command command)
{
    QString text;
    int number = 0;
    bool flag = false;
    FrameBuffer data{};
    const UploadPayload payload{};
    switch (command) {
    case Command::AccessState:
        return ExchangeAccessState(link, number);
    case Command::Password:
        return ExchangePassword(link, "tajna", flag);
    case Command::ReaderKey:
        return ReadReaderKey(link, flag, text);
    case Command::Model:
        return ReadModelName(link, text);
    case Command::Version:
        return ReadFirmwareVersion(link, text);
    case Command::Capacity:
        return ReadKeyCapacity(link, number);
    case Command::Identification:
        return ReadIdentification(link, text);
    case Command::WriteIdentification:
        return WriteIdentification(link, "Ulaz A");
    case Command::Masters:
        return ReadMasters(link, text);
    case Command::WriteMasters:
        return WriteMasters(link, EmptyMasterId, EmptyMasterId, EmptyMasterId);
    case Command::WritePassword:
        return WritePassword(link, "tajna");
    case Command::Settings:
        // One variable takes all three settings because their values do not matter here;
        // settingsBothWays() checks them.
        return ReadSettings(link, number, number, number);
    case Command::WriteSettings:
        return WriteSettings(link, 1, 25, 10);
    case Command::KeyBlock:
        return ReadMemoryBlock(link, MemoryArea::Keys, 0, data);
    case Command::OwnerBlock:
        return ReadMemoryBlock(link, MemoryArea::Owners, 0, data);
    case Command::UploadFirst:
        return WriteUploadFrame(link, UploadFrame::KeysFirst, 0, payload, data);
    case Command::UploadSecond:
        return WriteUploadFrame(link, UploadFrame::KeysSecond, 0, payload, data);
    }
    // Reached for a value outside the enumeration, which then counts as a failed command.
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Command)

class TestCommands : public QObject
{
    Q_OBJECT

    ScriptedBackend backend;
    RecordingFeedback feedback;
    // Declared after the backend and feedback it works on, so it is destroyed before them.
    std::unique_ptr<Link> link;

    // value(0) gives an empty array when nothing was written, so a comparison fails with a message
    // where an index would assert.
    QByteArray sent() const { return backend.written.value(0); }

private slots:
    // Besides running before each test, this is called by replyOfAnotherLength() to start its
    // second pass clean.
    void init()
    {
        backend = ScriptedBackend();
        feedback = RecordingFeedback();
        link = std::make_unique<Link>(backend, feedback);
        QVERIFY(link->ReopenLink(0));
    }

    // Every command sends exactly one frame, with its own send and receive time-outs.
    void timeOuts_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("opcode");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("sendTimeout");
        QTest::addColumn<int>("receiveTimeout");
        // Builds the least reply that a command accepts: its opcode, the total length, then filler
        // up to that length. For instance echo(4, 34) is 4, 34 and 32 more bytes.
        const auto echo = [](int opcode, int length) {
            return replyBytes({opcode, length}, length);
        };
        QTest::newRow("ReadAccessState") << Command::AccessState << 1 << echo(1, 3) << 100 << 100;
        QTest::newRow("SendPassword") << Command::Password << 2 << echo(2, 3) << 100 << 100;
        QTest::newRow("ReadReaderKey") << Command::ReaderKey << 3 << echo(3, 11) << 100 << 100;
        QTest::newRow("ReadModelName") << Command::Model << 4 << echo(4, 34) << 100 << 100;
        QTest::newRow("ReadFirmwareVersion") << Command::Version << 5 << echo(5, 4) << 100 << 100;
        QTest::newRow("ReadKeyCapacity") << Command::Capacity << 6 << echo(6, 4) << 100 << 100;
        QTest::newRow("ReadIdentification")
            << Command::Identification << 8 << echo(8, 34) << 100 << 100;
        // Identification and password writes wait up to 200 ms for their reply and the masters
        // 300, against 100 for the reads.
        QTest::newRow("WriteIdentification")
            << Command::WriteIdentification << 9 << echo(9, 2) << 100 << 200;
        QTest::newRow("ReadMasters") << Command::Masters << 10 << echo(10, 26) << 100 << 100;
        QTest::newRow("WriteMasters") << Command::WriteMasters << 11 << echo(11, 2) << 100 << 300;
        QTest::newRow("WritePassword") << Command::WritePassword << 12 << echo(12, 2) << 100 << 200;
        QTest::newRow("ReadSettings") << Command::Settings << 15 << echo(15, 9) << 100 << 100;
        QTest::newRow("WriteSettings") << Command::WriteSettings << 16 << echo(16, 2) << 100 << 100;
        // Memory replies are 64 bytes of plain data with no opcode or length in front, so contents
        // of all 0xFF here and all zero in the next row must both pass.
        QTest::newRow("ReadKeyBlock")
            << Command::KeyBlock << 17 << QByteArray(64, char(0xFF)) << 100 << 100;
        QTest::newRow("ReadOwnerBlock")
            << Command::OwnerBlock << 17 << QByteArray(64, '\0') << 100 << 100;
        // The empty reply marks a frame that is not answered. timeOuts() then queues nothing, and
        // replyOfAnotherLength() skips the row.
        QTest::newRow("WriteKeyBlockFirst")
            << Command::UploadFirst << 18 << QByteArray() << 100 << 0;
        QTest::newRow("WriteKeyBlockSecond")
            << Command::UploadSecond << 18 << replyBytes({18, 5, 1, 0, 0}, 5) << 100 << 100;
    }

    void timeOuts()
    {
        QFETCH(Command, command);
        QFETCH(QByteArray, reply);
        if (!reply.isEmpty())
            backend.replies << reply;
        QVERIFY(send(*link, command));
        QCOMPARE(backend.written.size(), 1);
        // The cast makes the byte unsigned before it is widened, as char may be signed.
        QTEST(int(std::uint8_t(backend.written[0].at(0))), "opcode");
        QFETCH(int, sendTimeout);
        QFETCH(int, receiveTimeout);
        // The lists are compared whole, which also proves that there was one write and one read.
        // The unanswered frame has its read too, with time-out 0.
        QCOMPARE(backend.writeTimeouts, QList<int>{sendTimeout});
        QCOMPARE(backend.readTimeouts, QList<int>{receiveTimeout});
        QVERIFY(feedback.lines.isEmpty());
    }

    // A reply of one byte more than the command expects is as wrong as one of a byte less.
    void replyOfAnotherLength_data() { timeOuts_data(); }

    void replyOfAnotherLength()
    {
        QFETCH(Command, command);
        QFETCH(QByteArray, reply);
        if (reply.isEmpty())
            QSKIP("a frame without a reply");
        for (const int change : {+1, -1}) {
            // Clears the frames and feedback of the first pass, so the comparison below sees one
            // message each time.
            init();
            // For the access state, whose reply is 3 bytes long, this queues 4 bytes and then 2.
            backend.replies << (change > 0 ? reply + '\0' : reply.chopped(1));
            QVERIFY(!send(*link, command));
            QCOMPARE(feedback.lines,
                     QStringList{"message: SndRcv: Incorrect Receive Length Error!"});
        }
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
        // The minor number comes first in the reply. Each byte is printed as a plain decimal
        // number, so 12 and 2 give "2.12".
        backend.replies << replyBytes({5, 4, minor, major}, 4);
        QString version;
        QVERIFY(ReadFirmwareVersion(*link, version));
        QCOMPARE(version, text);
        // The frame is the opcode 5 and the frame's own length of 2.
        QCOMPARE(sent(), QByteArray::fromHex("0502"));
    }

    void capacityAndWrongEcho()
    {
        // The first reply holds 00 02, low byte first: 2 * 256 = 512. The second begins with 0
        // where 6 is due; its data would read as 257 and must not reach the caller.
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
        // After the mode come two numbers of three bytes, low byte first: 10 27 00 is 0x002710 or
        // 10000, and 05 00 00 is 5.
        backend.replies << replyBytes({15, 9, 1, 0x10, 0x27, 0x00, 0x05, 0, 0}, 9)
                        << replyBytes({16, 2}, 2);
        int mode = -1, lockOn = -1, pause = -1;
        QVERIFY(ReadSettings(*link, mode, lockOn, pause));
        QCOMPARE(mode, 1);
        QCOMPARE(lockOn, 10000);
        QCOMPARE(pause, 5);
        QVERIFY(WriteSettings(*link, 2, 0xABCDEF, 0x010203));
        // 0x10 is opcode 16 and 09 the frame length. 0xABCDEF travels as EF CD AB, in the same
        // byte order as in the reply.
        QCOMPARE(backend.written[1], QByteArray::fromHex("100902EFCDAB030201"));
    }

    void texts()
    {
        // Byte 2 holds the character count and the text starts at byte 3, which leaves 34 - 3 = 31
        // places. A count of 0 must clear the old text, and 200 is cut to 31.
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
        // Opcode 12, frame length 34 and character count 31.
        QCOMPARE(pw.left(3), QByteArray::fromHex("0C221F"));
        QCOMPARE(pw.mid(3), QByteArray(31, 'p'));
        const QByteArray id = backend.written[1];
        QCOMPARE(id.size(), 34);
        // ć is U+0107: its low 8 bits travel.
        QCOMPARE(id.left(9), QByteArray("\x09\x22\x06Ulaz \x07", 9));
        // The name takes 6 characters after a head of 3 bytes, so 34 - 9 = 25 bytes remain. They
        // must be zero although the frame before was full of p.
        QCOMPARE(id.mid(9), QByteArray(25, '\0'));
        QCOMPARE(backend.readTimeouts, (QList<int>{200, 200}));
    }

    void passwordFramesMarkTheirWholeTextSecret()
    {
        backend.replies << replyBytes({12, 2}, 2) << replyBytes({2, 3, 1}, 3);
        QList<int> secretFrom, secretCount;
        // The observer runs during each exchange, so both lists are complete once the two routines
        // have returned.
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
        // Three masters of 8 bytes follow the two head bytes. As 24 bytes of FF they become 48
        // hexadecimal digits.
        for (int i = 2; i < 26; ++i)
            reply[i] = char(0xFF);
        backend.replies << reply << replyBytes({11, 2}, 2);
        QString text;
        QVERIFY(ReadMasters(*link, text));
        QCOMPARE(text, QString(48, QChar('F')));
        QVERIFY(WriteMasters(*link, "A1-000012345678-01", EmptyMasterId, "00-000000000000-00"));
        const QByteArray frame = backend.written[1];
        QCOMPARE(frame.size(), 26);
        // The bytes travel in reverse: the last pair, 01, goes first and the leading A1 last. The
        // dashes are not sent.
        QCOMPARE(frame.mid(2, 8), QByteArray::fromHex("01785634120000A1"));
        // An empty master is sent as FF bytes, which keeps it distinct from the ID made of zeros
        // that follows.
        QCOMPARE(frame.mid(10, 8), QByteArray(8, char(0xFF)));
        QCOMPARE(frame.mid(18, 8), QByteArray(8, '\0'));
        QCOMPARE(backend.readTimeouts.last(), 300);
    }

    void mastersOrder()
    {
        QByteArray reply = replyBytes({10, 26}, 26);
        // Giving each byte its own index as value makes the order visible, which the uniform reply
        // in masters() cannot do.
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
        // Byte 2 tells whether a key is present, and the 8 key bytes follow with the low one
        // first. The text is built from the back, so AF leads and 01 ends it.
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
                        << replyBytes({4, 34, 5, 'O', 'T', 'H', 'E', 'R'}, 34)
                        << replyBytes({4, 34, 10, 'Z', 'e', 'l', 'v', 'o', '-', '4', '0', 'D', 'X'},
                                      34);
        QVERIFY(CheckModelName(*link, ExpectedModel));
        QVERIFY(feedback.lines.isEmpty());
        QVERIFY(!CheckModelName(*link, ExpectedModel));
        // Both names are indented by the same 22 blanks, whatever their length.
        const QString pad(22, QChar(' '));
        QCOMPARE(feedback.lines,
                 QStringList{"error: Paznja! Program ocekuje komunikaciju sa uredjajem: \r\r" +
                             pad + "ZELVO-40DX\r\ra pronasao uredjaj:\r\r" + pad +
                             "OTHER\r\r\r\rKomunikacija sa uredjajem je obustavljena!!!\r"});
        // Another letter case is another model.
        feedback.lines.clear();
        // The third reply differs from the expected name in the letters after the Z alone, so the
        // comparison must respect case.
        QVERIFY(!CheckModelName(*link, ExpectedModel));
        QCOMPARE(feedback.lines.size(), 1);
        QVERIFY(feedback.lines[0].contains(pad + "Zelvo-40DX\r"));
    }

    void accessAndPassword()
    {
        backend.replies << replyBytes({1, 3, 2}, 3) << replyBytes({2, 3, 0}, 3);
        int state = -1;
        QVERIFY(ExchangeAccessState(*link, state));
        QCOMPARE(state, 2);
        // Starts as true so that the false below must come from the reply. The routine itself
        // returns true, because a refused password is still a successful exchange.
        bool accepted = true;
        QVERIFY(ExchangePassword(*link, "abc", accepted));
        QVERIFY(!accepted);
        // The literal is split after \x03 because a hexadecimal escape would swallow the letters
        // a, b and c as further digits.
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
        // Opcode 17, length 5, 01 for the owners' area, then the address 0x0102 with its low byte
        // first.
        QCOMPARE(backend.written[0], QByteArray::fromHex("1105010201"));
        QCOMPARE(data[63], std::uint8_t(0xFF));
        UploadPayload payload{};
        payload.fill(0xAB);
        FrameBuffer reply{};
        // The first half gets no reply: a read of 0 bytes with time-out 0.
        QVERIFY(WriteUploadFrame(*link, UploadFrame::KeysFirst, 7, payload, reply));
        QVERIFY(WriteUploadFrame(*link, UploadFrame::KeysSecond, 7, payload, reply));
        // Opcode 18 and length 37 (0x25), then 0 for the first half and the number 7 in two bytes,
        // low byte first. These 5 bytes and 32 of data make up the 37.
        QCOMPARE(backend.written[1], QByteArray::fromHex("12250007") + QByteArray(1, '\0') +
                                         QByteArray(32, char(0xAB)));
        // Byte 2 is what tells the second half from the first.
        QCOMPARE(backend.written[2].at(2), char(1));
        QCOMPARE(backend.readTimeouts, (QList<int>{100, 0, 100}));
        QCOMPARE(reply[2], std::uint8_t(1));
    }
};

// No application object is created, since nothing here needs widgets or an event loop. A test that
// waits for a signal would need another main macro.
QTEST_APPLESS_MAIN(TestCommands)
#include "test_Commands.moc"
