#pragma once

#include "common/Feedback.h"
#include "keys/KeyRecord.h"
#include "keys/iButton.h"

#include <QChar>
#include <QString>

#include <functional>
#include <optional>

// The fields of the key owner dialog, as its key filter tells them apart.
enum class KeyEntryField
{
    Identifier, // check byte, serial number, family code
    Apartment,
    Other
};

constexpr char16_t BackspaceChar = 8;

// What the key filter makes of one typed character in a field: the character to enter (the
// typed one or its replacement), or no value when it is dropped with a beep.
std::optional<QChar> FilterKeyChar(KeyEntryField field, QChar typed);

// Where the key owner dialog puts the focus after refusing an accept.
enum class KeyOwnerFocus
{
    Identifier,
    Owner
};

struct KeyOwnerRefusal
{
    Feedback::Box box;
    QString message;
    KeyOwnerFocus focus;

    bool operator==(const KeyOwnerRefusal&) const = default;
};

// True when the parts read as hexadecimal numbers, the check byte fits them and the
// identifier is not the all-zero "no key".
bool KeyIdPartsAreCorrect(const KeyIdParts& parts);

// The checks of a new key, in the order the operator meets them; no value when the key may be
// added. keyIdTaken answers whether the key table already holds a text exactly.
std::optional<KeyOwnerRefusal> CheckNewKey(const KeyIdParts& parts, const QString& owner,
                                           const std::function<bool(const QString&)>& keyIdTaken);
// The check of a changed owner name, in the form it enters the table (after SerbianLatin).
std::optional<KeyOwnerRefusal> CheckOwnerEdit(const QString& owner);

// The text with every letter of the Serbian Cyrillic alphabet in its Serbian Latin form (Љ Lj,
// Њ Nj, Џ Dž, Ђ Đ, Ћ Ć ..., capitals kept); every other character as it stands. An owner goes
// through it wherever it enters the key table, since the device keeps Windows-1250 bytes.
QString SerbianLatin(const QString& text);

// An owner as it enters the key table from a file: in Serbian Latin, cut to the field's width,
// without trailing blanks. Characters that the code page lacks are kept, so that RowFault finds
// them and the row is refused rather than stored with "?".
QString EnteredOwner(const QString& text);

inline const QString UnstorableOwnerText =
    QStringLiteral("Ime vlasnika sadrži znakove koje uređaj ne može da sačuva!");

// What keeps a row of a key list out of the key table and out of the device: an identifier that
// is malformed or has a wrong check byte, an apartment number outside 0-250, or an owner with a
// character that Windows-1250 lacks; the fault and the value, as "broj stana nije od 0 do 250:
// 999". Empty for a sound row. A row without an apartment number is sound (it gets 0).
// The common row (an ASCII owner, an identifier with its right check byte) takes a fast path.
QString RowFault(const KeyRecord& row);
// RowFault without that fast path, for the tests that compare the two.
QString GeneralRowFault(const KeyRecord& row);
