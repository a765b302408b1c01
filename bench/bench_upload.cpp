// The upload of a full key table (512 keys) to the simulated device, with the read-back that
// proves it: its own CPU time, and with a latency on every transfer its wall time against the
// link's floor (transfers x latency).
#include "device/Upload.h"
#include "device/mpusb.h"
#include "sim/SimulatedBackend.h"
#include "support/SilentFeedback.h"

#include <benchmark/benchmark.h>

#include <sys/prctl.h>

#include <chrono>
#include <thread>

namespace {

// Counts the transfers that reach the wire; a read that awaits nothing does not.
class CountingBackend : public sim::SimulatedBackend
{
public:
    using SimulatedBackend::SimulatedBackend;

    int transfers = 0;

    int write(int handle, const std::uint8_t* data, int length, int* sent, int timeoutMs) override
    {
        ++transfers;
        return SimulatedBackend::write(handle, data, length, sent, timeoutMs);
    }
    int read(int handle, std::uint8_t* data, int expected, int* received, int timeoutMs) override
    {
        if (expected > 0)
            ++transfers;
        return SimulatedBackend::read(handle, data, expected, received, timeoutMs);
    }
};

QList<KeyRecord> fullTable()
{
    QList<KeyRecord> rows;
    for (int i = 0; i < KeyTableCapacity; ++i) {
        const RomCode rom = RomWithCheckByte(0x01, 0x0056'3412'0000ULL | std::uint64_t(i));
        rows << KeyRecord{KeyIdFromRom(rom), QStringLiteral("Vlasnik br. %1").arg(i), i % 251,
                          i % 5 ? ActiveStatus : QString()};
    }
    return rows;
}

void runUpload(benchmark::State& state, std::chrono::microseconds latency)
{
    const QList<KeyRecord> rows = fullTable();
    sim::Device device;
    CountingBackend backend(device);
    backend.setLatency(latency);
    SilentFeedback feedback;
    Link link(backend, feedback);
    UploadSteps steps;
    steps.readBack = true;
    std::chrono::nanoseconds wall{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const UploadRun run = UploadKeyTable(link, feedback, rows, steps);
        wall += std::chrono::steady_clock::now() - start;
        if (run.result != UploadResult::Written)
            state.SkipWithError("upload failed");
    }
    const double transfers = double(backend.transfers) / double(state.iterations());
    state.counters["transfers"] = transfers;
    if (latency.count() > 0) {
        const double floor = transfers * std::chrono::duration<double>(latency).count();
        const double perUpload =
            std::chrono::duration<double>(wall).count() / double(state.iterations());
        state.counters["wall_to_floor"] = perUpload / floor;
    }
}

void UploadAtZeroLatency(benchmark::State& state)
{
    runUpload(state, std::chrono::microseconds(0));
}
BENCHMARK(UploadAtZeroLatency)->Unit(benchmark::kMillisecond);

void UploadAtOneMillisecondPerTransfer(benchmark::State& state)
{
    runUpload(state, std::chrono::milliseconds(1));
}
BENCHMARK(UploadAtOneMillisecondPerTransfer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The same number of plain 1 ms sleeps: what the scheduler's delay would add to the floor on
// this machine, had the simulated transfers slept their latency in one piece.
void SleepsOfTheFloorAlone(benchmark::State& state)
{
    // Model read 2, 64 blocks of 5 writes and 5 confirmations, read-back 320 requests and replies.
    constexpr int Transfers = 2 + 640 + 320 + 640;
    std::chrono::nanoseconds wall{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Transfers; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        wall += std::chrono::steady_clock::now() - start;
    }
    state.counters["wall_to_floor"] = std::chrono::duration<double>(wall).count() /
                                      double(state.iterations()) / (Transfers * 1e-3);
}
BENCHMARK(SleepsOfTheFloorAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // The kernel's default timer slack (50 us) would lengthen every simulated 1 ms transfer;
    // the real device's transfers do not sleep.
    prctl(PR_SET_TIMERSLACK, 1UL);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
