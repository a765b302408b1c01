#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// An iButton key's 64-bit 1-Wire ROM code in reader order: family code, serial number least
// significant byte first, check byte.
using RomCode = std::array<std::uint8_t, 8>;

// The identifier of a free key slot and of an erased master key: all ROM bytes 0xFF.
inline const QString EmptyMasterId = QStringLiteral("FF-FFFFFFFFFFFF-FF");

// Dallas/Maxim 1-Wire CRC8 of the first seven ROM bytes in reader order.
std::uint8_t RomCrc8(const std::uint8_t* bytes, int count = 7);

// True when C is the check byte of X, whose low 56 bits are serial * 256 + family code.
bool Do_CRC(std::uint32_t C, std::uint64_t X);

// True for an 18-character CC-SSSSSSSSSSSS-FF text of hexadecimal digits (either letter case),
// whatever its check byte.
bool KeyIdHasForm(const QString& text);
// The same with a correct check byte.
bool KeyIdIsValid(const QString& text);

// The dashed text of a ROM code: byte 7 down to byte 0, upper-case digits.
QString KeyIdFromRom(const RomCode& rom);

// The ROM code of a dashed text; empty when any of the sixteen digit positions is not
// hexadecimal or the text is not 18 characters long. The dashes themselves are not checked.
std::optional<RomCode> KeyIdToRom(const QString& text);

// The ROM code of a key with the given family code and 48-bit serial number, its check byte
// computed.
RomCode RomWithCheckByte(std::uint8_t family, std::uint64_t serial);

// The plain 16-digit form (byte 7 first, byte 0 last) that the reader and the master list use.
QString PlainKeyDigits(const RomCode& rom);

// The three parts of a key identifier as it is typed and shown in three fields: check byte,
// serial number (most significant byte first) and family code, each as hexadecimal digits.
struct KeyIdParts
{
    QString crc;
    QString serial;
    QString family;

    bool isEmpty() const { return crc.isEmpty() && serial.isEmpty() && family.isEmpty(); }
    bool operator==(const KeyIdParts&) const = default;
};

// Digits of each part, and the dashed text's length.
constexpr int KeyIdCrcLength = 2;
constexpr int KeyIdSerialLength = 12;
constexpr int KeyIdFamilyLength = 2;
constexpr int KeyIdTextLength = KeyIdCrcLength + 1 + KeyIdSerialLength + 1 + KeyIdFamilyLength;

// The dashed text CC-SSSSSSSSSSSS-FF of the parts.
QString KeyIdText(const KeyIdParts& parts);
// The parts of a dashed text, cut at its fixed positions (parts of a short text are short or
// empty).
KeyIdParts KeyIdPartsOfText(const QString& keyId);
// The parts of the plain 16-digit form.
KeyIdParts KeyIdPartsOfDigits(const QString& digits);
