#include "gui/settings/ChangePassword.h"

#include "device/Access.h"
#include "support/SettingsFixture.h"
#include "support/TypeText.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

// Both constants are compared whole with recorded lines, so the prefix put there by the recorder,
// the \r breaks and the exact wording are all part of the match.
const QString RemovalQuestion = QStringLiteral(
    "confirm message: Polja za lozinku su ostavljena prazna!\r\rStara lozinka bice izbrisana, a "
    "opcija pristupa\ruredjaju lozinkom bice onemogucena!\r\rDa li ste sigurni da zelite "
    "nastaviti sa upisom?");
const QString FinalWarning = QStringLiteral(
    "confirm message: Poslednje upozorenje pre pocetka upisa!\r\rDa li ste sigurni da zelite "
    "nastaviti sa upisom?");

} // namespace

class TestChangePassword : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsFixture> f;
    // A QPointer turns null when the dialog is deleted elsewhere. verifyClosed() relies on this to
    // prove the deletion, and cleanup() can then delete it without harm.
    QPointer<TfrmChangePassword> dialog;

    // A test may call this a second time once verifyClosed() has deleted the former dialog, as
    // passwordExpected() does.
    void openDialog()
    {
        dialog = new TfrmChangePassword(f->link, f->feedback, &f->mainWindow);
        SettingsFixture::open(dialog.data());
    }

    // Any number other than 1 selects the second field.
    QLineEdit* entry(int number) const
    {
        return SettingsFixture::control<QLineEdit>(dialog,
                                                   number == 1 ? "ledtPassword1" : "ledtPassword2");
    }
    QPushButton* button(const char* name) const
    {
        return SettingsFixture::control<QPushButton>(dialog, name);
    }

    // The field limits apply to the typed text: 32 characters end up as 31. An empty string leaves
    // its field empty, which is how removal() asks for the password to be deleted.
    void typeAndSave(const QString& first, const QString& second)
    {
        TypeText(entry(1), first);
        TypeText(entry(2), second);
        QTest::mouseClick(button("btnSavePassword"), Qt::LeftButton);
    }

    // A failing QVERIFY returns from this helper alone. The test is marked as failed, but the
    // calling function goes on with its next statement.
    void verifyNoLineShows(const QString& password)
    {
        for (const QString& line : f->feedback.lines)
            QVERIFY(!line.contains(password));
    }

    // The order matters: visibility is read while the dialog still exists, and deleteClosed() then
    // destroys it. Checks on its fields or buttons must therefore come before this call.
    void verifyClosed()
    {
        QVERIFY(!dialog->isVisible());
        QVERIFY(f->mainWindow.isEnabled());
        QVERIFY(f->link.isClosed());
        SettingsFixture::deleteClosed();
        QVERIFY(dialog.isNull());
    }

private slots:
    void init()
    {
        f = std::make_unique<SettingsFixture>();
        // An authorised device lets a save get as far as the write. passwordExpected() takes this
        // back to reach the password prompt instead.
        f->device.authorised = true;
    }

    void cleanup()
    {
        // The dialog was built on the link, feedback and main window of the fixture, so it has to
        // go before they do. After verifyClosed() the pointer is null and the delete does nothing.
        delete dialog;
        f.reset();
    }

    void fieldsAreMasked()
    {
        openDialog();
        QVERIFY(!f->mainWindow.isEnabled());
        QCOMPARE(dialog->focusWidget(), entry(1));
        for (int number : {1, 2}) {
            QCOMPARE(entry(number)->echoMode(), QLineEdit::Password);
            // The hint is asked of the field's own style, with the field passed along, because a
            // style may answer differently for each widget. The answer is a character code, hence
            // the cast of '#'.
            QCOMPARE(entry(number)->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter,
                                                       nullptr, entry(number)),
                     int('#'));
            // The limit equals the longest password that the length message allows.
            QCOMPARE(entry(number)->maxLength(), 31);
        }
        QVERIFY(button("btnSavePassword")->isDefault());
    }

    // The length rows have equal fields, so that just the length can be at fault. One empty field
    // counts as unequal and not as a request for removal, which takes two empty fields.
    void refusals_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        const QString unequal = "message: Lozinka mora biti istovetno upisana u oba polja!";
        const QString length = "message: Lozinka mora biti minimalno 3, maksimalno 31 znak duga!";
        QTest::newRow("two characters") << "ab"
                                        << "ab" << length;
        QTest::newRow("one character") << "a"
                                       << "a" << length;
        QTest::newRow("letter case differs") << "abC"
                                             << "abc" << unequal;
        QTest::newRow("second empty") << "abc"
                                      << "" << unequal;
        QTest::newRow("first empty") << ""
                                     << "abc" << unequal;
    }

    void refusals()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        openDialog();
        typeAndSave(first, second);
        // The message is the sole line, so the refusal comes before any confirmation is asked.
        QCOMPARE(f->feedback.lines, QStringList{message});
        QCOMPARE(f->backend.exchanges(), 0);
        QVERIFY(dialog->isVisible());
        QVERIFY(button("btnSavePassword")->isVisible());
    }

    // The device keeps the low 8 bits of each character: "šifra" would be "aifra" there.
    void lettersTheDeviceCannotKeepAreRefused_data()
    {
        // The letter stands at the start, at the end or throughout, so a test of the first
        // character alone would let a row pass. Another example of the loss: ž is U+017E and would
        // be kept as 0x7E, a tilde.
        QTest::addColumn<QString>("password");
        QTest::newRow("š") << QStringLiteral("šifra");
        QTest::newRow("ž at the end") << QStringLiteral("lozinkaž");
        QTest::newRow("č") << QStringLiteral("čuvar");
        QTest::newRow("ć") << QStringLiteral("ćup123");
        QTest::newRow("đ") << QStringLiteral("ključ1đ");
        QTest::newRow("Cyrillic") << QStringLiteral("лозинка");
    }

    void lettersTheDeviceCannotKeepAreRefused()
    {
        QFETCH(QString, password);
        openDialog();
        // The queued yes gives the check something to catch: if the text got as far as the final
        // warning, the write would go ahead and the exchange count would no longer be 0.
        f->feedback.confirmations = {true};
        typeAndSave(password, password);
        QCOMPARE(f->feedback.lines,
                 QStringList{"warning: Lozinka ne sme da sadrži slova č, ć, đ, š, ž ni druge "
                             "znakove koje uređaj ne može da sačuva!"});
        QCOMPARE(f->backend.exchanges(), 0);
        QVERIFY(dialog->isVisible());
        QVERIFY(button("btnSavePassword")->isVisible());
        QCOMPARE(dialog->focusWidget(), entry(1));
    }

    void writes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        const QString longest(31, 'x');
        QTest::newRow("three characters") << "a#3" << QByteArray("a#3");
        QTest::newRow("blanks kept") << " ab " << QByteArray(" ab ");
        // é is U+00E9 and fits into one byte, so it is stored as 0xE9. An accent alone is no
        // ground for refusal.
        QTest::newRow("8-bit letter") << "café" << QByteArray("caf\xe9");
        QTest::newRow("31 characters") << longest << longest.toLatin1();
        // Both fields drop the y and hold the same 31 characters, so the save succeeds with the
        // shortened text.
        QTest::newRow("no 32nd character") << longest + "y" << longest.toLatin1();
    }

    void writes()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        // Starting from another password shows that the write replaces what was there.
        f->device.password = "old";
        openDialog();
        f->feedback.confirmations = {true};
        typeAndSave(typed, typed);
        QCOMPARE(f->feedback.lines, (QStringList{FinalWarning, "beep"}));
        QCOMPARE(f->device.password, stored);
        verifyClosed();

        // The next connect finds a device that expects the password.
        f->device.unplug();
        f->device.plug();
        QCOMPARE(f->device.accessState(), 0);
    }

    void removal()
    {
        f->device.password = "old";
        openDialog();
        // The answers are used up in the order of the questions: first the removal, then the final
        // warning.
        f->feedback.confirmations = {true, true};
        typeAndSave({}, {});
        QCOMPARE(f->feedback.lines, (QStringList{RemovalQuestion, FinalWarning, "beep"}));
        QVERIFY(f->device.password.isEmpty());
        verifyClosed();
    }

    // A no at this stage leaves the dialog open for another attempt, whereas a no to the final
    // warning closes it.
    void noToTheRemovalQuestion()
    {
        f->device.password = "old";
        openDialog();
        typeAndSave({}, {});
        QCOMPARE(f->feedback.lines, QStringList{RemovalQuestion});
        QCOMPARE(f->backend.exchanges(), 0);
        QVERIFY(dialog->isVisible());
        QVERIFY(button("btnSavePassword")->isVisible());
    }

    void noToTheFinalWarning()
    {
        f->device.password = "old";
        openDialog();
        typeAndSave("new", "new");
        QCOMPARE(f->feedback.lines, QStringList{FinalWarning});
        // isHidden() tells that the button itself was hidden. isVisible() would prove nothing
        // here, since it is false for any child of a closed dialog.
        QVERIFY(button("btnSavePassword")->isHidden());
        QVERIFY(button("btnCancel")->isHidden());
        QCOMPARE(f->device.password, QByteArray("old"));
        verifyClosed();
    }

    void deviceNotReached_data()
    {
        QTest::addColumn<int>("failure"); // 0 unplugged, 1 other model, 2 master key expected
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("unplugged") << 0 << "warning: Uredjaj nije prikljucen na racunar!";
        QTest::newRow("other model") << 1 << "error: Paznja! Program ocekuje komunikaciju";
        QTest::newRow("master key expected") << 2 << "warning: Ucitavanje obustavljeno!";
    }

    void deviceNotReached()
    {
        QFETCH(int, failure);
        QFETCH(QString, firstLine);
        openDialog();
        // The device changes after the dialog has opened, so the failure is met while saving.
        if (failure == 0)
            f->device.unplug();
        else if (failure == 1)
            f->device.model = "ZELVO-20";
        else
            f->device = [] {
                // Assigning a new device also replaces the authorised flag that init() had set.
                sim::Device d;
                d.masters[0] = ValidRom(1, 1);
                return d;
            }();
        typeAndSave("secret", "secret");
        // A single line means that the final warning was never asked, which is why no answer is
        // queued.
        QCOMPARE(f->feedback.lines.size(), 1);
        QVERIFY(f->feedback.lines[0].startsWith(firstLine));
        QVERIFY(button("btnSavePassword")->isHidden());
        QVERIFY(!button("btnCancel")->isHidden());
        QVERIFY(f->device.password.isEmpty());
        verifyClosed();
    }

    void failedWriteGivesNoBeep()
    {
        openDialog();
        // The 3 picks the third exchange. Another exchange ahead of the write would move the fault
        // onto a different command.
        f->backend.addFault({sim::Fault::Kind::WrongEcho, 3, 0}); // model, access, write
        f->feedback.confirmations = {true};
        typeAndSave("secret", "secret");
        QCOMPARE(f->feedback.lines, (QStringList{FinalWarning, "error: Error: Wrong ID 0"}));
        verifyNoLineShows("secret");
        verifyClosed();
    }

    void passwordExpected()
    {
        f->device.authorised = false;
        f->device.password = "old";
        openDialog();
        typeAndSave("newer", "newer");
        QCOMPARE(f->feedback.lines, (QStringList{"pause 1500", "password prompt"}));
        QCOMPARE(f->device.password, QByteArray("old"));
        verifyClosed();

        // Authorised in the prompt, the operator opens the dialog again.
        QVERIFY(AuthoriseByPassword(f->link, "old"));
        // Without this the two lines of the first attempt would still be at the front of the
        // comparison below.
        f->feedback.lines.clear();
        openDialog();
        f->feedback.confirmations = {true};
        typeAndSave("newer", "newer");
        QCOMPARE(f->feedback.lines, (QStringList{FinalWarning, "beep"}));
        QCOMPARE(f->device.password, QByteArray("newer"));
        verifyNoLineShows("newer");
    }

    // Text already typed is dropped with the dialog: neither a question nor an exchange follows.
    void cancelSendsNothing()
    {
        openDialog();
        QTest::keyClicks(entry(1), "secret");
        QTest::mouseClick(button("btnCancel"), Qt::LeftButton);
        QCOMPARE(f->backend.exchanges(), 0);
        QVERIFY(f->feedback.lines.isEmpty());
        verifyClosed();
    }
};

QTEST_MAIN(TestChangePassword)
#include "test_ChangePassword.moc"
