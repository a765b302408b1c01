/*
 * Tests LibusbBackend, and in the last case a Link on top of it, against a USB device that
 * umockdev emulates and that echoes frames. A case builds the emulated device first and the
 * backend after it, so the backend is destroyed before the device it talks to. Where a case needs
 * open pipes, Pipes holds one handle for each direction; the case then writes, reads and compares
 * the result, the byte count and lastError(). The device's own counters, such as opens(), show
 * what reached it behind the backend's back.
 */
#include "device/LibusbBackend.h"
#include "device/mpusb.h"
#include "support/RecordingFeedback.h"
#include "support/UmockdevUsbDevice.h"

#include <QTest>

#include <linux/usbdevice_fs.h>

namespace {

// Stand-in device: answers every frame with its own bytes; a frame starting with 0 gets no
// answer.
std::optional<std::vector<std::uint8_t>> echo(const std::uint8_t* data, int length)
{
    // The length is tested first, so data[0] is not read from an empty frame. {5, 6, 7} comes back
    // as the same three bytes, {0, 9} gets nothing.
    if (length < 1 || data[0] == 0)
        return std::nullopt;
    return std::vector<std::uint8_t>(data, data + length);
}

// The two pipes of instance 0, opened as the link opens them.
struct Pipes
{
    // The handles are opened in the order of the members, out before in. A failed open leaves -1
    // in its member. There is no destructor that closes them: a case that needs the pipes closed
    // calls usb.close() itself.
    explicit Pipes(UsbBackend& usb)
        : out(usb.open(0, Link::DeviceSelector, Link::EndpointName, 0, 0)),
          in(usb.open(0, Link::DeviceSelector, Link::EndpointName, 1, 0))
    {
    }
    int out;
    int in;
};

} // namespace

// The real backend and libusb against an emulated device in a umockdev testbed.
class TestLibusbUmockdev : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() makes Qt Test pass over all cases of the class, so none of them
        // runs against the USB devices of the real machine.
        if (!UmockdevUsbDevice::inTestbed())
            QSKIP("needs umockdev-wrapper");
    }

    void countsBySelector_data()
    {
        QTest::addColumn<QByteArray>("selector");
        QTest::addColumn<int>("count");
        QTest::newRow("as the link asks") << QByteArray(Link::DeviceSelector) << 1;
        // The match ignores case, in the words vid and pid as well as in the hexadecimal digits.
        QTest::newRow("upper case") << QByteArray("VID_04D8&PID_9789") << 1;
        QTest::newRow("other product") << QByteArray("vid_04d8&pid_000b") << 0;
        // A fifth digit after a matching 9789. A comparison that stopped after four digits would
        // count the device here, so the selector has to be used up to its end.
        QTest::newRow("trailing text") << QByteArray("vid_04d8&pid_97890") << 0;
        QTest::newRow("no separator") << QByteArray("vid_04d8pid_9789") << 0;
        QTest::newRow("not hexadecimal") << QByteArray("vid_04d8&pid_97g9") << 0;
        QTest::newRow("empty") << QByteArray("") << 0;
    }

    void countsBySelector()
    {
        QFETCH(QByteArray, selector);
        QFETCH(int, count);
        UmockdevUsbDevice device(echo);
        LibusbBackend usb;
        QCOMPARE(usb.deviceCount(selector.constData()), count);
    }

    void opensOnlyWhatTheDeviceHas_data()
    {
        QTest::addColumn<int>("instance");
        QTest::addColumn<QByteArray>("endpoint");
        QTest::addColumn<int>("direction");
        // Each row spoils one argument of an open that would otherwise succeed: an instance beyond
        // the only device, an endpoint it lacks, a name of another form, a direction that is
        // neither 0 nor 1.
        QTest::newRow("second device") << 1 << QByteArray(Link::EndpointName) << 0;
        QTest::newRow("endpoint 2") << 0 << QByteArray("\\MCHP_EP2") << 1;
        QTest::newRow("other name") << 0 << QByteArray("\\EP1") << 1;
        QTest::newRow("direction 2") << 0 << QByteArray(Link::EndpointName) << 2;
    }

    void opensOnlyWhatTheDeviceHas()
    {
        QFETCH(int, instance);
        QFETCH(QByteArray, endpoint);
        QFETCH(int, direction);
        UmockdevUsbDevice device(echo);
        LibusbBackend usb;
        QCOMPARE(usb.open(instance, Link::DeviceSelector, endpoint.constData(), direction, 0), -1);
        // The refusal has to come before the device file is opened; opening it, looking and
        // closing it again would count 1 here.
        QCOMPARE(device.opens(), 0);
    }

    void bothPipesShareOneDeviceFile()
    {
        UmockdevUsbDevice device(echo);
        LibusbBackend usb;
        {
            const Pipes pipes(usb);
            QVERIFY(pipes.out != -1 && pipes.in != -1 && pipes.out != pipes.in);
            // Two different handles, but one opening of the device: the backend has to share it
            // between the pipes.
            QCOMPARE(device.opens(), 1);
            usb.close(pipes.out);
            usb.close(pipes.in);
        }
        // Closed with the last pipe: the next open opens the device again.
        const Pipes again(usb);
        QVERIFY(again.out != -1);
        // The two new pipes again cost one opening together: 1 + 1 = 2, not 3.
        QCOMPARE(device.opens(), 2);
    }

    void exchangesFrames_data()
    {
        QTest::addColumn<UmockdevUsbDevice::Transfers>("type");
        QTest::addColumn<int>("urbType");
        QTest::newRow("interrupt")
            << UmockdevUsbDevice::Transfers::Interrupt << int(USBDEVFS_URB_TYPE_INTERRUPT);
        QTest::newRow("bulk") << UmockdevUsbDevice::Transfers::Bulk << int(USBDEVFS_URB_TYPE_BULK);
    }

    void exchangesFrames()
    {
        QFETCH(UmockdevUsbDevice::Transfers, type);
        QFETCH(int, urbType);
        UmockdevUsbDevice device(echo, type);
        LibusbBackend usb;
        const Pipes pipes(usb);
        const std::uint8_t frame[3] = {5, 6, 7};
        int sent = 0;
        QCOMPARE(usb.write(pipes.out, frame, 3, &sent, 100), 1);
        QCOMPARE(sent, 3);
        // The backend is not told the transfer type, it has to take it from the device built with
        // it. A fixed choice would fail one of the two rows.
        QCOMPARE(device.lastTransferType(), urbType);
        std::uint8_t reply[65] = {};
        int received = 0;
        QCOMPARE(usb.read(pipes.in, reply, 3, &received, 100), 1);
        QCOMPARE(received, 3);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(reply), 3), QByteArray("\x05\x06\x07"));
    }

    void reportsALongerReplyWithItsLength()
    {
        UmockdevUsbDevice device(echo);
        LibusbBackend usb;
        const Pipes pipes(usb);
        const std::uint8_t frame[5] = {1, 2, 3, 4, 5};
        int count = 0;
        QCOMPARE(usb.write(pipes.out, frame, 5, &count, 100), 1);
        std::uint8_t reply[65] = {};
        // A marker right behind the three bytes asked for. Of the echo 1 2 3 4 5 the buffer gets 1
        // 2 3, while count says 5, so a caller can tell that the reply was longer than expected.
        reply[3] = 0xEE;
        QCOMPARE(usb.read(pipes.in, reply, 3, &count, 100), 1);
        QCOMPARE(count, 5);
        QCOMPARE(reply[2], 3);
        QCOMPARE(reply[3], 0xEE); // nothing written beyond the length asked for
    }

    void readOfNothingNeverWaits()
    {
        UmockdevUsbDevice device(echo);
        LibusbBackend usb;
        const Pipes pipes(usb);
        // The first byte is 0, so echo() sends no reply and both reads below find nothing waiting.
        const std::uint8_t replyLess[2] = {0, 9};
        int count = -1;
        QCOMPARE(usb.write(pipes.out, replyLess, 2, &count, 100), 1);
        std::uint8_t reply[65] = {};
        QCOMPARE(usb.read(pipes.in, reply, 0, &count, 0), 1);
        QCOMPARE(count, 0);
        // A read that expects bytes the device never sends times out.
        QCOMPARE(usb.read(pipes.in, reply, 3, &count, 50), 0);
        QCOMPARE(usb.lastError(), 121);
        QCOMPARE(count, 0);
    }

    void reportsFailuresOfAnAttachedDevice_data()
    {
        // The status is the negative errno with which the emulated transfer ends, the code is what
        // lastError() has to make of it.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::newRow("protocol error") << -EPROTO << 1117;
        QTest::newRow("stall") << -EPIPE << 31;
    }

    void reportsFailuresOfAnAttachedDevice()
    {
        QFETCH(int, status);
        QFETCH(int, code);
        UmockdevUsbDevice device(echo);
        LibusbBackend usb;
        const Pipes pipes(usb);
        const std::uint8_t frame[1] = {1};
        int count = 0;
        // Spoils one transfer only; the second write below goes through on the same handle.
        device.failNextTransfer(status);
        QCOMPARE(usb.write(pipes.out, frame, 1, &count, 100), 0);
        QCOMPARE(usb.lastError(), code);
        QCOMPARE(usb.write(pipes.out, frame, 1, &count, 100), 1); // the pipe still works
    }

    void unplugIsAnInvalidHandle_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("refused") << -ENODEV;
        // The same status gives 1117 while the device is attached. After an unplug it has to
        // become InvalidHandle, so the backend must find out whether the device is still there.
        QTest::newRow("protocol error first") << -EPROTO;
    }

    void unplugIsAnInvalidHandle()
    {
        QFETCH(int, status);
        UmockdevUsbDevice device(echo);
        LibusbBackend usb;
        const Pipes pipes(usb);
        device.unplug(status);
        const std::uint8_t frame[1] = {1};
        std::uint8_t reply[65] = {};
        int count = 0;
        QCOMPARE(usb.write(pipes.out, frame, 1, &count, 100), 0);
        QCOMPARE(usb.lastError(), UsbBackend::InvalidHandle);
        QCOMPARE(usb.read(pipes.in, reply, 3, &count, 100), 0);
        QCOMPARE(usb.lastError(), UsbBackend::InvalidHandle);
        // Unlike on a pipe that was never opened, a read of nothing still succeeds: the handle
        // stays open until it is closed below.
        QCOMPARE(usb.read(pipes.in, reply, 0, &count, 0), 1);
        // The removal may reach the device list with a delay, so the count is repeated until it is
        // 0 or the time is up.
        QTRY_COMPARE(usb.deviceCount(Link::DeviceSelector), 0);
        usb.close(pipes.out);
        usb.close(pipes.in);
    }

    void linkRunsOverTheRealBackend()
    {
        UmockdevUsbDevice device(echo);
        LibusbBackend usb;
        RecordingFeedback feedback;
        Link link(usb, feedback);
        QVERIFY(link.ReopenLink(0));
        FrameBuffer request{}, reply{};
        // Not 0, so that the device answers; the echo then brings request[1] back as reply[1].
        request[0] = 3;
        request[1] = 4;
        int replyLength = 2;
        QCOMPARE(link.ExchangeFrame(request, 2, reply, replyLength, 100, 100), 1);
        QCOMPARE(reply[1], 4);
        request[0] = 0; // a frame without a reply
        replyLength = 0;
        QCOMPARE(link.ExchangeFrame(request, 2, reply, replyLength, 100, 0), 1);
        // Neither the opening nor the two exchanges, one with a reply and one without, told the
        // user anything.
        QCOMPARE(feedback.lines, QStringList());

        // Unplugged: one message, then both pipes are closed without an error code.
        device.unplug();
        // A frame the device would have answered, so the failure comes from the unplug and not
        // from a missing reply.
        request[0] = 3;
        replyLength = 2;
        QCOMPARE(link.ExchangeFrame(request, 2, reply, replyLength, 100, 100), 0);
        QCOMPARE(feedback.lines, QStringList{"message: SndRcv: SendDelay Error!"});
        QVERIFY(link.isClosed());
    }
};

// No window is shown, so the cases do with an application object without a GUI.
QTEST_GUILESS_MAIN(TestLibusbUmockdev)
#include "test_LibusbUmockdev.moc"
