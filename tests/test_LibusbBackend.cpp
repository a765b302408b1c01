#include "device/LibusbBackend.h"
#include "device/mpusb.h"
#include "support/RecordingFeedback.h"

#include <QTest>

// The real backend on a machine without the device (or even without USB): nothing is found,
// nothing opens, and every operation on a pipe that is not open reports an invalid handle.
class TestLibusbBackend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (LibusbBackend().deviceCount(Link::DeviceSelector) > 0)
            QSKIP("a device is attached; these cases need none");
    }

    void findsNoDeviceAndOpensNoPipe()
    {
        LibusbBackend usb;
        QCOMPARE(usb.deviceCount(Link::DeviceSelector), 0);
        QCOMPARE(usb.open(0, Link::DeviceSelector, Link::EndpointName, 0, 0), -1);
        QCOMPARE(usb.open(0, Link::DeviceSelector, Link::EndpointName, 1, 0), -1);
    }

    void transfersOnPipesNotOpenFail_data()
    {
        QTest::addColumn<int>("handle");
        QTest::newRow("closed (-1)") << -1;
        QTest::newRow("never opened") << 1;
    }

    void transfersOnPipesNotOpenFail()
    {
        QFETCH(int, handle);
        LibusbBackend usb;
        std::uint8_t frame[65] = {1};
        int count = -1;
        QCOMPARE(usb.write(handle, frame, 1, &count, 100), 0);
        QCOMPARE(usb.lastError(), UsbBackend::InvalidHandle);
        QCOMPARE(count, 0);

        count = -1;
        QCOMPARE(usb.read(handle, frame, 3, &count, 100), 0);
        QCOMPARE(usb.lastError(), UsbBackend::InvalidHandle);
        QCOMPARE(count, 0);

        // Even a read of nothing needs an open pipe; it never reaches the wire either way.
        count = -1;
        QCOMPARE(usb.read(handle, frame, 0, &count, 0), 0);
        QCOMPARE(usb.lastError(), UsbBackend::InvalidHandle);
        QCOMPARE(count, 0);

        usb.close(handle);
        usb.close(handle);
        QCOMPARE(usb.deviceCount(Link::DeviceSelector), 0);
    }

    void linkReportsMissingDeviceAndClosesSilently()
    {
        LibusbBackend usb;
        RecordingFeedback feedback;
        Link link(usb, feedback);
        QVERIFY(!link.ReopenLink(0));
        QCOMPARE(feedback.lines, QStringList{"warning: Uredjaj nije prikljucen na racunar!"});
        QVERIFY(link.isClosed());

        // A transfer on the closed link is an invalid handle: one message, no error code.
        feedback.lines.clear();
        FrameBuffer request{}, reply{};
        int replyLength = 3;
        QCOMPARE(link.ExchangeFrame(request, 1, reply, replyLength, 100, 100), 0);
        QCOMPARE(feedback.lines, QStringList{"message: SndRcv: SendDelay Error!"});
        QVERIFY(link.isClosed());
    }
};

QTEST_GUILESS_MAIN(TestLibusbBackend)
#include "test_LibusbBackend.moc"
