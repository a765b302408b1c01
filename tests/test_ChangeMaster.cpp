#include "gui/settings/ChangeMaster.h"

#include "device/Access.h"
#include "support/SettingsFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Stands for a slot without a master: the dialog shows it as three empty fields, and a row left
// empty is written as these bytes.
const RomCode EmptyRom{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Three distinct masters with fitting check bytes. The first two are in the device at the start of
// each test; the third is the one to be added.
const RomCode Master1 = ValidRom(0x00000001B81CULL, 0x02);
const RomCode Master2 = ValidRom(0x800012345678ULL, 0x01);
const RomCode Master3 = ValidRom(0x000000598E15ULL, 0xAF);
// The prefix is how the feedback recorder marks a question, and the rest is the question's text.
// The comparison is exact, so the carriage returns between its lines belong to it.
const QString FinalWarning = QStringLiteral(
    "confirm message: Poslednje upozorenje pre pocetka upisa!\r\rDa li ste sigurni da zelite "
    "nastaviti sa upisom?");
// %1 takes the number of the row at fault, 2 or 3.
const QString Incomplete =
    QStringLiteral("message: Master %1 : Popunite do kraja polja za ID kljuca!");
const QString Malformed = QStringLiteral(
    "message: Master %1 : Niste pravilno uneli ID kljuca!\r(ID se sastoji od brojeva i slova "
    "A,B,C,D,E,F)");

// The three fields of a master as the dialog shows them.
QStringList rowOf(const RomCode& rom)
{
    // Cuts the identifier at its hyphens, at positions 2 and 15: A2-00000001B81C-02 gives A2,
    // 00000001B81C and 02.
    const QString id = KeyIdFromRom(rom);
    return {id.left(2), id.mid(3, 12), id.right(2)};
}

} // namespace

// The helpers stand outside the slots section, so Qt Test does not take them for tests. init() and
// cleanup() run around each test and each data row, so every one starts with a fresh device and no
// dialog.
class TestChangeMaster : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsFixture> f;
    // A QPointer because a dialog that closes is deleted later on its own; it then reads as null
    // instead of dangling.
    QPointer<TfrmChangeMaster> dialog;

    // QTRY_VERIFY keeps processing events while it waits, which the read needs, since it starts
    // after the dialog is shown. Lines recorded by that read stay in the feedback until a test
    // clears them.
    void openDialog()
    {
        dialog = new TfrmChangeMaster(f->link, f->feedback, f->tree, &f->mainWindow);
        SettingsFixture::open(dialog.data());
        // The read on showing ends with a beep, whatever it gave.
        QTRY_VERIFY(f->feedback.lines.contains("beep"));
    }

    QLineEdit* field(const QString& name) const
    {
        return SettingsFixture::control<QLineEdit>(dialog, name.toLatin1().constData());
    }
    QPushButton* button(const char* name) const
    {
        return SettingsFixture::control<QPushButton>(dialog, name);
    }

    QStringList row(int number) const
    {
        const QString n = QString::number(number);
        return {field("ledtCRC" + n)->text(), field("ledtSerial" + n)->text(),
                field("ledtFW" + n)->text()};
    }

    // Typed key by key, so upper-casing and the automatic advance take part. Each field is
    // addressed by name, so the text lands there wherever the focus has moved in the meantime. An
    // empty part leaves its field cleared; `parts` needs three entries.
    void typeRow(int number, const QStringList& parts)
    {
        const QString n = QString::number(number);
        const QString names[] = {"ledtCRC" + n, "ledtSerial" + n, "ledtFW" + n};
        for (int i = 0; i < 3; ++i) {
            QLineEdit* edit = field(names[i]);
            edit->clear();
            if (!parts[i].isEmpty())
                QTest::keyClicks(edit, parts[i]);
        }
    }

    // A click on a disabled button does nothing, so this goes no further than the operator could.
    void save() { QTest::mouseClick(button("btnSaveMasters"), Qt::LeftButton); }

    QString focusName() const
    {
        return dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
    }

private slots:
    void init()
    {
        f = std::make_unique<SettingsFixture>();
        f->device.masters = {Master1, Master2, EmptyRom};
        f->device.authorised = true;
    }

    void cleanup()
    {
        // The dialog works with the fixture's link, feedback and tree, so it has to go before
        // them. If it has already been deleted, the pointer is null and the delete does nothing.
        delete dialog;
        f.reset();
    }

    void readOnShowing()
    {
        openDialog();
        QVERIFY(!f->mainWindow.isEnabled());
        // A successful read beeps once, and the end of the read on showing beeps once more. The
        // read started by the button further down gives the single beep, and a failed read on
        // showing gives just the closing one.
        QCOMPARE(f->feedback.lines, (QStringList{"beep", "beep"}));
        QCOMPARE(row(1), rowOf(Master1));
        QCOMPARE(row(2), rowOf(Master2));
        QCOMPARE(row(3), (QStringList{"", "", ""}));
        // The focus waits at the first empty row, where a new master would be typed.
        QCOMPARE(focusName(), QStringLiteral("ledtCRC3"));
        // Master 1 is shown but locked in its three fields, and its clear button is disabled.
        QVERIFY(field("ledtCRC1")->isReadOnly() && field("ledtSerial1")->isReadOnly() &&
                field("ledtFW1")->isReadOnly());
        QVERIFY(!button("btnClr1")->isEnabled());
        QVERIFY(button("btnSaveMasters")->isEnabled());
        const QStringList warning =
            SettingsFixture::control<QPlainTextEdit>(dialog, "Memo1")->toPlainText().split('\n');
        QCOMPARE(warning.size(), 16);
        QCOMPARE(warning[0],
                 QStringLiteral("Paznja!!! Budite oprezni sa promenom MASTER kljuceva!"));
        QCOMPARE(warning[1], QStringLiteral(" "));
        QCOMPARE(warning[8], QString());

        f->feedback.lines.clear();
        QTest::mouseClick(button("btnGetMasters"), Qt::LeftButton);
        QCOMPARE(f->feedback.lines, QStringList{"beep"});
        QVERIFY(f->link.isClosed());
    }

    void focusAfterReadingThreeMasters()
    {
        // With all three slots taken there is no empty row to go to, so the focus lands on the
        // save button instead.
        f->device.masters[2] = Master3;
        openDialog();
        QCOMPARE(row(3), rowOf(Master3));
        QCOMPARE(focusName(), QStringLiteral("btnSaveMasters"));
    }

    void automaticAdvance()
    {
        openDialog();
        QTest::mouseClick(button("btnClr2"), Qt::LeftButton);
        QLineEdit* crc2 = field("ledtCRC2");
        QCOMPARE(focusName(), QStringLiteral("ledtCRC2"));
        // Two characters fill the field, which turns them into capitals and passes the focus on.
        QTest::keyClicks(crc2, "ab");
        QCOMPARE(crc2->text(), QStringLiteral("AB"));
        QCOMPARE(focusName(), QStringLiteral("ledtSerial2"));
        // Sent to whichever widget has the focus, so the digits go astray, and the test fails, if
        // the advance went to the wrong field.
        QTest::keyClicks(dialog->focusWidget(), "0123456789ab");
        QCOMPARE(focusName(), QStringLiteral("ledtFW2"));
        QTest::keyClicks(dialog->focusWidget(), "0c");
        QCOMPARE(field("ledtFW2")->text(), QStringLiteral("0C"));
        QCOMPARE(focusName(), QStringLiteral("ledtCRC3"));
        QTest::keyClicks(dialog->focusWidget(), "1");
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Backspace);
        QCOMPARE(focusName(), QStringLiteral("ledtCRC3")); // emptying never moves the focus
        // The first two fields of row 3 are still empty: the advance depends on the field that was
        // just filled, not on the whole row being complete.
        QTest::keyClicks(field("ledtFW3"), "FF");
        QCOMPARE(focusName(), QStringLiteral("btnSaveMasters"));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("row2");
        QTest::addColumn<QStringList>("row3");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QStringList valid = rowOf(Master3);
        const QStringList none{"", "", ""};
        // A check byte with nothing after it counts as incomplete. The next case, with check byte
        // and serial number but no last pair, counts as malformed instead.
        QTest::newRow("only the check byte")
            << QStringList{"12", "", ""} << none << Incomplete.arg(2) << "ledtCRC2";
        QTest::newRow("no family code")
            << QStringList{valid[0], valid[1], ""} << none << Malformed.arg(2) << "ledtCRC2";
        // Row 2 is malformed and row 3 incomplete, yet row 3 is reported: both rows are checked
        // for completeness before either is checked for its form.
        QTest::newRow("completeness first")
            << QStringList{"12", "0123", ""} << QStringList{"34", "", ""} << Incomplete.arg(3)
            << "ledtCRC3";
        // These are the bytes of an empty slot, but typing them is refused; a row is emptied by
        // clearing it or by entering zeros.
        QTest::newRow("all F is no master")
            << QStringList{"FF", "FFFFFFFFFFFF", "FF"} << none << Malformed.arg(2) << "ledtCRC2";
        // One more than the right check byte is certainly wrong. The mask turns FF + 1 into 00,
        // and the padding keeps a small value at two digits, so the row fails on its check byte
        // and not on its length.
        QTest::newRow("wrong check byte")
            << QStringList{QString::number((Master3[7] + 1) & 0xFF, 16)
                               .rightJustified(2, '0')
                               .toUpper(),
                           valid[1], valid[2]}
            << none << Malformed.arg(2) << "ledtCRC2";
        // The field lets the G in, so it is the check on saving that finds it.
        QTest::newRow("not hexadecimal") << QStringList{valid[0], "0000005G8E15", valid[2]} << none
                                         << Malformed.arg(2) << "ledtCRC2";
        // Row 2 holds a valid master, which lets the check move on to row 3.
        QTest::newRow("serial only in row 3")
            << rowOf(Master2) << QStringList{"", "000000598E15", ""} << Malformed.arg(3)
            << "ledtCRC3";
    }

    void refusals()
    {
        QFETCH(QStringList, row2);
        QFETCH(QStringList, row3);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        openDialog();
        typeRow(2, row2);
        typeRow(3, row3);
        // Counted after the read on opening, so an equal count later shows that the refusal came
        // before anything was sent to the device.
        const int exchanges = f->backend.exchanges();
        f->feedback.lines.clear();
        save();
        QCOMPARE(f->feedback.lines, QStringList{message});
        QCOMPARE(f->backend.exchanges(), exchanges);
        // The focus goes to the first field of the row that the message names.
        QCOMPARE(focusName(), focus);
        QVERIFY(dialog->isVisible());
        QVERIFY(f->link.isClosed());
    }

    void writes_data()
    {
        // sent2 and sent3 are what the device should hold afterwards. `count` includes master 1,
        // so clearing row 2 and leaving row 3 empty gives 1.
        QTest::addColumn<int>("clearRow"); // 0: none
        QTest::addColumn<QStringList>("row3");
        QTest::addColumn<RomCode>("sent2");
        QTest::addColumn<RomCode>("sent3");
        QTest::addColumn<int>("count");
        QTest::newRow("new master 3") << 0 << rowOf(Master3) << Master2 << Master3 << 3;
        QTest::newRow("lower case typed")
            << 0
            << QStringList{rowOf(Master3)[0].toLower(), rowOf(Master3)[1].toLower(),
                           rowOf(Master3)[2].toLower()}
            << Master2 << Master3 << 3;
        // Zeros in all three fields are taken as an empty row and written as EmptyRom, so two
        // masters remain.
        QTest::newRow("all zeros is empty")
            << 0 << QStringList{"00", "000000000000", "00"} << Master2 << EmptyRom << 2;
        QTest::newRow("Brisi row 2") << 2 << QStringList{"", "", ""} << EmptyRom << EmptyRom << 1;
    }

    void writes()
    {
        QFETCH(int, clearRow);
        QFETCH(QStringList, row3);
        QFETCH(RomCode, sent2);
        QFETCH(RomCode, sent3);
        QFETCH(int, count);
        openDialog();
        // Done before row 3 is typed, because the clear button also moves the focus to its own
        // row.
        if (clearRow) {
            QTest::mouseClick(button(QStringLiteral("btnClr%1").arg(clearRow).toLatin1()),
                              Qt::LeftButton);
            QCOMPARE(row(clearRow), (QStringList{"", "", ""}));
            QCOMPARE(focusName(), QStringLiteral("ledtCRC%1").arg(clearRow));
        }
        typeRow(3, row3);
        f->feedback.lines.clear();
        // One prepared answer for the one question expected; without it the question is answered
        // with no, as noToTheFinalWarning() shows.
        f->feedback.confirmations = {true};
        // Connected before saving, since a spy records just the signals sent after it is made.
        QSignalSpy written(dialog.data(), &TfrmChangeMaster::mastersWritten);
        save();
        QCOMPARE(f->feedback.lines, (QStringList{FinalWarning, "beep"}));
        QCOMPARE(f->device.masters[0], Master1);
        QCOMPARE(f->device.masters[1], sent2);
        QCOMPARE(f->device.masters[2], sent3);
        // The session learns the masters the device now opens to, master 1 first.
        QStringList active;
        // Empty slots are skipped and the order of the slots is kept, so the expected list closes
        // its gaps: masters in slots 1 and 3 would give two entries.
        for (const RomCode& master : f->device.masters) {
            if (master != EmptyRom)
                active << KeyIdFromRom(master);
        }
        QCOMPARE(active.size(), count);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().first().toStringList(), active);
        QCOMPARE(f->tree.text(SummaryTree::MasterCount),
                 QStringLiteral("Aktivnih master ključeva:         %1").arg(count));
        QVERIFY(!dialog->isVisible());
        QVERIFY(f->mainWindow.isEnabled());
        QVERIFY(f->link.isClosed());
        // Closing hides the dialog at once, while its deletion comes later; this carries it out,
        // so the pointer can be checked.
        SettingsFixture::deleteClosed();
        QVERIFY(dialog.isNull());
    }

    // Master 1 cannot be edited here: it goes back exactly as the device reported it.
    void masterOneGoesBackAsReported()
    {
        // The XOR changes the check byte for certain, so master 1 would be refused if it went
        // through the checks that rows 2 and 3 get. That the save succeeds shows that the bytes
        // which were read are sent back, not the text of the row.
        RomCode odd = Master1;
        odd[7] ^= 0x55; // a check byte the key identifier check would refuse
        f->device.masters[0] = odd;
        openDialog();
        f->feedback.confirmations = {true};
        save();
        QCOMPARE(f->device.masters[0], odd);
        QCOMPARE(f->tree.text(SummaryTree::MasterCount),
                 QStringLiteral("Aktivnih master ključeva:         2"));
    }

    // No answer is prepared for the question, which counts as a refusal. Nothing is exchanged with
    // the device, and the typed master stays in its row for another attempt.
    void noToTheFinalWarning()
    {
        openDialog();
        typeRow(3, rowOf(Master3));
        const int exchanges = f->backend.exchanges();
        f->feedback.lines.clear();
        save();
        QCOMPARE(f->feedback.lines, QStringList{FinalWarning});
        QCOMPARE(f->backend.exchanges(), exchanges);
        QVERIFY(dialog->isVisible());
        QCOMPARE(row(3), rowOf(Master3));
        QCOMPARE(f->device.masters[2], EmptyRom);
    }

    void failedWrites_data()
    {
        QTest::addColumn<int>("failure"); // 0 unplugged, 1 the write's transfer fails
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("unplugged after opening")
            << 0 << QStringList{FinalWarning, "warning: Uredjaj nije prikljucen na racunar!"};
        QTest::newRow("write fails")
            << 1
            << QStringList{FinalWarning, "message: SndRcv: SendDelay Error!",
                           "message: Error Code :121", "error: Greska pri upisu MASTER-a!"};
    }

    void failedWrites()
    {
        QFETCH(int, failure);
        QFETCH(QStringList, lines);
        openDialog();
        typeRow(3, rowOf(Master3));
        // The fault is set by exchange number, counted from the exchanges made so far, so it has
        // to be placed after the dialog's first read. An offset of 3 lets two exchanges pass and
        // hits the third; a save with more or fewer steps before its write would need another
        // offset.
        if (failure == 0)
            f->device.unplug();
        else // model, access state, then the write
            f->backend.addFault({sim::Fault::Kind::FailWrite, f->backend.exchanges() + 3,
                                 sim::SimulatedBackend::TimeoutError});
        f->feedback.lines.clear();
        f->feedback.confirmations = {true};
        save();
        QCOMPARE(f->feedback.lines, lines);
        QCOMPARE(f->device.masters[2], EmptyRom);
        // The node keeps the text it had before: neither the successful read on opening nor the
        // failed write touches the count, which is set after a successful write.
        QCOMPARE(f->tree.text(SummaryTree::MasterCount), QStringLiteral("node 9"));
        // The dialog stays open with the typed row intact, so the operator can try again, and the
        // main window stays disabled with it.
        QVERIFY(dialog->isVisible());
        QCOMPARE(row(3), rowOf(Master3));
        QVERIFY(f->link.isClosed());
        QVERIFY(!f->mainWindow.isEnabled());
    }

    // Without a successful read master 1 is unknown, so nothing can be written.
    void failedReadLeavesNothingToWrite()
    {
        // Unplugged before opening, so that the read on showing is the one that fails.
        f->device.unplug();
        openDialog();
        QCOMPARE(f->feedback.lines,
                 (QStringList{"warning: Uredjaj nije prikljucen na racunar!", "beep"}));
        QCOMPARE(row(1), (QStringList{"", "", ""}));
        QVERIFY(!button("btnSaveMasters")->isEnabled());
        // The tooltip explains why the save button is disabled, so it has to vanish when the
        // button is enabled again.
        const QString readFirst =
            QStringLiteral("Prvo pročitajte MASTER ključeve (Procitaj MASTER-e)");
        QCOMPARE(button("btnSaveMasters")->toolTip(), readFirst);
        typeRow(3, rowOf(Master3));
        QCOMPARE(focusName(), QStringLiteral("ledtFW3")); // the disabled button takes no focus
        // Return in a line edit can press a dialog's default button, so this tries to save by
        // keyboard while the save button is disabled.
        QTest::keyClick(field("ledtFW3"), Qt::Key_Return);
        f->device.plug();
        f->device.holdAtReader(Master1); // access after the power loss
        QCOMPARE(f->device.masters[0], Master1);
        QCOMPARE(f->device.masters[2], EmptyRom);

        // A read that succeeds makes writing possible; one that fails afterwards again not.
        QTest::mouseClick(button("btnGetMasters"), Qt::LeftButton);
        QVERIFY(button("btnSaveMasters")->isEnabled());
        QCOMPARE(button("btnSaveMasters")->toolTip(), QString()); // nothing to explain
        QCOMPARE(row(1), rowOf(Master1));
        // A failed read also withdraws what an earlier one gave: the rows are emptied and saving
        // is blocked again, so masters of a device that is no longer there cannot be written.
        f->device.unplug();
        QTest::mouseClick(button("btnGetMasters"), Qt::LeftButton);
        QVERIFY(!button("btnSaveMasters")->isEnabled());
        QCOMPARE(button("btnSaveMasters")->toolTip(), readFirst);
        QCOMPARE(row(1), (QStringList{"", "", ""}));
        QCOMPARE(row(2), (QStringList{"", "", ""}));
    }

    void wrongModelReadsNothing()
    {
        f->device.model = "ZELVO-20";
        openDialog();
        // The error about the model and the closing beep; no master is shown, although the device
        // does hold some.
        QCOMPARE(f->feedback.lines.size(), 2);
        QVERIFY(f->feedback.lines[0].startsWith("error: Paznja! Program ocekuje komunikaciju"));
        QCOMPARE(row(2), (QStringList{"", "", ""}));
        QVERIFY(!button("btnSaveMasters")->isEnabled());
    }

    void passwordExpected()
    {
        f->device.authorised = false;
        f->device.password = "tajna";
        openDialog();
        // The prompt ends the attempt. The read does not resume by itself once the password is
        // given, which is why the button is pressed again below.
        QCOMPARE(f->feedback.lines, (QStringList{"pause 1500", "password prompt", "beep"}));
        QCOMPARE(row(1), (QStringList{"", "", ""}));
        QVERIFY(!button("btnSaveMasters")->isEnabled());
        QVERIFY(f->link.isClosed());

        // The operator authorises in the prompt and starts the action again.
        QVERIFY(AuthoriseByPassword(f->link, "tajna"));
        f->feedback.lines.clear();
        QTest::mouseClick(button("btnGetMasters"), Qt::LeftButton);
        QCOMPARE(f->feedback.lines, QStringList{"beep"});
        QCOMPARE(row(2), rowOf(Master2));
        // Access gained through the password is enough for writing as well as for reading.
        typeRow(3, rowOf(Master3));
        f->feedback.confirmations = {true};
        save();
        QCOMPARE(f->device.masters[2], Master3);
    }

    void masterKeyExpected()
    {
        f->device.authorised = false;
        // No password is set on this device, so the dialog asks for a master at the reader instead
        // of prompting.
        openDialog();
        QCOMPARE(f->feedback.lines,
                 (QStringList{"warning: Ucitavanje obustavljeno!\rPrislonite na citac MASTER "
                              "kljuc zbog autorizacije pristupa!",
                              "beep"}));
        // Master 2 is held here, which shows that access does not depend on the first master.
        f->device.holdAtReader(Master2);
        QTest::mouseClick(button("btnGetMasters"), Qt::LeftButton);
        QCOMPARE(row(2), rowOf(Master2));
    }

    void cancelClosesTheLink()
    {
        openDialog();
        QTest::mouseClick(button("btnCancel"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QVERIFY(f->mainWindow.isEnabled());
        // Asked of the backend and not of the link, so it shows that the pipes themselves were
        // released.
        QCOMPARE(f->backend.openPipes(), 0);
    }
};

// Supplies main() with a QApplication for the widgets; the moc output has to follow the class in
// this same file.
QTEST_MAIN(TestChangeMaster)
#include "test_ChangeMaster.moc"
