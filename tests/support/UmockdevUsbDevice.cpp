#include "support/UmockdevUsbDevice.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

namespace {

constexpr unsigned char OutEndpoint = 0x01;
constexpr unsigned char InEndpoint = 0x81;
constexpr int UsbDeviceMajor = 189;
// Hubs get device numbers of their own, from here up, above those that tests give devices.
constexpr int FirstHubDeviceNumber = 100;

// Device descriptor, then configuration 1 with one vendor interface and two endpoints of 64
// bytes, as the kernel shows them in sysfs.
std::vector<std::uint8_t> descriptors(UmockdevUsbDevice::Transfers type)
{
    const std::uint8_t attributes = type == UmockdevUsbDevice::Transfers::Bulk ? 0x02 : 0x03;
    const std::uint8_t interval = type == UmockdevUsbDevice::Transfers::Bulk ? 0x00 : 0x01;
    // clang-format off
    return {
        0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0xD8, 0x04, 0x89, 0x97, 0x00, 0x01,
        0x01, 0x02, 0x00, 0x01,                                      // device
        0x09, 0x02, 0x20, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32,        // configuration
        0x09, 0x04, 0x00, 0x00, 0x02, 0xFF, 0x00, 0x00, 0x00,        // vendor interface 0
        0x07, 0x05, OutEndpoint, attributes, 0x40, 0x00, interval,   // OUT endpoint
        0x07, 0x05, InEndpoint, attributes, 0x40, 0x00, interval,    // IN endpoint
    };
    // clang-format on
}

// A hub of another maker: one hub interface with its status endpoint.
std::vector<std::uint8_t> hubDescriptors()
{
    // clang-format off
    return {
        0x12, 0x01, 0x00, 0x02, 0x09, 0x00, 0x01, 0x40, 0xE3, 0x05, 0x08, 0x06, 0x00, 0x01,
        0x00, 0x01, 0x00, 0x01,                                      // device
        0x09, 0x02, 0x19, 0x00, 0x01, 0x01, 0x00, 0xE0, 0x32,        // configuration
        0x09, 0x04, 0x00, 0x00, 0x01, 0x09, 0x00, 0x00, 0x00,        // hub interface 0
        0x07, 0x05, 0x81, 0x03, 0x01, 0x00, 0x0C,                    // status endpoint
    };
    // clang-format on
}

int busOf(const std::string& name)
{
    return std::stoi(name.substr(0, name.find('-')));
}

std::string devNodeName(const std::string& name, int deviceNumber)
{
    char node[32];
    std::snprintf(node, sizeof node, "bus/usb/%03d/%03d", busOf(name), deviceNumber);
    return node;
}

// The device as umockdev-record writes it: attribute values end with a line break like the
// kernel's, and "N:" with a "dev" attribute makes the device node.
std::string description(const std::string& name, int deviceNumber, const std::string& vendor,
                        const std::string& product, const std::vector<std::uint8_t>& bytes)
{
    const int bus = busOf(name);
    const std::string node = devNodeName(name, deviceNumber);
    std::string text =
        "P: /devices/" + name + "\n" + "N: " + node + "\n" +
        "E: SUBSYSTEM=usb\n"
        "E: DEVTYPE=usb_device\n"
        "E: DEVNAME=/dev/" +
        node + "\n" + "A: idVendor=" + vendor + "\\n\n" + "A: idProduct=" + product + "\\n\n" +
        "A: bcdDevice=0100\\n\n"
        "A: busnum=" +
        std::to_string(bus) + "\\n\n" + "A: devnum=" + std::to_string(deviceNumber) + "\\n\n" +
        "A: speed=12\\n\n"
        "A: bConfigurationValue=1\\n\n"
        "A: bNumConfigurations=1\\n\n"
        "A: dev=" +
        std::to_string(UsbDeviceMajor) + ":" + std::to_string((bus - 1) * 128 + deviceNumber - 1) +
        "\\n\n" + "H: descriptors=";
    static const char digits[] = "0123456789ABCDEF";
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text + "\n";
}

// One testbed for all devices that live at the same time; umockdev keeps one per process.
std::shared_ptr<UMockdevTestbed> sharedTestbed()
{
    static std::weak_ptr<UMockdevTestbed> current;
    if (auto testbed = current.lock())
        return testbed;
    std::shared_ptr<UMockdevTestbed> testbed(umockdev_testbed_new(), g_object_unref);
    current = testbed;
    return testbed;
}

void addDevice(UMockdevTestbed* testbed, const std::string& text)
{
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed, text.c_str(), &error)) {
        g_warning("cannot add the device: %s", error->message);
        g_clear_error(&error);
    }
}

// The hub that a device behind one stands on ("1-2" for "1-2.3"), added once per testbed.
void addParentHub(UMockdevTestbed* testbed, const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return;
    const std::string hub = name.substr(0, dot);
    g_autofree gchar* sysDir = umockdev_testbed_get_sys_dir(testbed);
    const std::string sysPath = std::string(sysDir) + "/devices/" + hub;
    static int hubs = 0;
    if (!g_file_test(sysPath.c_str(), G_FILE_TEST_EXISTS))
        addDevice(testbed, description(hub, FirstHubDeviceNumber + hubs++, "05e3", "0608",
                                       hubDescriptors()));
}

usbdevfs_urb* urbOf(UMockdevIoctlData* data)
{
    return reinterpret_cast<usbdevfs_urb*>(data->data);
}

UMockdevIoctlData* resolve(UMockdevIoctlData* data, std::size_t offset, std::size_t length)
{
    GError* error = nullptr;
    UMockdevIoctlData* resolved = umockdev_ioctl_data_resolve(data, offset, length, &error);
    g_clear_error(&error);
    return resolved;
}

} // namespace

struct UmockdevUsbDevice::Private
{
    RequestHandler handler;
    std::shared_ptr<UMockdevTestbed> testbed;
    UMockdevIoctlBase* ioctl = nullptr;
    std::string devNode;
    std::string sysPath;

    // Set by the test thread, read by the worker thread.
    std::mutex lock;
    int nextStatus = 0;
    bool unplugged = false;
    int unpluggedStatus = -ENODEV;
    std::atomic<int> opens{0};
    std::atomic<int> lastType{-1};

    // The worker thread's own: URBs are held as the client memory umockdev resolved for them,
    // so that a reap can hand them back.
    std::deque<std::vector<std::uint8_t>> replies; // answers not yet read
    std::deque<UMockdevIoctlData*> waitingIn;      // IN transfers waiting for an answer
    std::deque<UMockdevIoctlData*> completed;      // transfers ready to be reaped

    ~Private()
    {
        for (auto* queue : {&waitingIn, &completed})
            for (UMockdevIoctlData* urbData : *queue)
                g_object_unref(urbData);
    }

    // The status the next transfer completes with.
    int takeStatus()
    {
        std::lock_guard guard(lock);
        if (unplugged)
            return unpluggedStatus;
        return std::exchange(nextStatus, 0);
    }

    // Status and length reach the client's URB when it is reaped.
    static void finish(UMockdevIoctlData* urbData, int status, int actualLength)
    {
        usbdevfs_urb urb;
        std::memcpy(&urb, urbData->data, sizeof urb);
        urb.status = status;
        urb.actual_length = actualLength;
        umockdev_ioctl_data_update(urbData, 0, reinterpret_cast<guint8*>(&urb), sizeof urb);
    }

    void complete(UMockdevIoctlData* urbData, int status, int actualLength)
    {
        finish(urbData, status, actualLength);
        completed.push_back(static_cast<UMockdevIoctlData*>(g_object_ref(urbData)));
    }

    // Hands queued answers to waiting IN transfers.
    void deliverReplies()
    {
        while (!replies.empty() && !waitingIn.empty()) {
            UMockdevIoctlData* urbData = waitingIn.front();
            waitingIn.pop_front();
            const std::vector<std::uint8_t> reply = std::move(replies.front());
            replies.pop_front();
            const int room = urbOf(urbData)->buffer_length;
            const int length = std::min(static_cast<int>(reply.size()), room);
            g_autoptr(UMockdevIoctlData) buffer =
                resolve(urbData, offsetof(usbdevfs_urb, buffer), room);
            if (buffer && length > 0)
                umockdev_ioctl_data_update(buffer, 0, const_cast<guint8*>(reply.data()), length);
            complete(urbData, static_cast<int>(reply.size()) > room ? -EOVERFLOW : 0, length);
            g_object_unref(urbData);
        }
    }

    int submit(UMockdevIoctlClient* client)
    {
        g_autoptr(UMockdevIoctlData) urbData =
            resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_urb));
        if (!urbData)
            return -EFAULT;
        const usbdevfs_urb* urb = urbOf(urbData);
        lastType = urb->type;
        const int status = takeStatus();
        if (status == -ENODEV)
            return -ENODEV; // refused at once, as the kernel refuses a device that has gone
        if (urb->endpoint == OutEndpoint) {
            g_autoptr(UMockdevIoctlData) buffer =
                resolve(urbData, offsetof(usbdevfs_urb, buffer), urb->buffer_length);
            if (status == 0 && buffer) {
                if (auto reply = handler(buffer->data, urb->buffer_length))
                    replies.push_back(std::move(*reply));
            }
            complete(urbData, status, status == 0 ? urb->buffer_length : 0);
        } else if (urb->endpoint == InEndpoint) {
            if (status != 0)
                complete(urbData, status, 0);
            else
                waitingIn.push_back(static_cast<UMockdevIoctlData*>(g_object_ref(urbData)));
        } else {
            return -ENOENT;
        }
        deliverReplies();
        return 0;
    }

    // The client's pointer is set to the oldest finished URB.
    int reap(UMockdevIoctlClient* client)
    {
        if (completed.empty())
            return -EAGAIN;
        g_autoptr(UMockdevIoctlData) pointer =
            resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*));
        if (!pointer)
            return -EFAULT;
        UMockdevIoctlData* urbData = completed.front();
        completed.pop_front();
        umockdev_ioctl_data_set_ptr(pointer, 0, urbData);
        g_object_unref(urbData);
        return 0;
    }

    // A time-out cancels a waiting IN transfer; it is reaped with -ENOENT, as the kernel does.
    int discard(UMockdevIoctlClient* client)
    {
        gulong address = 0;
        std::memcpy(&address, umockdev_ioctl_client_get_arg(client)->data, sizeof address);
        const auto it = std::find_if(waitingIn.begin(), waitingIn.end(), [&](auto* urbData) {
            return urbData->client_addr == address;
        });
        if (it == waitingIn.end())
            return -EINVAL;
        UMockdevIoctlData* urbData = *it;
        waitingIn.erase(it);
        complete(urbData, -ENOENT, 0);
        g_object_unref(urbData);
        return 0;
    }

    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
    {
        auto* d = static_cast<Private*>(self);
        int result = 0;
        switch (umockdev_ioctl_client_get_request(client)) {
        case USBDEVFS_SUBMITURB:
            result = d->submit(client);
            break;
        case USBDEVFS_REAPURB: // libusb reaps only without waiting; a waiting reap is not kept
        case USBDEVFS_REAPURBNDELAY:
            result = d->reap(client);
            break;
        case USBDEVFS_DISCARDURB:
            result = d->discard(client);
            break;
        case USBDEVFS_IOCTL:
            // Detaching a kernel driver: none is bound, the kernel answers ENODATA
            // (umockdev's own answer, ENOTTY, makes libusb refuse the claim).
            result = -ENODATA;
            break;
        default:
            return FALSE; // claim, release, driver query: umockdev's own answers
        }
        umockdev_ioctl_client_complete(client, result < 0 ? -1 : result, result < 0 ? -result : 0);
        return TRUE;
    }

    static void onConnected(UMockdevIoctlBase*, UMockdevIoctlClient*, gpointer self)
    {
        ++static_cast<Private*>(self)->opens;
    }
};

UmockdevUsbDevice::UmockdevUsbDevice(RequestHandler handler, Transfers type, UmockdevPlace place)
    : d(std::make_unique<Private>())
{
    d->handler = std::move(handler);
    d->testbed = sharedTestbed();
    d->devNode = "/dev/" + devNodeName(place.name, place.deviceNumber);
    d->sysPath = "/sys/devices/" + place.name;
    addParentHub(d->testbed.get(), place.name);
    addDevice(d->testbed.get(),
              description(place.name, place.deviceNumber, "04d8", "9789", descriptors(type)));
    d->ioctl = umockdev_ioctl_base_new();
    g_signal_connect(d->ioctl, "handle-ioctl", G_CALLBACK(Private::onIoctl), d.get());
    g_signal_connect(d->ioctl, "client-connected", G_CALLBACK(Private::onConnected), d.get());
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(d->testbed.get(), d->devNode.c_str(), d->ioctl, &error)) {
        g_warning("cannot attach the ioctl handler: %s", error->message);
        g_clear_error(&error);
    }
}

UmockdevUsbDevice::~UmockdevUsbDevice()
{
    GError* error = nullptr;
    umockdev_testbed_detach_ioctl(d->testbed.get(), d->devNode.c_str(), &error);
    g_clear_error(&error);
    g_object_unref(d->ioctl);
    if (!d->unplugged)
        umockdev_testbed_remove_device(d->testbed.get(), d->sysPath.c_str());
}

bool UmockdevUsbDevice::inTestbed()
{
    // umockdev_in_mock_environment() looks at the real /sys, which a container may not have.
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload");
}

void UmockdevUsbDevice::failNextTransfer(int status)
{
    std::lock_guard guard(d->lock);
    d->nextStatus = status;
}

void UmockdevUsbDevice::unplug(int transferStatus)
{
    {
        std::lock_guard guard(d->lock);
        d->unplugged = true;
        d->unpluggedStatus = transferStatus;
    }
    // what libusb's hotplug monitor hears
    umockdev_testbed_uevent(d->testbed.get(), d->sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(d->testbed.get(), d->sysPath.c_str());
}

int UmockdevUsbDevice::opens() const
{
    return d->opens;
}

int UmockdevUsbDevice::lastTransferType() const
{
    return d->lastType;
}
