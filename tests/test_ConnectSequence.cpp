/*
 * Drives ConnectSequence against a simulated device and checks the wire traffic, the user messages
 * and the state left in the tree, table, session and view. Tests describe a Device, hand it to
 * connectTo, which builds a new backend, link and sequence around it, and then compare what the
 * recording objects collected. The tree, table, session, view and feedback are shared by the
 * tests, so init has to reset them before each run. Most failing connects end in
 * verifyDisconnected, which holds the common picture of a fully undone connect. One test goes
 * through the real main window instead, and the last one breaks a full connect at each exchange or
 * pipe open in turn.
 */
#include "device/Access.h"
#include "device/ConnectSequence.h"
#include "device/DeviceSession.h"
#include "device/SummaryTree.h"
#include "device/mpusb.h"
#include "gui/main/MainWindow.h"
#include "keys/KeyTable.h"
#include "sim/SimulatedBackend.h"
#include "support/RecordingFeedback.h"
#include "support/SimulatedKeys.h"

#include <QAction>
#include <QHeaderView>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace sim;

namespace {

// Records what the connect asks of the window.
class RecordingView : public ConnectView
{
public:
    void setWindowEnabled(bool on) override { enabled = on; }
    void setProgress(int percent) override { progress << percent; }
    void setSessionState(State s) override { state = s; }
    // The node count at the moment of the call goes into the entry, so a test can tell not only
    // that the tree was expanded but after which node. It reads through the tree pointer, which
    // must be set before a connect.
    void expandTree() override { calls << "expand " + QString::number(tree->count()); }
    void runSizeHandler() override { calls << "size"; }
    void nudgeLayout() override { calls << "nudge"; }

    const SummaryTree* tree = nullptr;
    bool enabled = true;
    State state = State::Disconnected;
    QList<int> progress;
    QStringList calls;
};

// A failed connect ends in a beep as well, so this line alone does not prove success; the tests
// also look at the result of connect or the view state.
const QString Connected = QStringLiteral("beep");

// A device holding keys in many slots, active and inactive, with and without owners.
Device deviceWithKeys(int count)
{
    Device device = InstalledDevice();
    for (int i = 0; i < count; ++i) {
        // Steps of 7 leave gaps between the used slots: keys 0, 1 and 2 go to slots 0, 7 and 14,
        // and the modulo wraps later ones back into range.
        const int slot = (i * 7) % SlotCount;
        RomCode rom = *KeyIdToRom("0A-000000000000-01");
        // The slot is written into the serial, low byte first, so each identifier tells where its
        // key was put. Slot 300 (0x012C) gives rom[1] = 0x2C and rom[2] = 0x01.
        rom[1] = static_cast<std::uint8_t>(slot & 0xFF);
        rom[2] = static_cast<std::uint8_t>(slot >> 8);
        // Owners repeat after 26 keys: key 0 and key 26 are both "Abc". Tests that sort by owner
        // must allow for equal neighbours.
        const QString owner = QChar(u'A' + i % 26) + QStringLiteral("bc");
        PutKey(device, slot,
               {KeyIdFromRom(rom), owner, i % 251, i % 3 == 0 ? QString() : ActiveStatus});
    }
    return device;
}

} // namespace

class TestConnectSequence : public QObject
{
    Q_OBJECT

    Device device;
    std::unique_ptr<SimulatedBackend> backend;
    RecordingFeedback feedback;
    std::unique_ptr<Link> link;
    SummaryTree tree;
    DeviceSession session;
    KeyTable table;
    RecordingView view;
    std::unique_ptr<ConnectSequence> sequence;
    QStringList requests; // every frame sent, in hexadecimal

    // Also records each added node in the feedback lines, so that boxes show where they came.
    void traceNodes()
    {
        // The connection stays on the shared tree after the test ends; init removes it, otherwise
        // later tests would find node lines among their feedback.
        QObject::connect(&tree, &SummaryTree::nodeAdded, &tree,
                         [this](int index) { feedback.lines << "node " + QString::number(index); });
    }

    // Returns the result of connect unchanged, so callers can expect either outcome. Faults are
    // counted from the start of this connect, because the backend is new each time.
    bool connectTo(const Device& d, QList<Fault> faults = {})
    {
        // The backend works on this member, not on the caller's object. That is why a handler
        // calling device.unplug() takes effect in the middle of a running connect, and why the
        // next call starts again from an intact copy.
        device = d;
        backend = std::make_unique<SimulatedBackend>(device);
        for (const Fault& f : faults)
            backend->addFault(f);
        link = std::make_unique<Link>(*backend, feedback);
        requests.clear();
        // Only the sent bytes are kept; the other arguments are ignored. The observer has to be in
        // place before connect runs, or the first requests would be missing.
        link->setFrameObserver([this](const std::uint8_t* sent, int sendLength, SecretBytes,
                                      const std::uint8_t*, int) {
            // Lower-case digits without separators: the bytes 0x0A 0x02 become "0a02", the form
            // the expected lists use.
            requests << QString::fromLatin1(
                QByteArray(reinterpret_cast<const char*>(sent), sendLength).toHex());
        });
        sequence = std::make_unique<ConnectSequence>(*link, tree, session, table, view);
        return sequence->connect();
    }

    QStringList texts() const
    {
        QStringList all;
        for (int i = 0; i < tree.count(); ++i)
            all << tree.text(i);
        return all;
    }

    // A failed check in here returns from this helper only, so the test is marked as failed but
    // its caller carries on. Needs a connect attempt first, since it reads the link, the backend
    // and the last progress value.
    void verifyDisconnected()
    {
        QCOMPARE(view.state, ConnectView::State::Disconnected);
        QVERIFY(view.enabled);
        QCOMPARE(tree.count(), 0);
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(view.progress.last(), 0);
        QVERIFY(link->isClosed());
        QCOMPARE(backend->openPipes(), 0);
        // The grid shows table changes again.
        QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
        // This probe row has to come after the row count check above, and it is cleared again so
        // that the table is left empty.
        table.append({"AF-000000598E15-01", "", 0, ActiveStatus});
        QCOMPARE(inserted.count(), 1);
        table.clear();
    }

private slots:
    // Qt Test runs this before each test function and each data row; faultSweep also calls it by
    // hand between its rounds. The backend, link and sequence are left alone because connectTo
    // replaces them.
    void init()
    {
        // Replacing the whole object also drops the onProcessEvents handler. Some handlers capture
        // locals of their test by reference and must not be called once that test has returned.
        feedback = RecordingFeedback();
        tree.clear();
        // Removes all receivers of nodeAdded, both the trace and the handler that unplugs the
        // device. The tree outlives the tests, so their connections would otherwise pile up on it.
        QObject::disconnect(&tree, &SummaryTree::nodeAdded, nullptr, nullptr);
        session = DeviceSession();
        table.clear();
        view = RecordingView();
        // The assignment above has reset this pointer to null, and expandTree reads through it.
        view.tree = &tree;
    }

    void plainDevice_allSixteenNodes()
    {
        int eventsWhileConnecting = 0;
        feedback.onProcessEvents = [&] {
            // Counts only events processed with the window disabled and the state Connecting.
            // Comparing this with the total further down proves that none was processed outside
            // that condition.
            if (!view.enabled && view.state == ConnectView::State::Connecting)
                ++eventsWhileConnecting;
        };
        QVERIFY(connectTo(InstalledDevice()));
        QCOMPARE(texts(), InstalledSummaryTexts(0, 0));
        QCOMPARE(feedback.lines, QStringList{Connected});
        QCOMPARE(view.state, ConnectView::State::Connected);
        QVERIFY(view.enabled);
        // The numbers are tree sizes: the tree is expanded when it holds 3, 8, 14, 15 and 16
        // nodes, and the size handler runs before the last node is added.
        QCOMPARE(view.calls, QStringList({"expand 3", "expand 8", "expand 14", "expand 15", "size",
                                          "expand 16", "nudge"}));
        // Steps 8 and 14, then once per key block, all with the window disabled.
        QCOMPARE(feedback.processEventsCalls, 2 + 64);
        QCOMPARE(eventsWhileConnecting, feedback.processEventsCalls);
        // One starting 0, one value for each of the 64 key blocks and one closing 0. Index 64 is
        // therefore the last key block, which must reach 100.
        QCOMPARE(view.progress.size(), 1 + 64 + 1);
        QCOMPARE(view.progress.first(), 0);
        QCOMPARE(view.progress[64], 100);
        QCOMPARE(view.progress.last(), 0);
        QVERIFY(link->isClosed());
        QCOMPARE(backend->openPipes(), 0);
        QCOMPARE(session.ModelName, "ZELVO-40DX");
        QCOMPARE(session.KeyCapacity, "512");
        QCOMPARE(session.FirmwareVersion, "1.8");
        QCOMPARE(session.Identification, "Ulaz A");
        QCOMPARE(session.Settings.Mode, 1);
        // Times are held in tenths of a second, so 25 is 2.5 seconds and the pause of 10 is one
        // second.
        QCOMPARE(session.Settings.LockOnTime, 25);
        QCOMPARE(session.Settings.ProtectivePause, 10);
    }

    // Model, capacity, version, identification, access state, masters, settings; then each
    // key block followed by its four owner blocks.
    void requestsInOrder()
    {
        QVERIFY(connectTo(deviceWithKeys(300)));
        QStringList expected = {"0402", "0602", "0502", "0802", "0102", "0a02", "0f02"};
        // Builds a memory request from the area and the block number, low byte before high byte,
        // each as two hexadecimal digits. Area 1, block 255 gives "110501ff00".
        const auto block = [](int area, int number) {
            return QStringLiteral("1105%1%2%3")
                .arg(area, 2, 16, QLatin1Char('0'))
                .arg(number & 0xFF, 2, 16, QLatin1Char('0'))
                .arg(number >> 8, 2, 16, QLatin1Char('0'));
        };
        // Key block n is followed by owner blocks 4n to 4n + 3, so key block 63 ends with owner
        // block 255. The total is 7 + 64 * 5 = 327, and it does not depend on how many keys are
        // stored.
        for (int keyBlock = 0; keyBlock < 64; ++keyBlock) {
            expected << block(0, keyBlock);
            for (int k = 0; k < 4; ++k)
                expected << block(1, 4 * keyBlock + k);
        }
        QCOMPARE(expected.size(), 327);
        QCOMPARE(requests, expected);
    }

    void keysFillTheTable()
    {
        // The rows arrive inside one model reset, not one by one.
        QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
        QVERIFY(connectTo(deviceWithKeys(100)));
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(table.rowCount(), 100);
        QCOMPARE(tree.text(SummaryTree::KeyCount), "Ključeva u listi:              100");
        // Rows in slot order (the serial holds the slot); slot 0 carries the inactive mark.
        QStringList ids;
        for (const KeyRecord& row : table.records())
            ids << row.KeyID;
        QStringList sorted = ids;
        sorted.sort();
        QCOMPARE(ids, sorted);
        // Key 0 of deviceWithKeys lies in slot 0. Its index is divisible by 3, so its status is
        // empty.
        QCOMPARE(table.record(0), KeyRecord({"0A-000000000000-01", "Abc", 0, ""}));
        QCOMPARE(table.currentRow(), 0);
    }

    void emptyIdentificationAdvice()
    {
        // The node lines are needed to prove when the box appears: after node 9 and before node
        // 10, while the connect is still going on.
        traceNodes();
        Device d = InstalledDevice();
        d.identification.clear();
        QVERIFY(connectTo(d));
        QCOMPARE(tree.text(SummaryTree::Identification), "[]");
        const int box = feedback.lines.indexOf("warning: " + MissingIdentificationText);
        // Checked before the neighbours, because without a warning the index would be -1 and the
        // lines around it would mean nothing.
        QCOMPARE(feedback.lines.count("warning: " + MissingIdentificationText), 1);
        QCOMPARE(feedback.lines.value(box - 1), "node 9");
        QCOMPARE(feedback.lines.value(box + 1), "node 10");
        QCOMPARE(feedback.lines.last(), Connected);
    }

    // Lock-on time and pause are given in tenths of a second: 36000 is one hour and 864000 is one
    // day. The day part is left out when it is zero.
    void settingsLines_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("lockOn");
        QTest::addColumn<int>("pause");
        QTest::addColumn<QStringList>("lines");
        // The device does report a lock-on time of 25 here, yet the line keeps only its label.
        QTest::newRow("on/off shows no lock-on time")
            << 0 << 25 << 10
            << QStringList{"Nacin rada:                   On/Off", "Vreme ukljucenosti:       ",
                           "Zastitna pauza:             00:00:01.000"};
        QTest::newRow("impulse") << 1 << 36000 << 864000
                                 << QStringList{"Nacin rada:                   Impulsni",
                                                "Vreme ukljucenosti:       01:00:00.000",
                                                "Zastitna pauza:             1dan  00:00:00.000"};
        // 2 * 864000 + 10 tenths is two days and one second, which also shows the plural "dana"
        // where a single day has "dan".
        QTest::newRow("cancellable")
            << 2 << 0 << 2 * 864000 + 10
            << QStringList{"Nacin rada:                   Impulsni sa prekidom",
                           "Vreme ukljucenosti:       00:00:00.000",
                           "Zastitna pauza:             2dana  00:00:01.000"};
        // 0xFFFFFF is 16777215 tenths, or 1677721.5 seconds: 19 days take 1641600, and the
        // remaining 36121.5 are 10:02:01.500.
        QTest::newRow("unknown mode as cancellable")
            << 7 << 0xFFFFFF << 0
            << QStringList{"Nacin rada:                   Impulsni sa prekidom",
                           "Vreme ukljucenosti:       19dana  10:02:01.500",
                           "Zastitna pauza:             00:00:00.000"};
    }

    void settingsLines()
    {
        QFETCH(int, mode);
        Device d = InstalledDevice();
        d.mode = mode;
        QFETCH(int, lockOn);
        QFETCH(int, pause);
        d.lockOnTime = lockOn;
        d.protectivePause = pause;
        QVERIFY(connectTo(d));
        // The mode, lock-on and pause lines are consecutive nodes, so three texts from ModeLine on
        // cover them.
        QTEST(texts().mid(SummaryTree::ModeLine, 3), "lines");
        QCOMPARE(session.Settings.Mode, mode); // kept as the device gave it
    }

    void capacityIsDisplayOnly()
    {
        Device d = InstalledDevice();
        // Differs from the 512 of the installed device, so a connect that sized its reading by the
        // capacity would change the number of exchanges below.
        d.capacity = 1000;
        QVERIFY(connectTo(d));
        QCOMPARE(tree.text(SummaryTree::Capacity), "Max. kljuceva:               1000");
        // Seven description and settings exchanges, then 64 key and 256 owner blocks.
        QCOMPARE(backend->exchanges(), 7 + 64 + 256);
    }

    void masterKeys_data()
    {
        QTest::addColumn<int>("masters");
        QTest::newRow("all erased") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
    }

    void masterKeys()
    {
        QFETCH(int, masters);
        Device d = InstalledDevice();
        // Fills the master places from the last one down: a single master goes to index 2 and
        // leaves the first two erased. This shows that erased places are skipped wherever they
        // are.
        for (int m = 0; m < masters; ++m)
            d.masters[2 - m] = *KeyIdToRom(QString("A2-00000001B81%1-02").arg(m));
        d.authorised = true; // a master was held at the reader earlier
        QVERIFY(connectTo(d));
        QCOMPARE(tree.text(SummaryTree::MasterCount),
                 "Aktivnih master ključeva:         " + QString::number(masters));
        // The session keeps their identifiers, master 1 first.
        QStringList active;
        // Index 0 holds the highest m, so counting down gives the order of the places. With three
        // masters the identifiers end in 812, 811 and 810 before the "-02".
        for (int m = masters - 1; m >= 0; --m)
            active << QString("A2-00000001B81%1-02").arg(m);
        QCOMPARE(session.MasterKeys, active);
    }

    void masterKeyExpected()
    {
        Device d = InstalledDevice();
        // One stored master is enough to make the connect ask for it. Unlike in masterKeys,
        // authorised is not set here, so the connect is refused.
        d.masters[0] = *KeyIdToRom("A2-00000001B81C-02");
        QVERIFY(!connectTo(d));
        QCOMPARE(feedback.lines, QStringList({"warning: " + MasterKeyRequiredText, "beep"}));
        verifyDisconnected();
    }

    // Each prompt takes the next answer, and std::nullopt stands for a cancelled prompt. A right
    // password gives a beep of its own before the one for the finished connect; after a cancel
    // there is only the closing beep.
    void password_data()
    {
        QTest::addColumn<QList<std::optional<QString>>>("answers");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("lines");
        using Answers = QList<std::optional<QString>>;
        QTest::newRow("right") << Answers{"tajna"} << true
                               << QStringList{"password", "beep", Connected};
        // The wrong answer is the right one without its last letter, so a comparison that accepted
        // a matching beginning would be noticed.
        QTest::newRow("wrong then right")
            << Answers{"tajn", "tajna"} << true
            << QStringList{"password", "warning: Netacna lozinka!", "password", "beep", Connected};
        QTest::newRow("cancel") << Answers{std::nullopt} << false
                                << QStringList{"password", "beep"};
        QTest::newRow("wrong then cancel")
            << Answers{"x", std::nullopt} << false
            << QStringList{"password", "warning: Netacna lozinka!", "password", "beep"};
    }

    void password()
    {
        QFETCH(QList<std::optional<QString>>, answers);
        QFETCH(bool, connected);
        Device d = InstalledDevice();
        d.password = "tajna";
        feedback.passwords = answers;
        QCOMPARE(connectTo(d), connected);
        QTEST(feedback.lines, "lines");
        if (connected)
            QCOMPARE(tree.count(), int(SummaryTree::NodeCount));
        else
            verifyDisconnected();
    }

    void foreignModel_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::newRow("other device") << QByteArray("ZELVO-20");
        // Differs from the accepted name in letter case only, so the comparison has to be
        // case-sensitive.
        QTest::newRow("letter case") << QByteArray("Zelvo-40DX");
    }

    void foreignModel()
    {
        QFETCH(QByteArray, model);
        traceNodes();
        Device d = InstalledDevice();
        d.model = model;
        QVERIFY(!connectTo(d));
        // The first three nodes are already in the tree when the model is refused, so this path
        // also has to take them out again. Only the model request has been sent by then.
        QCOMPARE(feedback.lines, QStringList({"node 0", "node 1", "node 2",
                                              "message: " + ForeignModelText, "beep"}));
        // The session keeps the refused name; a failed connect empties the tree and the table but
        // not this value.
        QCOMPARE(session.ModelName, QString::fromLatin1(model));
        QCOMPARE(backend->exchanges(), 1);
        verifyDisconnected();
    }

    void unpluggedAfterAdvice()
    {
        // The device goes away once node 10 is in the tree, before the settings are read.
        QObject::connect(&tree, &SummaryTree::nodeAdded, &tree, [this](int index) {
            // Runs inside the connect, as the signal is emitted while the tree is being filled.
            // The loss is reported with the same warning as a device that was absent from the
            // start, not as a send error.
            if (index == SummaryTree::SettingsHeading)
                device.unplug();
        });
        QVERIFY(!connectTo(InstalledDevice()));
        QCOMPARE(feedback.lines,
                 QStringList({"warning: Uredjaj nije prikljucen na racunar!", "beep"}));
        verifyDisconnected();
    }

    void unpluggedDuringKeyMemory()
    {
        feedback.onProcessEvents = [this] {
            // Events are processed once per key block, so the device vanishes at the first such
            // point with 16 or more rows in the table. Some keys have then been loaded and must be
            // removed again.
            if (table.rowCount() >= 16)
                device.unplug();
        };
        QVERIFY(!connectTo(deviceWithKeys(200)));
        QCOMPARE(feedback.lines, QStringList({"message: SndRcv: SendDelay Error!", "beep"}));
        // The first four calls are the expansions at 3, 8, 14 and 15 nodes. Only the size handler
        // follows: the key count node, its expansion and the nudge belong to a completed key
        // memory.
        QCOMPARE(view.calls.mid(4), QStringList{"size"});
        verifyDisconnected();
    }

    void noDeviceAttached()
    {
        Device d = InstalledDevice();
        d.plugged = false;
        QVERIFY(!connectTo(d));
        // Even this early failure has set the gauge, as verifyDisconnected relies on at least one
        // progress value.
        QCOMPARE(feedback.lines,
                 QStringList({"warning: Uredjaj nije prikljucen na racunar!", "beep"}));
        verifyDisconnected();
    }

    void disconnectEndsTheSession()
    {
        QVERIFY(connectTo(deviceWithKeys(10)));
        sequence->disconnect();
        verifyDisconnected();
        QCOMPARE(session.Identification, "Ulaz A"); // the session keeps its values
    }

    // The window works with its own tree and table, so the test sets up only the device, backend
    // and link and looks at the results through the window's widgets.
    void throughTheMainWindow()
    {
        device = deviceWithKeys(40);
        backend = std::make_unique<SimulatedBackend>(device);
        link = std::make_unique<Link>(*backend, feedback);
        QTemporaryDir documents;
        TmainForm window(*link, feedback);
        window.FormCreate(documents.path());
        bool disabledDuringConnect = true;
        // The flag can only go from true to false, so a single event processed with the window
        // enabled fails the test.
        feedback.onProcessEvents = [&] { disabledDuringConnect &= !window.isEnabled(); };

        // The whole connect runs inside this call, which is why the results can be checked
        // straight after it.
        window.actConnect->trigger();
        QCOMPARE(feedback.lines, QStringList{Connected});
        QVERIFY(disabledDuringConnect);
        QVERIFY(window.isEnabled());
        QStringList shown;
        bool expanded = true;
        for (QTreeWidgetItemIterator it(window.treeView()); *it; ++it) {
            shown << (*it)->text(0);
            // Nodes without children have nothing to expand and pass; each parent must be open.
            expanded &= (*it)->childCount() == 0 || (*it)->isExpanded();
        }
        QCOMPARE(shown.size(), int(SummaryTree::NodeCount));
        QCOMPARE(shown.last(), "Ključeva u listi:              40");
        QVERIFY(expanded);
        QCOMPARE(window.keysGrid()->model()->rowCount(), 40);
        QCOMPARE(window.keysGrid()->currentIndex().row(), 0);
        QCOMPARE(window.gauge()->value(), 0);
        QVERIFY(!window.actConnect->isEnabled());
        QVERIFY(window.actDisconnect->isEnabled());
        QVERIFY(window.actKeysDeleteOne->isEnabled());
        QVERIFY(!window.actWriteKeysTable->isEnabled());
        QVERIFY(link->isClosed());

        // A click on the owner title sorts the rows by owner.
        QHeaderView* header = window.keysGrid()->horizontalHeader();
        // The header needs its real layout and a visible window before section positions can be
        // used and a click arrives.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Five pixels in from the left edge of the owner section and at half height, so that the
        // click lands on the title and not on the border between sections.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(KeyTable::OwnerColumn) + 5,
                                 header->height() / 2));
        const QAbstractItemModel* model = window.keysGrid()->model();
        // Comparing neighbours with <= is enough to prove the order, and equal owners are expected
        // because 40 keys share 26 letters.
        for (int row = 1; row < model->rowCount(); ++row)
            QVERIFY(model->index(row - 1, KeyTable::OwnerColumn).data().toString() <=
                    model->index(row, KeyTable::OwnerColumn).data().toString());

        // The next connect fails half-way through the key memory and leaves it Disconnected.
        window.actDisconnect->trigger();
        feedback.lines.clear();
        // Replaces the earlier handler. The table was emptied by the disconnect, so the count
        // starts from zero and passes 10 only after some blocks of this second connect.
        feedback.onProcessEvents = [&] {
            if (window.keysTable().rowCount() > 10)
                device.unplug();
        };
        window.actConnect->trigger();
        QCOMPARE(feedback.lines, QStringList({"message: SndRcv: SendDelay Error!", "beep"}));
        QVERIFY(window.isEnabled());
        QVERIFY(window.actConnect->isEnabled());
        QVERIFY(!window.actDisconnect->isEnabled());
        QCOMPARE(window.treeView()->topLevelItemCount(), 0);
        // The model pointer was taken before the disconnect, so the grid has to keep the same
        // model object through disconnect and reconnect.
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(window.gauge()->value(), 0);
    }

    // Every exchange and pipe open of a full connect, failed in turn.
    void faultSweep_data()
    {
        QTest::addColumn<Fault::Kind>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("messages");
        const QString send = "message: SndRcv: SendDelay Error!";
        const QString receive = "message: SndRcv: ReceiveDelay Error!";
        const QString code121 = "message: Error Code :121";
        QTest::newRow("write, device gone") << Fault::Kind::FailWrite << 6 << QStringList{send};
        QTest::newRow("write, other error")
            << Fault::Kind::FailWrite << 121 << QStringList{send, code121};
        QTest::newRow("read, device gone") << Fault::Kind::FailRead << 6 << QStringList{receive};
        QTest::newRow("read, other error")
            << Fault::Kind::FailRead << 121 << QStringList{receive, code121};
        QTest::newRow("short reply")
            << Fault::Kind::ShortReply << 0
            << QStringList{"message: SndRcv: Incorrect Receive Length Error!"};
        QTest::newRow("long reply")
            << Fault::Kind::LongReply << 0
            << QStringList{"message: SndRcv: Incorrect Receive Length Error!"};
        QTest::newRow("unplugged") << Fault::Kind::Unplug << 0 << QStringList{send};
        // Key memory replies carry no echo: only the seven commands before them can fail so.
        QTest::newRow("wrong echo")
            << Fault::Kind::WrongEcho << 0 << QStringList{"error: Error: Wrong ID 0"};
        QTest::newRow("pipe refused")
            << Fault::Kind::RefuseOpen << 0 << QStringList{"error: SndRcv: Pipe Error!"};
    }

    void faultSweep()
    {
        QFETCH(Fault::Kind, kind);
        QFETCH(int, code);
        QFETCH(QStringList, messages);
        // A separate copy, because connectTo works on the device member and a fault may unplug
        // that one. Each round starts again from this intact device.
        const Device keys = deviceWithKeys(300);
        // A run without faults comes first to learn how many exchanges and pipe opens there are;
        // these totals set the length of the sweep.
        QVERIFY(connectTo(keys));
        const int exchanges = backend->exchanges();
        const int opens = backend->opens();
        QCOMPARE(exchanges, 327);
        // A refused pipe is counted in opens, a wrong echo stops at the seven commands, and the
        // other kinds cover all 327 exchanges.
        const int last = kind == Fault::Kind::RefuseOpen  ? opens
                         : kind == Fault::Kind::WrongEcho ? 7
                                                          : exchanges;
        // Fault positions count from 1, so at = 1 breaks the first exchange or open and at = last
        // the final one.
        for (int at = 1; at <= last; ++at) {
            // Qt Test has called this only once for the whole row. Without the reset, feedback
            // lines from earlier rounds would be compared again.
            init();
            // Goes into each failure message, since the data row alone would not tell which round
            // failed.
            const QByteArray where = "fault at " + QByteArray::number(at);
            QVERIFY2(!connectTo(keys, {Fault{kind, at, code}}), where);
            QVERIFY2(feedback.lines == messages + QStringList{"beep"},
                     where + ": " + feedback.lines.join(" | ").toUtf8());
            QVERIFY2(view.state == ConnectView::State::Disconnected && view.enabled, where);
            QVERIFY2(tree.count() == 0 && table.rowCount() == 0, where);
            QVERIFY2(link->isClosed() && backend->openPipes() == 0, where);
        }
    }
};

// The tests use widgets, so the main function made here has to create a full QApplication. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestConnectSequence)
#include "test_ConnectSequence.moc"
