/*
 * Drives the building register model without a window and checks what it holds, shows and writes.
 * Each test loads the same two-key register with reset, changes it through the model's calls, then
 * compares either single cells or the whole register. Adding, editing and reporting keys answer
 * with a text: empty means done, anything else is the refusal shown to the operator, and a refused
 * call must leave the register equal to a fresh smallRegister(). All tests share one temporary
 * directory, so each test keeps to file names of its own there.
 */
#include "building/BuildingRegisterModel.h"
#include "keys/iButton.h"
#include "support/BuildingKeys.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using enum EntranceState;

// Built anew on each call, so it serves both as the starting register and as the expected value
// after a refusal. States stand in entrance order: Petar is active at "Ulaz A" and inactive in
// "Garaza", Đurđa is not stored at the first and active at the second, which puts all three states
// in the four cells.
BuildingRegister smallRegister()
{
    return {{QStringLiteral("Ulaz A"), QStringLiteral("Garaza")},
            {{Petar, QStringLiteral("Petar Petrović"), 12, {Active, Inactive}, {}},
             {Djurdja, QStringLiteral("Đurđa Šćekić"), 7, {NotStored, Active}, {}}}};
}

// A key as an entrance's own table lists it. An inactive key is still a row there, with an empty
// status; a key that is not stored has no row.
KeyRecord row(const QString& keyId, const QString& owner, int apartment, bool active = true)
{
    return {keyId, owner, apartment, active ? ActiveStatus : QString()};
}

} // namespace

class TestBuildingRegisterModel : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Only joins the path; neither the file nor any folder in the name is created.
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }

private slots:
    // A cell shows the key's state at the entrance as checked, partly checked or unchecked,
    // and a click on it changes what the register saves.
    void entranceCellsHaveThreeStates()
    {
        BuildingRegisterModel model;
        // The path given to reset is where a later save would go. Loading this way counts as
        // unmodified although nothing has been written.
        model.reset(smallRegister(), file("cells.csv"));
        QVERIFY(!model.isModified());
        // ID, owner and apartment, then one column for each of the two entrances, then the note: 3
        // + 2 + 1 = 6.
        QCOMPARE(model.columnCount(), 6);
        const auto cell = [&](int r, int entrance) {
            return model.index(r, model.entranceColumn(entrance));
        };
        QCOMPARE(cell(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QCOMPARE(cell(0, 1).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
        QCOMPARE(cell(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        QVERIFY(model.flags(cell(1, 0)) & Qt::ItemIsUserTristate);
        QVERIFY(!(model.flags(model.index(0, BuildingRegisterModel::OwnerColumn)) &
                  Qt::ItemIsUserCheckable));

        // Partly checked is saved as inactive and unchecked as not stored. Đurđa goes from
        // {NotStored, Active} to {Inactive, Active}, Petar from {Active, Inactive} to {Active,
        // NotStored}.
        QVERIFY(model.setData(cell(1, 0), Qt::PartiallyChecked, Qt::CheckStateRole));
        QVERIFY(model.setData(cell(0, 1), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(model.isModified());
        QCOMPARE(model.reg().keys[1].states, QList<EntranceState>({Inactive, Active}));
        QCOMPARE(model.reg().keys[0].states, QList<EntranceState>({Active, NotStored}));
        QCOMPARE(model.headerData(model.noteColumn(), Qt::Horizontal).toString(),
                 QStringLiteral("Napomena"));
    }

    void addKey_data()
    {
        QTest::addColumn<QString>("keyId");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("apartment");
        // A refusal is only a fragment of the expected message, looked for with contains.
        QTest::addColumn<QString>("refusal"); // empty: added

        QTest::newRow("new resident") << Cedomir << "Čedomir Lazić" << 3 << "";
        QTest::newRow("lower case is the same key")
            << Petar.toLower() << "Neko" << 1 << "Ključ AF-000000598E15-01 je već u registru";
        // The first group of an ID is a check byte over the rest. 0A belongs to the ID ending in
        // 01, so with 02 at the end it no longer matches.
        QTest::newRow("wrong check byte") << "0A-000000000001-02"
                                          << "Neko" << 1 << "neispravan ID ključa";
        // The first value past the upper limit of 250.
        QTest::newRow("apartment out of range") << Cedomir << "Neko" << 251 << "nije od 0 do 250";
        QTest::newRow("owner the device cannot store")
            << Cedomir << "Ωmega" << 1 << "ne može da sačuva";
        // 31 characters, one more than the limit, all of them plain letters so that only the
        // length can be refused.
        QTest::newRow("owner too long") << Cedomir << QString(31, u'x') << 1 << "duži od 30";
    }

    // The entrance checks of the dialog become the key's cells; a refused key leaves the
    // register as it was and names the reason without a line and column.
    void addKey()
    {
        QFETCH(QString, keyId);
        QFETCH(QString, owner);
        QFETCH(int, apartment);
        QFETCH(QString, refusal);
        BuildingRegisterModel model;
        model.reset(smallRegister(), file("add.csv"));
        // Attached after reset, so signals from loading the register are not counted.
        QSignalSpy modified(&model, &BuildingRegisterModel::modifiedChanged);
        const QString result =
            model.addKey({keyId, owner, apartment, {Active, NotStored}, QStringLiteral("novi")});
        if (!refusal.isEmpty()) {
            QVERIFY2(result.contains(refusal), qPrintable(result));
            // "red " opens the messages of the file reader, which point to a line and column. A
            // key typed in the dialog has no such place.
            QVERIFY(!result.startsWith(QStringLiteral("red ")));
            QCOMPARE(model.reg(), smallRegister());
            QVERIFY(!model.isModified());
            return;
        }
        QVERIFY2(result.isEmpty(), qPrintable(result));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.reg().keys.back(),
                 RegisterKey({keyId, owner, apartment, {Active, NotStored}, "novi"}));
        // The register went from clean to modified once, so one signal is due for the whole
        // addition.
        QCOMPARE(modified.count(), 1);
    }

    void lostAndReplace_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("lost") << ""
                              << "";
        // A replacement ID may be typed in lower case; the new row is compared with the ID as
        // Cedomir spells it.
        QTest::newRow("replaced") << Cedomir.toLower() << "";
        QTest::newRow("replaced by a key already there") << Djurdja << "već u registru";
        QTest::newRow("replaced by no key") << "AF-12"
                                            << "nije ispravan ID ključa";
    }

    // A lost key stays stored, inactive everywhere, so it can be switched on again; its
    // replacement opens exactly the doors it opened.
    void lostAndReplace()
    {
        QFETCH(QString, replacement);
        QFETCH(QString, refusal);
        BuildingRegisterModel model;
        model.reset(smallRegister(), file("lost.csv"));
        // A day above 12 cannot be mistaken for a month, so the note also proves the order of day
        // and month.
        const QDate date(2026, 12, 21);
        const QString result = model.reportLost(0, date, replacement);
        if (!refusal.isEmpty()) {
            QVERIFY2(result.contains(refusal), qPrintable(result));
            // A bad replacement refuses the whole report: the old key must not be left switched
            // off without a successor.
            QCOMPARE(model.reg(), smallRegister());
            return;
        }
        QVERIFY2(result.isEmpty(), qPrintable(result));
        const RegisterKey& lost = model.reg().keys[0];
        QCOMPARE(lost.states, QList<EntranceState>({Inactive, Inactive}));
        QCOMPARE(lost.note, QStringLiteral("Izgubljen 21.12.2026."));
        QVERIFY(IsLost(lost));
        // The replacement is inserted right after the lost key, at row 1, and moves Đurđa to row
        // 2. Petar's {Active, Inactive} becomes {Active, NotStored} for it: a door the old key did
        // not open is not stored for the new one.
        QCOMPARE(model.rowCount(), replacement.isEmpty() ? 2 : 3);
        if (!replacement.isEmpty())
            QCOMPARE(model.reg().keys[1],
                     RegisterKey(
                         {Cedomir, QStringLiteral("Petar Petrović"), 12, {Active, NotStored}, {}}));
    }

    // What the window saves, the reader gives back whole, through a new file too.
    void saveAndReopenEqual()
    {
        BuildingRegisterModel model;
        model.reset(smallRegister(), file("first.csv"));
        // Merges a third entrance by key ID. Đurđa is known and inactive there, so her row gains
        // Inactive; Petar is not in the table and gets NotStored; Extra is new and is appended
        // with NotStored at the two older entrances.
        QVERIFY(model
                    .addEntrance(QStringLiteral("Ulaz B"),
                                 {row(Djurdja, QStringLiteral("Đurđa Šćekić"), 7, false),
                                  row(Extra, QStringLiteral("Novak"), 9)})
                    .isEmpty());
        // The note holds a semicolon, which separates the fields of the file, and double quotes,
        // so the writer has to escape it and the reader has to undo that.
        QVERIFY(model
                    .editKey(0, QStringLiteral("Petar P."), 13, QStringLiteral("; \"x\""),
                             model.reg().keys[0].states)
                    .isEmpty());
        QString reason;
        // Saving under another path also makes that path the model's own.
        QVERIFY2(model.save(&reason, file("second.csv")), qPrintable(reason));
        QVERIFY(!model.isModified());
        QCOMPARE(model.path(), file("second.csv"));

        BuildingRegisterModel reopened;
        QCOMPARE(reopened.open(file("second.csv")), QString());
        QCOMPARE(reopened.reg(), model.reg());
        QVERIFY(!reopened.isModified());
        QCOMPARE(reopened.reg().entrances.back(), QStringLiteral("Ulaz B"));
        QCOMPARE(reopened.reg().keys[1].states,
                 QList<EntranceState>({NotStored, Active, Inactive}));
        QCOMPARE(reopened.reg().keys[2].states,
                 QList<EntranceState>({NotStored, NotStored, Active}));
        // first.csv was only named in reset; the save went to the new path alone.
        QVERIFY(!QFile::exists(file("first.csv")));
    }

    // A file the reader refuses leaves the open register as it was and says where it failed.
    void openRefusalKeepsTheRegister()
    {
        QFile bad(file("bad.csv"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("ID ključa;Vlasnik ključa;Stan br.;Ulaz A\r\nAF-000000598E15-01;P;12;X\r\n");
        bad.close();
        BuildingRegisterModel model;
        model.reset(smallRegister(), file("kept.csv"));
        // The 17 characters are exactly the place prefix with its trailing space; the wording
        // after it is left open.
        QCOMPARE(model.open(bad.fileName()).left(17), QStringLiteral("red 2, kolona 4: "));
        QCOMPARE(model.reg(), smallRegister());
        // The path must stay too, or the next save would write the kept register over the refused
        // file.
        QCOMPARE(model.path(), file("kept.csv"));
    }

    void entranceHeaders()
    {
        BuildingRegisterModel model;
        model.reset(smallRegister(), file("headers.csv"));
        const auto header = [&](int entrance) {
            return model.headerData(model.entranceColumn(entrance), Qt::Horizontal).toString();
        };
        QCOMPARE(header(0), QStringLiteral("Ulaz A\nnije proveren"));
        const QDate date(2026, 12, 21);
        // The table matches the register: Petar is active at this entrance and Đurđa is not stored
        // there, so nothing is waiting.
        model.setEntranceSeen(0, {row(Petar, QStringLiteral("Petar Petrović"), 12)}, date);
        QCOMPARE(header(0), QStringLiteral("Ulaz A\nusklađen 21.12.2026."));
        // The garage holds Petar active (to be switched off), an unknown key (to go) and
        // lacks Đurđa (to be added).
        model.setEntranceSeen(1,
                              {row(Petar, QStringLiteral("Petar Petrović"), 12),
                               row(Extra, QStringLiteral("Novak"), 9)},
                              date);
        QCOMPARE(header(1), QStringLiteral("Garaza\nčeka: +1 −1 ~1"));
        model.removeKey(0);
        // The model remembers the table last seen at the entrance. With Petar gone from the
        // register, his row there is now one to delete, without the table being given again.
        QCOMPARE(header(0), QStringLiteral("Ulaz A\nčeka: +0 −1 ~0"));
    }

    void unsavedEditsQuestion_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        // The answer is Cancel on purpose: if the question were asked after all, the window would
        // stay open and the row would fail.
        QTest::newRow("nothing edited")
            << false << int(UnsavedAnswer::Cancel) << false << true << false;
        QTest::newRow("save") << true << int(UnsavedAnswer::Save) << true << true << true;
        QTest::newRow("discard") << true << int(UnsavedAnswer::Discard) << true << true << false;
        QTest::newRow("cancel") << true << int(UnsavedAnswer::Cancel) << true << false << false;
    }

    void unsavedEditsQuestion()
    {
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        const QString path = file("unsaved.csv");
        // The rows share one path, so a file written by the "save" row would otherwise make
        // "discard" look saved.
        QFile::remove(path);
        BuildingRegisterModel model;
        model.reset(smallRegister(), path);
        if (edited)
            model.removeKey(1);
        bool wasAsked = false;
        QString reason;
        QCOMPARE(SettleUnsavedEdits(
                     model,
                     [&] {
                         wasAsked = true;
                         return UnsavedAnswer(answer);
                     },
                     &reason),
                 closes);
        QCOMPARE(wasAsked, asked);
        // Neither reset nor removeKey writes the file, so its existence shows whether the question
        // led to a save.
        QCOMPARE(QFile::exists(path), saved);
    }

    // A save that cannot be written keeps the edits and the question.
    void failedSaveKeepsTheEdits()
    {
        BuildingRegisterModel model;
        // The folders do not exist and are not created by the save, so it fails at writing.
        model.reset(smallRegister(), file("missing/folder/reg.csv"));
        model.removeKey(0);
        QString reason;
        // The answer is Save, yet the result is false: the window may not close on edits that did
        // not reach the file.
        QVERIFY(!SettleUnsavedEdits(
            model, [] { return UnsavedAnswer::Save; }, &reason));
        QVERIFY(!reason.isEmpty());
        QVERIFY(model.isModified());
    }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestBuildingRegisterModel)
#include "test_BuildingRegisterModel.moc"
