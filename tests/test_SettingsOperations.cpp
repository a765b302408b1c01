/*
 * Runs the reads and writes of masters, settings, password and identification against a simulated
 * device, and checks result, user feedback, frames sent and the device's state afterwards. Each
 * data row picks a Setup, from which a Bench builds a device, a backend, a recording feedback and
 * a link. The operation under test works on that link; its questions are answered from a prepared
 * list and, like its messages, recorded as text lines. Because questions, pauses and beeps share
 * one list, comparing it also checks their order. Each operation must leave the link closed, on
 * success and on failure.
 */
#include "settings/SettingsOperations.h"

#include "device/Commands.h"
#include "device/mpusb.h"
#include "sim/Device.h"
#include "sim/SimulatedBackend.h"
#include "support/RecordingFeedback.h"

#include <QTest>

// The device work of the settings windows, run without a window against the simulated device.

namespace {

// The expected lines consist of the kind of feedback, a colon and the text shown, so a warning
// that turned into an error would not match.
const QString NotAttached = QStringLiteral("warning: Uredjaj nije prikljucen na racunar!");
// 99 is the command number that the WrongEcho setup puts into the reply.
const QString WrongEcho = QStringLiteral("error: Error: Wrong ID 99");
const QString LastWarning = QStringLiteral("confirm message: ") + LastWarningText;
const QString PasswordPrompt = QStringLiteral("password prompt");
const QString Pause = QStringLiteral("pause 1500");
const QString Beep = QStringLiteral("beep");

// An ID reads as check byte, serial number in twelve hex digits, and family code, in the order
// that row() takes them.
const QString Master1 = QStringLiteral("A2-00000001B81C-02");
const QString Master2 = QStringLiteral("AF-000000598E15-01");

// What stands between the operation and a plain authorised device.
enum class Setup
{
    Authorised,
    PasswordExpected, // a password is set and not yet given
    // Nothing can be sent in this state, so such rows expect an empty list of opcodes.
    Unplugged,
    WrongEcho, // the reply to the write names another command
};

using Opcodes = QList<int>;

// The members are declared in the order they depend on each other: the backend needs the device,
// and the link needs the backend and the feedback. The frame observer keeps a pointer to the
// Bench, so a Bench must stay where it was built.
struct Bench
{
    sim::Device device;
    sim::SimulatedBackend backend{device};
    RecordingFeedback feedback;
    Link link{backend, feedback};
    Opcodes sent; // the opcode of every frame on the wire, in order

    // A write comes third, after the model check and the access state, unless said otherwise.
    explicit Bench(Setup setup, int writeExchange = 3)
    {
        device.authorised = true;
        // The conversion gives an optional that is used unchecked, so the constant has to be a
        // well-formed ID.
        device.masters[0] = *KeyIdToRom(Master1);
        switch (setup) {
        case Setup::Authorised:
            break;
        case Setup::PasswordExpected:
            device.authorised = false;
            device.password = "tajna1";
            break;
        case Setup::Unplugged:
            device.plugged = false;
            break;
        case Setup::WrongEcho:
            // Exchanges are counted from 1. With 3, the model check and the access state pass
            // untouched and only the write gets a false reply; an operation that writes straight
            // away needs 1.
            backend.addFault({sim::Fault::Kind::WrongEcho, writeExchange, 99});
            break;
        }
        // The first byte of a frame is its opcode. The frame is noted even when its reply is bad,
        // so rows with a wrong echo still list the write.
        link.setFrameObserver([this](const std::uint8_t* frame, int, SecretBytes,
                                     const std::uint8_t*, int) { sent << frame[0]; });
    }

    // Every operation leaves the link closed, whatever happened.
    void verifyClosed() const
    {
        // Asks the link and the backend separately, so a pipe left open is noticed even if the
        // link believes itself closed.
        QVERIFY(link.isClosed());
        QCOMPARE(backend.openPipes(), 0);
    }
};

KeyIdParts row(const char* crc, const char* serial, const char* family)
{
    // Takes the parts as they are, without checking them, so that incomplete and malformed rows
    // can be built too.
    return {QLatin1String(crc), QLatin1String(serial), QLatin1String(family)};
}

// The authorised path into a protected write: model check, then the access state.
const Opcodes Authorise = {Opcode::ReadModelName, Opcode::ReadAccessState};

} // namespace

// Lets Qt Test carry these types in data columns. The macro has to stand at global scope, hence
// after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(WriteResult)
Q_DECLARE_METATYPE(NewPassword)
Q_DECLARE_METATYPE(KeyIdParts)

class TestSettingsOperations : public QObject
{
    Q_OBJECT

private slots:
    void writesSettings_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Opcodes>("sent");

        QTest::newRow("written") << Setup::Authorised << true << QStringList{Beep}
                                 << Opcodes{Opcode::WriteSettings};
        QTest::newRow("unplugged")
            << Setup::Unplugged << false << QStringList{NotAttached} << Opcodes{};
        // The frame did go out, so its opcode is listed, but a reply naming another command counts
        // as a failed write and there is no beep.
        QTest::newRow("wrong echo") << Setup::WrongEcho << false << QStringList{WrongEcho}
                                    << Opcodes{Opcode::WriteSettings};
    }

    // Settings go out as they are given: no confirmation, no model or access check.
    void writesSettings()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, written);
        QFETCH(QStringList, lines);
        QFETCH(Opcodes, sent);
        // The write is the first and only exchange here, so the false echo is set for exchange 1.
        Bench bench(setup, 1);
        // The pause needs more than two bytes: cut to 16 bits, 12,960,000 would read back as
        // 49,408 and fail the comparison below.
        const OperatingSettings settings{OperatingSettings::ImpulseCancellable, 25, 12'960'000};
        QCOMPARE(WriteOperatingSettings(bench.link, settings), written);
        QCOMPARE(bench.feedback.lines, lines);
        QCOMPARE(bench.sent, sent);
        bench.verifyClosed();
        if (written) {
            // Drops the beep of the write, so that the list shows only what the read does. The
            // opcodes were compared above, before this read adds its own.
            bench.feedback.lines.clear();
            OperatingSettings read;
            QVERIFY(ReadOperatingSettings(bench.link, read));
            QCOMPARE(read.Mode, settings.Mode);
            QCOMPARE(read.LockOnTime, settings.LockOnTime);
            QCOMPARE(read.ProtectivePause, settings.ProtectivePause);
            QCOMPARE(bench.feedback.lines, QStringList{}); // a read does not beep
        }
    }

    void readsMasters()
    {
        Bench bench(Setup::Authorised);
        bench.device.masters[1] = *KeyIdToRom(Master2);
        const std::optional<MasterRows> rows = ReadMasterKeys(bench.link);
        // The result is empty when the masters could not be read, so it is checked before the rows
        // are used.
        QVERIFY(rows);
        QCOMPARE(KeyIdText((*rows)[0]), Master1);
        QCOMPARE(KeyIdText((*rows)[1]), Master2);
        QVERIFY((*rows)[2].isEmpty()); // erased: all 0xFF
        QCOMPARE(bench.sent, Authorise + Opcodes{Opcode::ReadMasters});
        QCOMPARE(bench.feedback.lines, QStringList{Beep});
        bench.verifyClosed();
    }

    void readsNoMastersWithoutAccess()
    {
        Bench bench(Setup::PasswordExpected);
        QVERIFY(!ReadMasterKeys(bench.link));
        // The operation stops at the access state: the masters are not asked for, and the password
        // prompt follows after a pause.
        QCOMPARE(bench.sent, Authorise);
        QCOMPARE(bench.feedback.lines, (QStringList{Pause, PasswordPrompt}));
        bench.verifyClosed();
    }

    void writesMasters_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<KeyIdParts>("master2");
        QTest::addColumn<KeyIdParts>("master3");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<WriteResult>("result");
        QTest::addColumn<int>("refusedRow");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Opcodes>("sent");
        QTest::addColumn<QStringList>("stored"); // masters 1 to 3 afterwards
        QTest::addColumn<QStringList>("activeMasters");

        const KeyIdParts valid = KeyIdPartsOfText(Master2);
        const QString empty = EmptyMasterId;
        // What the device holds if nothing reaches it: the master set by Bench and two erased
        // places.
        const QStringList unchanged{Master1, empty, empty};
        const Opcodes write = Authorise + Opcodes{Opcode::WriteMasters};
        const QString malformed2 =
            QStringLiteral("message: Master 2 : Niste pravilno uneli ID kljuca!\r(ID se sastoji "
                           "od brojeva i slova A,B,C,D,E,F)");

        QTest::newRow("yes to the last warning")
            << Setup::Authorised << valid << KeyIdParts{} << true << WriteResult::Written << 0
            << QStringList{LastWarning, Beep} << write << QStringList{Master1, Master2, empty}
            << QStringList{Master1, Master2};
        // The question comes before the link is used, so a "no" leaves no frame on the wire. The
        // password change does it the other way round.
        QTest::newRow("no to the last warning")
            << Setup::Authorised << valid << KeyIdParts{} << false << WriteResult::Declined << 0
            << QStringList{LastWarning} << Opcodes{} << unchanged << QStringList{};
        // Zeros are the way to remove a master: the row is accepted, its place ends up erased, and
        // only Master1 is reported as active.
        QTest::newRow("all zeros written erased")
            << Setup::Authorised << row("00", "000000000000", "00") << KeyIdParts{} << true
            << WriteResult::Written << 0 << QStringList{LastWarning, Beep} << write << unchanged
            << QStringList{Master1};
        // An erased place is stored as all 0xFF, yet the same value typed in is refused as
        // malformed, before any question is asked.
        QTest::newRow("typed FF refused")
            << Setup::Authorised << row("FF", "FFFFFFFFFFFF", "FF") << KeyIdParts{} << true
            << WriteResult::Refused << 2 << QStringList{malformed2} << Opcodes{} << unchanged
            << QStringList{};
        // Both rows are unfit, but one message is expected, and refusedRow names the same row as
        // that message.
        QTest::newRow("completeness of row 3 before the form of row 2")
            << Setup::Authorised << row("AF", "0000", "") << row("AB", "", "") << true
            << WriteResult::Refused << 3
            << QStringList{QStringLiteral(
                   "message: Master 3 : Popunite do kraja polja za ID kljuca!")}
            << Opcodes{} << unchanged << QStringList{};
        // The user has already said yes when the access state turns out to be closed, so the
        // warning stands before the pause and the prompt.
        QTest::newRow("password expected")
            << Setup::PasswordExpected << valid << KeyIdParts{} << true << WriteResult::NotReached
            << 0 << QStringList{LastWarning, Pause, PasswordPrompt} << Authorise << unchanged
            << QStringList{};
        // Only the reply is spoiled, so the device has already stored Master2. Failed therefore
        // does not mean unchanged, and no active masters are reported.
        QTest::newRow("write fails")
            << Setup::WrongEcho << valid << KeyIdParts{} << true << WriteResult::Failed << 0
            << QStringList{LastWarning, WrongEcho,
                           QStringLiteral("error: ") + MasterWriteFailedText}
            << write << QStringList{Master1, Master2, empty} << QStringList{};
    }

    // Master 1 goes back as it was read; the others as their rows say, once checked and
    // confirmed.
    void writesMasters()
    {
        QFETCH(Setup, setup);
        QFETCH(KeyIdParts, master2);
        QFETCH(KeyIdParts, master3);
        QFETCH(bool, answer);
        QFETCH(WriteResult, result);
        QFETCH(int, refusedRow);
        QFETCH(QStringList, lines);
        QFETCH(Opcodes, sent);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, activeMasters);
        Bench bench(setup);
        const MasterRows rows{KeyIdPartsOfText(Master1), master2, master3};
        // One prepared answer for the one question. Rows refused by the checks leave it unused.
        bench.feedback.confirmations = {answer};
        // Asking through the recording feedback puts the question into the lines, which shows when
        // the operation asked it.
        const MasterWrite write = WriteMasterKeys(bench.link, rows, [&bench] {
            return bench.feedback.confirm(Feedback::Box::Plain, LastWarningText);
        });
        QCOMPARE(write.result, result);
        // Rows are counted from 1, and 0 means that none was refused.
        QCOMPARE(write.refusedRow, refusedRow);
        QCOMPARE(write.activeMasters, activeMasters);
        QCOMPARE(bench.feedback.lines, lines);
        QCOMPARE(bench.sent, sent);
        bench.verifyClosed();
        // Compared in each row of data, so refused and declined writes are also shown to have left
        // the device alone.
        for (int m = 0; m < MasterKeyCount; ++m)
            QCOMPARE(KeyIdFromRom(bench.device.masters[m]), stored.at(m));
    }

    void changesPassword_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("entry1");
        QTest::addColumn<QString>("entry2");
        // The answers are given in the order of the questions: a removal asks twice, first whether
        // to remove the password and then the last warning.
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<WriteResult>("result");
        QTest::addColumn<NewPassword>("verdict");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Opcodes>("sent");
        QTest::addColumn<QByteArray>("stored");

        const QString checked = QStringLiteral("checked");
        const QString removal = QStringLiteral("confirm message: ") + PasswordRemovalQuestion;
        const Opcodes write = Authorise + Opcodes{Opcode::WritePassword};
        const QString lengthText =
            QStringLiteral("message: Lozinka mora biti minimalno 3, maksimalno 31 znak duga!");

        QTest::newRow("set") << Setup::Authorised << "abc"
                             << "abc" << QList<bool>{true} << WriteResult::Written
                             << NewPassword::Set << QStringList{checked, LastWarning, Beep} << write
                             << QByteArray("abc");
        // The password that changesPassword() puts into the device beforehand; rows that must not
        // write expect it back.
        const QByteArray old("stara");
        // The longest password allowed; the row with 32 characters lies just beyond the limit, and
        // "abc" and "ab" do the same at the lower end of 3.
        QTest::newRow("31 characters")
            << Setup::Authorised << QString(31, u'x') << QString(31, u'x') << QList<bool>{true}
            << WriteResult::Written << NewPassword::Set << QStringList{checked, LastWarning, Beep}
            << write << QByteArray(31, 'x');
        // The question is asked only after the model and access checks, so their two frames are on
        // the wire although nothing is written. The verdict is still Set, because the entries
        // themselves were fine.
        QTest::newRow("no to the last warning")
            << Setup::Authorised << "abc"
            << "abc" << QList<bool>{false} << WriteResult::Declined << NewPassword::Set
            << QStringList{checked, LastWarning} << Authorise << old;
        QTest::newRow("removed") << Setup::Authorised << ""
                                 << "" << QList<bool>{true, true} << WriteResult::Written
                                 << NewPassword::Remove
                                 << QStringList{removal, checked, LastWarning, Beep} << write
                                 << QByteArray();
        // Saying no to the removal counts as Refused, not Declined, since it belongs to the
        // checks: "checked" is not reached and nothing is sent.
        QTest::newRow("removal declined")
            << Setup::Authorised << ""
            << "" << QList<bool>{false} << WriteResult::Refused << NewPassword::Remove
            << QStringList{removal} << Opcodes{} << old;
        QTest::newRow("entries differ in case")
            << Setup::Authorised << "abc"
            << "abC" << QList<bool>{true} << WriteResult::Refused << NewPassword::Unequal
            << QStringList{QStringLiteral(
                   "message: Lozinka mora biti istovetno upisana u oba polja!")}
            << Opcodes{} << old;
        QTest::newRow("two characters")
            << Setup::Authorised << "ab"
            << "ab" << QList<bool>{true} << WriteResult::Refused << NewPassword::WrongLength
            << QStringList{lengthText} << Opcodes{} << old;
        QTest::newRow("32 characters")
            << Setup::Authorised << QString(32, u'x') << QString(32, u'x') << QList<bool>{true}
            << WriteResult::Refused << NewPassword::WrongLength << QStringList{lengthText}
            << Opcodes{} << old;
        // Five characters long and equal in both fields, so the length and equality checks cannot
        // be what refuses it.
        QTest::newRow("unstorable letter")
            << Setup::Authorised << QStringLiteral("šifra") << QStringLiteral("šifra")
            << QList<bool>{true} << WriteResult::Refused << NewPassword::Unstorable
            << QStringList{QStringLiteral(
                   "warning: Lozinka ne sme da sadrži slova č, ć, đ, š, ž ni druge znakove koje "
                   "uređaj ne može da sačuva!")}
            << Opcodes{} << old;
        // The checks do not need the device, so "checked" comes before the warning that it is not
        // attached, and the last warning is not asked.
        QTest::newRow("unplugged")
            << Setup::Unplugged << "abc"
            << "abc" << QList<bool>{true} << WriteResult::NotReached << NewPassword::Set
            << QStringList{checked, NotAttached} << Opcodes{} << old;
        // As with the masters, the device takes the new password before the false reply arrives,
        // so it holds "abc" although the result is Failed.
        QTest::newRow("write fails")
            << Setup::WrongEcho << "abc"
            << "abc" << QList<bool>{true} << WriteResult::Failed << NewPassword::Set
            << QStringList{checked, LastWarning, WrongEcho} << write << QByteArray("abc");
    }

    // The checks come first, then the link; the last warning only once the device is reached.
    void changesPassword()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, entry1);
        QFETCH(QString, entry2);
        QFETCH(QList<bool>, answers);
        QFETCH(WriteResult, result);
        QFETCH(NewPassword, verdict);
        QFETCH(QStringList, lines);
        QFETCH(Opcodes, sent);
        QFETCH(QByteArray, stored);
        Bench bench(setup);
        // Replaces whatever password the setup left, so that each row starts from the same one.
        bench.device.password = "stara";
        bench.feedback.confirmations = answers;
        const auto ask = [&bench](const QString& question) {
            return bench.feedback.confirm(Feedback::Box::Plain, question);
        };
        PasswordQuestions questions;
        questions.mayRemove = [ask] { return ask(PasswordRemovalQuestion); };
        // Leaves a mark among the recorded lines, so that the end of the checks can be placed
        // relative to questions, warnings and beeps.
        questions.checked = [&bench] { bench.feedback.lines << QStringLiteral("checked"); };
        questions.mayWrite = [ask] { return ask(LastWarningText); };
        const PasswordWrite write = ChangeDevicePassword(bench.link, entry1, entry2, questions);
        QCOMPARE(write.result, result);
        // The verdict judges the entries and the result tells how the whole operation ended, so
        // the two can differ: Set goes with Written, Declined, NotReached and Failed.
        QCOMPARE(write.verdict, verdict);
        QCOMPARE(bench.feedback.lines, lines);
        QCOMPARE(bench.sent, sent);
        bench.verifyClosed();
        QCOMPARE(bench.device.password, stored);
    }

    void writesIdentification_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("identification");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<WriteResult>("result");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Opcodes>("sent");
        QTest::addColumn<QByteArray>("stored");

        const Opcodes write = Authorise + Opcodes{Opcode::WriteIdentification};
        QTest::newRow("written") << Setup::Authorised << QStringLiteral("Ulaz B")
                                 << QByteArray("ZELVO-40DX") << WriteResult::Written
                                 << QStringList{Beep} << write << QByteArray("Ulaz B");
        // The model is read and reported, but a different one does not stop the write.
        QTest::newRow("another model still takes it")
            << Setup::Authorised << QStringLiteral("Ulaz B") << QByteArray("ZELVO-41")
            << WriteResult::Written << QStringList{Beep} << write << QByteArray("Ulaz B");
        // The model is read before the access state, so it is reported even though the write is
        // not reached.
        QTest::newRow("password expected")
            << Setup::PasswordExpected << QStringLiteral("Ulaz B") << QByteArray("ZELVO-40DX")
            << WriteResult::NotReached << QStringList{Pause, PasswordPrompt} << Authorise
            << QByteArray("Ulaz A");
        QTest::newRow("unplugged") << Setup::Unplugged << QStringLiteral("Ulaz B") << QByteArray()
                                   << WriteResult::NotReached << QStringList{NotAttached}
                                   << Opcodes{} << QByteArray("Ulaz A");
        QTest::newRow("write fails")
            << Setup::WrongEcho << QStringLiteral("Ulaz B") << QByteArray("ZELVO-40DX")
            << WriteResult::Failed << QStringList{WrongEcho} << write << QByteArray("Ulaz B");
        // The text is checked before the link is used: no frame is sent and no model is known,
        // hence the empty model column.
        QTest::newRow("a letter the device cannot store")
            << Setup::Authorised << QStringLiteral("Ulaz Š") << QByteArray() << WriteResult::Refused
            << QStringList{QStringLiteral("warning: ") + IdentificationUnstorableText} << Opcodes{}
            << QByteArray("Ulaz A");
    }

    void writesIdentification()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, identification);
        QFETCH(QByteArray, model);
        QFETCH(WriteResult, result);
        QFETCH(QStringList, lines);
        QFETCH(Opcodes, sent);
        QFETCH(QByteArray, stored);
        Bench bench(setup);
        bench.device.identification = "Ulaz A";
        // An empty column means that no model is expected back; the device then keeps the one it
        // was created with.
        if (!model.isEmpty())
            bench.device.model = model;
        const IdentificationWrite write = WriteDeviceIdentification(bench.link, identification);
        QCOMPARE(write.result, result);
        // A missing model is turned into an empty string, so that it can be compared with an empty
        // column.
        QCOMPARE(write.model.value_or(QString()), QString::fromLatin1(model));
        QCOMPARE(bench.feedback.lines, lines);
        QCOMPARE(bench.sent, sent);
        bench.verifyClosed();
        QCOMPARE(bench.device.identification, stored);
    }
};

// Runs with a core application only: the operations report through the feedback and the callbacks
// they are given and need no window.
QTEST_GUILESS_MAIN(TestSettingsOperations)
#include "test_SettingsOperations.moc"
