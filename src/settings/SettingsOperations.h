#pragma once

#include "device/DeviceSession.h"
#include "device/MasterKeys.h"
#include "settings/NewPassword.h"

#include <QString>

#include <functional>

class Feedback;
class Link;

// The device work of the settings, masters, password and identification windows, without a
// window: each operation opens the link, runs its exchanges, shows its messages through the
// link's feedback and closes the link on every path. The window and the command-line tool call
// them with the values the operator gave; where a flow asks the operator mid-way, the caller
// answers through a callback.

// The question before masters or a password are written.
inline const QString LastWarningText = QStringLiteral(
    "Poslednje upozorenje pre pocetka upisa!\r\rDa li ste sigurni da zelite nastaviti sa upisom?");

// Reads the operating settings. The device must be authorised already.
bool ReadOperatingSettings(Link& link, OperatingSettings& settings);
// Writes the operating settings and beeps once they are written.
bool WriteOperatingSettings(Link& link, const OperatingSettings& settings);

// Reads the three masters from the model-checked, authorised device and beeps; no value after a
// failure, which its step has reported.
std::optional<MasterRows> ReadMasterKeys(Link& link);

enum class WriteResult
{
    Refused,    // a check refused the values with its message, or a question was answered No
                // before the link was opened; nothing sent
    Declined,   // the last warning was answered No; nothing written
    NotReached, // the link, the model or the access check failed; nothing written
    Failed,     // the write command failed
    Written,
};

struct MasterWrite
{
    WriteResult result = WriteResult::Refused;
    int refusedRow = 0;             // Refused: the master (2 or 3) whose row was refused
    QStringList activeMasters = {}; // Written: masters that are not erased, master 1 first
};

// Checks masters 2 and 3 as the masters window does (master 1 goes back as it was read), asks
// `mayWrite` (the last warning), writes the three and beeps. A failed write shows
// MasterWriteFailedText after the command's message.
MasterWrite WriteMasterKeys(Link& link, const MasterRows& rows,
                            const std::function<bool()>& mayWrite);

inline const QString MasterWriteFailedText = QStringLiteral("Greska pri upisu MASTER-a!");

// The question before both entries empty switch the password off.
inline const QString PasswordRemovalQuestion = QStringLiteral(
    "Polja za lozinku su ostavljena prazna!\r\rStara lozinka bice izbrisana, a opcija "
    "pristupa\ruredjaju lozinkom bice onemogucena!\r\rDa li ste sigurni da zelite nastaviti sa "
    "upisom?");

// The questions of a password change.
struct PasswordQuestions
{
    // Both entries empty: may the password be removed?
    std::function<bool()> mayRemove;
    // The entries passed their checks; the link is about to be opened.
    std::function<void()> checked;
    // The link is open and access authorised: the last warning.
    std::function<bool()> mayWrite;
};

struct PasswordWrite
{
    WriteResult result = WriteResult::Refused;
    NewPassword verdict = NewPassword::Unequal; // what the checks made of the entries
};

// Checks the two entries as the password window does (their messages shown), then writes the
// new password, or switches the password off for two empty entries, and beeps.
PasswordWrite ChangeDevicePassword(Link& link, const QString& entry1, const QString& entry2,
                                   const PasswordQuestions& questions);

// The refusal of an identification with a character that the device cannot store (DeviceCanStore).
inline const QString IdentificationUnstorableText =
    QStringLiteral("Identifikacija ne sme da sadrži slova č, ć, đ, š, ž ni druge znakove koje "
                   "uređaj ne može da sačuva!");

struct IdentificationWrite
{
    WriteResult result = WriteResult::Refused;
    std::optional<QString> model; // the model name the device answered, once it did
};

// False, after IdentificationUnstorableText, for a text the device cannot store.
bool AcceptIdentification(Feedback& feedback, const QString& identification);

// Refuses a text the device cannot store, then reads the model name, gets access authorised,
// writes the identification and beeps.
IdentificationWrite WriteDeviceIdentification(Link& link, const QString& identification);
