#pragma once

#include "device/UsbBackend.h"
#include "sim/Device.h"

#include <QHash>
#include <QList>

#include <chrono>
#include <deque>

namespace sim {

// A fault that strikes one exchange (counted by writes from 1) or one pipe open.
struct Fault
{
    enum class Kind
    {
        FailWrite,  // the write fails with `code`
        FailRead,   // the read of that exchange fails with `code`
        WrongEcho,  // reply byte 0 is replaced by `code`
        ShortReply, // the reply lacks its last byte
        LongReply,  // the reply has one byte more
        RefuseOpen, // the open number `at` (counted from 1) gives -1
        Unplug,     // the device is unplugged just before the exchange's write
    };
    Kind kind;
    int at = 1;
    int code = UsbBackend::InvalidHandle;
};

// Carries frames between the link and a simulated device, like the USB library would.
class SimulatedBackend : public UsbBackend
{
public:
    explicit SimulatedBackend(Device& device);

    int deviceCount(const char* selector) override;
    int open(int instance, const char* selector, const char* endpoint, int direction,
             int reserved) override;
    int write(int handle, const std::uint8_t* data, int length, int* sent, int timeoutMs) override;
    int read(int handle, std::uint8_t* data, int expected, int* received, int timeoutMs) override;
    void close(int handle) override;
    int lastError() const override { return lastError_; }

    void addFault(Fault fault) { faults_.append(fault); }
    void clearFaults() { faults_.clear(); }
    // Time every transfer takes, for benchmarks.
    void setLatency(std::chrono::microseconds latency) { latency_ = latency; }

    int exchanges() const { return exchanges_; }
    int opens() const { return opens_; }
    int openPipes() const { return int(outPipes_.size() + inPipes_.size()); }
    Device& device() { return *device_; }
    // Another device now stands at the USB port: the pipes opened to the one before are gone.
    void plugIn(Device& device);

    // Windows-style codes the simulated library reports.
    static constexpr int TimeoutError = 121;

private:
    const Fault* faultAt(Fault::Kind kind, int at) const;
    bool valid(const QHash<int, int>& pipes, int handle) const;
    int fail(int code);
    void wait() const;

    Device* device_;
    QList<Fault> faults_;
    // Open pipes: handle to the device's power cycle it was opened in.
    QHash<int, int> outPipes_;
    QHash<int, int> inPipes_;
    std::deque<std::vector<std::uint8_t>> replies_;
    std::chrono::microseconds latency_{0};
    int nextHandle_ = 1;
    int exchanges_ = 0;
    int opens_ = 0;
    int lastError_ = 0;
};

} // namespace sim
