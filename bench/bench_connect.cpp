// A full connect to the simulated device holding 512 keys: the CPU cost of the sequence at
// zero latency, including the key table model and the summary tree, and the wall time with
// 1 ms per USB transfer as a ratio to the link's floor (transfers x 1 ms).
#include "device/ConnectSequence.h"
#include "device/DeviceSession.h"
#include "device/SummaryTree.h"
#include "device/mpusb.h"
#include "keys/KeyTable.h"
#include "sim/SimulatedBackend.h"
#include "support/SilentFeedback.h"

#include <benchmark/benchmark.h>

#include <sys/prctl.h>

#include <chrono>
#include <thread>

namespace {

sim::Device fullDevice()
{
    sim::Device device;
    device.identification = "Ulaz A";
    for (int slot = 0; slot < sim::SlotCount; ++slot) {
        RomCode rom = *KeyIdToRom("0A-000000000000-01");
        rom[1] = static_cast<std::uint8_t>(slot & 0xFF);
        rom[2] = static_cast<std::uint8_t>(slot >> 8);
        device.keys[slot] = rom;
        const QByteArray owner = "Vlasnik " + QByteArray::number(slot);
        device.owners[slot][0] = static_cast<std::uint8_t>(owner.size());
        std::copy(owner.begin(), owner.end(), device.owners[slot].begin() + 1);
        device.owners[slot][31] = static_cast<std::uint8_t>(slot % 250);
    }
    return device;
}

// Everything a connect needs, as the main window holds it.
struct Session
{
    explicit Session(std::chrono::microseconds latency) : backend(device), link(backend, feedback)
    {
        backend.setLatency(latency);
    }

    // Transfers on the wire: one write and one read per exchange.
    int transfers() const { return 2 * backend.exchanges(); }

    sim::Device device = fullDevice();
    sim::SimulatedBackend backend;
    SilentFeedback feedback;
    Link link;
    SummaryTree tree;
    DeviceSession session;
    KeyTable table;
    NullConnectView view;
    ConnectSequence sequence{link, tree, session, table, view};
};

void ConnectAtZeroLatency(benchmark::State& state)
{
    Session s(std::chrono::microseconds(0));
    for (auto _ : state) {
        if (!s.sequence.connect() || s.table.rowCount() != sim::SlotCount)
            state.SkipWithError("connect failed");
        s.sequence.disconnect();
    }
}
BENCHMARK(ConnectAtZeroLatency)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

void ConnectAt1msPerTransfer(benchmark::State& state)
{
    // The default 50 us timer slack of a thread would add to every simulated transfer.
    prctl(PR_SET_TIMERSLACK, 1UL);
    Session s(std::chrono::milliseconds(1));
    double wall = 0;
    double floor = 0;
    for (auto _ : state) {
        const int before = s.transfers();
        const Clock::time_point start = Clock::now();
        if (!s.sequence.connect())
            state.SkipWithError("connect failed");
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        floor += (s.transfers() - before) * 1e-3;
        state.PauseTiming();
        s.sequence.disconnect();
        state.ResumeTiming();
    }
    state.counters["transfers"] = floor * 1e3 / double(state.iterations());
    state.counters["ratio"] = wall / floor;
}
BENCHMARK(ConnectAt1msPerTransfer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same number of 1 ms sleeps alone: what the simulated latency itself costs on this machine.
void SleepsOfTheConnect(benchmark::State& state)
{
    prctl(PR_SET_TIMERSLACK, 1UL);
    const int transfers = 654;
    double wall = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < transfers; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["ratio"] = wall / (transfers * 1e-3 * double(state.iterations()));
}
BENCHMARK(SleepsOfTheConnect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
