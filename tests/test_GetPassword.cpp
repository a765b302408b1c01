/*
 * Drives the modal and the modeless password prompt with simulated key strokes and clicks against
 * a simulated device. init builds a fresh backend, link and main window, and the tests read the
 * outcome from the device's authorised flag, the recorded feedback lines, the link and the
 * visibility of the windows. Two tests run the same body for both dialogs by taking a factory from
 * their data table. The modal dialog blocks its caller, so its answers are queued on a zero timer
 * beforehand; the modeless one is used directly once offer returns.
 */
#include "device/mpusb.h"
#include "gui/device/GetPassword.h"
#include "gui/device/ModalGetPassword.h"
#include "sim/SimulatedBackend.h"
#include "support/RecordingFeedback.h"
#include "support/TypeText.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace sim;

namespace {

using PromptFactory = std::function<QDialog*(Link&, QWidget*)>;

QLineEdit* field(QWidget* prompt)
{
    return prompt->findChild<QLineEdit*>(QStringLiteral("medtPassword"));
}

QPushButton* button(QWidget* prompt, const char* name)
{
    return prompt->findChild<QPushButton*>(QLatin1String(name));
}

} // namespace

// Lets a test table carry the factory as a column value; the macro cannot stand inside the unnamed
// namespace.
Q_DECLARE_METATYPE(PromptFactory)

class TestGetPassword : public QObject
{
    Q_OBJECT

    Device device;
    std::unique_ptr<SimulatedBackend> backend;
    RecordingFeedback feedback;
    std::unique_ptr<Link> link;
    std::unique_ptr<QWidget> mainWindow;

    // Rows shared by the _data slots of both common tests. It is kept out of the slots section,
    // where the test runner would take it for a test.
    void bothPrompts()
    {
        QTest::addColumn<PromptFactory>("create");
        // The explicit wrapping gives the row the exact type of its column; a bare lambda has a
        // type of its own and would not match.
        QTest::newRow("modal") << PromptFactory(
            [](Link&, QWidget* parent) -> QDialog* { return new TfrmModalGetPassword(parent); });
        QTest::newRow("modeless") << PromptFactory([](Link& link, QWidget* parent) -> QDialog* {
            return TfrmGetPasword::offer(link, parent);
        });
    }

    TfrmGetPasword* offerPrompt() { return TfrmGetPasword::offer(*link, mainWindow.get()); }

private slots:
    // Tests hide and close windows, and the last one to go must not ask the application to quit
    // while others have still to run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        // Assigned in place, so the backend built next and the tests work on one and the same
        // object: a password set later in a test still reaches the backend.
        device = Device();
        device.password = "tajna";
        backend = std::make_unique<SimulatedBackend>(device);
        feedback = RecordingFeedback();
        link = std::make_unique<Link>(*backend, feedback);
        mainWindow = std::make_unique<QWidget>();
        mainWindow->setGeometry(100, 80, 900, 600);
        mainWindow->show();
    }

    void cleanup() { mainWindow.reset(); }

    void fieldIsMaskedAndHoldsAtMost31Characters_data() { bothPrompts(); }
    void fieldIsMaskedAndHoldsAtMost31Characters()
    {
        QFETCH(PromptFactory, create);
        // The guarded pointer turns null if the prompt is destroyed earlier, which makes the
        // delete at the end harmless in that case.
        QPointer<QDialog> prompt = create(*link, mainWindow.get());
        QLineEdit* password = field(prompt);
        QVERIFY(password);
        QTest::keyClicks(password, QStringLiteral("a b"));
        QCOMPARE(password->displayText(), QStringLiteral("###"));
        QCOMPARE(password->text(), QStringLiteral("a b")); // exactly as typed, blanks kept
        password->clear();
        QTest::keyClicks(password, QString(32, QLatin1Char('x')));
        QCOMPARE(password->text(), QString(31, QLatin1Char('x')));
        delete prompt;
    }

    void buttonsAndNotes_data() { bothPrompts(); }
    void buttonsAndNotes()
    {
        QFETCH(PromptFactory, create);
        QPointer<QDialog> prompt = create(*link, mainWindow.get());
        QCOMPARE(button(prompt, "bbtnPasswordOK")->text(), QStringLiteral("Potvrdi"));
        QVERIFY(button(prompt, "bbtnPasswordOK")->isDefault());
        QCOMPARE(button(prompt, "btnAbort")->text(), QStringLiteral("Odustani"));
        // Gathers the labels at whatever depth, so one label more, fewer or in another order fails
        // the comparison.
        QStringList notes;
        for (const QLabel* label : prompt->findChildren<QLabel*>())
            notes << label->text();
        QCOMPARE(notes, (QStringList{"Napomena!",
                                     "Takodje mozete odustati od unosenja lozinke i autorizaciju",
                                     "izvrsiti prislanjanjem MASTER kljuca na citac"}));
        delete prompt;
    }

    // Asks the same prompt object three times: Return gives the typed text, while Escape and
    // btnAbort give no value rather than an empty string.
    void modalPromptIsEmptiedAtEveryShowing()
    {
        TfrmModalGetPassword prompt(mainWindow.get());
        QCOMPARE(prompt.windowTitle(), QStringLiteral("Unesite lozinku za pristup uređaju:"));
        field(&prompt)->setText(QStringLiteral("left over"));
        QStringList seen;
        QTimer::singleShot(0, &prompt, [&] {
            // Noted here and compared after the dialog has closed: a failed check inside the
            // lambda would return from the lambda alone and leave the dialog waiting.
            seen << field(&prompt)->text();
            QTest::keyClicks(field(&prompt), QStringLiteral("tajna"));
            QTest::keyClick(field(&prompt), Qt::Key_Return); // the default button
        });
        QCOMPARE(prompt.askPassword(), std::optional<QString>(QStringLiteral("tajna")));
        QTimer::singleShot(0, &prompt, [&] {
            seen << field(&prompt)->text();
            QTest::keyClick(&prompt, Qt::Key_Escape);
        });
        QCOMPARE(prompt.askPassword(), std::nullopt);
        QTimer::singleShot(0, &prompt, [&] { button(&prompt, "btnAbort")->click(); });
        QCOMPARE(prompt.askPassword(), std::nullopt);
        QCOMPARE(seen, (QStringList{QString(), QString()}));
    }

    // Qt passes a widget's disabled state down to its children, so the prompt has to be usable
    // again once shown. Here the main window is disabled after the prompt is made; the modeless
    // test disables it before.
    void modalPromptTakesInputWhileTheMainWindowIsDisabled()
    {
        TfrmModalGetPassword prompt(mainWindow.get());
        mainWindow->setEnabled(false);
        bool enabled = false;
        QTimer::singleShot(0, &prompt, [&] {
            enabled = field(&prompt)->isEnabled();
            prompt.reject();
        });
        prompt.askPassword();
        QVERIFY(enabled);
    }

    void modelessPromptStandsAlone()
    {
        QPointer<TfrmGetPasword> prompt = offerPrompt();
        QCOMPARE(prompt->windowTitle(), QStringLiteral("Unesite lozinku za pristup uredjaju:"));
        QVERIFY(prompt->isVisible());
        QVERIFY(!prompt->isModal());
        QVERIFY(!mainWindow->isVisible());
        // The sum of both offsets may reach 4 pixels: 2 across and 2 down pass, 3 across and 2
        // down do not.
        QVERIFY((prompt->frameGeometry().center() - mainWindow->frameGeometry().center())
                    .manhattanLength() <= 4);
        QVERIFY(prompt->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(prompt->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(prompt->windowFlags() & Qt::WindowSystemMenuHint));
        delete prompt;
    }

    void wrongPasswordKeepsThePromptOpen()
    {
        QPointer<TfrmGetPasword> prompt = offerPrompt();
        QTest::keyClicks(field(prompt), QStringLiteral("pogresna"));
        button(prompt, "bbtnPasswordOK")->click();
        QCOMPARE(feedback.lines, (QStringList{"warning: Netacna lozinka!", "beep"}));
        QVERIFY(prompt && prompt->isVisible());
        QCOMPARE(field(prompt)->text(), QString());
        QVERIFY(!device.authorised);
        QVERIFY(link->isClosed());
        delete prompt;
    }

    void rightPasswordClosesThePromptAndBringsTheMainWindowBack()
    {
        QSignalSpy lastWindow(qApp, &QGuiApplication::lastWindowClosed);
        QPointer<TfrmGetPasword> prompt = offerPrompt();
        QTest::keyClicks(field(prompt), QStringLiteral("tajna"));
        QTest::keyClick(field(prompt), Qt::Key_Return);
        QCOMPARE(feedback.lines, QStringList{"information: Autorizacija je uspesno izvrsena!"});
        QVERIFY(device.authorised);
        QVERIFY(link->isClosed());
        // The prompt is destroyed later, from the event loop, so this waits where the checks above
        // need not.
        QTRY_VERIFY(prompt.isNull());
        QVERIFY(mainWindow->isVisible());
        QCOMPARE(lastWindow.count(), 0); // closing the prompt does not end the program
    }

    // A password set elsewhere reached the device as the low 8 bits of its characters; the
    // prompt sends what is typed, so the device stays reachable.
    void promptSendsWhatIsTyped()
    {
        // The first letter of the typed word is U+0161, whose low 8 bits are 0x61, the letter a;
        // the other four are plain ASCII and stay as they are.
        device.password = "aifra"; // "šifra" as the device keeps it
        QPointer<TfrmGetPasword> prompt = offerPrompt();
        TypeText(field(prompt), QStringLiteral("šifra"));
        button(prompt, "bbtnPasswordOK")->click();
        QCOMPARE(feedback.lines, QStringList{"information: Autorizacija je uspesno izvrsena!"});
        QVERIFY(device.authorised);
        QTRY_VERIFY(prompt.isNull());
    }

    void abortTalksToNoDevice()
    {
        QPointer<TfrmGetPasword> prompt = offerPrompt();
        QTest::keyClicks(field(prompt), QStringLiteral("tajna"));
        // Taken after the prompt is open and the right password typed, so the comparison below
        // covers the abort alone and shows that the text is not sent.
        const int exchanges = backend->exchanges();
        button(prompt, "btnAbort")->click();
        QTRY_VERIFY(prompt.isNull());
        QCOMPARE(backend->exchanges(), exchanges);
        QVERIFY(feedback.lines.isEmpty());
        QVERIFY(mainWindow->isVisible());

        prompt = offerPrompt();
        QTest::keyClick(prompt, Qt::Key_Escape);
        QTRY_VERIFY(prompt.isNull());
        QVERIFY(mainWindow->isVisible());
    }

    void modelessPromptTakesInputWhileTheMainWindowIsDisabled()
    {
        mainWindow->setEnabled(false); // as a dialog that asked for access leaves it
        QPointer<TfrmGetPasword> prompt = offerPrompt();
        QVERIFY(field(prompt)->isEnabled());
        delete prompt;
    }
};

QTEST_MAIN(TestGetPassword)
#include "test_GetPassword.moc"
