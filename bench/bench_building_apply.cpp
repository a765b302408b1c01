// The building commands on four simulated entrances at 1 ms per transfer, each device holding
// 512 keys, run as the tool runs them:
// - apply with read-back to all four against apply to one alone, measured side by side: the
//   entrances are written in parallel, so "ratio" (four over one) stays near 1;
// - status on the four against status on one alone: each entrance is read by a worker of its
//   own, so "status_ratio" (four over one) stays near 1 as well.
#include "keys/iButton.h"
#include "sim/Device.h"
#include "sim/StateFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Entrances = 4;

// Counts from one, so entrance 0 is "Ulaz 1". The same text serves as the device's identification,
// the register's column heading and the command-line name, and the three have to match.
QString entranceName(int entrance)
{
    return QStringLiteral("Ulaz %1").arg(entrance + 1);
}

// A slot has the same key on each entrance and in the register, so that a device differs from the
// register in owners alone. Slot 5 gets the number 0x1005.
QString keyOf(int slot)
{
    return KeyIdFromRom(RomWithCheckByte(0x01, 0x1000 + std::uint64_t(slot)));
}

// A device holding 512 keys, every eighth with an owner the register changes.
sim::Device entranceDevice(int entrance)
{
    sim::Device device;
    device.identification = entranceName(entrance).toLatin1();
    device.authorised = true;
    for (int slot = 0; slot < sim::SlotCount; ++slot) {
        device.keys[slot] = *KeyIdToRom(keyOf(slot));
        const QByteArray owner = (slot % 8 ? "Stanar " : "Bivsi ") + QByteArray::number(slot);
        // An owner record starts with the length of the text, the text follows from byte 1, and
        // byte 31 holds the flat number. Slot 8 gets length 7, "Bivsi 8" and 8; the register has
        // "Stanar 8" for it, so this owner is one to change.
        device.owners[slot][0] = static_cast<std::uint8_t>(owner.size());
        std::copy(owner.begin(), owner.end(), device.owners[slot].begin() + 1);
        device.owners[slot][31] = static_cast<std::uint8_t>(slot % 250);
    }
    return device;
}

// A temporary folder with one register, which marks every key with A for all four entrances, and
// the paths of the device states. The register is written once; the states do not exist until
// reset writes them.
class Building
{
public:
    Building()
    {
        QString text = QStringLiteral("ID ključa;Vlasnik ključa;Stan br.");
        for (int entrance = 0; entrance < Entrances; ++entrance)
            text += u';' + entranceName(entrance);
        text += QStringLiteral("\r\n");
        for (int slot = 0; slot < sim::SlotCount; ++slot) {
            text += QStringLiteral("%1;Stanar %2;%3").arg(keyOf(slot)).arg(slot).arg(slot % 250);
            for (int entrance = 0; entrance < Entrances; ++entrance)
                text += QStringLiteral(";A");
            text += QStringLiteral("\r\n");
        }
        QFile file(registerPath());
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

    QString registerPath() const { return dir.filePath("zgrada.csv"); }
    QString statePath(int entrance) const
    {
        return dir.filePath(QString("e%1.json").arg(entrance));
    }

    // Every device back as it was before an apply.
    bool reset() const
    {
        for (int entrance = 0; entrance < Entrances; ++entrance) {
            if (!sim::saveDeviceState(statePath(entrance), entranceDevice(entrance), nullptr))
                return false;
        }
        return true;
    }

    // Runs `building COMMAND REG` on the first `count` entrances; its wall time in seconds, or
    // a negative one when it failed.
    double run(const QString& command, int count) const
    {
        QStringList arguments = {"building", "--data-folder", dir.filePath("data"),
                                 "--simulated-latency", "1"};
        for (int entrance = 0; entrance < count; ++entrance)
            arguments << "--simulated" << entranceName(entrance) + u'=' + statePath(entrance);
        arguments << command << registerPath();
        for (int entrance = 0; entrance < count; ++entrance)
            arguments << "--entrance" << entranceName(entrance);
        if (command == u"apply")
            arguments << "--yes";
        QProcess process;
        // The clock takes in the start and the end of the process as well as its transfers, so
        // both sides of the apply ratio carry that fixed cost.
        const Clock::time_point start = Clock::now();
        process.start(QStringLiteral(ZELVO_CLI), arguments);
        // A run still going after two minutes counts as failed and gives -1; the destructor of
        // QProcess then kills it.
        const bool finished = process.waitForFinished(120000);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        // Apply has to exit with 0. For status any exit code will do after a normal exit: the
        // devices here differ from the register, and that is no failure of the benchmark.
        const bool expected = command == u"apply" ? process.exitCode() == 0 : true;
        return finished && process.exitStatus() == QProcess::NormalExit && expected ? wall : -1;
    }

private:
    QTemporaryDir dir;
};

void ApplyFourEntrancesAgainstOne(benchmark::State& state)
{
    const Building building;
    double one = 0;
    double four = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = building.reset();
        state.ResumeTiming();
        const double alone = building.run("apply", 1);
        state.PauseTiming();
        // The first apply has brought entrance 0 in line with the register. Without a second reset
        // the run on four would find less to write there than the run on one did.
        const bool readyAgain = building.reset();
        state.ResumeTiming();
        const double all = building.run("apply", Entrances);
        if (!ready || !readyAgain || alone < 0 || all < 0) {
            state.SkipWithError("apply failed");
            break;
        }
        one += alone;
        four += all;
    }
    state.counters["one_s"] = one / double(state.iterations());
    state.counters["four_s"] = four / double(state.iterations());
    // With 2.0 s for each run on one and 2.2 s for each run on four, three iterations give 6.6 /
    // 6.0 = 1.1.
    state.counters["ratio"] = four / one;
}
// Real time is needed because the work is done in child processes, whose CPU time is not counted
// as this process's.
BENCHMARK(ApplyFourEntrancesAgainstOne)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void StatusOfFourEntrancesAgainstOne(benchmark::State& state)
{
    const Building building;
    double one = 0;
    double four = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = building.reset();
        state.ResumeTiming();
        const double alone = building.run("status", 1);
        const double all = building.run("status", Entrances);
        if (!ready || alone < 0 || all < 0) {
            state.SkipWithError("status failed");
            break;
        }
        one += alone;
        four += all;
    }
    state.counters["one_s"] = one / double(state.iterations());
    state.counters["four_s"] = four / double(state.iterations());
    state.counters["status_ratio"] = four / one;
}
BENCHMARK(StatusOfFourEntrancesAgainstOne)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
