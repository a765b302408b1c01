#include "KeyListSample.h"
#include "common/FileOutput.h"
#include "keys/KeyListCsv.h"
#include "keys/KeyListFormats.h"

#include <QElapsedTimer>

#include <cstdio>

// For bench/keylist_vs_xmllint.sh:
//   bench_keylist_load generate FILE ROWS   writes a plain sample key list, a CSV table with
//                                           Serbian letters when FILE ends in ".csv"
//   bench_keylist_load FILE                 loads it and prints the rows and the time taken
// (bench/keylist_hostile.sh times refusals with it too: they are printed, with exit status 1)
int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "generate") {
        const QString path = QString::fromLocal8Bit(argv[2]);
        const QList<KeyRecord> rows = SampleKeyList(QByteArray(argv[3]).toInt(), !IsCsvPath(path));
        QString reason;
        if (!WriteOutputFile(path, KeyListBytesFor(path, rows), &reason)) {
            std::fprintf(stderr, "%s\n", qPrintable(reason));
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s generate FILE ROWS | %s FILE\n", argv[0], argv[0]);
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const KeyListReadResult result = ReadKeyList(QString::fromLocal8Bit(argv[1]));
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!result.ok()) {
        std::printf("refused in %.1f ms: %s\n", ms, qPrintable(result.detail));
        return 1;
    }
    std::printf("%lld rows in %.1f ms\n", static_cast<long long>(result.rows.size()), ms);
    return 0;
}
