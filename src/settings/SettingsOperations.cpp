/*
 * Carries out the device exchanges behind the settings windows. For masters, password and
 * identification, a public function wraps a helper that may return early at any step, and closes
 * the link after it, so the helper's exits need no clean-up of their own. Entered values are
 * checked before the link is opened, and the caller's callbacks are asked at fixed points in
 * between. The last warning comes before the link is opened for masters, but after access is
 * authorised for a password.
 */
#include "settings/SettingsOperations.h"

#include "common/Feedback.h"
#include "device/Access.h"
#include "device/Commands.h"
#include "device/mpusb.h"
#include "settings/AuthorisedLink.h"

namespace {

const QString PasswordUnequalText =
    QStringLiteral("Lozinka mora biti istovetno upisana u oba polja!");
const QString PasswordLengthText =
    QStringLiteral("Lozinka mora biti minimalno 3, maksimalno 31 znak duga!");
const QString PasswordUnstorableText = QStringLiteral(
    "Lozinka ne sme da sadrži slova č, ć, đ, š, ž ni druge znakove koje uređaj ne može da sačuva!");

bool ask(const std::function<bool()>& question)
{
    // A callback that is not set counts as No, so a caller that leaves it out cannot write by
    // accident.
    return question && question();
}

// Shows why the entries were refused; false when they may not be written.
bool acceptEntries(Feedback& feedback, NewPassword verdict, const PasswordQuestions& questions)
{
    switch (verdict) {
    case NewPassword::Unequal:
        feedback.message(PasswordUnequalText);
        return false;
    case NewPassword::WrongLength:
        feedback.message(PasswordLengthText);
        return false;
    case NewPassword::Unstorable:
        feedback.warning(PasswordUnstorableText);
        return false;
    case NewPassword::Remove:
        // A No here ends as Refused like a failed check, but the verdict stays Remove, which lets
        // the caller tell the two apart.
        return ask(questions.mayRemove);
    case NewPassword::Set:
        return true;
    }
    return false;
}

WriteResult writePassword(Link& link, const QString& password, const PasswordQuestions& questions)
{
    if (!OpenAuthorisedLink(link))
        return WriteResult::NotReached;
    // The link stays open while the operator answers; ChangeDevicePassword() closes it after
    // either answer.
    if (!ask(questions.mayWrite))
        return WriteResult::Declined;
    // The password is empty when the verdict was Remove; the same command then switches password
    // access off.
    if (!WritePassword(link, password))
        return WriteResult::Failed;
    link.feedback().beep();
    return WriteResult::Written;
}

MasterWrite writeMasters(Link& link, const MasterRows& rows, const std::function<bool()>& mayWrite)
{
    const MasterTexts masters = BuildMasterTexts(rows);
    if (!masters.accepted()) {
        link.feedback().message(masters.message);
        return {WriteResult::Refused, masters.refusedRow};
    }
    if (!ask(mayWrite))
        return {WriteResult::Declined};
    if (!OpenAuthorisedLink(link))
        return {WriteResult::NotReached};
    // All three masters are written together. Row 1 must therefore come from an earlier reading:
    // an empty one would write EmptyMasterId over master 1.
    if (!WriteMasters(link, masters.ids[0], masters.ids[1], masters.ids[2])) {
        link.feedback().error(MasterWriteFailedText);
        return {WriteResult::Failed};
    }
    link.feedback().beep();
    return {WriteResult::Written, 0, ActiveMasters(masters.ids)};
}

IdentificationWrite writeIdentification(Link& link, const QString& identification)
{
    // Starts as NotReached, so the early returns below report a failed link, model or access step
    // without setting anything.
    IdentificationWrite write{WriteResult::NotReached, std::nullopt};
    QString model;
    if (!link.ReopenLink(0) || !ReadModelName(link, model))
        return write;
    // The model is not compared: any device that answers takes the identification.
    write.model = model;
    // From here on the result carries the model, even when access or the write fails.
    if (!AuthoriseAccess(link))
        return write;
    if (!WriteIdentification(link, identification)) {
        write.result = WriteResult::Failed;
        return write;
    }
    // Closed before the beep; WriteDeviceIdentification() calls CloseLink() once more afterwards.
    link.CloseLink();
    link.feedback().beep();
    write.result = WriteResult::Written;
    return write;
}

} // namespace

bool ReadOperatingSettings(Link& link, OperatingSettings& settings)
{
    int mode = 0;
    int lockOnTime = 0;
    int protectivePause = 0;
    // The reading is tried only when the link opened; CloseLink() runs in either case.
    const bool read = link.ReopenLink(0) && ReadSettings(link, mode, lockOnTime, protectivePause);
    link.CloseLink();
    // The caller's settings are replaced as a whole or, after a failure, left as they were.
    if (read)
        settings = OperatingSettings{mode, lockOnTime, protectivePause};
    return read;
}

bool WriteOperatingSettings(Link& link, const OperatingSettings& settings)
{
    const bool written =
        link.ReopenLink(0) &&
        WriteSettings(link, settings.Mode, settings.LockOnTime, settings.ProtectivePause);
    link.CloseLink();
    if (written)
        link.feedback().beep();
    return written;
}

std::optional<MasterRows> ReadMasterKeys(Link& link)
{
    QString digits;
    const bool read = OpenAuthorisedLink(link) && ReadMasters(link, digits);
    if (read)
        link.feedback().beep();
    link.CloseLink();
    if (!read)
        return std::nullopt;
    // The digits are taken apart only after a successful reading, with the link already closed.
    return MasterRowsFromDigits(digits);
}

MasterWrite WriteMasterKeys(Link& link, const MasterRows& rows,
                            const std::function<bool()>& mayWrite)
{
    const MasterWrite write = writeMasters(link, rows, mayWrite);
    link.CloseLink();
    return write;
}

PasswordWrite ChangeDevicePassword(Link& link, const QString& entry1, const QString& entry2,
                                   const PasswordQuestions& questions)
{
    // Result and verdict are both set from the start, so a refusal can return at once; the link
    // has not been opened yet and needs no closing.
    PasswordWrite write{WriteResult::Refused, CheckNewPassword(entry1, entry2)};
    if (!acceptEntries(link.feedback(), write.verdict, questions))
        return write;
    // Only a notice, not a question: left out, it is skipped and the change goes on.
    if (questions.checked)
        questions.checked();
    write.result = writePassword(link, entry1, questions);
    link.CloseLink();
    return write;
}

bool AcceptIdentification(Feedback& feedback, const QString& identification)
{
    // Its low 8 bits would stand for another letter: "š" would become "a", also in the snapshot
    // names, the journal and the register that take the identification.
    if (DeviceCanStore(identification))
        return true;
    feedback.warning(IdentificationUnstorableText);
    return false;
}

IdentificationWrite WriteDeviceIdentification(Link& link, const QString& identification)
{
    // Checked before the link is opened, so a refused text causes no exchange and the result has
    // no model.
    if (!AcceptIdentification(link.feedback(), identification))
        return {WriteResult::Refused, std::nullopt};
    const IdentificationWrite write = writeIdentification(link, identification);
    link.CloseLink();
    return write;
}
