/*
 * Checks the four access routines (RunConnectAuthorisation, AuthoriseAccess, AuthoriseByPassword
 * and VerifyDeviceAccess) against a simulated device. A data row names a Setup, which prepare()
 * turns into device fields; TestAccess::run() then builds a backend and a link over that device,
 * arms the row's faults and calls the routine. The outcome is read from three places: the returned
 * Run, the lines the feedback recorded, and the device itself. Device and feedback are members
 * because the tests look at them after run() has destroyed its link and backend.
 */
#include "device/Access.h"
#include "device/mpusb.h"
#include "sim/SimulatedBackend.h"
#include "support/RecordingFeedback.h"

#include <QTest>

#include <functional>
#include <optional>

using namespace sim;

namespace {

// The expected lines carry the kind of message as a prefix, such as "warning: " or "error: ", so
// the right text shown in the wrong kind fails a row too.
const QString MasterWarning = QStringLiteral("warning: ") + MasterKeyRequiredText;
const QString WrongPassword = QStringLiteral("warning: Netacna lozinka!");
const QString Authorised = QStringLiteral("information: Autorizacija je uspesno izvrsena!");
const QString NoDevice = QStringLiteral("warning: Uredjaj nije prikljucen na racunar!");
const QString ReceiveError = QStringLiteral("message: SndRcv: ReceiveDelay Error!");
// Follows the send or receive error in rows whose fault comes from timeoutAt(), so 121 has to
// agree with SimulatedBackend::TimeoutError.
const QString TimeoutCode = QStringLiteral("message: Error Code :121");

// The result is dereferenced while statics are initialised, before any test runs, so the text must
// stay one that KeyIdToRom accepts.
const RomCode Master = *KeyIdToRom(QStringLiteral("A2-00000001B81C-02"));

// The device in one of its access states, or unplugged.
enum class Setup
{
    Authorised,       // state 2: access granted earlier
    Open,             // state 2: neither password nor master guards it
    MasterExpected,   // state 1: only a master guards it
    MasterAtReader,   // state 1 turned 2: its master is held at the reader
    PasswordExpected, // state 0: the password is "tajna"
    State3,           // authorised, the device answers 3
    State255          // authorised, the device answers 255
};

// Expects a default-constructed device and sets only what differs from it. Open therefore changes
// nothing, which is how it stands for a device with neither password nor master.
void prepare(Device& device, Setup setup)
{
    switch (setup) {
    case Setup::Authorised:
        device.password = "tajna";
        device.authorised = true;
        break;
    case Setup::Open:
        break;
    case Setup::MasterExpected:
        device.masters[0] = Master;
        break;
    case Setup::MasterAtReader:
        device.masters[0] = Master;
        device.holdAtReader(Master);
        break;
    case Setup::PasswordExpected:
        device.password = "tajna";
        // A master is stored as well, yet the rows with this setup expect a password to be asked
        // for: a set password decides before the master does.
        device.masters[0] = Master;
        break;
    case Setup::State3:
    case Setup::State255:
        device.password = "tajna";
        device.authorised = true;
        // Both cases share this code and part only here, with 3 for State3 and 255 for State255.
        device.authorisedState = setup == Setup::State3 ? 3 : 255;
        break;
    }
}

// Exchanges count from 1. In connectAuthorisation, number 1 reads the state and number 2 carries
// the password, so the number picks the step that fails.
Fault timeoutAt(Fault::Kind kind, int exchange)
{
    return Fault{kind, exchange, SimulatedBackend::TimeoutError};
}

using Passwords = QList<std::optional<QString>>;

} // namespace

class TestAccess : public QObject
{
    Q_OBJECT

    Device device;
    RecordingFeedback feedback;

    // What is left of a routine after its link is gone: its answer, and whether it left the link
    // open.
    struct Run
    {
        bool result;
        bool linkOpen;
    };

    // Runs the routine over a fresh device; openFirst opens the link as the callers do.
    Run run(Setup setup, const QList<Fault>& faults, bool openFirst,
            const std::function<bool(Link&)>& routine)
    {
        // Assigned in place, so the lambdas that reach the member through this see the new device.
        // It also wipes the password, masters, authorisation and plug state of the row before.
        device = Device();
        prepare(device, setup);
        // Declared before the link that uses it, so it is destroyed after that link.
        SimulatedBackend backend(device);
        Link link(backend, feedback);
        if (openFirst)
            link.ReopenLink(0);
        // Armed only after the optional ReopenLink, so that a fault strikes the routine under test
        // and not the preparation. With openFirst false, a RefuseOpen fault meets the routine's
        // own opening.
        for (const Fault& fault : faults)
            backend.addFault(fault);
        const bool result = routine(link);
        return {result, link.isOpen()};
    }

private slots:
    // Qt Test calls this before each row. Besides the recorded lines it drops passwords a row
    // never used, as in "state read fails", where one is supplied but never asked for.
    void init() { feedback = RecordingFeedback(); }

    void connectAuthorisation_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Passwords>("passwords");
        QTest::addColumn<QList<Fault>>("faults");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("linkOpen");
        QTest::addColumn<bool>("authorised");

        const std::optional<QString> right = QStringLiteral("tajna");
        // Differs from the right password only in its capital T, so the comparison must respect
        // case.
        const std::optional<QString> wrong = QStringLiteral("Tajna");
        // An empty optional stands for a password dialog that was cancelled.
        const std::optional<QString> cancel;
        const QList<Fault> none;
        QTest::newRow("authorised before")
            << Setup::Authorised << Passwords{} << none << true << QStringList{} << true << true;
        // The connection goes on although the device's authorised flag stays false: nothing guards
        // it, so nothing has to be granted.
        QTest::newRow("unguarded")
            << Setup::Open << Passwords{} << none << true << QStringList{} << true << false;
        QTest::newRow("state 3") << Setup::State3 << Passwords{} << none << true << QStringList{}
                                 << true << true;
        QTest::newRow("state 255")
            << Setup::State255 << Passwords{} << none << true << QStringList{} << true << true;
        QTest::newRow("master expected") << Setup::MasterExpected << Passwords{} << none << false
                                         << QStringList{MasterWarning} << true << false;
        // prepare() does not set authorised here; holding the stored master at the reader is what
        // makes it true.
        QTest::newRow("master at the reader") << Setup::MasterAtReader << Passwords{} << none
                                              << true << QStringList{} << true << true;
        QTest::newRow("right password") << Setup::PasswordExpected << Passwords{right} << none
                                        << true << QStringList{"password", "beep"} << true << true;
        // The wrong password gives a warning and a second prompt, the right one a beep. The row
        // below shows that cancelling the second prompt ends the loop with the link still open.
        QTest::newRow("wrong, then right")
            << Setup::PasswordExpected << Passwords{wrong, right} << none << true
            << QStringList{"password", WrongPassword, "password", "beep"} << true << true;
        QTest::newRow("cancelled") << Setup::PasswordExpected << Passwords{cancel} << none << false
                                   << QStringList{"password"} << true << false;
        QTest::newRow("wrong, then cancelled")
            << Setup::PasswordExpected << Passwords{wrong, cancel} << none << false
            << QStringList{"password", WrongPassword, "password"} << true << false;
        // The failure comes before the state is known, so "password" is missing from the lines.
        // Failed exchanges close the link here, while a refusal or a cancel leaves it open.
        QTest::newRow("state read fails")
            << Setup::PasswordExpected << Passwords{right}
            << QList<Fault>{timeoutAt(Fault::Kind::FailRead, 1)} << false
            << QStringList{ReceiveError, TimeoutCode} << false << false;
        QTest::newRow("password exchange fails")
            << Setup::PasswordExpected << Passwords{right}
            << QList<Fault>{timeoutAt(Fault::Kind::FailWrite, 2)} << false
            << QStringList{"password", "message: SndRcv: SendDelay Error!", TimeoutCode} << false
            << false;
        // The device stays authorised because prepare() made it so; only the answer was wrong. The
        // fault's last number, 9, is the ID that the message must show.
        QTest::newRow("wrong echo of the state")
            << Setup::Authorised << Passwords{} << QList<Fault>{Fault{Fault::Kind::WrongEcho, 1, 9}}
            << false << QStringList{"error: Error: Wrong ID 9"} << false << true;
    }

    void connectAuthorisation()
    {
        QFETCH(Setup, setup);
        QFETCH(Passwords, passwords);
        QFETCH(QList<Fault>, faults);
        feedback.passwords = passwords;
        const Run result = run(setup, faults, true, RunConnectAuthorisation);
        QTEST(result.result, "goesOn");
        QTEST(feedback.lines, "lines");
        QTEST(result.linkOpen, "linkOpen");
        // Reads the member that run() prepared, so it shows what the routine did to the device and
        // not only what it returned.
        QTEST(device.authorised, "authorised");
    }

    // Unlike connectAuthorisation, this routine never waits for a password: in state 0 it shows a
    // modeless prompt and refuses at once, so there is no passwords column.
    void authoriseAccess_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QList<Fault>>("faults");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QStringList>("lines");

        const QList<Fault> none;
        QTest::newRow("authorised") << Setup::Authorised << none << true << QStringList{};
        QTest::newRow("state 3") << Setup::State3 << none << true << QStringList{};
        QTest::newRow("state 255") << Setup::State255 << none << true << QStringList{};
        QTest::newRow("master at the reader")
            << Setup::MasterAtReader << none << true << QStringList{};
        QTest::newRow("master expected")
            << Setup::MasterExpected << none << false << QStringList{MasterWarning};
        // The pause before the modeless prompt goes through the feedback, so nothing sleeps.
        QTest::newRow("password expected") << Setup::PasswordExpected << none << false
                                           << QStringList{"pause 1500", "password prompt"};
        QTest::newRow("exchange fails")
            << Setup::Authorised << QList<Fault>{timeoutAt(Fault::Kind::FailWrite, 1)} << false
            << QStringList{"message: SndRcv: SendDelay Error!", TimeoutCode};
        QTest::newRow("wrong echo")
            << Setup::Authorised << QList<Fault>{Fault{Fault::Kind::WrongEcho, 1, 0}} << false
            << QStringList{"error: Error: Wrong ID 0"};
    }

    void authoriseAccess()
    {
        QFETCH(Setup, setup);
        QFETCH(QList<Fault>, faults);
        const Run result = run(setup, faults, true, AuthoriseAccess);
        QTEST(result.result, "granted");
        QTEST(feedback.lines, "lines");
        QVERIFY(result.linkOpen); // the dialog that asked closes it
    }

    // The routine opens the link itself and sends the password in its first exchange, without
    // reading the state first. That is why a WrongEcho at exchange 1 still leaves the device
    // authorised.
    void authoriseByPassword_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QList<Fault>>("faults");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("deviceAuthorised");

        const QList<Fault> none;
        QTest::newRow("right") << Setup::PasswordExpected << "tajna" << false << none << true
                               << QStringList{Authorised} << true;
        // The trailing space matters: a password must reach the device untrimmed.
        QTest::newRow("wrong") << Setup::PasswordExpected << "tajna " << false << none << false
                               << QStringList{WrongPassword} << false;
        QTest::newRow("none set") << Setup::MasterExpected << "" << false << none << false
                                  << QStringList{WrongPassword} << false;
        QTest::newRow("unplugged") << Setup::PasswordExpected << "tajna" << true << none << false
                                   << QStringList{NoDevice} << false;
        QTest::newRow("pipe refused") << Setup::PasswordExpected << "tajna" << false
                                      << QList<Fault>{Fault{Fault::Kind::RefuseOpen, 1}} << false
                                      << QStringList{"error: SndRcv: Pipe Error!"} << false;
        // The device took the password, but its answer is not to be trusted.
        QTest::newRow("wrong echo") << Setup::PasswordExpected << "tajna" << false
                                    << QList<Fault>{Fault{Fault::Kind::WrongEcho, 1, 7}} << false
                                    << QStringList{"error: Error: Wrong ID 7"} << true;
    }

    void authoriseByPassword()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, password);
        QFETCH(bool, unplugged);
        QFETCH(QList<Fault>, faults);
        // Unplugging has to happen inside the routine, because run() replaces the device before
        // calling it and would undo an earlier unplug.
        const Run result = run(setup, faults, false, [&](Link& link) {
            if (unplugged)
                device.unplug();
            return AuthoriseByPassword(link, password);
        });
        QTEST(result.result, "accepted");
        QTEST(feedback.lines, "lines");
        QTEST(device.authorised, "deviceAuthorised");
        // Holds for success, refusal and failure alike: the routine closes the link it opened.
        QVERIFY(!result.linkOpen);
    }

    void verifyDeviceAccess_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QList<Fault>>("faults");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QStringList>("lines");

        const QList<Fault> none;
        QTest::newRow("authorised") << Setup::Authorised << false << none << true << QStringList{};
        QTest::newRow("unguarded") << Setup::Open << false << none << true << QStringList{};
        QTest::newRow("state 3") << Setup::State3 << false << none << true << QStringList{};
        QTest::newRow("state 255") << Setup::State255 << false << none << true << QStringList{};
        // States 0 and 1 refuse without a message of their own.
        QTest::newRow("password expected")
            << Setup::PasswordExpected << false << none << false << QStringList{};
        QTest::newRow("master expected")
            << Setup::MasterExpected << false << none << false << QStringList{};
        // The device would grant access if it were attached, so the refusal can only come from its
        // absence.
        QTest::newRow("unplugged")
            << Setup::Authorised << true << none << false << QStringList{NoDevice};
        QTest::newRow("wrong echo")
            << Setup::Authorised << false << QList<Fault>{Fault{Fault::Kind::WrongEcho, 1, 2}}
            << false << QStringList{"error: Error: Wrong ID 2"};
        QTest::newRow("exchange fails")
            << Setup::Authorised << false << QList<Fault>{timeoutAt(Fault::Kind::FailRead, 1)}
            << false << QStringList{ReceiveError, TimeoutCode};
    }

    void verifyDeviceAccess()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, unplugged);
        QFETCH(QList<Fault>, faults);
        const Run result = run(setup, faults, false, [&](Link& link) {
            if (unplugged)
                device.unplug();
            return VerifyDeviceAccess(link);
        });
        QTEST(result.result, "granted");
        QTEST(feedback.lines, "lines");
        QVERIFY(!result.linkOpen); // closed even when access is granted
    }

    // Unplugging is a power loss: the device forgets an authorisation it had granted.
    void unpluggingDropsTheAuthorisation()
    {
        // Leaves the device member authorised by password, for the steps below to work on.
        const Run before = run(Setup::PasswordExpected, {}, false, [](Link& link) {
            return AuthoriseByPassword(link, QStringLiteral("tajna"));
        });
        // Without this check the test would also pass if the password had never been accepted.
        QVERIFY(before.result);
        device.unplug();
        device.plug();
        // Built by hand because run() would start from a fresh device and lose the very state
        // being tested.
        SimulatedBackend backend(device);
        Link link(backend, feedback);
        QVERIFY(!VerifyDeviceAccess(link));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAccess)
#include "test_Access.moc"
