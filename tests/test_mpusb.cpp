/*
 * Drives Link through opening, frame exchange, failure and closing against a scripted backend, so
 * no device is needed. Each slot sets up the backend first, then builds its own Link on it, and
 * afterwards compares the return value, the open state and the complete list of recorded feedback
 * lines. Comparing the whole list also catches a message that is repeated or should not have
 * appeared.
 */
#include "device/mpusb.h"
#include "support/RecordingFeedback.h"
#include "support/ScriptedBackend.h"

#include <QTest>

class TestLink : public QObject
{
    Q_OBJECT

    ScriptedBackend backend;
    RecordingFeedback feedback;

    // Sends the fixed two-byte request 01 02 and returns the result of ExchangeFrame: 1 for
    // success, 0 for failure. The reply bytes are dropped here; a slot that needs them reads them
    // through the frame observer.
    int exchange(Link& link, int expected, int receiveTimeout = 100)
    {
        FrameBuffer request{};
        request[0] = 1;
        request[1] = 2;
        FrameBuffer reply{};
        int length = expected;
        return link.ExchangeFrame(request, 2, reply, length, 100, receiveTimeout);
    }

private slots:
    // Qt Test runs this before each slot and each data row, so no scripted failure, queued reply
    // or recorded line carries over.
    void init()
    {
        backend = ScriptedBackend();
        feedback = RecordingFeedback();
    }

    void noDeviceWarnsOnceAndStaysClosed()
    {
        backend.devices = 0;
        Link link(backend, feedback);
        QVERIFY(!link.ReopenLink(0));
        QCOMPARE(feedback.lines, QStringList{"warning: Uredjaj nije prikljucen na racunar!"});
        QVERIFY(link.isClosed());
    }

    void closeTwiceIsHarmless()
    {
        Link link(backend, feedback);
        // Four closes with -1 are recorded before the pipes open. The first CloseLink then passes
        // the handles 10 and 11, and the second passes -1 twice because the handles have been
        // reset.
        QVERIFY(link.ReopenLink(0));
        link.CloseLink();
        link.CloseLink();
        QVERIFY(link.isClosed());
        QVERIFY(feedback.lines.isEmpty());
        // The library close is called for every pipe, also when it is already closed.
        QCOMPARE(backend.closed, (QList<int>{-1, -1, -1, -1, 10, 11, -1, -1}));
    }

    void refusedPipeIsAnError_data()
    {
        QTest::addColumn<bool>("refuseBoth");
        QTest::addColumn<int>("refusedDirection");
        // Here refuseOpen does the refusing; -1 matches neither direction, 0 being out and 1 in.
        QTest::newRow("both pipes") << true << -1;
        QTest::newRow("only the out pipe") << false << 0;
        QTest::newRow("only the in pipe") << false << 1;
    }

    void refusedPipeIsAnError()
    {
        QFETCH(bool, refuseBoth);
        QFETCH(int, refusedDirection);
        backend.refuseOpen = refuseBoth;
        backend.refusedDirection = refusedDirection;
        Link link(backend, feedback);
        QVERIFY(!link.ReopenLink(0));
        // One pipe may have opened while the other was refused, so isOpen being false does not yet
        // mean that isClosed is true.
        QVERIFY(!link.isOpen());
        QCOMPARE(feedback.lines, QStringList{"error: SndRcv: Pipe Error!"});
        QVERIFY(!link.OpenLinkForPoll());
        QCOMPARE(feedback.lines.last(), "message: SndRcv: Pipe Error1!");
        link.CloseLink(); // closes the pipe that did open
        QVERIFY(link.isClosed());
    }

    void replyLessReadSucceedsWithoutData()
    {
        Link link(backend, feedback);
        QVERIFY(link.ReopenLink(0));
        // Nothing is queued as a reply, yet expecting zero bytes counts as success.
        QCOMPARE(exchange(link, 0, 0), 1);
        QVERIFY(feedback.lines.isEmpty());
    }

    void shortReplyKeepsLinkOpen()
    {
        // Two bytes arrive where three are expected: the exchange fails, but the length error
        // alone does not close the link.
        backend.replies << replyBytes({1, 0}, 2);
        Link link(backend, feedback);
        QVERIFY(link.ReopenLink(0));
        QCOMPARE(exchange(link, 3), 0);
        QCOMPARE(feedback.lines, QStringList{"message: SndRcv: Incorrect Receive Length Error!"});
        QVERIFY(link.isOpen());
    }

    void transferFailures_data()
    {
        QTest::addColumn<bool>("failWrite");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("openAfter");
        // Code 6 closes the link and adds no code line. Other codes, such as 31 and 121, are
        // reported with their number and leave the link open.
        QTest::newRow("write, invalid handle")
            << true << 6 << QStringList{"message: SndRcv: SendDelay Error!"} << false;
        QTest::newRow("write, other")
            << true << 31
            << QStringList{"message: SndRcv: SendDelay Error!", "message: Error Code :31"} << true;
        QTest::newRow("read, invalid handle")
            << false << 6 << QStringList{"message: SndRcv: ReceiveDelay Error!"} << false;
        QTest::newRow("read, time-out")
            << false << 121
            << QStringList{"message: SndRcv: ReceiveDelay Error!", "message: Error Code :121"}
            << true;
    }

    void transferFailures()
    {
        QFETCH(bool, failWrite);
        QFETCH(int, code);
        QFETCH(QStringList, messages);
        QFETCH(bool, openAfter);
        backend.failWrite = failWrite;
        // Just one direction fails per row, so the message shows which transfer stopped the
        // exchange.
        backend.failRead = !failWrite;
        backend.errorCode = code;
        Link link(backend, feedback);
        QVERIFY(link.ReopenLink(0));
        QCOMPARE(exchange(link, 3), 0);
        QCOMPARE(feedback.lines, messages);
        QCOMPARE(link.isOpen(), openAfter);
        QCOMPARE(link.isClosed(), !openAfter);
    }

    void observerSeesFrames()
    {
        backend.replies << replyBytes({1, 3, 2}, 3);
        Link link(backend, feedback);
        QByteArray sent, received;
        link.setFrameObserver(
            [&](const std::uint8_t* s, int n, SecretBytes, const std::uint8_t* r, int m) {
                // The bytes are copied inside the callback, so the later comparison does not
                // depend on the link's buffers. A null reply pointer becomes an empty array.
                sent = QByteArray(reinterpret_cast<const char*>(s), n);
                received = r ? QByteArray(reinterpret_cast<const char*>(r), m) : QByteArray();
            });
        QVERIFY(link.ReopenLink(0));
        QCOMPARE(exchange(link, 3), 1);
        QCOMPARE(sent, QByteArray::fromHex("0102"));
        QCOMPARE(received, QByteArray::fromHex("010302"));
    }
};

QTEST_APPLESS_MAIN(TestLink)
#include "test_mpusb.moc"
