/*
 * Drives the device settings dialog through its real widgets and checks what it shows, what a
 * simulated device receives, and what the session and summary tree hold afterwards. A typical test
 * seeds the session and opens the dialog with openWith, edits through simulated keys and clicks,
 * then writes or cancels and compares the results. The fixture owns the device, link, session,
 * tree and main window, and it is rebuilt for every test function and data row. Times are whole
 * tenths of a second throughout, split in the dialog into days, hours, minutes, seconds and
 * tenths.
 */
#include "gui/settings/config.h"

#include "gui/common/SpinField.h"
#include "support/SettingsFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The order, from days down to tenths, is relied on by shown(), by the expected strings in the
// data tables and by the label list in controlsAreNamedAndLabelled.
const char* const LockOnFields[] = {"sedtLT_Days", "sedtLT_Hours", "sedtLT_Min", "sedtLT_Sec",
                                    "sedtLT_Sec01"};
const char* const PauseFields[] = {"sedtLP_Days", "sedtLP_Hours", "sedtLP_Min", "sedtLP_Sec",
                                   "sedtLP_Sec01"};

} // namespace

class TestConfig : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsFixture> f;
    // Becomes null by itself when the dialog is destroyed, which lets verifyClosed detect the
    // deletion and lets cleanup delete it unconditionally.
    QPointer<TfrmConfigForm> dialog;

    // Both times are in tenths of a second. The session is filled before the dialog is built,
    // because the dialog takes its starting values from there and not from the device. The pointer
    // follows just the latest dialog when a test calls this twice.
    void openWith(int mode, int lockOn, int pause)
    {
        f->session.Settings = {mode, lockOn, pause};
        dialog = new TfrmConfigForm(f->link, f->feedback, f->session, f->tree, &f->mainWindow);
        SettingsFixture::open(dialog.data());
    }

    SpinField* field(const char* name) const
    {
        return SettingsFixture::control<SpinField>(dialog, name);
    }

    // "days hours minutes seconds tenths" as the fields show them.
    QString shown(const char* const (&names)[5]) const
    {
        QStringList parts;
        // Reads the text rather than the numeric value, so an emptied field adds an empty part: "0
        // 0 0 2 " ends in a space, and "0 0 0  5" has two spaces where the seconds were.
        // Out-of-range text such as 75 is also seen as typed.
        for (const char* name : names)
            parts << field(name)->text();
        return parts.join(QLatin1Char(' '));
    }

    // Replaces the whole content of a field as a user would. Focus stays in the field afterwards,
    // so corrections that wait for focus loss have not happened yet when this returns.
    void typeInto(const char* name, const QString& text)
    {
        SpinField* spin = field(name);
        spin->setFocus();
        spin->selectAll();
        // Sending an empty string as key clicks would press nothing, so emptying a field needs
        // Backspace on the selected text.
        if (text.isEmpty())
            QTest::keyClick(spin, Qt::Key_Backspace);
        else
            QTest::keyClicks(spin, text);
    }

    void write()
    {
        QTest::mouseClick(SettingsFixture::control<QPushButton>(dialog, "btnConfOK"),
                          Qt::LeftButton);
    }

    // The index is the button's position among the group's children: 0 is on/off, 1 is the impulse
    // mode, with or without cancelling. An index past the last button trips the assertion in at().
    QRadioButton* modeItem(int index) const
    {
        return SettingsFixture::control<QGroupBox>(dialog, "rgrpNacinRada")
            ->findChildren<QRadioButton*>()
            .at(index);
    }

    // Clicks a radio item on its indicator, where a person clicks it.
    void chooseMode(int index)
    {
        // A click without a position lands in the middle of the widget, which can lie outside the
        // clickable part of a radio button stretched wider than its text.
        QRadioButton* item = modeItem(index);
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    }

    // isHidden() reports whether the group itself was hidden, whatever the visibility of its
    // parents, so the answer does not depend on the window being on screen.
    bool lockOnGroupShown() const
    {
        return !SettingsFixture::control<QGroupBox>(dialog, "gbxVUB")->isHidden();
    }

    // Call this last in a test: a failing QVERIFY leaves just this helper, and the calling test
    // would carry on.
    void verifyClosed()
    {
        // Closing and deleting are separate steps. The dialog must still exist here, merely
        // hidden, and it disappears once deleteClosed() has run.
        QVERIFY(dialog && !dialog->isVisible());
        QVERIFY(f->mainWindow.isEnabled());
        QVERIFY(f->link.isClosed());
        SettingsFixture::deleteClosed();
        QVERIFY(dialog.isNull());
    }

private slots:
    // Qt Test runs this before each test function and again before each data row, so no device,
    // session or tree state carries over.
    void init()
    {
        f = std::make_unique<SettingsFixture>();
        f->device.authorised = true;
    }

    void cleanup()
    {
        // The dialog goes first, while the link, session, tree and main window it was built with
        // still exist. If the test already got rid of it, the pointer is null and delete does
        // nothing.
        delete dialog;
        f.reset();
    }

    void fill_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("lockOn");
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("lockOnFields");
        QTest::addColumn<QString>("pauseFields");
        // 25 tenths show as 2 s and 5 tenths. 936005 is one day (864000) plus two hours (72000)
        // plus 5 tenths, hence "1 2 0 0 5".
        QTest::newRow("impulse") << 1 << 25 << 936005 << 1 << false << "0 0 0 2 5"
                                 << "1 2 0 0 5";
        QTest::newRow("cancellable") << 2 << 936005 << 10 << 1 << true << "1 2 0 0 5"
                                     << "0 0 0 1 0";
        // A stored mode other than those with their own display is expected to appear as impulse
        // with the cancel box ticked, just like mode 2.
        QTest::newRow("mode 7 as cancellable") << 7 << 2 << 10 << 1 << true << "0 0 0 0 2"
                                               << "0 0 0 1 0";
        QTest::newRow("on/off") << 0 << 25 << 10 << 0 << false << "0 0 0 2 5"
                                << "0 0 0 1 0";
        // Fifteen days are 15 * 864000 = 12960000 tenths. Both stored values exceed that and are
        // shown as exactly 15 days, with no remainder in the smaller fields.
        QTest::newRow("beyond 15 days") << 1 << 16777215 << 13000000 << 1 << false << "15 0 0 0 0"
                                        << "15 0 0 0 0";
        QTest::newRow("stored 0") << 1 << 0 << 0 << 1 << false << "0 0 0 0 0"
                                  << "0 0 0 0 0";
    }

    void fill()
    {
        QFETCH(int, mode);
        QFETCH(int, lockOn);
        QFETCH(int, pause);
        QFETCH(int, index);
        QFETCH(bool, ticked);
        QFETCH(QString, lockOnFields);
        QFETCH(QString, pauseFields);
        openWith(mode, lockOn, pause);
        // While the dialog is open its parent window is disabled, yet the dialog itself has to
        // stay usable.
        QVERIFY(!f->mainWindow.isEnabled());
        QVERIFY(dialog->isEnabled());
        QVERIFY(modeItem(index)->isChecked());
        // The lock-on time has a meaning just for the impulse modes, so its group is hidden when
        // on/off is selected.
        QCOMPARE(lockOnGroupShown(), index == 1);
        QCOMPARE(SettingsFixture::control<QCheckBox>(dialog, "cbxEnableCancel")->isChecked(),
                 ticked);
        QCOMPARE(shown(LockOnFields), lockOnFields);
        QCOMPARE(shown(PauseFields), pauseFields);
        // Opening must cause no traffic: the fields are filled from the session alone.
        QCOMPARE(f->backend.exchanges(), 0);
    }

    // Writing without touching a field: what the device receives and the summary shows.
    void writeUnchanged_data()
    {
        // The first three columns seed the session, the next three are what must reach the device
        // and the session, and the last three are the summary lines.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("lockOn");
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("sentMode");
        QTest::addColumn<int>("sentLockOn");
        QTest::addColumn<int>("sentPause");
        QTest::addColumn<QString>("modeLine");
        QTest::addColumn<QString>("lockOnLine");
        QTest::addColumn<QString>("pauseLine");
        QTest::newRow("impulse 2.5 s")
            << 1 << 25 << 10 << 1 << 25 << 10 << "Nacin rada:                   Impulsni"
            << "Vreme ukljucenosti:       00:00:02.500"
            << "Zastitna pauza:             00:00:01.000";
        // Writing normalises the mode: 5 is displayed as cancellable impulse and goes out as 2.
        // The summary puts a day count before the clock part once the time reaches a day, "1dan"
        // for one and "15dana" for fifteen.
        QTest::newRow("mode 5 sends 2") << 5 << 936005 << 864000 << 2 << 936005 << 864000
                                        << "Nacin rada:                   Impulsni sa prekidom"
                                        << "Vreme ukljucenosti:       1dan  02:00:00.500"
                                        << "Zastitna pauza:             1dan  00:00:00.000";
        // Hiding the lock-on group does not drop its value: 25 is still sent and kept in the
        // session, while the summary line stays blank after its label.
        QTest::newRow("on/off sends the hidden lock-on time")
            << 0 << 25 << 10 << 0 << 25 << 10 << "Nacin rada:                   On/Off"
            << "Vreme ukljucenosti:       "
            << "Zastitna pauza:             00:00:01.000";
        QTest::newRow("stored 0 goes back as 0")
            << 1 << 0 << 0 << 1 << 0 << 0 << "Nacin rada:                   Impulsni"
            << "Vreme ukljucenosti:       00:00:00.000"
            << "Zastitna pauza:             00:00:00.000";
        // The limit applied for display also applies to writing, so an untouched dialog can change
        // a stored value: 16777215 comes back as 12960000.
        QTest::newRow("beyond 15 days goes back as 15 days")
            << 1 << 16777215 << 10 << 1 << 12960000 << 10
            << "Nacin rada:                   Impulsni"
            << "Vreme ukljucenosti:       15dana  00:00:00.000"
            << "Zastitna pauza:             00:00:01.000";
    }

    void writeUnchanged()
    {
        QFETCH(int, mode);
        QFETCH(int, lockOn);
        QFETCH(int, pause);
        QFETCH(int, sentMode);
        QFETCH(int, sentLockOn);
        QFETCH(int, sentPause);
        QFETCH(QString, modeLine);
        QFETCH(QString, lockOnLine);
        QFETCH(QString, pauseLine);
        openWith(mode, lockOn, pause);
        // Counted after opening, so that the difference covers the click on the write button and
        // nothing else.
        const int exchangesBefore = f->backend.exchanges();
        write();
        QCOMPARE(f->backend.exchanges(), exchangesBefore + 1); // one WriteSettings frame
        QCOMPARE(f->device.mode, sentMode);
        QCOMPARE(f->device.lockOnTime, sentLockOn);
        QCOMPARE(f->device.protectivePause, sentPause);
        QCOMPARE(f->session.Settings.Mode, sentMode);
        QCOMPARE(f->session.Settings.LockOnTime, sentLockOn);
        QCOMPARE(f->session.Settings.ProtectivePause, sentPause);
        QCOMPARE(f->tree.text(SummaryTree::ModeLine), modeLine);
        QCOMPARE(f->tree.text(SummaryTree::LockOnLine), lockOnLine);
        QCOMPARE(f->tree.text(SummaryTree::PauseLine), pauseLine);
        // Success is signalled by a single beep; comparing the whole list also rules out any extra
        // message.
        QCOMPARE(f->feedback.lines, QStringList{"beep"});
        verifyClosed();
    }

    void nodesRewrittenInOrder()
    {
        openWith(1, 25, 10);
        QList<int> changed;
        // Connected after the dialog is open, so just the updates made by the write are recorded.
        // The exact list comparison fails on a missing, repeated or reordered node.
        connect(&f->tree, &SummaryTree::nodeChanged, this, [&](int index) { changed << index; });
        write();
        QCOMPARE(changed, (QList<int>{11, 12, 13}));
    }

    // Editing as an operator does, then writing.
    void edit_data()
    {
        // Each row starts from a lock-on time of 25 and a pause of 10. The field strings describe
        // the dialog after typing but before writing; the last two columns are what the device
        // then gets.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("lockOnFields");
        QTest::addColumn<QString>("pauseFields");
        QTest::addColumn<int>("sentLockOn");
        QTest::addColumn<int>("sentPause");
        // Entering 15 days sets the smaller fields of the same group to 0 at once, since any
        // remainder would go past the limit. The other group is untouched.
        QTest::newRow("lock-on days 15") << "sedtLT_Days"
                                         << "15"
                                         << "15 0 0 0 0"
                                         << "0 0 0 1 0" << 12960000 << 10;
        QTest::newRow("pause days 15") << "sedtLP_Days"
                                       << "15"
                                       << "0 0 0 2 5"
                                       << "15 0 0 0 0" << 25 << 12960000;
        // An empty field counts as 0 and stays empty as long as the rest of the group is not zero:
        // 25 without its 5 tenths is 20.
        QTest::newRow("lock-on tenths emptied") << "sedtLT_Sec01"
                                                << ""
                                                << "0 0 0 2 "
                                                << "0 0 0 1 0" << 20 << 10;
        QTest::newRow("lock-on seconds emptied") << "sedtLT_Sec"
                                                 << ""
                                                 << "0 0 0  5"
                                                 << "0 0 0 1 0" << 5 << 10;
        // Here the seconds are the only non-zero part of the pause, so emptying them would leave a
        // total of 0. The field shows 1 again immediately and 10 is sent.
        QTest::newRow("pause seconds emptied") << "sedtLP_Sec"
                                               << ""
                                               << "0 0 0 2 5"
                                               << "0 0 0 1 0" << 25 << 10;
        // 75 stays visible while the field has focus, but the write uses the field's maximum: 59 *
        // 600 + 25 = 35425.
        QTest::newRow("lock-on minutes 75 typed") << "sedtLT_Min"
                                                  << "75"
                                                  << "0 0 75 2 5"
                                                  << "0 0 0 1 0" << 59 * 600 + 25 << 10;
        // The typed 20 also remains visible, with the smaller fields already cleared, and the
        // write limits the total to 15 days.
        QTest::newRow("lock-on days 20 typed") << "sedtLT_Days"
                                               << "20"
                                               << "20 0 0 0 0"
                                               << "0 0 0 1 0" << 12960000 << 10;
    }

    void edit()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, lockOnFields);
        QFETCH(QString, pauseFields);
        QFETCH(int, sentLockOn);
        QFETCH(int, sentPause);
        openWith(1, 25, 10);
        // The local string hides the field() method here, so the lookup is left to typeInto. The
        // temporary from toLatin1() lives until the end of this statement, which keeps the pointer
        // valid during the call.
        typeInto(field.toLatin1().constData(), typed);
        QCOMPARE(shown(LockOnFields), lockOnFields);
        QCOMPARE(shown(PauseFields), pauseFields);
        write();
        QCOMPARE(f->device.lockOnTime, sentLockOn);
        QCOMPARE(f->device.protectivePause, sentPause);
    }

    // Counterpart of the emptied pause seconds for the lock-on time: the 2 tenths are the whole
    // value, so the field is refilled without waiting for focus loss or a write.
    void emptiedFieldShowsItsRuleAtOnce()
    {
        openWith(1, 2, 10);
        typeInto("sedtLT_Sec01", QString());
        QCOMPARE(shown(LockOnFields), QStringLiteral("0 0 0 0 2"));
    }

    void lockOnCannotRiseAtFifteenDays()
    {
        openWith(1, 12960000, 10);
        // One step up would make 15 days and 1 hour, so the hours have to stay at 0.
        QTest::keyClick(field("sedtLT_Hours"), Qt::Key_Up);
        QCOMPARE(shown(LockOnFields), QStringLiteral("15 0 0 0 0"));
    }

    void fieldBroughtIntoRangeOnFocusLoss()
    {
        openWith(1, 25, 10);
        typeInto("sedtLT_Min", QStringLiteral("75"));
        // Moving the focus away is what triggers the correction from 75 to 59; until then the
        // field keeps the typed text.
        field("sedtLT_Sec")->setFocus();
        QCOMPARE(field("sedtLT_Min")->text(), QStringLiteral("59"));
    }

    void typedBeyondRangeAndEnterWrites()
    {
        openWith(1, 25, 10);
        typeInto("sedtLT_Min", QStringLiteral("75"));
        // Enter in a field activates the default button without the field losing focus first, so
        // this covers the path where the value must be limited during the write itself.
        QTest::keyClick(field("sedtLT_Min"), Qt::Key_Return);
        QCOMPARE(f->device.lockOnTime, 59 * 600 + 25);
        verifyClosed();
    }

    void switchingModes()
    {
        openWith(1, 25, 10);
        chooseMode(0);
        QVERIFY(!lockOnGroupShown());
        write();
        QCOMPARE(f->device.mode, 0);
        QCOMPARE(f->device.lockOnTime, 25);
        QCOMPARE(f->tree.text(SummaryTree::LockOnLine),
                 QStringLiteral("Vreme ukljucenosti:       "));

        // Runs on the same fixture with the session set back to on/off. The device still holds
        // mode 0 from the first write, so reading 2 below proves that the second one arrived.
        openWith(0, 25, 10);
        chooseMode(1);
        QVERIFY(lockOnGroupShown());
        QTest::mouseClick(SettingsFixture::control<QCheckBox>(dialog, "cbxEnableCancel"),
                          Qt::LeftButton);
        write();
        QCOMPARE(f->device.mode, 2);
    }

    void cancelSendsNothing_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Odustani") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }

    void cancelSendsNothing()
    {
        QFETCH(int, way);
        openWith(1, 25, 10);
        // Leaves a pending edit, so that the checks can show it being discarded: the session must
        // keep 25 rather than 95.
        typeInto("sedtLT_Sec", QStringLiteral("9"));
        if (way == 0)
            QTest::mouseClick(SettingsFixture::control<QPushButton>(dialog, "btnConfCancel"),
                              Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
        QCOMPARE(f->backend.exchanges(), 0);
        QCOMPARE(f->session.Settings.LockOnTime, 25);
        // "node 12" is the text the line has before any write, so finding it shows that the
        // summary was not rewritten.
        QCOMPARE(f->tree.text(SummaryTree::LockOnLine), QStringLiteral("node 12"));
        verifyClosed();
    }

    void failedWriteKeepsSession_data()
    {
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QString>("message");
        QTest::newRow("unplugged") << true << "warning: Uredjaj nije prikljucen na racunar!";
        QTest::newRow("wrong echo") << false << "error: Error: Wrong ID 0";
    }

    void failedWriteKeepsSession()
    {
        QFETCH(bool, unplugged);
        QFETCH(QString, message);
        openWith(1, 25, 10);
        // The failure is set up after opening, so it hits the write. Unplugging ends in a warning
        // and a wrong echo in an error.
        if (unplugged)
            f->device.unplug();
        else
            f->backend.addFault({sim::Fault::Kind::WrongEcho, 1, 0});
        typeInto("sedtLT_Sec", QStringLiteral("9"));
        write();
        // The message must be the only feedback, so no success beep may accompany it. The dialog
        // still closes after a failed write, with session and summary unchanged.
        QCOMPARE(f->feedback.lines, QStringList{message});
        QCOMPARE(f->session.Settings.LockOnTime, 25);
        QCOMPARE(f->tree.text(SummaryTree::LockOnLine), QStringLiteral("node 12"));
        verifyClosed();
    }

    void controlsAreNamedAndLabelled()
    {
        openWith(1, 25, 10);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Podesavanja uredjaja:"));
        const QStringList labels{"dana", "sati", "minuta", "sekundi", "x 0,100sec"};
        // Iterating over pointers to the arrays keeps their length of five in the type and avoids
        // copying them.
        for (const auto* names : {&LockOnFields, &PauseFields}) {
            for (int i = 0; i < 5; ++i) {
                QWidget* spin = field((*names)[i]);
                const QList<QLabel*> buddies = dialog->findChildren<QLabel*>();
                // The label is found through its buddy link, not by position, so the text is
                // checked against the very field it describes.
                const auto label = std::find_if(buddies.begin(), buddies.end(),
                                                [&](QLabel* l) { return l->buddy() == spin; });
                QVERIFY(label != buddies.end());
                QCOMPARE((*label)->text(), labels[i]);
            }
        }
        QCOMPARE(field("sedtLT_Days")->maximum(), 15);
        QCOMPARE(field("sedtLP_Hours")->maximum(), 23);
        QCOMPARE(field("sedtLP_Sec01")->maximum(), 9);
        // Being the default button is what makes Enter in a field write the settings.
        QVERIFY(SettingsFixture::control<QPushButton>(dialog, "btnConfOK")->isDefault());
    }
};

// Supplies main() with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestConfig)
#include "test_config.moc"
