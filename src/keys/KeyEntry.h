#pragma once

#include "device/Feedback.h"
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
// The check of a changed owner name.
std::optional<KeyOwnerRefusal> CheckOwnerEdit(const QString& owner);
