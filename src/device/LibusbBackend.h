#pragma once

#include "device/UsbBackend.h"

#include <memory>

// The real device through libusb: vendor 04D8, product 9789, interface 0, endpoint 1.
class LibusbBackend : public UsbBackend
{
public:
    LibusbBackend();
    ~LibusbBackend() override;

    int deviceCount(const char* selector) override;
    int open(int instance, const char* selector, const char* endpoint, int direction,
             int reserved) override;
    int write(int handle, const std::uint8_t* data, int length, int* sent, int timeoutMs) override;
    int read(int handle, std::uint8_t* data, int expected, int* received, int timeoutMs) override;
    void close(int handle) override;
    int lastError() const override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
