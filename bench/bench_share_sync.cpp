// Sharing a portfolio of 100 registers (3 entrances, 300 keys each) between two laptops through
// a bare repository in a temporary folder (file://):
// - 10 registers changed on each laptop, different keys, then `share sync` on both (and once
//   more on the first, to take the second's merge), against the same exchange made with plain
//   git (commit, `git pull --no-rebase`, push) on clones that merge with git's own text merge:
//   "sync_ratio";
// - `portfolio status` over the 100 registers, no device attached, against reading the 100
//   registers alone: "portfolio_ratio".
#include "building/BuildingRegister.h"
#include "building/Portfolio.h"
#include "keys/iButton.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Registers = 100;
constexpr int Keys = 300;
constexpr int Changed = 10;
constexpr int Rounds = 6;
constexpr int PortfolioRounds = 20;

QString registerName(int index)
{
    return QStringLiteral("Zgrada/Zgrada %1.csv").arg(index, 3, 10, QChar(u'0'));
}

// The register with the owners of one key changed by each laptop.
QByteArray registerBytes(int index, int anaRound, int markoRound)
{
    QString text = QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz B;Garaza;"
                                  "Napomena\r\n");
    for (int key = 0; key < Keys; ++key) {
        QString owner = QStringLiteral("Stanar %1-%2").arg(index).arg(key);
        if (key == 10 && anaRound > 0)
            owner += QStringLiteral(" (Ana %1)").arg(anaRound);
        if (key == 200 && markoRound > 0)
            owner += QStringLiteral(" (Marko %1)").arg(markoRound);
        text += QStringLiteral("%1;%2;%3;A;%4;;\r\n")
                    .arg(KeyIdFromRom(RomWithCheckByte(0x01, 0x10000 + std::uint64_t(key))), owner)
                    .arg(key % 250)
                    .arg(key % 3 ? QStringLiteral("A") : QStringLiteral("N"));
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool run(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    process.setWorkingDirectory(folder.isEmpty() ? QDir::currentPath() : folder);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(
            stderr, "%s %s: %s\n", qPrintable(program), qPrintable(arguments.join(' ')),
            (process.readAllStandardOutput() + process.readAllStandardError()).constData());
        return false;
    }
    return true;
}

bool git(const QString& folder, const QStringList& arguments)
{
    return run(QStringLiteral("git"), arguments, folder);
}

bool share(const QString& folder, const QStringList& arguments)
{
    return run(QStringLiteral(ZELVO_CLI),
               QStringList{"share", "--data-folder", folder} + arguments);
}

// Each laptop's changes of a round: the first registers, a key of its own in each.
bool change(const QString& ana, const QString& marko, int round)
{
    for (int index = 0; index < Changed; ++index) {
        if (!write(ana + u'/' + registerName(index), registerBytes(index, round, round - 1)) ||
            !write(marko + u'/' + registerName(index), registerBytes(index, round - 1, round)))
            return false;
    }
    return true;
}

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString office = dir.filePath("office.git");
    const QString plainOffice = dir.filePath("plain.git");
    const QString ana = dir.filePath("ana");
    const QString marko = dir.filePath("marko");
    const QString plainAna = dir.filePath("plain-ana");
    const QString plainMarko = dir.filePath("plain-marko");
    for (int index = 0; index < Registers; ++index) {
        if (!write(ana + u'/' + registerName(index), registerBytes(index, 0, 0)) ||
            !write(plainAna + u'/' + registerName(index), registerBytes(index, 0, 0)))
            return 1;
    }
    const QString url = QStringLiteral("file://") + office;
    const QString plainUrl = QStringLiteral("file://") + plainOffice;
    if (!git(dir.path(), {"init", "-q", "--bare", "--initial-branch=main", office}) ||
        !git(dir.path(), {"init", "-q", "--bare", "--initial-branch=main", plainOffice}) ||
        !share(ana, {"init", "--remote", url, "--operator", "Ana"}) ||
        !share(marko, {"clone", url, "--operator", "Marko"}) ||
        !git(plainAna, {"init", "-q", "-b", "main"}) ||
        !git(plainAna, {"-c", "user.name=Ana", "-c", "user.email=a@x", "commit", "-q",
                        "--allow-empty", "-m", "start"}) ||
        !git(plainAna, {"add", "-A"}) ||
        !git(plainAna, {"-c", "user.name=Ana", "-c", "user.email=a@x", "commit", "-qm", "r"}) ||
        !git(plainAna, {"remote", "add", "origin", plainUrl}) ||
        !git(plainAna, {"push", "-q", "-u", "origin", "main"}) ||
        !git(dir.path(), {"clone", "-q", plainUrl, plainMarko}))
        return 1;
    for (const QString& folder : {plainAna, plainMarko}) {
        if (!git(folder, {"config", "user.name", "Operater"}) ||
            !git(folder, {"config", "user.email", "o@x"}))
            return 1;
    }
    double shared = 0;
    double plain = 0;
    for (int round = 1; round <= Rounds; ++round) {
        if (!change(ana, marko, round) || !change(plainAna, plainMarko, round))
            return 1;
        // Taken in turns, so that a busy moment of the machine falls on both alike.
        const auto timedShare = [&] {
            const Clock::time_point start = Clock::now();
            const bool done =
                share(ana, {"sync"}) && share(marko, {"sync"}) && share(ana, {"sync"});
            shared += seconds(start);
            return done;
        };
        const auto timedPlain = [&] {
            const Clock::time_point start = Clock::now();
            const bool done =
                git(plainAna, {"commit", "-qam", "Ana"}) && git(plainAna, {"push", "-q"}) &&
                git(plainMarko, {"commit", "-qam", "Marko"}) &&
                git(plainMarko, {"pull", "-q", "--no-rebase", "--no-edit"}) &&
                git(plainMarko, {"push", "-q"}) && git(plainAna, {"pull", "-q", "--no-rebase"});
            plain += seconds(start);
            return done;
        };
        if (!(round % 2 ? timedShare() && timedPlain() : timedPlain() && timedShare()))
            return 1;
    }
    // Both ways end with both laptops' changes in every changed register.
    for (const QString& folder : {ana, marko, plainAna, plainMarko}) {
        QFile file(folder + u'/' + registerName(0));
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != registerBytes(0, Rounds, Rounds)) {
            std::fprintf(stderr, "%s: the changes were not merged\n", qPrintable(folder));
            return 1;
        }
    }
    std::printf("sync_s=%.3f plain_git_s=%.3f sync_ratio=%.2f\n", shared / Rounds, plain / Rounds,
                shared / plain);

    // Read once before, so that both start from the page cache; then in turns.
    PortfolioOverview(ana);
    double overview = 0;
    double reading = 0;
    for (int round = 0; round < PortfolioRounds; ++round) {
        Clock::time_point start = Clock::now();
        int entrances = 0;
        for (const BuildingOverview& building : PortfolioOverview(ana))
            entrances += int(building.entrances.size());
        overview += seconds(start);
        start = Clock::now();
        int keys = 0;
        for (int index = 0; index < Registers; ++index)
            keys += int(ReadBuildingRegister(ana + u'/' + registerName(index)).reg.keys.size());
        reading += seconds(start);
        if (entrances != Registers * 3 || keys != Registers * Keys)
            return 1;
    }
    std::printf("portfolio_s=%.3f read_s=%.3f portfolio_ratio=%.2f\n", overview / PortfolioRounds,
                reading / PortfolioRounds, overview / reading);
    return 0;
}
