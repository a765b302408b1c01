// Filled in next.
#include "device/LibusbBackend.h"

struct LibusbBackend::Private
{
    int error = 0;
};

LibusbBackend::LibusbBackend() : d(std::make_unique<Private>()) {}
LibusbBackend::~LibusbBackend() = default;
int LibusbBackend::deviceCount(const char*)
{
    return 0;
}
int LibusbBackend::open(int, const char*, const char*, int, int)
{
    return -1;
}
int LibusbBackend::write(int, const std::uint8_t*, int, int*, int)
{
    d->error = 6;
    return 0;
}
int LibusbBackend::read(int, std::uint8_t*, int, int*, int)
{
    d->error = 6;
    return 0;
}
void LibusbBackend::close(int) {}
int LibusbBackend::lastError() const
{
    return d->error;
}
