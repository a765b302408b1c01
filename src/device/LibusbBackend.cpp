#include "device/LibusbBackend.h"

#include <libusb.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int ClaimedInterface = 0;
constexpr int InitAttempts = 5;
constexpr std::chrono::milliseconds InitRetryPause{20};
// libusb reads a time-out of 0 as "wait forever"; a transfer is never given less than this.
constexpr unsigned MinimumTimeoutMs = 10;

// What lastError() reports, in the numbering of the system error codes that the vendor's pipe
// library reported on its home platform:
//
//   libusb error                        code   meaning
//   NO_DEVICE, or a device that is gone   6    invalid handle: the link closes both pipes
//   (also an unknown or closed handle)
//   ACCESS                                5    access denied
//   NO_MEM                                8    not enough memory
//   NOT_SUPPORTED                        50    not supported
//   INVALID_PARAM                        87    invalid parameter
//   TIMEOUT                             121    time-out
//   BUSY                                170    busy (the interface is claimed elsewhere)
//   OVERFLOW                            234    more data than asked for
//   INTERRUPTED                         995    operation aborted
//   IO                                 1117    I/O device error
//   NOT_FOUND                          1168    not found
//   PIPE (endpoint halted)               31    general failure
//   OTHER and anything else            1359    internal error
int errorCode(int libusbError)
{
    switch (libusbError) {
    case LIBUSB_ERROR_NO_DEVICE:
        return UsbBackend::InvalidHandle;
    case LIBUSB_ERROR_ACCESS:
        return 5;
    case LIBUSB_ERROR_NO_MEM:
        return 8;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return 50;
    case LIBUSB_ERROR_INVALID_PARAM:
        return 87;
    case LIBUSB_ERROR_TIMEOUT:
        return 121;
    case LIBUSB_ERROR_BUSY:
        return 170;
    case LIBUSB_ERROR_OVERFLOW:
        return 234;
    case LIBUSB_ERROR_INTERRUPTED:
        return 995;
    case LIBUSB_ERROR_IO:
        return 1117;
    case LIBUSB_ERROR_NOT_FOUND:
        return 1168;
    case LIBUSB_ERROR_PIPE:
        return 31;
    default:
        return 1359;
    }
}

struct DeviceId
{
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};

std::string lowered(const char* text)
{
    std::string s = text ? text : "";
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Four hexadecimal digits at s[at].
std::optional<std::uint16_t> hex16(const std::string& s, std::size_t at)
{
    if (s.size() < at + 4)
        return std::nullopt;
    std::uint16_t value = 0;
    const char* first = s.data() + at;
    const auto [end, ec] = std::from_chars(first, first + 4, value, 16);
    if (ec != std::errc() || end != first + 4)
        return std::nullopt;
    return value;
}

// "vid_04d8&pid_9789", in any case.
std::optional<DeviceId> parseSelector(const char* selector)
{
    const std::string s = lowered(selector);
    if (s.size() != 17 || s.compare(0, 4, "vid_") != 0 || s.compare(8, 5, "&pid_") != 0)
        return std::nullopt;
    const auto vendor = hex16(s, 4);
    const auto product = hex16(s, 13);
    if (!vendor || !product)
        return std::nullopt;
    return DeviceId{*vendor, *product};
}

// "\MCHP_EP1", in any case: the endpoint number 1 to 15.
std::optional<int> parseEndpointNumber(const char* endpoint)
{
    const std::string s = lowered(endpoint);
    const std::string prefix = "\\mchp_ep";
    if (s.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    int number = 0;
    const char* first = s.data() + prefix.size();
    const char* last = s.data() + s.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    if (ec != std::errc() || end != last || first == last || number < 1 || number > 15)
        return std::nullopt;
    return number;
}

unsigned boundedTimeout(int timeoutMs)
{
    return timeoutMs > 0 ? static_cast<unsigned>(timeoutMs) : MinimumTimeoutMs;
}

// "1-2.3": the bus number, then the port numbers from the root hub down.
std::string pathOf(libusb_device* device)
{
    std::uint8_t ports[8];
    const int count = libusb_get_port_numbers(device, ports, int(sizeof ports));
    std::string path = std::to_string(libusb_get_bus_number(device));
    for (int i = 0; i < count; ++i)
        path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return path;
}

// The device list of one enumeration; frees the list and its references when it goes.
class DeviceList
{
public:
    explicit DeviceList(libusb_context* context)
    {
        if (context) {
            const ssize_t n = libusb_get_device_list(context, &list_);
            count_ = n > 0 ? n : 0;
        }
    }
    ~DeviceList()
    {
        if (list_)
            libusb_free_device_list(list_, 1);
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    // The devices with this vendor and product, in enumeration order; only the one at `path`
    // when a path is given.
    std::vector<libusb_device*> matching(DeviceId id, const std::string& path = {}) const
    {
        std::vector<libusb_device*> found;
        for (ssize_t i = 0; i < count_; ++i) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(list_[i], &descriptor) == 0 &&
                descriptor.idVendor == id.vendor && descriptor.idProduct == id.product &&
                (path.empty() || pathOf(list_[i]) == path))
                found.push_back(list_[i]);
        }
        return found;
    }

private:
    libusb_device** list_ = nullptr;
    ssize_t count_ = 0;
};

struct Endpoint
{
    unsigned char address = 0;
    bool interrupt = false;
    int maxPacketSize = 0;
};

// The endpoint with this address on the claimed interface, if it carries interrupt or bulk
// transfers.
std::optional<Endpoint> findEndpoint(libusb_device* device, unsigned char address)
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0)
        return std::nullopt;
    std::optional<Endpoint> found;
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        const libusb_interface& interface = config->interface[i];
        if (interface.num_altsetting < 1 ||
            interface.altsetting[0].bInterfaceNumber != ClaimedInterface)
            continue;
        const libusb_interface_descriptor& setting = interface.altsetting[0];
        for (int e = 0; e < setting.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = setting.endpoint[e];
            const int type = ep.bmAttributes & 0x03;
            if (ep.bEndpointAddress == address &&
                (type == LIBUSB_TRANSFER_TYPE_INTERRUPT || type == LIBUSB_TRANSFER_TYPE_BULK)) {
                found = Endpoint{address, type == LIBUSB_TRANSFER_TYPE_INTERRUPT,
                                 ep.wMaxPacketSize & 0x07FF};
                break;
            }
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

// One opened device with interface 0 claimed, shared by its pipes.
struct OpenDevice
{
    explicit OpenDevice(libusb_device_handle* h) : handle(h) {}
    ~OpenDevice()
    {
        libusb_release_interface(handle, ClaimedInterface);
        libusb_close(handle);
    }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;

    libusb_device_handle* handle;
};

struct Pipe
{
    std::shared_ptr<OpenDevice> device;
    Endpoint endpoint;
};

// A transfer can fail with an I/O error or a stall while the device is being unplugged, before
// the kernel has noticed; sysfs (or a control request) tells whether it is still there.
bool deviceIsGone(libusb_device_handle* handle)
{
    int configuration = 0;
    return libusb_get_configuration(handle, &configuration) == LIBUSB_ERROR_NO_DEVICE;
}

} // namespace

struct LibusbBackend::Private
{
    ~Private()
    {
        pipes.clear(); // every handle is closed before the context goes
        if (context)
            libusb_exit(context);
    }

    // Created on first use; when libusb cannot start, no device is ever found.
    // A failed start is tried again at the next use, and a few times at once: starting the
    // hotplug monitor can fail for a moment while other processes start theirs (as the building
    // apply's workers do), and one such moment must not leave the device unreachable for good.
    libusb_context* usb()
    {
        for (int attempt = 0; !context && attempt < InitAttempts; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(InitRetryPause);
            const int r = libusb_init(&context);
            if (r != 0) {
                context = nullptr;
                error = errorCode(r);
            }
        }
        return context;
    }

    std::shared_ptr<OpenDevice> sharedHandle(libusb_device* device) const
    {
        for (const auto& [id, pipe] : pipes) {
            if (libusb_get_device(pipe.device->handle) == device)
                return pipe.device;
        }
        return nullptr;
    }

    std::shared_ptr<OpenDevice> openDevice(libusb_device* device)
    {
        if (auto shared = sharedHandle(device))
            return shared;
        libusb_device_handle* handle = nullptr;
        int r = libusb_open(device, &handle);
        if (r != 0) {
            error = errorCode(r);
            return nullptr;
        }
        libusb_set_auto_detach_kernel_driver(handle, 1); // not supported everywhere
        r = libusb_claim_interface(handle, ClaimedInterface);
        if (r != 0) {
            error = errorCode(r);
            libusb_close(handle);
            return nullptr;
        }
        return std::make_shared<OpenDevice>(handle);
    }

    // The open pipe of this handle and direction; an unknown or closed handle is invalid.
    Pipe* pipe(int handle, bool in)
    {
        const auto it = pipes.find(handle);
        if (it == pipes.end()) {
            error = InvalidHandle;
            return nullptr;
        }
        if (((it->second.endpoint.address & LIBUSB_ENDPOINT_IN) != 0) != in) {
            error = errorCode(LIBUSB_ERROR_INVALID_PARAM);
            return nullptr;
        }
        return &it->second;
    }

    int transfer(Pipe& pipe, unsigned char* data, int length, int* transferred, int timeoutMs)
    {
        auto run = pipe.endpoint.interrupt ? libusb_interrupt_transfer : libusb_bulk_transfer;
        *transferred = 0;
        const int r = run(pipe.device->handle, pipe.endpoint.address, data, length, transferred,
                          boundedTimeout(timeoutMs));
        if (r == 0)
            return 1;
        const bool gone =
            r == LIBUSB_ERROR_NO_DEVICE ||
            ((r == LIBUSB_ERROR_IO || r == LIBUSB_ERROR_PIPE || r == LIBUSB_ERROR_OTHER) &&
             deviceIsGone(pipe.device->handle));
        error = gone ? InvalidHandle : errorCode(r);
        return 0;
    }

    libusb_context* context = nullptr;
    std::map<int, Pipe> pipes;
    int nextHandle = 1;
    int error = 0;
    std::string onlyPath;
};

LibusbBackend::LibusbBackend() : d(std::make_unique<Private>()) {}
LibusbBackend::~LibusbBackend() = default;

int LibusbBackend::deviceCount(const char* selector)
{
    const auto id = parseSelector(selector);
    if (!id)
        return 0;
    return static_cast<int>(DeviceList(d->usb()).matching(*id, d->onlyPath).size());
}

int LibusbBackend::open(int instance, const char* selector, const char* endpoint, int direction,
                        int /*reserved*/)
{
    const auto id = parseSelector(selector);
    const auto number = parseEndpointNumber(endpoint);
    if (!id || !number || instance < 0 || (direction != 0 && direction != 1)) {
        d->error = errorCode(LIBUSB_ERROR_INVALID_PARAM);
        return -1;
    }
    if (!d->usb())
        return -1;
    const DeviceList list(d->usb());
    const auto devices = list.matching(*id, d->onlyPath);
    if (instance >= static_cast<int>(devices.size())) {
        d->error = errorCode(LIBUSB_ERROR_NOT_FOUND);
        return -1;
    }
    libusb_device* device = devices[instance];
    const unsigned char address =
        static_cast<unsigned char>(*number | (direction == 1 ? LIBUSB_ENDPOINT_IN : 0));
    const auto ep = findEndpoint(device, address);
    if (!ep) {
        d->error = errorCode(LIBUSB_ERROR_NOT_FOUND);
        return -1;
    }
    auto opened = d->openDevice(device);
    if (!opened)
        return -1;
    const int handle = d->nextHandle++;
    d->pipes.emplace(handle, Pipe{std::move(opened), *ep});
    return handle;
}

int LibusbBackend::write(int handle, const std::uint8_t* data, int length, int* sent, int timeoutMs)
{
    if (sent)
        *sent = 0;
    Pipe* pipe = d->pipe(handle, false);
    if (!pipe)
        return 0;
    if (length < 0 || (length > 0 && !data)) {
        d->error = errorCode(LIBUSB_ERROR_INVALID_PARAM);
        return 0;
    }
    int transferred = 0;
    const int ok =
        d->transfer(*pipe, const_cast<std::uint8_t*>(data), length, &transferred, timeoutMs);
    if (sent)
        *sent = transferred;
    return ok;
}

int LibusbBackend::read(int handle, std::uint8_t* data, int expected, int* received, int timeoutMs)
{
    if (received)
        *received = 0;
    Pipe* pipe = d->pipe(handle, true);
    if (!pipe)
        return 0;
    if (expected == 0)
        return 1;
    if (expected < 0 || !data) {
        d->error = errorCode(LIBUSB_ERROR_INVALID_PARAM);
        return 0;
    }
    // Asking for whole packets means a reply longer than expected cannot overflow the
    // transfer; it arrives and is reported with its real length.
    const int packet = std::max(pipe->endpoint.maxPacketSize, 1);
    std::vector<std::uint8_t> buffer((expected + packet - 1) / packet * packet);
    int transferred = 0;
    const int ok =
        d->transfer(*pipe, buffer.data(), static_cast<int>(buffer.size()), &transferred, timeoutMs);
    std::memcpy(data, buffer.data(), std::min(transferred, expected));
    if (received)
        *received = transferred;
    return ok;
}

void LibusbBackend::close(int handle)
{
    d->pipes.erase(handle);
}

int LibusbBackend::lastError() const
{
    return d->error;
}

std::vector<std::string> LibusbBackend::devicePaths(const char* selector)
{
    // In the order of the buses and ports, as lsusb -t shows them; libusb lists the newest first.
    std::vector<std::pair<std::vector<int>, std::string>> found;
    if (const auto id = parseSelector(selector)) {
        for (libusb_device* device : DeviceList(d->usb()).matching(*id)) {
            std::uint8_t ports[8];
            const int count =
                std::max(libusb_get_port_numbers(device, ports, int(sizeof ports)), 0);
            std::vector<int> place{libusb_get_bus_number(device)};
            place.insert(place.end(), ports, ports + count);
            found.emplace_back(std::move(place), pathOf(device));
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [place, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

void LibusbBackend::restrictToPath(const std::string& path)
{
    d->onlyPath = path;
}
