#pragma once

#include <cstdint>

// The five operations of a general-purpose USB pipe library, plus the last error code.
// The link talks to the device only through this interface: the real device through libusb,
// the simulated device in the demo and in tests.
class UsbBackend
{
public:
    virtual ~UsbBackend() = default;

    // Number of attached devices that match the selector.
    virtual int deviceCount(const char* selector) = 0;
    // A pipe handle, or -1 when the pipe cannot be opened. Direction 0 writes, 1 reads.
    virtual int open(int instance, const char* selector, const char* endpoint, int direction,
                     int reserved) = 0;
    // Nonzero on success.
    virtual int write(int handle, const std::uint8_t* data, int length, int* sent,
                      int timeoutMs) = 0;
    // Nonzero on success; the number of bytes received goes to *received.
    virtual int read(int handle, std::uint8_t* data, int expected, int* received,
                     int timeoutMs) = 0;
    virtual void close(int handle) = 0;
    // The error code of the last failed operation; InvalidHandle when the device has gone away.
    virtual int lastError() const = 0;

    static constexpr int InvalidHandle = 6;
};
