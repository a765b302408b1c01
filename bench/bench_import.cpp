// Import of a 100,000-row key list into the key table, against the load of the same list.
#include "KeyListSample.h"
#include "keys/ImportRows.h"
#include "keys/KeyListFile.h"
#include "keys/KeyTable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 100000;
// Keys that the list and a key table have to choose from; the list holds the first Rows.
constexpr int TableKeys = KeyTableCapacity;
// Every this many rows of the list repeats a key of the table.
constexpr int DuplicateEvery = 400;

const QList<KeyRecord>& sampleKeys()
{
    static const QList<KeyRecord> keys = SampleKeyList(Rows + TableKeys, false);
    return keys;
}

// The key table: `count` keys that the list holds only as its duplicates.
QList<KeyRecord> tableRows(int count)
{
    return sampleKeys().mid(Rows, count);
}

// The list: distinct keys, in lower case as another program might write them, with a key of
// the table at every DuplicateEvery-th row.
const QList<KeyRecord>& listRows()
{
    static const QList<KeyRecord> rows = [] {
        QList<KeyRecord> list = sampleKeys().first(Rows);
        for (int i = 0; i < Rows; ++i) {
            if (i % DuplicateEvery == 0)
                list[i] = sampleKeys()[Rows + (i / DuplicateEvery) % 256];
            list[i].KeyID = list[i].KeyID.toLower();
        }
        return list;
    }();
    return rows;
}

const QString& listFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("keys.zvk"));
        WriteKeyList(file, listRows());
        return file;
    }();
    return path;
}

// The load command's work once the operator has chosen the file.
void BM_LoadKeyList(benchmark::State& state)
{
    const QString& path = listFile();
    KeyTable importTable;
    for (auto _ : state) {
        const KeyListReadResult file = ReadKeyList(path);
        importTable.replaceAll(file.rows);
        if (importTable.rowCount() != Rows)
            state.SkipWithError("the list did not load");
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_LoadKeyList)->Unit(benchmark::kMillisecond);

// "Uvezi SVE" of the whole list into a key table of range(0) keys: it fills up to 512, every
// row is looked up, and the rest stays in the list.
void BM_ImportRows(benchmark::State& state)
{
    const QList<KeyRecord> keys = tableRows(int(state.range(0)));
    KeyTable keyTable;
    KeyTable importTable;
    for (auto _ : state) {
        state.PauseTiming();
        keyTable.replaceAll(keys);
        importTable.replaceAll(listRows());
        state.ResumeTiming();
        const ImportResult result = ImportRows(importTable, keyTable, false);
        if (keyTable.rowCount() != KeyTableCapacity || result.candidates != Rows)
            state.SkipWithError("the import went wrong");
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_ImportRows)->Arg(0)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
