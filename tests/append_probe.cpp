// One of many writers into one folder at once, as the workers of a building apply are: each
// round writes a snapshot under a new name and appends a line that names it to a journal.
// Arguments: the folder, the writer's letter, the number of rounds. Every snapshot,
// "Upis_<writer>.zvk" or the next free name, holds SnapshotBytes bytes of the writer's letter;
// every line is "<writer>;<round>;<snapshot name>;<padding>" and LineLength bytes long, so that
// lines cross the pages of the file. Prints "ready" once its first line is written.
#include "common/FileOutput.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <cstdio>

namespace {

constexpr int SnapshotBytes = 20000;
constexpr int LineLength = 3000;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QByteArray writer = argv[2];
    const long rounds = std::atol(argv[3]);
    const QString snapshotName =
        folder + QStringLiteral("/Upis_") + QString::fromLatin1(writer) + QStringLiteral(".zvk");
    const QByteArray snapshot(SnapshotBytes, writer.back());
    for (long round = 0; round < rounds; ++round) {
        QString reason;
        const QString written = WriteNewFile(snapshotName, snapshot, &reason);
        if (written.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(reason));
            return 1;
        }
        QByteArray line = writer + ';' + QByteArray::number(round) + ';' +
                          QFileInfo(written).fileName().toUtf8() + ';';
        line += QByteArray(LineLength - line.size() - 2, 'x') + "\r\n";
        if (!AppendWholeLine(folder + QStringLiteral("/Dnevnik promena.csv"),
                             "Pisac;Krug;Upis;\r\n", line, &reason)) {
            std::fprintf(stderr, "%s\n", qPrintable(reason));
            return 1;
        }
        if (round == 0) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
