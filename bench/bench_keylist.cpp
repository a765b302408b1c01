/*
 * Times the reading of a 100,000-row key-list file and, apart from it, the making of such a file's
 * bytes in memory. The file is written once, on first use; the rows for the second benchmark are
 * made before its timed loop.
 */
#include "KeyListSample.h"
#include "keys/KeyListFile.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 100000;

// One 100,000-row key-list file for the whole run.
const QString& sampleFile()
{
    // Declared before the path, whose initialiser uses it, and static, so that the folder and its
    // file last until the program ends.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("keys.zvk"));
        WriteKeyList(file, SampleKeyList(Rows, false));
        return file;
    }();
    return path;
}

void BM_ReadKeyList(benchmark::State& state)
{
    const QString& path = sampleFile();
    for (auto _ : state) {
        const KeyListReadResult result = ReadKeyList(path);
        if (result.rows.size() != Rows)
            state.SkipWithError("the sample file did not load");
        benchmark::DoNotOptimize(result.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_ReadKeyList)->Unit(benchmark::kMillisecond);

void BM_KeyListBytes(benchmark::State& state)
{
    const QList<KeyRecord> rows = SampleKeyList(Rows, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyListBytes(rows).size());
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_KeyListBytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
