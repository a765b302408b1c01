/*
 * Checks three ways of writing files: a new file under the first free name, a whole line appended
 * to a journal, and a save that replaces an existing file. The tests prepare what stands in a
 * temporary folder, call the writer, and read the bytes and names back. Failures are brought about
 * with a file size limit, with pipes, links and folders in the file's place, and with writer
 * processes killed at work. The folder is emptied after each test, so none sees another's files.
 */
#include "common/FileOutput.h"
#include "support/FileSizeLimit.h"
#include "support/NonRegularFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/wait.h>

namespace {

// A file that cannot be opened gives a text of its own and not an empty array, so a missing file
// is not mistaken for an empty one.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The id of a process that has ended.
qint64 goneProcess()
{
    // The child leaves through _exit, so it does not run the parent's exit handlers or flush its
    // buffers a second time. Waiting for it matters too: until then it remains as a zombie whose
    // id still counts as a process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// The literal is split after the byte order mark because a hex escape takes in every hex digit
// that follows, and the "Da" of "Datum" would be read as part of \xBF.
const QByteArray Header = "\xEF\xBB\xBF"
                          "Datum;Rezultat\r\n";

} // namespace

class TestFileOutput : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    QString path(const QString& name) const { return dir_.filePath(name); }

    void cleanEntries()
    {
        // Pipes, devices and links to nowhere are listed only with QDir::System, and names
        // starting with a dot only with QDir::Hidden. QFile::remove takes away a link and not its
        // target, but no folders, so tests that make a folder remove it themselves.
        QDir folder(dir_.path());
        for (const QString& name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                    QDir::Hidden | QDir::System))
            QFile::remove(folder.filePath(name));
    }

private slots:
    void cleanup() { cleanEntries(); }

    // What stands at a taken name is never opened: the new file gets the next free name.
    void newFileTakesTheFirstFreeName_data()
    {
        QTest::addColumn<QString>("standing"); // what stands at "Upis.zvk" beforehand
        QTest::addColumn<QString>("written");
        QTest::newRow("nothing") << ""
                                 << "Upis.zvk";
        QTest::newRow("a file") << "file"
                                << "Upis_2.zvk";
        QTest::newRow("a file and its _2") << "file file_2"
                                           << "Upis_3.zvk";
        QTest::newRow("a pipe") << "pipe"
                                << "Upis_2.zvk";
        QTest::newRow("a link to a file") << "link"
                                          << "Upis_2.zvk";
        QTest::newRow("a link to the null device") << "null-link"
                                                   << "Upis_2.zvk";
        QTest::newRow("a link to nowhere") << "dangling"
                                           << "Upis_2.zvk";
    }

    void newFileTakesTheFirstFreeName()
    {
        QFETCH(QString, standing);
        QFETCH(QString, written);
        const QString name = path("Upis.zvk");
        const QString target = path("cilj.zvk");
        // The links in some rows point at this file; its bytes are compared at the end to show
        // that nothing was written through them.
        QVERIFY(writeBytes(target, "cilj"));
        // Each word of the row sets up one thing, so "file file_2" takes both "Upis.zvk" and
        // "Upis_2.zvk" and leaves "Upis_3.zvk" as the first free name.
        for (const QString& thing : standing.split(u' ', Qt::SkipEmptyParts)) {
            if (thing == "file")
                QVERIFY(writeBytes(name, "stara"));
            else if (thing == "file_2")
                QVERIFY(writeBytes(path("Upis_2.zvk"), "stara 2"));
            else if (thing == "pipe")
                QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
            else if (thing == "link")
                QVERIFY(QFile::link(target, name));
            else if (thing == "null-link")
                QVERIFY(QFile::link("/dev/null", name));
            else
                QVERIFY(QFile::link(path("nema.zvk"), name));
        }
        QString reason;
        QCOMPARE(WriteNewFile(name, "nova", &reason), path(written));
        QCOMPARE(readBytes(path(written)), "nova");
        QCOMPARE(readBytes(target), "cilj");
        // Creating a file through a link to nowhere would make its target, so the target's absence
        // shows that the link was not followed.
        QVERIFY(!QFile::exists(path("nema.zvk")));
        // The pipe must still be a pipe. Opening it for writing would also have waited for a
        // reader, and there is none.
        if (standing.contains("pipe"))
            QVERIFY(IsPipe(name));
        if (standing.startsWith("file"))
            QCOMPARE(readBytes(name), "stara");
    }

    void newFileNamesWithoutExtension()
    {
        QVERIFY(writeBytes(path("Dnevnik"), ""));
        QCOMPARE(WriteNewFile(path("Dnevnik"), "x"), path("Dnevnik_2"));
        // The dot belongs to the folder, so the number goes after "Upis", not before ".b" in the
        // folder's name.
        QVERIFY(QDir().mkdir(path("a.b")));
        QVERIFY(writeBytes(path("a.b/Upis"), ""));
        QCOMPARE(WriteNewFile(path("a.b/Upis"), "x"), path("a.b/Upis_2"));
        // cleanup() does not remove folders.
        QDir(path("a.b")).removeRecursively();
    }

    // A file cut short is not left behind as if it were a snapshot.
    void newFileThatCannotBeWritten()
    {
        QString reason;
        QVERIFY(WriteNewFile(path("nema/Upis.zvk"), "x", &reason).isEmpty());
        QCOMPARE(reason, qt_error_string(ENOENT));
        {
            // Four of the seven bytes fit, so the write fails partway. The limit ends with the
            // scope, before the folder is looked at.
            FileSizeLimit limit(4);
            QVERIFY(WriteNewFile(path("Upis.zvk"), "predugo", &reason).isEmpty());
        }
        QCOMPARE(reason, qt_error_string(EFBIG));
        QVERIFY(QDir(dir_.path()).isEmpty());
    }

    void appendsWholeLines_data()
    {
        // The dash keeps a missing journal apart from an empty one, which is an empty array.
        QTest::addColumn<QByteArray>("before"); // "-" for no file
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("a new journal")
            << QByteArray("-") << QByteArray("a;1\r\n") << Header + "a;1\r\n";
        QTest::newRow("an empty journal")
            << QByteArray() << QByteArray("a;1\r\n") << Header + "a;1\r\n";
        // An empty line asks only whether the journal can be written: a missing one is created
        // with its header, and in the next row an unfinished last line is left as it is.
        QTest::newRow("checked only") << QByteArray("-") << QByteArray() << Header;
        QTest::newRow("checked only, lines kept")
            << Header + "a;1" << QByteArray() << Header + "a;1";
        QTest::newRow("after a whole line") << Header + "a;1\r\n"
                                            << QByteArray("b;2\r\n") << Header + "a;1\r\nb;2\r\n";
        // The unfinished "b;" is closed with a line break first, so that "c;3" does not run on
        // from it.
        QTest::newRow("after half a line")
            << Header + "a;1\r\nb;" << QByteArray("c;3\r\n") << Header + "a;1\r\nb;\r\nc;3\r\n";
        // A line feed alone also ends a line, so no break is added, and a journal that already has
        // content gets no header.
        QTest::newRow("after a line feed only")
            << QByteArray("x\n") << QByteArray("c;3\r\n") << QByteArray("x\nc;3\r\n");
    }

    void appendsWholeLines()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, after);
        const QString journal = path("Dnevnik upisa.csv");
        if (before != "-")
            QVERIFY(writeBytes(journal, before));
        QString reason;
        QVERIFY2(AppendWholeLine(journal, Header, line, &reason), qPrintable(reason));
        QCOMPARE(readBytes(journal), after);
    }

    // A line cut off by the file size limit is taken back whole; the next one starts on its
    // own line.
    void aLineCutOffIsTakenBack()
    {
        const QString journal = path("Dnevnik upisa.csv");
        const QByteArray lines = Header + "a;1\r\n";
        QVERIFY(writeBytes(journal, lines));
        QString reason;
        {
            // The lines take 24 bytes, so the limit of 27 lets through "b;2" and stops the rest of
            // the nine-byte line. Those three bytes have to be cut off again.
            FileSizeLimit limit(lines.size() + 3);
            QVERIFY(!AppendWholeLine(journal, Header, "b;22222\r\n", &reason));
        }
        QCOMPARE(reason, qt_error_string(EFBIG));
        QCOMPARE(readBytes(journal), lines);
        QVERIFY(AppendWholeLine(journal, Header, "c;3\r\n", &reason));
        QCOMPARE(readBytes(journal), lines + "c;3\r\n");

        const QString fresh = path("novi.csv");
        {
            // One byte too few for the header: a journal that did not exist before must not stay
            // behind with part of it.
            FileSizeLimit limit(Header.size() - 1);
            QVERIFY(!AppendWholeLine(fresh, Header, {}, &reason));
        }
        QVERIFY(!QFile::exists(fresh));
        QCOMPARE(QDir(dir_.path()).entryList({"*.zelvo-save-*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void manyWritersAtOnce_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("each to its end") << false;
        QTest::newRow("each killed at some moment") << true;
    }

    // Sixteen processes writing snapshots and journal lines into one folder at once, as the
    // workers of a building apply do, run to their end or killed anywhere in their work: the
    // journal holds its header once and then whole lines only, each writer's in its order, no
    // blank one; every snapshot under a snapshot's name is whole, and what the killed ones left
    // under temporary names goes with the next snapshot written there.
    void manyWritersAtOnce()
    {
        QFETCH(bool, killed);
        // In the undisturbed run each writer does 12 rounds, 192 lines in all. Those to be killed
        // get 300, so that they are likely to be still at work when it happens.
        constexpr int Writers = 16;
        constexpr int Rounds = 12;
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int w = 0; w < Writers; ++w) {
            auto& writer = writers.emplace_back(std::make_unique<QProcess>());
            writer->start(APPEND_PROBE, {dir_.path(), QString(QChar(u'a' + w)),
                                         QString::number(killed ? 300 : Rounds)});
        }
        if (killed) {
            // Waiting for some output from each writer makes sure that all of them have started
            // before the first is killed.
            for (auto& writer : writers)
                QVERIFY(writer->waitForReadyRead(30000));
            for (auto& writer : writers) {
                ::usleep(QRandomGenerator::global()->bounded(15000));
                writer->kill();
            }
        }
        for (auto& writer : writers) {
            QVERIFY(writer->waitForFinished(60000));
            if (!killed)
                QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
        }

        const QByteArray journal = readBytes(path("Dnevnik promena.csv"));
        QVERIFY(journal.startsWith("Pisac;Krug;Upis;\r\n"));
        QVERIFY(journal.endsWith("\r\n"));
        // Splitting at the line feed leaves the carriage return on each line, which the pattern
        // and the length below count on. mid(1) drops the header.
        QList<QByteArray> lines = journal.split('\n').mid(1);
        lines.removeLast(); // after the last line break
        const QRegularExpression whole("^([a-p]);(\\d+);(Upis_[a-p](?:_\\d+)?\\.zvk);x+\r$");
        QHash<QString, int> rounds; // of each writer
        QSet<QString> named;
        for (const QByteArray& line : lines) {
            const QRegularExpressionMatch match = whole.match(QString::fromLatin1(line));
            // With its carriage return a line has 2999 bytes, 3000 with the line feed. A shorter
            // or longer one would mean that two writers had mixed or that part was lost.
            QVERIFY2(match.hasMatch() && line.size() == 2999, line.left(80).constData());
            // A new entry in the hash starts at 0, so each writer's rounds have to read 0, 1, 2
            // and so on, with no gap, repeat or change of order.
            QCOMPARE(match.captured(2).toInt(), rounds[match.captured(1)]++);
            const QString snapshot = match.captured(3);
            QVERIFY2(!named.contains(snapshot), qPrintable(snapshot));
            named.insert(snapshot);
            // A snapshot is filled with its writer's letter, so any other byte would show that two
            // writers had shared a name.
            QCOMPARE(readBytes(path(snapshot)),
                     QByteArray(20000, match.captured(1).front().toLatin1()));
        }
        QCOMPARE(rounds.size(), Writers);
        if (!killed)
            QCOMPARE(lines.size(), Writers * Rounds);
        // A writer may be killed after its snapshot but before its journal line, so the folder
        // itself is searched as well, not just the names in the journal.
        for (const QString& name : QDir(dir_.path()).entryList({"Upis*.zvk"})) {
            const QByteArray bytes = readBytes(path(name));
            QVERIFY2(bytes.size() == 20000 && bytes.count(bytes.front()) == 20000,
                     qPrintable(name));
        }
        // This write is what clears away the temporary files of the killed writers, so it has to
        // come before the search for them.
        QVERIFY(!WriteNewFile(path("Upis.zvk"), "x").isEmpty());
        QCOMPARE(QDir(dir_.path()).entryList({"*.zelvo-save-*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void journalThatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("pipe") << "pipe"
                              << "Nije obična datoteka.";
        QTest::newRow("null device") << "null"
                                     << "Nije obična datoteka.";
        // ELOOP is what the system reports when a file is opened without following links and the
        // last part of its path is one.
        QTest::newRow("link") << "link" << qt_error_string(ELOOP);
        QTest::newRow("folder") << "folder" << qt_error_string(EISDIR);
    }

    // Refused at once, without waiting for a reader and without writing through a link.
    void journalThatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString journal =
            kind == "null" ? CharacterDevice(dir_.path(), "null", 1, 3) : path("Dnevnik upisa.csv");
        const QString target = path("cilj.csv");
        QVERIFY(writeBytes(target, "cilj"));
        if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
        else if (kind == "link")
            QVERIFY(QFile::link(target, journal));
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(journal));
        QString given;
        QVERIFY(!AppendWholeLine(journal, Header, "a;1\r\n", &given));
        QCOMPARE(given, reason);
        // Matters for the link: the refused line must not have reached the file behind it.
        QCOMPARE(readBytes(target), "cilj");
        if (kind == "folder")
            QDir().rmdir(journal);
    }

    // A save killed halfway leaves its temporary file, named after its process; the next save
    // into the folder removes it, and leaves those of running processes.
    void savesRemoveTemporariesOfGoneProcesses()
    {
        const QString list = path("lista.zvk");
        const QString ofGone = SaveTemporaryName(path("druga.zvk"), goneProcess());
        // The parent of the test is surely running, so its temporary file has to be left alone.
        const QString ofRunning = SaveTemporaryName(path("treca.zvk"), ::getppid());
        // Carries this process's own id and is named after the very file being saved. It has to be
        // gone afterwards although the process is running.
        const QString ofOwn = SaveTemporaryName(list, ::getpid());
        // Looks like a temporary name but has no process id at its end, so it counts as the user's
        // file and stays.
        const QString userFile = path("beleske.zelvo-save-x");
        for (const QString& leftover : {ofGone, ofRunning, ofOwn, userFile})
            QVERIFY(writeBytes(leftover, "pola"));
        QString reason;
        QVERIFY2(WriteOutputFile(list, "cela", &reason), qPrintable(reason));
        QCOMPARE(readBytes(list), "cela");
        QVERIFY(!QFile::exists(ofGone));
        QVERIFY(!QFile::exists(ofOwn));
        QVERIFY(QFile::exists(ofRunning));
        QVERIFY(QFile::exists(userFile));
    }

    // The new file takes the old one's place: its permissions stay, a link stays a link.
    void saveReplacesTheFileItself()
    {
        const QString list = path("lista.zvk");
        QVERIFY(writeBytes(list, "stara"));
        // Narrower than a new file usually gets, so the check of 0600 below would notice if the
        // replacement came with default permissions.
        QVERIFY(QFile::setPermissions(list, QFile::ReadOwner | QFile::WriteOwner));
        const QString link = path("veza.zvk");
        QVERIFY(QFile::link(list, link));
        QString reason;
        // Saved through the link: the link has to stay, and the file it points to gets the new
        // bytes.
        QVERIFY2(WriteOutputFile(link, "nova", &reason), qPrintable(reason));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readBytes(list), "nova");
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(list).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
        // With hidden and system entries listed too, these two names show that no temporary file
        // is left.
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({"lista.zvk", "veza.zvk"}));
    }
};

QTEST_GUILESS_MAIN(TestFileOutput)
#include "test_FileOutput.moc"
