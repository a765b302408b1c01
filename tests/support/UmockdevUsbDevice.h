#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A USB device of vendor 04D8, product 9789 in a umockdev testbed, for running the real libusb
// code against it: one vendor interface with endpoints 0x01 (OUT) and 0x81 (IN), interrupt or
// bulk. Every frame written to 0x01 goes to the request handler; its reply, if any, is what the
// next read on 0x81 receives. The program must run under umockdev-wrapper.
//
// The handler is called on the testbed's worker thread while the libusb caller waits for its
// transfer, so the two never run at the same time.
//
// Devices that live at the same time share one testbed, each at its own place: its kernel name
// ("1-1": bus 1, port 1; "1-2.3": port 3 of a hub at port 2 of bus 1, the hub added with it) and
// its device number on the bus.
// Where an emulated device is plugged in: its kernel name and its device number on the bus.
struct UmockdevPlace
{
    std::string name = "1-1";
    int deviceNumber = 2;
};

class UmockdevUsbDevice
{
public:
    using RequestHandler =
        std::function<std::optional<std::vector<std::uint8_t>>(const std::uint8_t*, int)>;
    enum class Transfers
    {
        Interrupt,
        Bulk
    };

    explicit UmockdevUsbDevice(RequestHandler handler, Transfers type = Transfers::Interrupt,
                               UmockdevPlace place = {});
    ~UmockdevUsbDevice();
    UmockdevUsbDevice(const UmockdevUsbDevice&) = delete;
    UmockdevUsbDevice& operator=(const UmockdevUsbDevice&) = delete;

    // False when not running under umockdev-wrapper.
    static bool inTestbed();

    // The next transfer completes with this status (a negative errno, as the kernel reports).
    void failNextTransfer(int status);
    // Removes the device. Later transfers are refused with ENODEV, as the kernel does, or, for
    // another status, complete with it (a host controller can report -EPROTO first).
    void unplug(int transferStatus = -ENODEV);

    // Device files opened by clients so far.
    int opens() const;
    // The usbdevfs type (USBDEVFS_URB_TYPE_*) of the last transfer submitted.
    int lastTransferType() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
