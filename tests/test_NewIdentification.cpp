/*
 * Drives the identification dialog through simulated clicks and keystrokes against a simulated
 * device, then compares what the device stores, what the session and tree show, and which feedback
 * lines were recorded. A fresh fixture and a device holding "Ulaz A" are set up before a test or
 * data row runs. The test then opens the dialog, types, and clicks write or abort. A successful
 * write reaches device, session and tree, while the refused and failed ones must leave session and
 * tree as they were.
 */
#include "gui/settings/NewIdentification.h"

#include "device/Access.h"
#include "support/SettingsFixture.h"

#include <QLineEdit>
#include <QPushButton>

class TestNewIdentification : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsFixture> f;
    // A QPointer becomes null when the dialog is destroyed, so a test can observe the deletion and
    // cleanup() can delete it whether or not it still exists.
    QPointer<TfrmNewIdentification> dialog;

    void openDialog()
    {
        dialog =
            new TfrmNewIdentification(f->link, f->feedback, f->session, f->tree, &f->mainWindow);
        SettingsFixture::open(dialog.data());
    }

    QLineEdit* entry() const
    {
        return SettingsFixture::control<QLineEdit>(dialog, "edtNewIdentification");
    }

    void write()
    {
        QTest::mouseClick(SettingsFixture::control<QPushButton>(dialog, "bbtnWriteIdentification"),
                          Qt::LeftButton);
    }

    // Covers only the program's side; callers compare the device's stored bytes themselves. A
    // failing QCOMPARE returns from this helper alone, so the calling test continues but is still
    // reported as failed.
    void verifyUnchanged()
    {
        QCOMPARE(f->session.Identification, QStringLiteral("Ulaz A"));
        QCOMPARE(f->tree.text(SummaryTree::Identification), QStringLiteral("node 7"));
    }

private slots:
    void init()
    {
        f = std::make_unique<SettingsFixture>();
        f->device.identification = "Ulaz A";
        f->device.authorised = true;
    }

    void cleanup()
    {
        // The dialog was built from the fixture's members, so it goes before them. Deleting a null
        // QPointer does nothing.
        delete dialog;
        f.reset();
    }

    void writes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        // 31 characters is the longest text stored. The row with "!" appended types 32 and expects
        // the last one to be dropped.
        const QString longest(31, 'z');
        QTest::newRow("plain") << "Ulaz B, sprat 2"
                               << "Ulaz B, sprat 2" << QByteArray("Ulaz B, sprat 2");
        QTest::newRow("empty") << ""
                               << "" << QByteArray();
        QTest::newRow("31 characters") << longest << longest << longest.toLatin1();
        QTest::newRow("no 32nd character") << longest + "!" << longest << longest.toLatin1();
        // A letter of the 8-bit codes travels as its code.
        QTest::newRow("é") << "Ulaz é"
                           << "Ulaz é" << QByteArray("Ulaz \xE9");
    }

    // The hidden dialog is inspected before deleteClosed(), because closing does not destroy it at
    // once; afterwards the QPointer must be null.
    void writes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        openDialog();
        QVERIFY(!f->mainWindow.isEnabled());
        QCOMPARE(dialog->focusWidget(), entry());
        SettingsFixture::type(entry(), typed);
        write();
        QCOMPARE(f->feedback.lines, QStringList{"beep"});
        QCOMPARE(f->device.identification, stored);
        QCOMPARE(f->session.Identification, text);
        QCOMPARE(f->tree.text(SummaryTree::Identification), "[" + text + "]");
        QVERIFY(!dialog->isVisible());
        QVERIFY(f->mainWindow.isEnabled());
        QVERIFY(f->link.isClosed());
        SettingsFixture::deleteClosed();
        QVERIFY(dialog.isNull());
    }

    void otherModelStillWritten()
    {
        // The new model is found during the write: the session takes over its name and the
        // identification is still stored.
        f->device.model = "ZELVO-20";
        openDialog();
        QTest::keyClicks(entry(), "Ulaz B");
        write();
        QCOMPARE(f->feedback.lines, QStringList{"beep"});
        QCOMPARE(f->device.identification, QByteArray("Ulaz B"));
        QCOMPARE(f->session.ModelName, QStringLiteral("ZELVO-20"));
    }

    void unpluggedThenPluggedBack()
    {
        openDialog();
        f->device.unplug();
        QTest::keyClicks(entry(), "Ulaz B");
        write();
        QCOMPARE(f->feedback.lines, QStringList{"warning: Uredjaj nije prikljucen na racunar!"});
        QVERIFY(dialog->isVisible());
        QVERIFY(!f->mainWindow.isEnabled());
        QVERIFY(f->link.isClosed());
        verifyUnchanged();

        f->device.plug();
        // Nothing is retyped: the field kept "Ulaz B" through the failed attempt, so a second
        // click is enough.
        write();
        QCOMPARE(f->device.identification, QByteArray("Ulaz B"));
        QCOMPARE(f->session.Identification, QStringLiteral("Ulaz B"));
        QVERIFY(!dialog->isVisible());
    }

    // A failed model read or access check keeps the dialog open; a failed write closes it.
    void failures_data()
    {
        QTest::addColumn<int>("failingExchange"); // model 1, access state 2, write 3
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("model read") << 1 << true;
        QTest::newRow("access state") << 2 << true;
        QTest::newRow("write") << 3 << false;
    }

    void failures()
    {
        QFETCH(int, failingExchange);
        QFETCH(bool, staysOpen);
        openDialog();
        // Exchanges count from 1, and opening the dialog makes none, so 1 is the first exchange of
        // the write click.
        f->backend.addFault({sim::Fault::Kind::WrongEcho, failingExchange, 0});
        QTest::keyClicks(entry(), "Ulaz B");
        write();
        QCOMPARE(f->feedback.lines, QStringList{"error: Error: Wrong ID 0"});
        QCOMPARE(dialog->isVisible(), staysOpen);
        QCOMPARE(f->mainWindow.isEnabled(), !staysOpen);
        QVERIFY(f->link.isClosed());
        // Applies to the failed write as well: the dialog closes, yet session and tree keep the
        // old value.
        verifyUnchanged();
    }

    void passwordExpected()
    {
        f->device.authorised = false;
        f->device.password = "tajna";
        openDialog();
        QTest::keyClicks(entry(), "Ulaz B");
        write();
        // The parentheses are needed because braces do not shield the comma from the macro, which
        // would otherwise see an extra argument.
        QCOMPARE(f->feedback.lines, (QStringList{"pause 1500", "password prompt"}));
        QVERIFY(dialog->isVisible());
        QCOMPARE(f->device.identification, QByteArray("Ulaz A"));
        verifyUnchanged();

        // Authorises over the link directly, in place of an answer to the recorded prompt. The
        // lines are then cleared so that the next comparison sees only the second click.
        QVERIFY(AuthoriseByPassword(f->link, "tajna"));
        f->feedback.lines.clear();
        write();
        QCOMPARE(f->feedback.lines, QStringList{"beep"});
        QCOMPARE(f->device.identification, QByteArray("Ulaz B"));
    }

    // A character above U+00FF would reach the device as another one; nothing is sent and the
    // field takes the focus again.
    void refusesWhatTheDeviceCannotStore_data()
    {
        QTest::addColumn<QString>("typed");
        // š is U+0161, beyond the one-byte limit of U+00FF, whereas é at U+00E9 fits and is
        // accepted in writes().
        QTest::newRow("š") << "Ulaz B, šumadijska 5";
        QTest::newRow("č") << "Ulaz č";
        QTest::newRow("Cyrillic") << "Улаз Б";
        QTest::newRow("euro sign") << "Ulaz €";
    }

    void refusesWhatTheDeviceCannotStore()
    {
        QFETCH(QString, typed);
        openDialog();
        SettingsFixture::type(entry(), typed);
        // Moves the focus off the field first, so that finding it there afterwards shows the
        // refusal put it back.
        SettingsFixture::control<QPushButton>(dialog, "btnAbort")->setFocus();
        write();
        QCOMPARE(
            f->feedback.lines,
            QStringList{"warning: Identifikacija ne sme da sadrži slova č, ć, đ, š, ž ni druge "
                        "znakove koje uređaj ne može da sačuva!"});
        QCOMPARE(f->backend.exchanges(), 0);
        QCOMPARE(f->device.identification, QByteArray("Ulaz A"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->focusWidget(), entry());
        QCOMPARE(entry()->text(), typed);
        verifyUnchanged();
    }

    void abortSendsNothing()
    {
        openDialog();
        QTest::keyClicks(entry(), "Ulaz B");
        QTest::mouseClick(SettingsFixture::control<QPushButton>(dialog, "btnAbort"),
                          Qt::LeftButton);
        // The count starts with the fixture, so zero also shows that opening the dialog exchanges
        // nothing.
        QCOMPARE(f->backend.exchanges(), 0);
        QVERIFY(!dialog->isVisible());
        QVERIFY(f->mainWindow.isEnabled());
        verifyUnchanged();
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// here, after the definition.
QTEST_MAIN(TestNewIdentification)
#include "test_NewIdentification.moc"
