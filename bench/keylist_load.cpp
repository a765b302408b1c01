#include "KeyListSample.h"
#include "keys/KeyListFile.h"

#include <QElapsedTimer>

#include <cstdio>

// For bench/keylist_vs_xmllint.sh:
//   bench_keylist_load generate FILE ROWS   writes a plain sample key list
//   bench_keylist_load FILE                 loads it and prints the rows and the time taken
// (bench/keylist_hostile.sh times refusals with it too: they are printed, with exit status 1)
int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "generate") {
        const QString path = QString::fromLocal8Bit(argv[2]);
        QString reason;
        if (!WriteKeyList(path, SampleKeyList(QByteArray(argv[3]).toInt(), true), &reason)) {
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
