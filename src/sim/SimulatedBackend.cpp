#include "sim/SimulatedBackend.h"

#include <cstring>
#include <thread>

namespace sim {

SimulatedBackend::SimulatedBackend(Device& device) : device_(&device) {}

void SimulatedBackend::plugIn(Device& device)
{
    device_ = &device;
    outPipes_.clear();
    inPipes_.clear();
    replies_.clear();
}

const Fault* SimulatedBackend::faultAt(Fault::Kind kind, int at) const
{
    for (const Fault& f : faults_) {
        if (f.kind == kind && f.at == at)
            return &f;
    }
    return nullptr;
}

bool SimulatedBackend::valid(const QHash<int, int>& pipes, int handle) const
{
    // A pipe opened before a power loss stays dead after the device comes back.
    return device_->plugged && pipes.value(handle, -1) == device_->powerCycles();
}

int SimulatedBackend::fail(int code)
{
    lastError_ = code;
    return 0;
}

// A sleep overshoots by the scheduler's delay, which would be counted against the program; the
// last stretch is waited out on the clock, so that a transfer takes its latency and no more.
void SimulatedBackend::wait() const
{
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::microseconds WaitedOnTheClock{300};
    if (latency_.count() <= 0)
        return;
    const Clock::time_point end = Clock::now() + latency_;
    if (latency_ > WaitedOnTheClock)
        std::this_thread::sleep_for(latency_ - WaitedOnTheClock);
    while (Clock::now() < end) {
    }
}

int SimulatedBackend::deviceCount(const char*)
{
    return device_->plugged ? 1 : 0;
}

int SimulatedBackend::open(int instance, const char*, const char*, int direction, int)
{
    ++opens_;
    if (!device_->plugged || instance != 0 || faultAt(Fault::Kind::RefuseOpen, opens_))
        return -1;
    const int handle = nextHandle_++;
    (direction == 0 ? outPipes_ : inPipes_).insert(handle, device_->powerCycles());
    return handle;
}

int SimulatedBackend::write(int handle, const std::uint8_t* data, int length, int* sent, int)
{
    ++exchanges_;
    if (faultAt(Fault::Kind::Unplug, exchanges_))
        device_->unplug();
    if (!valid(outPipes_, handle))
        return fail(InvalidHandle);
    if (const Fault* f = faultAt(Fault::Kind::FailWrite, exchanges_))
        return fail(f->code);
    wait();
    *sent = length;
    replies_.clear();
    auto answer = device_->handleRequest(data, length);
    if (!valid(outPipes_, handle))
        return fail(InvalidHandle); // the device lost power as the frame arrived
    if (answer) {
        if (const Fault* f = faultAt(Fault::Kind::WrongEcho, exchanges_))
            (*answer)[0] = static_cast<std::uint8_t>(f->code);
        if (faultAt(Fault::Kind::ShortReply, exchanges_))
            answer->pop_back();
        if (faultAt(Fault::Kind::LongReply, exchanges_))
            answer->push_back(0);
        replies_.push_back(std::move(*answer));
    }
    return 1;
}

int SimulatedBackend::read(int handle, std::uint8_t* data, int expected, int* received, int)
{
    *received = 0;
    if (expected == 0)
        return 1; // nothing is awaited: the wire is not touched
    if (!valid(inPipes_, handle))
        return fail(InvalidHandle);
    if (const Fault* f = faultAt(Fault::Kind::FailRead, exchanges_))
        return fail(f->code);
    if (replies_.empty())
        return fail(TimeoutError);
    wait();
    const auto& answer = replies_.front();
    // As the library does: what is received is counted, what is expected is kept.
    std::memcpy(data, answer.data(), std::min<int>(expected, int(answer.size())));
    *received = int(answer.size());
    replies_.pop_front();
    return 1;
}

void SimulatedBackend::close(int handle)
{
    outPipes_.remove(handle);
    inPipes_.remove(handle);
}

} // namespace sim
