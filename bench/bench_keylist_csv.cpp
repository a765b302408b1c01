/*
 * Times the CSV reader on an ordinary table of 100,000 rows and on crafted files that come close
 * to the size cap. Both kinds are written to one temporary folder before the timed loop, so the
 * loops measure reading and parsing alone.
 */
#include "KeyListSample.h"
#include "keys/KeyListCsv.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 100000;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = folder().filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// Just under the size cap, so that the cap does not refuse it before the reader has to.
QByteArray nearTheCap(const QByteArray& head, const QByteArray& repeated)
{
    QByteArray bytes = head;
    // The result ends at least 16 bytes below the cap, and further below when the next repetition
    // would not fit whole: 16 bytes for a one-byte repetition, up to 1017 for one of 1002 bytes.
    const qsizetype room = MaxKeyListSize - head.size() - 16;
    bytes.reserve(MaxKeyListSize);
    while (bytes.size() + repeated.size() <= head.size() + room)
        bytes += repeated;
    return bytes;
}

void BM_ReadCsvTable(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the number
    // of iterations.
    static const QString path =
        writeFile(QStringLiteral("keys.csv"), KeyListCsvWriter::bytes(SampleKeyList(Rows, false)));
    for (auto _ : state) {
        const KeyListReadResult result = KeyListCsvReader::read(path);
        if (result.rows.size() != Rows)
            state.SkipWithError("the sample table did not load");
        benchmark::DoNotOptimize(result.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_ReadCsvTable)->Unit(benchmark::kMillisecond);

// Crafted files just under the size cap, each read to its end or to its refusal.
enum Crafted
{
    OneLongLine,
    UnclosedQuote,
    SeparatorsOnly,
    BlankLines,
    ShortRowsWithoutEnd // the largest file that is read, not refused
};

QByteArray craftedBytes(Crafted kind)
{
    const QByteArray header = "ID ključa;Vlasnik ključa;Stan br.;Status\r\n";
    switch (kind) {
    case OneLongLine:
        return nearTheCap(header + "AF-000000598E15-01;", "x");
    // After the opening quote come only pairs of quotes. A pair inside a quoted CSV field stands
    // for one quote character, so the field never closes.
    case UnclosedQuote:
        return nearTheCap(header + "AF-000000598E15-01;\"", "\"\"");
    case SeparatorsOnly:
        return nearTheCap(header, QByteArray(1000, ';') + "\r\n");
    case BlankLines:
        return nearTheCap(header, "\r\n");
    case ShortRowsWithoutEnd:
        return nearTheCap(header, "AF-000000598E15-01;A;1;Aktivan\r\n");
    }
    return {};
}

void BM_ReadCraftedCsv(benchmark::State& state)
{
    const auto kind = Crafted(state.range(0));
    const QString path =
        writeFile(QStringLiteral("crafted-%1.csv").arg(state.range(0)), craftedBytes(kind));
    // The row count is not checked, since a refusal is an expected result here.
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyListCsvReader::read(path).rows.size());
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
// The range runs over the enumerators' values, so a new kind has to stand between the first and
// the last.
BENCHMARK(BM_ReadCraftedCsv)
    ->ArgName("kind")
    ->DenseRange(OneLongLine, ShortRowsWithoutEnd)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
