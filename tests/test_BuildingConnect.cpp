#include "building/EntranceTable.h"
#include "device/UploadBackup.h"
#include "device/mpusb.h"
#include "gui/building/BuildingWindow.h"
#include "gui/device/WriteDevice.h"
#include "gui/keys/KeyOwnerFields.h"
#include "gui/main/BuildingControl.h"
#include "gui/main/MainWindow.h"
#include "gui/settings/NewIdentification.h"
#include "keys/iButton.h"
#include "sim/SimulatedBackend.h"
#include "support/BuildingKeys.h"
#include "support/RecordingFeedback.h"
#include "support/SimulatedKeys.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

using enum EntranceState;

// Status is fixed to ActiveStatus, so two rows made here for the same key can differ in owner and
// apartment alone.
KeyRecord row(const QString& keyId, const QString& owner, int apartment)
{
    return {keyId, owner, apartment, ActiveStatus};
}

// These three rows carry the same owners and apartments as twoEntrances(). A device filled with
// exactly the rows of one entrance is therefore in line with the register, and a test makes a
// difference by building its own row.
const KeyRecord PetarRow = row(Petar, QStringLiteral("Petar Petrović"), 12);
const KeyRecord DjurdjaRow = row(Djurdja, QStringLiteral("Đurđa Šćekić"), 7);
const KeyRecord CedomirRow = row(Cedomir, QStringLiteral("Čedomir Lazić"), 3);

// Ulaz A: Petar and Čedomir; the garage: Petar and Đurđa.
BuildingRegister twoEntrances()
{
    // Positions matter, because tests index into them: keys 0, 1 and 2 are Petar, Đurđa and
    // Čedomir, and entrances 0 and 1 are Ulaz A and Garaza. Each key's state list has one entry
    // per entrance in that same order, so {NotStored, Active} puts Đurđa in the garage alone.
    return {{QStringLiteral("Ulaz A"), QStringLiteral("Garaza")},
            {{Petar, PetarRow.Owner, 12, {Active, Active}, {}},
             {Djurdja, DjurdjaRow.Owner, 7, {NotStored, Active}, {}},
             {Cedomir, CedomirRow.Owner, 3, {Active, NotStored}, {}}}};
}

} // namespace

// Makes the types known to Qt's meta-type system, which addColumn and QFETCH go through. The macro
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(KeyRecord)
Q_DECLARE_METATYPE(std::optional<int>)

class TestBuildingConnect : public QObject
{
    Q_OBJECT

    sim::Device device;
    // Shared by the link and the window, so what both report ends up in one list in the order it
    // happened. It also supplies the answers to questions.
    RecordingFeedback feedback;
    std::unique_ptr<sim::SimulatedBackend> backend;
    std::unique_ptr<Link> link;
    std::unique_ptr<QTemporaryDir> documents;
    // Declared last so that it is destroyed first: it is built on the link and works in the
    // temporary folder.
    std::unique_ptr<TmainForm> window;

    // A window started with the register as the one file of its folder "Zgrada", on a device
    // of this identification holding these rows.
    void start(const QByteArray& identification, const QList<KeyRecord>& onDevice)
    {
        // Replaces the whole device, so a test that needs a further setting, such as a key at the
        // reader, must make it after start().
        device = InstalledDevice();
        device.identification = identification;
        for (int slot = 0; slot < onDevice.size(); ++slot)
            PutKey(device, slot, onDevice[slot]);
        backend = std::make_unique<sim::SimulatedBackend>(device);
        link = std::make_unique<Link>(*backend, feedback);
        documents = std::make_unique<QTemporaryDir>();
        const QString folder = documents->path() + u'/' + TmainForm::DataFolderName + u'/' +
                               TmainForm::BuildingFolderName;
        QVERIFY(QDir().mkpath(folder));
        // The register has to be on disk before FormCreate(), which is given the folder's root and
        // loads the file from it.
        QVERIFY(WriteBuildingRegister(folder + QStringLiteral("/Bulevar.csv"), twoEntrances()));
        window = std::make_unique<TmainForm>(*link, feedback);
        window->FormCreate(documents->path());
        // Confirms that the register survives writing and reading unchanged. Later checks that
        // nothing changed compare with twoEntrances() and rely on this.
        QCOMPARE(building().model().reg(), twoEntrances());
        QCOMPARE(building().statusPanel()->text(), QStringLiteral("Zgrada: Bulevar.csv"));
    }

    BuildingControl& building() { return window->building(); }

    // Takes an entrance's index in the register, not a table column; entranceColumn() translates
    // it. The text is the entrance's name, a line break and its state.
    QString header(int entrance)
    {
        const BuildingRegisterModel& model = building().model();
        return model.headerData(model.entranceColumn(entrance), Qt::Horizontal).toString();
    }

    // The upload as the operator starts it, once the table was changed.
    void upload()
    {
        // The window is the dialog's parent and deletes it, so the dialog lives until
        // window.reset() at the latest.
        auto* dialog = new TfrmWriteDevice(*link, feedback, window->uploadHost(), window.get());
        QTest::mouseClick(dialog->findChild<QPushButton*>("btnWriteData"), Qt::LeftButton);
    }

private slots:
    // The register's name and the sharing's state in the status bar leave the program's
    // version its whole text.
    void versionStaysWholeBesideTheRegister_data()
    {
        QTest::addColumn<QString>("syncState");
        QTest::newRow("register") << QString();
        QTest::newRow("register and sharing")
            << QStringLiteral("Nije sinhronizovano: 3 izmene čeka (kancelarija nije dostupna)");
    }

    void versionStaysWholeBesideTheRegister()
    {
        QFETCH(QString, syncState);
        start("Ulaz A", {});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        if (!syncState.isEmpty()) {
            auto* sync = window->findChild<QToolButton*>(QStringLiteral("btnSyncState"));
            sync->setText(syncState);
            sync->show();
        }
        const auto* version = window->findChild<QLabel*>(QStringLiteral("StatusBar1Version"));
        QTRY_VERIFY(version->width() >= version->sizeHint().width());
        QVERIFY(building().statusPanel()->isVisible());
    }

    // Qt Test calls this after each test function and each data row.
    void cleanup()
    {
        // The window goes first, while the link and the folder it was opened with still exist; the
        // next start() replaces those.
        window.reset();
        // Clears recorded lines and also unused answers, such as the Yes queued in rows where no
        // question comes, so they can't answer a question in the next test.
        feedback = {};
    }

    void questionAtConnect_data()
    {
        QTest::addColumn<QByteArray>("identification");
        QTest::addColumn<QList<KeyRecord>>("onDevice");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<KeyRecord>>("table");

        const QString question =
            QStringLiteral("confirm message: Registar zgrade: za ulaz „Ulaz A“ čeka Novih: 1, "
                           "obrisanih: 1, izmenjenih: 1.\r\rDa li želite da u tabelu učitate "
                           "listu ovog ulaza iz registra?");
        // The device holds Petar with another apartment and an unknown key, lacks Čedomir.
        const KeyRecord movedPetar = row(Petar, PetarRow.Owner, 14);
        // Against Ulaz A this gives one of each difference: Čedomir is missing (new 1), the Extra
        // key is not in the register (deleted 1) and Petar has apartment 14 instead of 12 (changed
        // 1).
        const QList<KeyRecord> differing = {row(Extra, QStringLiteral("Novak"), 9), movedPetar};
        // Petar keeps his place relative to the device's list and Čedomir, whom the device lacks,
        // follows him. The Extra key drops out.
        QTest::newRow("differs, Yes: the entrance's table in the device's order")
            << QByteArray("Ulaz A") << differing << true << QStringList{"beep", question}
            << QList<KeyRecord>{PetarRow, CedomirRow};
        QTest::newRow("differs, No: the device's table")
            << QByteArray("Ulaz A") << differing << false << QStringList{"beep", question}
            << differing;
        // Yes is queued here although nothing may ask; if a question did come, the recorded lines
        // would have more than the beep.
        QTest::newRow("in line: no question")
            << QByteArray("Garaza") << QList<KeyRecord>{DjurdjaRow, PetarRow} << true
            << QStringList{"beep"} << QList<KeyRecord>{DjurdjaRow, PetarRow};
        QTest::newRow("not in the register: no question")
            << QByteArray("Ulaz C") << QList<KeyRecord>{PetarRow} << true << QStringList{"beep"}
            << QList<KeyRecord>{PetarRow};
    }

    void questionAtConnect()
    {
        QFETCH(QByteArray, identification);
        QFETCH(QList<KeyRecord>, onDevice);
        QFETCH(bool, yes);
        QFETCH(QStringList, lines);
        QFETCH(QList<KeyRecord>, table);
        start(identification, onDevice);
        feedback.confirmations = {yes};
        window->actConnectExecute();
        QCOMPARE(feedback.lines, lines);
        QCOMPARE(window->keysTable().records(), table);
        // Writing is enabled just when the question was asked and accepted, for then the table
        // differs from the device. After No, or with no question, the table is what the device
        // holds and there is nothing to write.
        QCOMPARE(window->actWriteKeysTable->isEnabled(), lines.size() > 1 && yes);
        const QString status = window->findChild<QLabel*>("StatusBar1Hint")->text();
        // Compares two conditions, so the hint must appear for Ulaz C and must be absent for the
        // other entrances. The same holds for the adopt action below.
        QCOMPARE(status == QStringLiteral("Ulaz „Ulaz C“ nije u registru zgrade."),
                 identification == "Ulaz C");
        QCOMPARE(building().actBuildingAdoptEntrance->isEnabled(), identification == "Ulaz C");
    }

    void adoptEntrance_data()
    {
        QTest::addColumn<QList<KeyRecord>>("onDevice");
        // The answer is the index of the chosen button: 0 for the register's values, 1 for the
        // entrance's, and no value for a cancelled question.
        QTest::addColumn<std::optional<int>>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("adopted");
        QTest::addColumn<int>("petarApartment");
        QTest::addColumn<QString>("state"); // of the new entrance's header

        // A key new to the register comes before Petar, whom the device has in another
        // apartment; Čedomir is as the register has him.
        const QList<KeyRecord> moved = {row(Extra, QStringLiteral("Novak"), 9),
                                        row(Petar, PetarRow.Owner, 14), CedomirRow};
        // Petar stays at 12 in the register while the device has 14, so the new entrance waits for
        // one change. The Extra key is taken over as active and Čedomir already agrees, hence +0
        // and −0.
        QTest::newRow("the register's values win")
            << moved << std::optional<int>(0) << true << true << 12 << "čeka: +0 −0 ~1";
        // The register takes 14 from the device, so nothing is left to send and the new entrance
        // is in line at once.
        QTest::newRow("the entrance's values win")
            << moved << std::optional<int>(1) << true << true << 14 << "usklađen";
        QTest::newRow("cancelled: nothing changes")
            << moved << std::optional<int>() << true << false << 12 << "";
        // A key the register doesn't know is no conflict. The empty answer would cancel if a
        // question were asked, so adoption succeeding also shows that none was.
        QTest::newRow("no conflict: no question")
            << QList<KeyRecord>{row(Extra, QStringLiteral("Novak"), 9), PetarRow}
            << std::optional<int>() << false << true << 12 << "usklađen";
    }

    // "Dodaj ovaj ulaz u registar" for a device that is not an entrance: its conflicts with
    // the register are put to the operator before the register changes.
    void adoptEntrance()
    {
        QFETCH(QList<KeyRecord>, onDevice);
        QFETCH(std::optional<int>, answer);
        QFETCH(bool, asked);
        QFETCH(bool, adopted);
        QFETCH(int, petarApartment);
        QFETCH(QString, state);
        start("Ulaz C", onDevice);
        window->actConnectExecute();
        // Drops the beep of the connect, leaving just what the adoption itself says.
        feedback.lines.clear();
        feedback.choices = {answer};
        building().actBuildingAdoptEntrance->trigger();

        QStringList lines;
        if (asked)
            lines << QStringLiteral("choose warning: Registar zgrade: ulaz „Ulaz C“ ima druge "
                                    "vlasnike ili stanove za ove ključeve:\rSukob: ") +
                         Petar +
                         QStringLiteral(" — Ulaz A: Petar Petrović, stan 12; Garaza: Petar "
                                        "Petrović, stan 12; Ulaz C: Petar Petrović, stan 14"
                                        "\r\rIzaberite čije vrednosti važe. [Vrednosti "
                                        "&registra | Vrednosti &ovog ulaza]");
        QCOMPARE(feedback.lines, lines);
        const BuildingRegisterModel& model = building().model();
        QCOMPARE(model.isModified(), adopted);
        if (!adopted) {
            QCOMPARE(model.reg(), twoEntrances());
            QVERIFY(building().actBuildingAdoptEntrance->isEnabled());
            return;
        }
        const BuildingRegister& reg = model.reg();
        QCOMPARE(reg.entrances.back(), QStringLiteral("Ulaz C"));
        QCOMPARE(reg.keys[0].apartment, petarApartment);
        // The new key is appended after the existing ones although it is first on the device. It
        // is NotStored for the two old entrances and Active for the third.
        QCOMPARE(
            reg.keys.back(),
            RegisterKey({Extra, QStringLiteral("Novak"), 9, {NotStored, NotStored, Active}, {}}));
        QCOMPARE(EntranceRows(reg, 2).size(), onDevice.size());
        // Compares the start of the text, because an entrance in line also shows a date after its
        // state.
        QVERIFY2(header(2).startsWith(QStringLiteral("Ulaz C\n") + state), qPrintable(header(2)));
        QVERIFY(!building().actBuildingAdoptEntrance->isEnabled());
    }

    void unfinishedUploadBeforeTheEntrance_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("Yes: the kept table, no entrance question") << true;
        QTest::newRow("No: the entrance question follows") << false;
    }

    // A device of an entrance that differs, whose last upload was left unsent: the interrupted
    // upload is asked first; once its table is back, the register's is not offered over it.
    void unfinishedUploadBeforeTheEntrance()
    {
        QFETCH(bool, restore);
        start("Ulaz A", {PetarRow});
        const QList<KeyRecord> kept = {PetarRow, row(Extra, QStringLiteral("Novak"), 9)};
        // Stored before the connect, under the name the device identifies itself with, so that the
        // connect finds it.
        QVERIFY(KeepUnsentTable(feedback, window->BackupFolder(), QStringLiteral("Ulaz A"),
                                QDateTime({2026, 12, 1}, {9, 30}), kept, {1, 0, 0}));
        // Answers are used in order: the first goes to the interrupted upload, the second to the
        // entrance question, which comes just when the first was No.
        feedback.confirmations = {restore, true};
        window->actConnectExecute();
        QStringList lines = {"beep",
                             QStringLiteral("confirm warning: Izmene liste ključeva ovog "
                                            "uređaja od 01.12.2026. 09:30 nisu upisane u "
                                            "uređaj.\r\rDa li želite da ih učitate u tabelu?")};
        if (!restore)
            lines << QStringLiteral("confirm message: Registar zgrade: za ulaz „Ulaz A“ čeka "
                                    "Novih: 1, obrisanih: 0, izmenjenih: 0.\r\rDa li želite da u "
                                    "tabelu učitate listu ovog ulaza iz registra?");
        QCOMPARE(feedback.lines, lines);
        const QList<KeyRecord> entranceTable = {PetarRow, CedomirRow};
        // The two outcomes differ in the second row: the kept table has the Extra key, the
        // entrance's table has Čedomir.
        QCOMPARE(window->keysTable().records(), restore ? kept : entranceTable);
    }

    // Yes, then the upload: the device holds the entrance's table and its header says so,
    // with no question about the register, which already has that table.
    void uploadAfterYesBringsTheEntranceInLine()
    {
        start("Ulaz A", {PetarRow});
        // Before a connect the register has nothing to compare Ulaz A with, so its state is "not
        // checked".
        QCOMPARE(header(0), QStringLiteral("Ulaz A\nnije proveren"));
        feedback.confirmations = {true};
        window->actConnectExecute();
        // Accepting the table changes the window, not the device: the device still lacks Čedomir,
        // so one addition waits until the upload.
        QCOMPARE(header(0), QStringLiteral("Ulaz A\nčeka: +1 −0 ~0"));
        upload();
        // Polling keeps the event loop running, so work that continues after the click can finish
        // before the header is judged.
        QTRY_COMPARE(header(0), QStringLiteral("Ulaz A\nusklađen ") +
                                    QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy.")));
        QVERIFY(!feedback.lines.join(u'\n').contains(EntranceUpdateQuestion));
        QVERIFY(!building().model().isModified());
        // The next start knows it from the journal and the upload's snapshot.
        const QString inLine = header(0);
        // The second window opens on the same folder and does not connect, so the state it shows
        // for Ulaz A must come from what was saved there. The garage, never connected, remains
        // unchecked.
        window = std::make_unique<TmainForm>(*link, feedback);
        window->FormCreate(documents->path());
        QCOMPARE(header(0), inLine);
        QCOMPARE(header(1), QStringLiteral("Garaza\nnije proveren"));
    }

    void handChangeAfterVerifiedUpload_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes: the register takes the entrance's table") << true;
        QTest::newRow("No: the register stays") << false;
    }

    // The operator types a key into the table of an entrance in line and uploads it: asked,
    // the register takes the column, the new key's owner and the changed apartment.
    void handChangeAfterVerifiedUpload()
    {
        QFETCH(bool, yes);
        start("Garaza", {DjurdjaRow, PetarRow});
        window->actConnectExecute();
        QCOMPARE(feedback.lines, QStringList({"beep"})); // the connect's own, no question
        // Đurđa moves from 7 to 8 and Čedomir is added below, so one upload covers both a changed
        // apartment and a key new to this entrance.
        const KeyRecord movedDjurdja = row(Djurdja, DjurdjaRow.Owner, 8);
        window->keysTable().replaceAll({movedDjurdja, PetarRow, CedomirRow});
        // The table was replaced directly instead of through the window's editing, so the window
        // is told of the change here.
        window->KeyTableChanged();
        feedback.confirmations = {yes};
        upload();
        QTRY_VERIFY(
            feedback.lines.contains(QStringLiteral("confirm message: ") + EntranceUpdateQuestion));
        const BuildingRegister& reg = building().model().reg();
        QCOMPARE(reg.keys[1].apartment, yes ? 8 : 7);
        // Čedomir's state for Ulaz A must stay Active whatever the answer; just the garage's entry
        // may change.
        QCOMPARE(reg.keys[2].states, QList<EntranceState>({Active, yes ? Active : NotStored}));
        QCOMPARE(building().model().isModified(), yes);
        // After No the device has moved ahead of the register, so the garage is no longer shown as
        // in line.
        QCOMPARE(header(1).contains(QStringLiteral("usklađen")), yes);
    }

    // The register's key dialog reads the reader of the device the window is connected to,
    // never before the connect, and takes none of the session's master keys; while it is
    // open the main window, with the register window in it, takes no command.
    void keyDialogReadsTheConnectedReader()
    {
        start("Ulaz A", {PetarRow});
        device.readerKey = *KeyIdToRom(Extra);
        // Relies on the trigger returning while the dialog is still open. The visibility check
        // skips a dialog that was closed earlier but not yet deleted; null means that none opened.
        const auto openKeyDialog = [this]() -> BuildingKeyDialog* {
            building().registerWindow().actBuildingAddKey->trigger();
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<BuildingKeyDialog*>(widget);
                    dialog && dialog->isVisible())
                    return dialog;
            }
            return nullptr;
        };
        BuildingKeyDialog* dialog = openKeyDialog();
        QVERIFY(dialog);
        QVERIFY(!window->isEnabled());
        // With no connected device there is no reader to poll, so the timer must stand still.
        QVERIFY(!dialog->findChild<QTimer*>("tmrAutoKey")->isActive());
        dialog->close();
        QVERIFY(window->isEnabled());

        window->actConnectExecute();
        // Extra is now both the key at the reader and a master key, the combination the dialog has
        // to refuse.
        window->deviceSession().MasterKeys = {Extra};
        dialog = openKeyDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QTimer*>("tmrAutoKey")->isActive());
        auto* fields = dialog->findChild<KeyOwnerFields*>();
        // Polls directly instead of waiting for the timer. The second read checks that the refusal
        // holds while the key stays at the reader: the notice is shown and the key field remains
        // empty.
        fields->pollReader();
        fields->pollReader();
        QVERIFY(dialog->findChild<QLabel*>("lblMasterAtReader")->isVisible());
        QVERIFY(dialog->findChild<QLineEdit*>("ledtCRC")->text().isEmpty());
        dialog->close();
    }

    // At the door: a key reported lost in the register window while connected to its entrance
    // is offered at once; the load puts it inactive into the table, and the upload brings the
    // entrance in line.
    void lostKeyReachesTheConnectedEntrance()
    {
        start("Ulaz A", {PetarRow, CedomirRow});
        window->actConnectExecute();
        QCOMPARE(feedback.lines, QStringList({"beep"})); // in line: no question
        QAction* load = building().actBuildingLoadEntrance;
        QVERIFY(!load->isEnabled());
        QCOMPARE(load->shortcut(), QKeySequence(Qt::Key_F5));

        BuildingWindow& registerWindow = building().registerWindow();
        registerWindow.findChild<QTableView*>("tvBuildingKeys")
            ->setCurrentIndex(
                registerWindow.findChild<QTableView*>("tvBuildingKeys")->model()->index(0, 0));
        feedback.confirmations = {true};
        registerWindow.actBuildingLostKey->trigger();
        QVERIFY(load->isEnabled());
        QCOMPARE(window->statusText(), BuildingControl::RegisterChangedText);
        QVERIFY(!window->actWriteKeysTable->isEnabled());
        // A menu's hints pass over it; it stands again once they are gone.
        for (const QString& tip : {QStringLiteral("Izlaz iz programa"), QString()}) {
            QStatusTipEvent hint(tip);
            QApplication::sendEvent(window.get(), &hint);
        }
        QCOMPARE(window->statusText(), BuildingControl::RegisterChangedText);

        load->trigger();
        const KeyRecord lostPetar = {Petar, PetarRow.Owner, 12, {}};
        QCOMPARE(window->keysTable().records(), (QList<KeyRecord>{lostPetar, CedomirRow}));
        QVERIFY(window->actWriteKeysTable->isEnabled());
        QVERIFY(!load->isEnabled());
        upload();
        QTRY_VERIFY2(header(0).startsWith(QStringLiteral("Ulaz A\nusklađen")),
                     qPrintable(header(0)));
        QCOMPARE(window->deviceSession().ConnectedKeys, (QList<KeyRecord>{lostPetar, CedomirRow}));

        // Undone in the register, the entrance has the table back to load; the key table's
        // unsent edits are kept first.
        registerWindow.actBuildingUndo->trigger();
        QCOMPARE(window->statusText(), BuildingControl::RegisterChangedText);
        window->keysTable().replaceAll({lostPetar});
        window->KeyTableChanged();
        load->trigger();
        QCOMPARE(window->keysTable().records(), (QList<KeyRecord>{PetarRow, CedomirRow}));
        const QStringList kept =
            QDir(window->BackupFolder()).entryList({QStringLiteral("Neupisano_*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
    }

    void removalGuard_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No, the default: the device's table stays") << false;
        QTest::newRow("Yes: the entrance's table") << true;
    }

    // A device holding four keys of which the register would take three: the connect's
    // question and the load say how many go, No their default.
    void removalGuard()
    {
        QFETCH(bool, yes);
        const KeyRecord fourth = row(KeyIdFromRom(RomWithCheckByte(0x01, 0x77)), "Novak", 9);
        const QList<KeyRecord> held = {PetarRow, DjurdjaRow, row(Extra, "Marko", 8), fourth};
        start("Ulaz A", held);
        feedback.confirmations = {false};
        window->actConnectExecute();
        const QString warning =
            QStringLiteral("Pažnja: registar bi uklonio 3 od 4 ključa iz uređaja.");
        QCOMPARE(feedback.lines.last(),
                 QStringLiteral("confirm warning: Registar zgrade: za ulaz „Ulaz A“ čeka Novih: 1, "
                                "obrisanih: 3, izmenjenih: 0.\r\rDa li želite da u tabelu "
                                "učitate listu ovog ulaza iz registra?\r\r") +
                     warning);
        QCOMPARE(window->keysTable().records(), held);

        feedback.lines.clear();
        feedback.confirmations = {yes};
        building().actBuildingLoadEntrance->trigger();
        QCOMPARE(feedback.lines,
                 QStringList{QStringLiteral("confirm warning: ") + warning +
                             QStringLiteral("\r\rDa li želite da u tabelu ipak učitate listu "
                                            "ovog ulaza iz registra?")});
        const QList<KeyRecord> entranceTable = {PetarRow, CedomirRow};
        QCOMPARE(window->keysTable().records(), yes ? entranceTable : held);
    }

    // "Registar zgrade" brings the register window back, also from the task bar.
    void showRestoresTheRegisterWindow()
    {
        start("Ulaz A", {});
        building().actBuildingShow->trigger();
        BuildingWindow& registerWindow = building().registerWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&registerWindow));
        registerWindow.showMinimized();
        QTRY_VERIFY(registerWindow.isMinimized());
        building().actBuildingShow->trigger();
        QVERIFY(!registerWindow.isMinimized());
        QVERIFY(registerWindow.isVisible());
    }

    // Each connect says what the register knows of this device, never of the one before.
    void statusBarAfterTwoDevicesInTurn()
    {
        start("Ulaz C", {PetarRow});
        window->actConnectExecute();
        QCOMPARE(window->statusText(), QStringLiteral("Ulaz „Ulaz C“ nije u registru zgrade."));
        window->actDisconnectExecute();
        QCOMPARE(window->statusText(), QString());
        device.identification = "Garaza";
        PutKey(device, 0, DjurdjaRow);
        PutKey(device, 1, PetarRow);
        window->actConnectExecute();
        QCOMPARE(window->deviceSession().Identification, QStringLiteral("Garaza"));
        QCOMPARE(window->statusText(), QString());
    }

    // An entrance's header is in line only while its device is that entrance: renamed, the
    // device is another door, and the entrance it was is not seen any more.
    void headerAfterARename()
    {
        start("Garaza", {DjurdjaRow, PetarRow});
        window->actConnectExecute();
        QVERIFY(header(1).startsWith(QStringLiteral("Garaza\nusklađen")));
        auto* rename = new TfrmNewIdentification(*link, feedback, window->deviceSession(),
                                                 window->summaryTree(), window.get());
        rename->findChild<QLineEdit*>("edtNewIdentification")->setText("Garaza 2");
        QTest::mouseClick(rename->findChild<QPushButton*>("bbtnWriteIdentification"),
                          Qt::LeftButton);
        QCOMPARE(window->deviceSession().Identification, QStringLiteral("Garaza 2"));
        QCOMPARE(header(1), QStringLiteral("Garaza\nnije proveren"));
        QVERIFY(building().actBuildingAdoptEntrance->isEnabled());
    }
};

QTEST_MAIN(TestBuildingConnect)
#include "test_BuildingConnect.moc"
