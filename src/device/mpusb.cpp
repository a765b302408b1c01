/*
 * Keeps one pair of USB pipe handles and runs request-and-reply exchanges over them, telling the
 * operator about failures through Feedback. Both handles name the same endpoint and differ in the
 * direction argument, 0 for the pipe written to and 1 for the pipe read from; -1 marks a pipe as
 * not open. An exchange needs both pipes open, and a failed one may leave the link closed, because
 * ReportTransferError drops the handles when the backend calls them invalid.
 */
#include "device/mpusb.h"

#include "common/Feedback.h"
#include "device/UsbBackend.h"

Link::Link(UsbBackend& backend, Feedback& feedback) : backend_(backend), feedback_(feedback) {}

bool Link::isDevicePresent() const
{
    return backend_.deviceCount(DeviceSelector) > 0;
}

bool Link::CheckDevicePresent()
{
    if (isDevicePresent())
        return true;
    feedback_.warning(QStringLiteral("Uredjaj nije prikljucen na racunar!"));
    return false;
}

void Link::CloseLink()
{
    // OpenLink and ReopenLink come through here first, so close also receives handles that are
    // still -1.
    backend_.close(outPipe_);
    backend_.close(inPipe_);
    outPipe_ = -1;
    inPipe_ = -1;
}

void Link::openPipes(int instance)
{
    outPipe_ = backend_.open(instance, DeviceSelector, EndpointName, 0, 0);
    inPipe_ = backend_.open(instance, DeviceSelector, EndpointName, 1, 0);
}

bool Link::OpenLink(int instance)
{
    CloseLink();
    openPipes(instance);
    if (!isOpen()) {
        feedback_.error(QStringLiteral("SndRcv: Pipe Error!"));
        return false;
    }
    return true;
}

bool Link::ReopenLink(int instance)
{
    CloseLink();
    // The presence check comes first, so a missing device gives its warning without a pipe error
    // on top.
    return CheckDevicePresent() && OpenLink(instance);
}

bool Link::OpenLinkForPoll()
{
    // Overwrites both handles without closing them, so the link must be closed beforehand.
    openPipes(0);
    if (!isOpen()) {
        feedback_.message(QStringLiteral("SndRcv: Pipe Error1!"));
        return false;
    }
    return true;
}

int Link::ExchangeFrame(FrameBuffer request, int sendLength, FrameBuffer& reply, int& replyLength,
                        int sendTimeoutMs, int receiveTimeoutMs, SecretBytes secret)
{
    // Saved because replyLength is overwritten with the received count below; when the write or
    // read fails it keeps the expected value.
    const int expected = replyLength;
    int sent = 0;
    if (!backend_.write(outPipe_, request.data(), sendLength, &sent, sendTimeoutMs)) {
        if (observer_)
            observer_(request.data(), sendLength, secret, nullptr, 0);
        feedback_.message(QStringLiteral("SndRcv: SendDelay Error!"));
        ReportTransferError();
        return 0;
    }
    int received = 0;
    const int ok = backend_.read(inPipe_, reply.data(), expected, &received, receiveTimeoutMs);
    // Runs before the result is tested, so a failed read is observed too, with a null reply.
    if (observer_)
        observer_(request.data(), sendLength, secret, expected > 0 && ok ? reply.data() : nullptr,
                  received);
    if (!ok) {
        feedback_.message(QStringLiteral("SndRcv: ReceiveDelay Error!"));
        ReportTransferError();
        return 0;
    }
    // Stored before the comparison, so a caller expecting 64 bytes and getting 10 sees 10 along
    // with the 0 result.
    replyLength = received;
    if (received != expected) {
        feedback_.message(QStringLiteral("SndRcv: Incorrect Receive Length Error!"));
        return 0;
    }
    return 1;
}

void Link::ReportTransferError()
{
    const int code = backend_.lastError();
    if (code == UsbBackend::InvalidHandle) {
        CloseLink(); // the device has gone away: close silently
        return;
    }
    feedback_.message(QStringLiteral("Error Code :") + QString::number(code));
}
