#pragma once

#include "device/Frame.h"

#include <functional>

class Feedback;
class UsbBackend;

// The USB link to the device: two pipes, opened for one user action and closed after it.
// Every command passes through ExchangeFrame.
class Link
{
public:
    static constexpr const char* DeviceSelector = "vid_04d8&pid_9789";
    static constexpr const char* EndpointName = "\\MCHP_EP1";

    // Called for every frame on the wire: the bytes sent (their secret part marked), and the
    // bytes received when a reply was read (reply is null for a reply-less frame).
    using FrameObserver =
        std::function<void(const std::uint8_t* sent, int sendLength, SecretBytes secret,
                           const std::uint8_t* reply, int received)>;

    Link(UsbBackend& backend, Feedback& feedback);

    // Quietly: whether a device is attached.
    bool isDevicePresent() const;
    // The same, with a warning when none is.
    bool CheckDevicePresent();
    bool OpenLink(int instance);
    bool ReopenLink(int instance);
    void CloseLink();
    bool OpenLinkForPoll();
    // 1 on success, 0 on failure. replyLength is the expected length in, the received one out.
    int ExchangeFrame(FrameBuffer request, int sendLength, FrameBuffer& reply, int& replyLength,
                      int sendTimeoutMs, int receiveTimeoutMs, SecretBytes secret = {});

    bool isOpen() const { return outPipe_ != -1 && inPipe_ != -1; }
    bool isClosed() const { return outPipe_ == -1 && inPipe_ == -1; }

    Feedback& feedback() const { return feedback_; }
    void setFrameObserver(FrameObserver observer) { observer_ = std::move(observer); }

private:
    void openPipes(int instance);
    void ReportTransferError();

    UsbBackend& backend_;
    Feedback& feedback_;
    FrameObserver observer_;
    int outPipe_ = -1;
    int inPipe_ = -1;
};
