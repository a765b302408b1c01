#include "keys/KeyEntry.h"

#include "keys/iButton.h"

namespace {

const QString NoKeyId = QStringLiteral("00-000000000000-00");

// The value of a hexadecimal digit of either case, or -1.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

bool isHexDigit(QChar c)
{
    return hexValue(c) >= 0;
}

// The value of a text of at most 16 hexadecimal digits; no value for an empty text or any
// other character.
std::optional<std::uint64_t> readHex(const QString& text)
{
    if (text.isEmpty() || text.size() > 16)
        return std::nullopt;
    std::uint64_t value = 0;
    for (QChar c : text) {
        const int digit = hexValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

bool partsComplete(const KeyIdParts& parts)
{
    return parts.crc.size() == KeyIdCrcLength && parts.serial.size() == KeyIdSerialLength &&
           parts.family.size() == KeyIdFamilyLength;
}

} // namespace

std::optional<QChar> FilterKeyChar(KeyEntryField field, QChar typed)
{
    switch (field) {
    case KeyEntryField::Identifier:
        if (typed == BackspaceChar || isHexDigit(typed))
            return typed.toUpper();
        if (typed == u'o' || typed == u'O')
            return QChar(u'0');
        return std::nullopt;
    case KeyEntryField::Apartment:
        if (typed == BackspaceChar || (typed >= u'0' && typed <= u'9'))
            return typed;
        return std::nullopt;
    case KeyEntryField::Other:
        break;
    }
    return typed;
}

bool KeyIdPartsAreCorrect(const KeyIdParts& parts)
{
    const auto value = readHex(parts.serial + parts.family);
    const auto check = readHex(parts.crc);
    if (!value || !check)
        return false;
    return Do_CRC(static_cast<std::uint32_t>(*check), *value) && KeyIdText(parts) != NoKeyId;
}

std::optional<KeyOwnerRefusal> CheckNewKey(const KeyIdParts& parts, const QString& owner,
                                           const std::function<bool(const QString&)>& keyIdTaken)
{
    if (!partsComplete(parts))
        return KeyOwnerRefusal{Feedback::Box::Error,
                               QStringLiteral("Popunite do kraja polja za ID kljuca!"),
                               KeyOwnerFocus::Identifier};
    if (const auto refusal = CheckOwnerEdit(owner))
        return refusal;
    if (!KeyIdPartsAreCorrect(parts))
        return KeyOwnerRefusal{Feedback::Box::Error,
                               QStringLiteral("Niste pravilno uneli ID kljuca!"),
                               KeyOwnerFocus::Identifier};
    if (keyIdTaken(KeyIdText(parts)))
        return KeyOwnerRefusal{Feedback::Box::Warning,
                               QStringLiteral("U tabeli vec postoji kljuc sa tim ID-om!"),
                               KeyOwnerFocus::Identifier};
    return std::nullopt;
}

std::optional<KeyOwnerRefusal> CheckOwnerEdit(const QString& owner)
{
    if (owner.isEmpty())
        return KeyOwnerRefusal{Feedback::Box::Error,
                               QStringLiteral("Polje za ime vlasnika ne sme ostati prazno!"),
                               KeyOwnerFocus::Owner};
    return std::nullopt;
}
