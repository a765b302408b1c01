/*
 * Converts an iButton's ROM code between its byte array and its text forms, and computes and
 * checks the CRC byte. The array starts with the family code, while the texts start with the check
 * byte, so each conversion runs through the bytes backwards. KeyIdIsValid first has KeyIdHasForm
 * settle length, dashes and digits, then cuts the text into parts and passes their numbers to
 * Do_CRC. RomCrc8 and Do_CRC share one table built at compile time.
 */
#include "keys/iButton.h"

namespace {

constexpr std::array<std::uint8_t, 256> makeCrcTable()
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        std::uint8_t crc = 0;
        std::uint8_t value = static_cast<std::uint8_t>(i);
        // Works from the lowest bit up, with the polynomial in its bit-reversed form 0x8C. For i =
        // 1 the first step gives 0x8C, and the seven that follow give 0x46, 0x23, 0x9D, 0xC2,
        // 0x61, 0xBC and 0x5E.
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = (crc ^ value) & 1;
            crc >>= 1;
            if (mix)
                crc ^= 0x8C;
            value >>= 1;
        }
        table[i] = crc;
    }
    return table;
}

constexpr auto CrcTable = makeCrcTable();
static_assert(CrcTable[1] == 0x5E && CrcTable[15] == 0x41);

// Value of one hexadecimal digit, or -1.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Reads the hexadecimal number of text[from, from + count).
std::optional<std::uint64_t> readHex(const QString& text, int from, int count)
{
    // Sixteen digits fill the 64 bits; more would push the leading ones out. The caller keeps the
    // range inside the text.
    std::uint64_t value = 0;
    for (int i = from; i < from + count; ++i) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

QString hexByte(std::uint8_t b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

std::uint8_t RomCrc8(const std::uint8_t* bytes, int count)
{
    std::uint8_t crc = 0;
    for (int i = 0; i < count; ++i)
        crc = CrcTable[crc ^ bytes[i]];
    return crc;
}

bool Do_CRC(std::uint32_t C, std::uint64_t X)
{
    std::uint32_t crc = 0;
    // Taking the low byte first feeds family code, then serial from its lowest byte, the same
    // order as RomCrc8. The top byte of X is ignored, and a C above 0xFF never matches.
    for (int i = 0; i < 7; ++i) {
        crc = CrcTable[(crc ^ (X % 256)) & 0xFF];
        X /= 256;
    }
    return crc == C;
}

bool KeyIdHasForm(const QString& text)
{
    constexpr int secondDash = KeyIdTextLength - KeyIdFamilyLength - 1;
    // The length is tested first because at() needs an index inside the text. The second dash sits
    // at 18 - 2 - 1 = 15.
    return text.size() == KeyIdTextLength && text.at(KeyIdCrcLength) == QLatin1Char('-') &&
           text.at(secondDash) == QLatin1Char('-') && KeyIdToRom(text).has_value();
}

bool KeyIdIsValid(const QString& text)
{
    if (!KeyIdHasForm(text))
        return false;
    const KeyIdParts parts = KeyIdPartsOfText(text);
    // Serial and family joined are 14 digits, which read as serial * 256 + family. Both optionals
    // hold a value, since KeyIdHasForm has already read the same digits.
    const auto x = readHex(parts.serial + parts.family, 0, KeyIdSerialLength + KeyIdFamilyLength);
    const auto c = readHex(parts.crc, 0, KeyIdCrcLength);
    return Do_CRC(static_cast<std::uint32_t>(*c), *x);
}

QString KeyIdFromRom(const RomCode& rom)
{
    QString text = hexByte(rom[7]) + QLatin1Char('-');
    for (int i = 6; i >= 1; --i)
        text += hexByte(rom[i]);
    return text + QLatin1Char('-') + hexByte(rom[0]);
}

std::optional<RomCode> KeyIdToRom(const QString& text)
{
    if (text.size() != KeyIdTextLength)
        return std::nullopt;
    // Text position of the first digit of ROM byte i.
    static constexpr int DigitPos[8] = {16, 13, 11, 9, 7, 5, 3, 0};
    RomCode rom{};
    for (int i = 0; i < 8; ++i) {
        // In F6-000000598E15-01, byte 0 is "01" at position 16, byte 1 is "15" at 13 and byte 7 is
        // "F6" at 0.
        const auto value = readHex(text, DigitPos[i], 2);
        if (!value)
            return std::nullopt;
        rom[i] = static_cast<std::uint8_t>(*value);
    }
    return rom;
}

RomCode RomWithCheckByte(std::uint8_t family, std::uint64_t serial)
{
    RomCode rom{};
    rom[0] = family;
    // Serial 0x598E15 gives bytes 0x15, 0x8E, 0x59 and three zeros; bits above the 48th are
    // dropped.
    for (int i = 0; i < 6; ++i)
        rom[1 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
    // Must come last, as it covers the seven bytes filled above.
    rom[7] = RomCrc8(rom.data());
    return rom;
}

QString PlainKeyDigits(const RomCode& rom)
{
    QString text;
    for (int i = 7; i >= 0; --i)
        text += hexByte(rom[i]);
    return text;
}

QString KeyIdText(const KeyIdParts& parts)
{
    return parts.crc + QLatin1Char('-') + parts.serial + QLatin1Char('-') + parts.family;
}

KeyIdParts KeyIdPartsOfText(const QString& keyId)
{
    return {keyId.mid(0, KeyIdCrcLength), keyId.mid(KeyIdCrcLength + 1, KeyIdSerialLength),
            keyId.mid(KeyIdCrcLength + KeyIdSerialLength + 2, KeyIdFamilyLength)};
}

KeyIdParts KeyIdPartsOfDigits(const QString& digits)
{
    // Without dashes the cuts fall at 2 and 14. Short input gives short or empty parts.
    return {digits.mid(0, KeyIdCrcLength), digits.mid(KeyIdCrcLength, KeyIdSerialLength),
            digits.mid(KeyIdCrcLength + KeyIdSerialLength, KeyIdFamilyLength)};
}
