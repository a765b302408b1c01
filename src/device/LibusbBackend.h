#pragma once

#include "device/UsbBackend.h"

#include <memory>
#include <string>
#include <vector>

// The real device through libusb. The selector "vid_XXXX&pid_YYYY" names vendor and product
// (hexadecimal, any case); the endpoint "\MCHP_EPn" is endpoint n of interface 0, OUT for
// direction 0 and IN for direction 1. Instance n is the n-th matching device. The pipes of one
// device share one libusb device handle, which claims interface 0 while any pipe is open.
// Every transfer is bounded by its time-out; no call waits forever.
class LibusbBackend : public UsbBackend
{
public:
    LibusbBackend();
    ~LibusbBackend() override;

    int deviceCount(const char* selector) override;
    int open(int instance, const char* selector, const char* endpoint, int direction,
             int reserved) override;
    int write(int handle, const std::uint8_t* data, int length, int* sent, int timeoutMs) override;
    // A read of 0 bytes on an open pipe succeeds at once without touching the wire.
    int read(int handle, std::uint8_t* data, int expected, int* received, int timeoutMs) override;
    // Harmless for -1 and for handles that are not open.
    void close(int handle) override;
    int lastError() const override;

    // Where each attached device that matches the selector is plugged in, in the order of
    // buses and ports: the bus number, "-", and the port numbers from the root hub down
    // joined by "." ("1-2.3"), as lsusb -t and the kernel's device names show them.
    std::vector<std::string> devicePaths(const char* selector);
    // From now on only the device at this path is seen: deviceCount counts it alone and
    // instance 0 is that device. An empty path lifts the restriction.
    void restrictToPath(const std::string& path);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
