// One command round trip through the link, the protocol and the simulated device.
#include "device/Commands.h"
#include "device/mpusb.h"
#include "sim/SimulatedBackend.h"
#include "support/SilentFeedback.h"

#include <benchmark/benchmark.h>

static void ExchangeFrameRoundTrip(benchmark::State& state)
{
    sim::Device device;
    sim::SimulatedBackend backend(device);
    SilentFeedback feedback;
    Link link(backend, feedback);
    link.ReopenLink(0);
    int capacity = 0;
    for (auto _ : state) {
        ReadKeyCapacity(link, capacity);
        benchmark::DoNotOptimize(capacity);
    }
}
BENCHMARK(ExchangeFrameRoundTrip);

BENCHMARK_MAIN();
