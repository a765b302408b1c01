/*
 * Drives the windows and the background worker of sharing against real git repositories and
 * compares what they show and store with what the command line and git report. A typical case
 * makes an office and two data folders, lets the two registers drift apart by rewriting whole
 * files, and then runs a dialog, a window or BackgroundSync on Ana's side. Who syncs first
 * matters: the first change reaches the office, and the later sync has to merge it or record a
 * conflict. The cases share one temporary folder, so setUpOffice gives each its own paths, while
 * the sharing dialog and the demo cases name their own folders. Syncs end in the event loop, so
 * results are awaited by counting syncFinished signals or by polling.
 */
#include "building/BackgroundSync.h"
#include "device/mpusb.h"
#include "gui/building/BuildingWindow.h"
#include "gui/building/ConflictsDialog.h"
#include "gui/building/PortfolioWindow.h"
#include "gui/building/SharingDialog.h"
#include "gui/main/BuildingControl.h"
#include "gui/main/MainWindow.h"
#include "gui/main/SharingControl.h"
#include "keys/iButton.h"
#include "sim/Device.h"
#include "sim/SecondOperator.h"
#include "sim/SimulatedBackend.h"
#include "sim/StateFile.h"
#include "support/BuildingKeys.h"
#include "support/CliRun.h"
#include "support/RecordingFeedback.h"
#include "support/SharedRegister.h"
#include "support/SimulatedKeys.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

// The window's side of sharing: two operators' data folders cloned from a bare repository in a
// temporary folder (file://), the real git, the tool run as a process to prepare them.

namespace {

// The exit code is handed back unchecked, because some callers expect a failure: a sync that
// leaves conflicts ends with 3, not 0.
CliRun share(const QString& folder, const QStringList& arguments)
{
    return RunCli(QStringList{"share", "--data-folder", folder} + arguments);
}

// Missing parent folders are made first, so a register can be written before its data folder
// exists. The file is closed, and its bytes flushed, when the function returns. QVERIFY leaves
// only this helper: the test is marked as failed, but its caller runs on.
void write(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(folder + u'/' + name).absolutePath());
    QFile file(folder + u'/' + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Replaces the whole register with byte order mark, header and rows, so the rows passed must
// include those that stay unchanged; a row left out counts as deleted. A building with other
// entrance columns needs its own header.
void writeRegister(const QString& folder, const QString& rows, const QString& name = Register,
                   const QString& header = Header)
{
    write(folder, name, Bom + (header + rows).toUtf8());
}

// The marker stands for a file that can't be opened, so a comparison with a real file shows that
// it is missing instead of showing empty content.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// For the steps that must go through without conflicts. Cases that expect a conflict call share
// directly and compare the exit code with 3.
void synced(const QString& folder)
{
    const CliRun sync = share(folder, {"sync"});
    QVERIFY2(sync.exitCode == 0, qPrintable(sync.out + sync.err));
}

// Waits for the worker's next sync to end.
void waitForSync(QSignalSpy& finished, int count)
{
    // The count is the total since the spy was made, not the number of further syncs, so
    // successive waits in one test pass 1, 2, 3. The macro runs the event loop while it waits,
    // which lets the worker's signal arrive.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= count, 90000);
}

} // namespace

// The paths below are set again by each setUpOffice call, while the temporary folder lives as long
// as the test object. Files of earlier cases therefore stay on disk, and a new case needs names of
// its own.
class TestSharingWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // The bare repository that both data folders sync with; it has no working files, so the tests
    // read its content with git show main:file.
    QString office_;
    QString documents_; // Ana's documents folder: her data folder is its program folder
    // Lies below documents_ under TmainForm::DataFolderName, so that a main window created with
    // documents_ opens the same folder that the command line prepared.
    QString ana_;
    // Changed only by file writes and command runs, so that what arrives at Ana's windows comes
    // through the office.
    QString marko_;

    // Only builds the name; nothing is created on disk.
    QString path(const QString& name) const { return dir_.filePath(name); }

    // The office, Ana's laptop sharing the register with it and Marko's cloned from it.
    void setUpOffice(const QString& rows = PetarRow + DjurdjaRow)
    {
        // One office for each test function and data row: the row "all mine" of
        // conflictsDialogTakesASide gives the tag "conflictsDialogTakesASide-all_mine". Without
        // the row's name, the second row would find the folders of the first.
        QString tag =
            QStringLiteral("%1-%2").arg(QTest::currentTestFunction(), QTest::currentDataTag());
        tag.replace(u' ', u'_');
        office_ = path(tag + "-office.git");
        documents_ = path(tag + "-ana");
        ana_ = documents_ + u'/' + TmainForm::DataFolderName;
        marko_ = path(tag + "-marko");
        QCOMPARE(git(dir_.path(), {"init", "--quiet", "--bare", office_}).exitCode, 0);
        // The register has to be there before init, which fills the office from this folder;
        // Marko's clone then starts from the same rows, the common base for later merges.
        writeRegister(ana_, rows);
        const CliRun init =
            share(ana_, {"init", "--remote", "file://" + office_, "--operator", "Ana"});
        QVERIFY2(init.exitCode == 0, qPrintable(init.err));
        const CliRun clone = share(marko_, {"clone", "file://" + office_, "--operator", "Marko"});
        QVERIFY2(clone.exitCode == 0, qPrintable(clone.err));
    }

    // Both rename Petar; Marko's reaches the office first, so Ana's sync leaves a conflict.
    void conflictAtAna(const QString& otherRows = DjurdjaRow)
    {
        // Both versions differ from the base in Petar's owner, with two different names, so the
        // merge can't choose. The other rows are the same on both sides and add no conflict of
        // their own.
        writeRegister(marko_, row(Petar, "Petar Markov;1;A;A;") + otherRows);
        synced(marko_);
        writeRegister(ana_, row(Petar, "Petar Anin;1;A;A;") + otherRows);
        // Exit code 3 says that the sync ended with open conflicts. The conflict stays recorded in
        // Ana's folder for the window to show.
        QCOMPARE(share(ana_, {"sync"}).exitCode, 3);
    }

    // Uploads one entrance's table to a simulated device, which leaves the record of the upload in
    // Marko's folder. That record reaches Ana only after both have synced. The state file is named
    // after the entrance, so each entrance has a device of its own.
    void applyAtMarko(const QString& reg, const QString& entrance)
    {
        sim::Device device = InstalledDevice();
        // Latin-1 can't hold letters such as š or đ, so the entrance names passed here are plain
        // ASCII ("Dusana A", "Njegoseva").
        device.identification = entrance.toLatin1();
        // Authorised from the start, so that the run can write without being given a password or a
        // master key.
        device.authorised = true;
        const QString state = path(entrance + ".json");
        sim::saveDeviceState(state, device, nullptr);
        const CliRun run =
            RunCli({"building", "--data-folder", marko_, "--simulated", entrance + u'=' + state,
                    "apply", marko_ + "/Zgrada/" + reg, "--yes", "--entrance", entrance});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        qputenv("HOME", path("home").toUtf8()); // no global git configuration
        // Child processes inherit both variables, so they have to be set before the first case
        // starts git or the tool. The machine's own settings, such as a user name or a default
        // branch, then can't change the results.
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
    }

    // Three registers uploaded by Marko, seen on Ana's laptop: an entrance waiting (and its
    // building's conflict), one never written, a lost key still active, one in line.
    void overviewShowsEveryEntrance()
    {
        // Petar is active only at the first entrance and Đurđa only at the second. An upload to
        // Ulaz A thus concerns Petar alone, and his later renaming gives the "izmenjenih 1"
        // expected below.
        setUpOffice(row(Petar, "Petar;1;A;;") + row(Djurdja, "Đurđa;2;;A;"));
        writeRegister(marko_, row(Cedomir, "Čedomir;3;A;") + row(Extra, "Mira;4;A;"),
                      "Zgrada/Cara Dušana 3.csv",
                      "ID ključa;Vlasnik ključa;Stan br.;Dusana A;Napomena\r\n");
        // Đurđa's key stands in this building too, with apartment 9, so that the search for
        // residents further down has two matches.
        writeRegister(marko_, row(Djurdja, "Đurđa;9;A;"), "Zgrada/Njegoševa 7.csv",
                      "ID ključa;Vlasnik ključa;Stan br.;Njegoseva;Napomena\r\n");
        // Only Ulaz A of Bulevar 12 is uploaded; Ulaz B is left out and has to show as never
        // written.
        applyAtMarko("Bulevar 12.csv", "Ulaz A");
        applyAtMarko("Cara Dušana 3.csv", "Dusana A");
        applyAtMarko("Njegoševa 7.csv", "Njegoseva");
        // Comes after the upload on purpose: the table last written to the entrance still holds
        // the key, which makes it lost but active. Marked before the upload, it would not be in
        // that state.
        QCOMPARE(RunCli({"building", "--data-folder", marko_, "lost", Cedomir,
                         marko_ + "/Zgrada/Cara Dušana 3.csv"})
                     .exitCode,
                 0);
        // Marko sends first, then Ana fetches, so her folder has the three registers and the
        // upload records before the conflict is made.
        synced(marko_);
        synced(ana_);
        conflictAtAna(row(Djurdja, "Đurđa;2;;A;"));

        PortfolioWindow window;
        window.refresh(ana_);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), "Sve zgrade");
        // This is the model the view shows, so its rows follow the filter and the sorting; index 0
        // is the top row on the screen.
        const QTableView* view = window.overview();
        const QAbstractItemModel* model = view->model();
        using Kind = EntranceOverview::Kind;
        struct Expected
        {
            QString building, entrance, state;
            Kind kind;
            QString conflicts;
        };
        // In the order of the buildings' names. The one conflict belongs to the building, so it is
        // counted in both rows of Bulevar 12.
        const QList<Expected> expected = {
            {"Bulevar 12", "Ulaz A", "čeka: novih 0, obrisanih 0, izmenjenih 1", Kind::Waiting,
             "1"},
            {"Bulevar 12", "Ulaz B", "nikad upisan", Kind::NeverWritten, "1"},
            {"Cara Dušana 3", "Dusana A", "izgubljen ključ još aktivan: " + Cedomir,
             Kind::LostActive, ""},
            {"Njegoševa 7", "Njegoseva", "usklađen", Kind::InLine, ""}};
        QCOMPARE(model->rowCount(), expected.size());
        // Collects the colours seen so far, to prove that no two of the states that need attention
        // look alike.
        QList<QColor> colours;
        for (int r = 0; r < expected.size(); ++r) {
            const auto cell = [&](int column) { return model->index(r, column); };
            QCOMPARE(cell(PortfolioWindow::BuildingColumn).data().toString(), expected[r].building);
            QCOMPARE(cell(PortfolioWindow::EntranceColumn).data().toString(), expected[r].entrance);
            QCOMPARE(cell(PortfolioWindow::StateColumn).data().toString(), expected[r].state);
            QCOMPARE(cell(PortfolioWindow::ConflictsColumn).data().toString(),
                     expected[r].conflicts);
            const QString last = cell(PortfolioWindow::LastUploadColumn).data().toString();
            // A never written entrance has no last upload. For the others only the end is fixed,
            // the name of the operator who uploaded.
            QVERIFY2(expected[r].kind == Kind::NeverWritten ? last.isEmpty()
                                                            : last.endsWith(", Marko"),
                     qPrintable(last));
            // An entrance in line keeps the table's normal background, so the model must return no
            // brush at all instead of a neutral one.
            const QVariant background = cell(PortfolioWindow::StateColumn).data(Qt::BackgroundRole);
            if (expected[r].kind == Kind::InLine) {
                QVERIFY(!background.isValid());
                continue;
            }
            const QColor colour = background.value<QBrush>().color();
            QCOMPARE(colour, EntranceStateColour(expected[r].kind, window.palette()));
            QVERIFY(!colours.contains(colour));
            colours.append(colour);
        }

        // The filter's folded text; sorting by state.
        QLineEdit* filter = window.findChild<QLineEdit*>("edtPortfolioFilter");
        // Typed without capitals or diacritics: the folding has to make "cara dusana" match "Cara
        // Dušana 3".
        QTest::keyClicks(filter, "cara dusana");
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), "Cara Dušana 3");
        filter->clear();
        QCOMPARE(model->rowCount(), 4);
        // "usklađen" comes last in the alphabet among the four states, so descending order puts it
        // on top.
        window.overview()->sortByColumn(PortfolioWindow::StateColumn, Qt::DescendingOrder);
        QCOMPARE(model->index(0, PortfolioWindow::StateColumn).data().toString(), "usklađen");
        // Puts the order by building back; the key presses below count rows in it.
        window.overview()->sortByColumn(PortfolioWindow::BuildingColumn, Qt::AscendingOrder);

        // The keyboard alone: from the filter to the table, down to the lost key's building,
        // Enter opens it; then the search of residents and Enter on its first match.
        QSignalSpy opened(&window, &PortfolioWindow::openRequested);
        // Key presses go to QApplication::focusWidget(), which is null while no window of the
        // application is active, so the window is activated first.
        window.activateWindow();
        filter->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.overview());
        // Ctrl+Home goes to row 0; two steps down pass the two entrances of Bulevar 12 and end on
        // row 2, Cara Dušana 3.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.last().at(0).toString(), ana_ + "/Zgrada/Cara Dušana 3.csv");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), "edtPortfolioFind");
        // Here "dj" has to find "đ": "djurdja" matches Đurđa in both buildings.
        QTest::keyClicks(QApplication::focusWidget(), "djurdja");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        const QTableWidget* matches = window.matches();
        QCOMPARE(matches->rowCount(), 2);
        QCOMPARE(matches->item(0, 0)->text(), "Bulevar 12");
        QCOMPARE(matches->item(1, 0)->text(), "Njegoševa 7");
        QCOMPARE(matches->item(1, 3)->text(), "stan 9");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // the button
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), matches);
        // One step down leads to the second match, so the path opened is that of Njegoševa 7.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(opened.count(), 2);
        QCOMPARE(opened.last().at(0).toString(), ana_ + "/Zgrada/Njegoševa 7.csv");
        // What a screen reader says of each field.
        for (const char* name :
             {"edtPortfolioFilter", "tblPortfolio", "edtPortfolioFind", "tblPortfolioFind"}) {
            QWidget* widget = window.findChild<QWidget*>(name);
            QVERIFY2(
                !QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).isEmpty(),
                name);
        }
        QCOMPARE(window.findChild<QWidget*>("edtPortfolioFind")->accessibleName(),
                 "Pronađi stanara ili ključ");
    }

    // There are two conflicts at the start. A button for one conflict leaves 1, a button for all
    // leaves 0, and its command names neither key nor field.
    void conflictsDialogTakesASide_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("resolve"); // share resolve's arguments after REG
        QTest::addColumn<int>("left");
        QTest::newRow("mine") << QString("btnKeepMine")
                              << QStringList{Petar, "Vlasnik ključa", "--take", "local"} << 1;
        QTest::newRow("theirs") << QString("btnTakeTheirs")
                                << QStringList{Petar, "Vlasnik ključa", "--take", "remote"} << 1;
        QTest::newRow("all mine") << QString("btnKeepAllMine") << QStringList{"--take", "local"}
                                  << 0;
        QTest::newRow("all theirs")
            << QString("btnTakeAllTheirs") << QStringList{"--take", "remote"} << 0;
    }

    // Two conflicts (Petar's owner, Đurđa's apartment); the dialog's choice gives what share
    // resolve gives on a copy of the same laptop.
    void conflictsDialogTakesASide()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, resolve);
        QFETCH(int, left);
        setUpOffice();
        // Both sides change the same two fields to different values: Petar's owner, and Đurđa's
        // apartment to 5 here and 7 at Ana's. That gives two conflicts in two rows of the
        // register.
        writeRegister(marko_, row(Petar, "Petar Markov;1;A;A;") + row(Djurdja, "Đurđa;5;A;;"));
        synced(marko_);
        writeRegister(ana_, row(Petar, "Petar Anin;1;A;A;") + row(Djurdja, "Đurđa;7;A;;"));
        QCOMPARE(share(ana_, {"sync"}).exitCode, 3);
        // Copied after the conflict arose and before the dialog touches it, with the repository
        // inside, so the command and the dialog start from the same state. The command's result on
        // the copy is the yardstick.
        const QString copy = ana_ + "-copy";
        QCOMPARE(QProcess::execute("cp", {"-a", ana_, copy}), 0);
        const CliRun expected =
            share(copy, QStringList{"resolve", copy + u'/' + Register} + resolve);
        QVERIFY2(expected.exitCode == 0, qPrintable(expected.err));

        BackgroundSync sync;
        sync.setDataFolder(ana_);
        RecordingFeedback feedback;
        ConflictsDialog dialog(sync, feedback);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QTableWidget* table = dialog.table();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, ConflictsDialog::BuildingColumn)->text(), "Bulevar 12");
        QCOMPARE(table->item(0, ConflictsDialog::KeyColumn)->text(), Petar);
        QCOMPARE(table->item(0, ConflictsDialog::FieldColumn)->text(), "Vlasnik ključa");
        // The local side is the folder's own operator, Ana, and the remote side is what the office
        // held, with the name of the one who sent it.
        QCOMPARE(table->item(0, ConflictsDialog::LocalColumn)->text(), "„Petar Anin“ (Ana)");
        QCOMPARE(table->item(0, ConflictsDialog::RemoteColumn)->text(), "„Petar Markov“ (Marko)");
        QVERIFY(!table->item(0, ConflictsDialog::DateColumn)->text().isEmpty());
        QCOMPARE(table->item(1, ConflictsDialog::FieldColumn)->text(), "Stan br.");

        // The keyboard alone: the table first, Tab to the button, Space.
        dialog.activateWindow();
        QCOMPARE(QApplication::focusWidget(), table);
        QWidget* target = dialog.findChild<QWidget*>(button);
        // The number of Tab presses is left open, up to 8, so other controls may stand between the
        // table and the button. If the button isn't reached, the next comparison fails.
        for (int tab = 0; tab < 8 && QApplication::focusWidget() != target; ++tab)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Space);
        // The choice is carried out in the background: the dialog has to be busy right after the
        // key press, before any event is processed, and the results may be read only once it is
        // idle again.
        QVERIFY(dialog.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 60000);
        QCOMPARE(table->rowCount(), left);
        QCOMPARE(readBytes(ana_ + u'/' + Register), readBytes(copy + u'/' + Register));
        // If settling the last conflict removes this file in both folders, readBytes returns its
        // marker for both and they still agree.
        QCOMPARE(readBytes(ana_ + "/Zgrada/.sukobi/Bulevar 12.csv"),
                 readBytes(copy + "/Zgrada/.sukobi/Bulevar 12.csv"));
        // Subjects are compared and not commit ids, since an id also depends on the time of the
        // commit.
        QCOMPARE(git(ana_, {"log", "-1", "--format=%s"}).out,
                 git(copy, {"log", "-1", "--format=%s"}).out);
        QVERIFY(!QAccessible::queryAccessibleInterface(dialog.table())
                     ->text(QAccessible::Name)
                     .isEmpty());
    }

    // A slow office (each call to it waits 2 s): the window's timer keeps firing, a sync asked
    // for during one runs after it, and the status bar says when it ended.
    void syncKeepsTheWindowResponsive()
    {
        setUpOffice();
        const QString slow = path("slow-ssh");
        // Stands in for ssh: git calls it with a host and a command. It waits, drops the host with
        // shift and runs the command on this machine, so the slow office is the same local
        // repository.
        write(dir_.path(), "slow-ssh", "#!/bin/sh\nsleep 2\nshift\nexec sh -c \"$1\"\n");
        QFile::setPermissions(slow, QFile::permissions(slow) | QFile::ExeUser);
        QCOMPARE(git(ana_, {"remote", "set-url", "origin", "ssh://slow" + office_}).exitCode, 0);
        qputenv("GIT_SSH_COMMAND", slow.toUtf8());
        // With this variant git passes just host and command, without options such as a port, so
        // the script's single shift is enough.
        qputenv("GIT_SSH_VARIANT", "simple");
        // Written but not committed: the sync itself has to pick the change up, which the office's
        // content shows at the end.
        writeRegister(ana_, row(Petar, "Petar Petrović;1;A;A;") + DjurdjaRow);

        BackgroundSync sync;
        sync.setDataFolder(ana_);
        QSignalSpy finished(&sync, &BackgroundSync::syncFinished);
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longestGap = 0;
        QTimer tick;
        // Measures the longest time between two runs of this handler. If git were waited for on
        // the window's thread, one call would hold the timer up for 2000 ms or more, beyond the
        // 1500 ms allowed below.
        connect(&tick, &QTimer::timeout, this, [&] {
            longestGap = qMax(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start(10);
        clock.start();
        sync.requestSync();
        QCOMPARE(sync.statusText(), "Sinhronizacija…");
        // Asked for while the first sync runs, so it has to be kept and carried out afterwards,
        // neither lost nor run at the same time.
        sync.requestSync(); // once more after this one
        waitForSync(finished, 2);
        // Two syncs one after the other, each with at least one call of 2 s, take 4 s or more. A
        // shorter time would mean that the slow path wasn't used and the gap measured proves
        // nothing.
        QVERIFY2(clock.elapsed() >= 4000, "the office answered at once");
        QVERIFY2(longestGap < 1500, qPrintable(QString::number(longestGap)));
        QCOMPARE(finished.count(), 2);
        QVERIFY2(QRegularExpression("^Sinhronizovano \\d\\d:\\d\\d$")
                     .match(sync.statusText())
                     .hasMatch(),
                 qPrintable(sync.statusText()));
        // The variables belong to the whole process, so they are taken back before the next case
        // runs.
        qunsetenv("GIT_SSH_COMMAND");
        qunsetenv("GIT_SSH_VARIANT");
        QCOMPARE(git(office_, {"show", "main:" + Register}).out.toUtf8(),
                 (Header + row(Petar, "Petar Petrović;1;A;A;") + DjurdjaRow).toUtf8());
    }

    // The office out of reach, then conflicts; while an upload holds the sync none starts.
    void statusTexts()
    {
        setUpOffice();
        BackgroundSync sync;
        sync.setDataFolder(ana_);
        // An hour, in milliseconds: no automatic retry may add a syncFinished signal, since the
        // waits below rely on exact counts.
        sync.setRetryInterval(3600000);
        QSignalSpy finished(&sync, &BackgroundSync::syncFinished);
        QCOMPARE(
            git(ana_, {"remote", "set-url", "origin", "file://" + path("nowhere.git")}).exitCode,
            0);
        writeRegister(ana_, row(Petar, "Petar Petrović;1;A;A;") + DjurdjaRow);
        // An empty text means success. This makes the one local commit that the status reports as
        // one change waiting.
        QCOMPARE(SharedFolder(ana_).commitChange({ana_ + u'/' + Register},
                                                 "Bulevar 12: registar sačuvan"),
                 QString());
        sync.requestSync();
        waitForSync(finished, 1);
        QCOMPARE(sync.statusText(),
                 "Nije sinhronizovano: 1 izmena čeka (kancelarija nije dostupna)");
        QVERIFY(sync.statusDetail().contains("ništa nije izgubljeno"));
        // The failed sync has kept the commit on top of the local history, ready to be sent later.
        QCOMPARE(git(ana_, {"log", "-1", "--format=%s"}).out.trimmed(),
                 "Bulevar 12: registar sačuvan");

        // Held: nothing starts, the request waits for the release.
        QCOMPARE(git(ana_, {"remote", "set-url", "origin", "file://" + office_}).exitCode, 0);
        sync.hold();
        sync.requestSync();
        QVERIFY(!sync.isSyncing());
        // Runs the event loop for a while, so that a sync wrongly started during the hold would
        // have the chance to show itself.
        QTest::qWait(200);
        QCOMPARE(finished.count(), 1);
        // Releasing starts the kept request at once, so isSyncing() is true before any event is
        // processed.
        sync.release();
        QVERIFY(sync.isSyncing());
        waitForSync(finished, 2);
        QVERIFY2(sync.statusText().startsWith("Sinhronizovano "), qPrintable(sync.statusText()));

        // Marko fetches Petar's new name first. His next register then differs from the common
        // base only in Đurđa's apartment, and just one conflict arises.
        synced(marko_);
        writeRegister(marko_, row(Petar, "Petar Petrović;1;A;A;") + row(Djurdja, "Đurđa;5;A;;"));
        synced(marko_);
        writeRegister(ana_, row(Petar, "Petar Petrović;1;A;A;") + row(Djurdja, "Đurđa;7;A;;"));
        sync.requestSync();
        waitForSync(finished, 3);
        QCOMPARE(sync.statusText(), "Sukobi: 1");
        QCOMPARE(sync.openConflicts(), 1);
    }

    // Marko changes Đurđa's apartment to 5 in every row, and that has to arrive whatever happens
    // to Petar. Answer 0 keeps the unsaved edit and 1 takes Marko's value; an empty answer means
    // that no question is expected.
    void mergeReloadsTheOpenRegister_data()
    {
        QTest::addColumn<QString>("unsaved"); // Ana's owner of Petar, not saved; empty: none
        QTest::addColumn<QString>("markos");  // Marko's rows
        QTest::addColumn<std::optional<int>>("answer");
        QTest::addColumn<QString>("shown"); // the register window's rows after the sync
        const QString djurdja5 = row(Djurdja, "Đurđa;5;A;;");
        QTest::newRow("no edits") << QString() << PetarRow + djurdja5 << std::optional<int>()
                                  << PetarRow + djurdja5;
        QTest::newRow("edits kept") << "Petar Anin" << PetarRow + djurdja5 << std::optional<int>()
                                    << row(Petar, "Petar Anin;1;A;A;") + djurdja5;
        QTest::newRow("conflict, mine")
            << "Petar Anin" << row(Petar, "Petar Markov;1;A;A;") + djurdja5 << std::optional<int>(0)
            << row(Petar, "Petar Anin;1;A;A;") + djurdja5;
        QTest::newRow("conflict, theirs")
            << "Petar Anin" << row(Petar, "Petar Markov;1;A;A;") + djurdja5 << std::optional<int>(1)
            << row(Petar, "Petar Markov;1;A;A;") + djurdja5;
    }

    // The register window shows Bulevar 12 while Marko's change arrives by the window's sync.
    void mergeReloadsTheOpenRegister()
    {
        QFETCH(QString, unsaved);
        QFETCH(QString, markos);
        QFETCH(std::optional<int>, answer);
        QFETCH(QString, shown);
        setUpOffice();
        sim::Device device = InstalledDevice();
        sim::SimulatedBackend backend(device);
        RecordingFeedback feedback;
        // Fixed before the window exists, since the question comes up inside the sync, where the
        // test can't step in.
        feedback.choices = {answer};
        Link link(backend, feedback);
        TmainForm window(link, feedback);
        window.FormCreate(documents_);
        BuildingControl& building = window.building();
        // Attached right after FormCreate, so that the sync at start counts as the first and the
        // one triggered below as the second.
        QSignalSpy finished(&building.sharing().sync(), &BackgroundSync::syncFinished);
        waitForSync(finished, 1); // the sync at start
        BuildingRegisterModel& model = building.model();
        QCOMPARE(QFileInfo(model.path()).fileName(), "Bulevar 12.csv");
        // Changes only the owner of the first key, Petar's, and passes its present states on. The
        // edit lives in the model alone; the file on disk still has the old name when the merge
        // arrives.
        if (!unsaved.isEmpty())
            QCOMPARE(model.editKey(0, unsaved, 1, {}, model.reg().keys[0].states), QString());

        writeRegister(marko_, markos);
        synced(marko_);
        building.sharing().actBuildingSync->trigger();
        waitForSync(finished, 2);
        // Polled, because the model may reload after syncFinished has been counted.
        QTRY_COMPARE(QString::fromUtf8(BuildingRegisterBytes(model.reg())), Header + shown);
        // The register counts as modified whenever there was an edit, even if Marko's value was
        // then chosen; a reload without edits leaves it unmodified.
        QCOMPARE(model.isModified(), !unsaved.isEmpty());
        QCOMPARE(feedback.lines.filter("choose warning: Registar Bulevar 12 je promenjen").size(),
                 answer ? 1 : 0);
        if (unsaved.isEmpty())
            return;
        // Saved: the commit and its sync send it.
        QVERIFY(building.registerWindow().actBuildingSaveExecute());
        waitForSync(finished, 3);
        QCOMPARE(git(office_, {"show", "main:" + Register}).out, Header + shown);
        // In the row "conflict, theirs" the rows shown equal Marko's, so the save makes no commit
        // and the last subject isn't that of a save.
        if (shown != markos) // a save of what the office holds changes nothing
            QCOMPARE(git(ana_, {"log", "-1", "--format=%s"}).out.trimmed(),
                     "Bulevar 12: registar sačuvan");
    }

    // Sharing turned on in the window: the office made from this laptop's files, as share init
    // makes it; then the fields are the state's and the commands are off.
    void sharingDialogMakesTheOffice()
    {
        // Has its own folder and doesn't use setUpOffice, which would already have turned sharing
        // on.
        const QString office = path("dialog-office.git");
        const QString folder = path("dialog-ana");
        QCOMPARE(git(dir_.path(), {"init", "--quiet", "--bare", office}).exitCode, 0);
        writeRegister(folder, PetarRow + DjurdjaRow);
        BackgroundSync sync;
        sync.setDataFolder(folder);
        SharingDialog dialog(sync);
        dialog.show();
        auto* state = dialog.findChild<QLabel*>("lblShareState");
        // The dialog finds out the folder's state after it is shown, so the text is polled for
        // before the button is looked at.
        QTRY_VERIFY(state->text().startsWith("Deljenje nije uključeno"));
        auto* init = dialog.findChild<QPushButton*>("btnShareInit");
        QVERIFY(init->isEnabled());
        // Clicked with no name typed: the complaint is compared without waiting, so the check has
        // to come before any background work starts.
        init->click();
        QCOMPARE(state->text(), "Upišite svoje ime.");
        QTest::keyClicks(dialog.findChild<QLineEdit*>("ledtShareRemote"), "file://" + office);
        QTest::keyClicks(dialog.findChild<QLineEdit*>("ledtShareOperator"), "Ana");
        // Made after the refused click and before the valid one, so it counts just the sharing
        // that succeeds.
        QSignalSpy shared(&dialog, &SharingDialog::shared);
        init->click();
        QTRY_COMPARE_WITH_TIMEOUT(shared.count(), 1, 60000);
        QTRY_VERIFY(state->text().startsWith("Deljenje je uključeno."));
        QVERIFY2(state->text().contains("Operater: Ana"), qPrintable(state->text()));
        QVERIFY(!init->isEnabled());
        QCOMPARE(git(office, {"show", "main:" + Register}).out, Header + PetarRow + DjurdjaRow);
    }

    // The demo's other operator: the office and his clone made beside the data folder, his
    // change of the register and his renaming of an owner reach this laptop by its sync.
    void demoOfficeSecondOperator()
    {
        const QString folder = path("demo/documents/ZELVO-40DX Device Menagement");
        writeRegister(folder, PetarRow + DjurdjaRow);
        const sim::SecondOperator other(folder);
        QCOMPARE(other.officePath(), path("demo/documents/ZELVO-40DX Demo Kancelarija.git"));
        // The demo's calls return an error text, and an empty one means success. The office lies
        // next to the data folder, under the same parent.
        QCOMPARE(other.setUpOffice(), QString());
        QVERIFY(SharedFolder(folder).isShared());
        QCOMPARE(git(other.folder(), {"config", "user.name"}).out.trimmed(), "Marko");
        QCOMPARE(other.setUpOffice(), QString()); // made once

        // The new resident's key has a fixed number, so the whole message can be compared.
        const QString resident = KeyIdFromRom(RomWithCheckByte(0x01, 0x0000012A3600));
        QCOMPARE(other.changeRegister(), "Marko: Novi stanar 1 (" + resident +
                                             ") na ulazu B; izgubljen ključ " + Petar + " (Petar)");
        QCOMPARE(SharedFolder(folder).sync().error, QString());
        const BuildingRegisterReadResult read = ReadBuildingRegister(folder + u'/' + Register);
        QVERIFY(read.ok());
        QCOMPARE(read.reg.keys.size(), 3);
        QCOMPARE(read.reg.keys[2].owner, "Novi stanar 1");
        // One state for each entrance, in the header's order: not stored at the first, active at
        // the second, which agrees with "na ulazu B" in the message.
        QCOMPARE(read.reg.keys[2].states,
                 (QList<EntranceState>{EntranceState::NotStored, EntranceState::Active}));
        QVERIFY(read.reg.keys[0].note.startsWith("Izgubljen "));

        QCOMPARE(other.renameOwner(Djurdja), "Marko: vlasnik " + Djurdja + " je „Đurđa (Marko)“");
        // The text up to the first line break, the header, is cut off because writeRegister puts
        // its own in front. The owner becomes "Đurđa (Ana)" against Marko's "Đurđa (Marko)", two
        // values for one field and so one conflict.
        writeRegister(folder, QString::fromUtf8(BuildingRegisterBytes(read.reg))
                                  .section("\r\n", 1)
                                  .replace("Đurđa;", "Đurđa (Ana);"));
        QCOMPARE(SharedFolder(folder).sync().outcome, ShareOutcome::Conflicts);
        QCOMPARE(OpenConflicts(folder + u'/' + Register).size(), 1);
    }
};

// Creates the QApplication that the widgets need. The moc file is included because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSharingWindow)
#include "test_SharingWindow.moc"
