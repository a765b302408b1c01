#pragma once

#include "device/Frame.h"
#include "keys/iButton.h"

#include <QString>

class Link;

// The device's request/reply commands. Each routine builds its frame, exchanges it over the
// open link, checks the echoed opcode and decodes the reply. Out-values are written only on
// success; each routine shows its own failure messages and leaves the link as it is.

namespace Opcode {
enum : std::uint8_t
{
    ReadAccessState = 1,
    SendPassword = 2,
    ReadReaderKey = 3,
    ReadModelName = 4,
    ReadFirmwareVersion = 5,
    ReadKeyCapacity = 6,
    ReadIdentification = 8,
    WriteIdentification = 9,
    ReadMasters = 10,
    WriteMasters = 11,
    WritePassword = 12,
    ReadSettings = 15,
    WriteSettings = 16,
    ReadMemory = 17,
    WriteMemory = 18,
};
}

inline const QString ExpectedModel = QStringLiteral("ZELVO-40DX");

// How a wrong echo is reported: an error box, or (in the reader poll) a beep and a plain
// message.
enum class EchoReport
{
    ErrorBox,
    BeepAndMessage
};

// Exchanges one command whose reply echoes the opcode; false after any failure message.
bool ExchangeCommand(Link& link, const FrameBuffer& request, FrameBuffer& reply, int replyLength,
                     int receiveTimeoutMs, EchoReport report = EchoReport::ErrorBox,
                     SecretBytes secret = {});

// A request frame with its opcode and send length in place.
FrameBuffer CommandFrame(std::uint8_t opcode, int sendLength);
// A 34-byte text frame: length byte, then the low 8 bits of each character (at most 31).
FrameBuffer TextFrame(std::uint8_t opcode, const QString& text);
// True when every character fits the 8 bits a text frame keeps of it ("š" would become "a").
bool DeviceCanStore(const QString& text);

bool ReadModelName(Link& link, QString& model);
bool CheckModelName(Link& link, const QString& expected);
bool ReadFirmwareVersion(Link& link, QString& version);
bool ReadKeyCapacity(Link& link, int& capacity);
bool ReadIdentification(Link& link, QString& identification);
bool WriteIdentification(Link& link, const QString& identification);
// 48 upper-case hexadecimal digits: master 3, master 2, master 1, each in the plain form.
bool ReadMasters(Link& link, QString& masters);
constexpr int MasterKeyCount = 3;
// The 16 plain digits of master `number` (1 to 3) in the digits ReadMasters answers.
QString MasterDigits(const QString& masters, int number);
// An erased master slot holds all bytes 0xFF: sixteen digits "F".
bool IsErasedMaster(const QString& digits);
bool WriteMasters(Link& link, const QString& master1, const QString& master2,
                  const QString& master3);
bool WritePassword(Link& link, const QString& password);
bool ReadSettings(Link& link, int& mode, int& lockOnTime, int& protectivePause);
bool WriteSettings(Link& link, int mode, int lockOnTime, int protectivePause);
// Reader poll: present is false when no key is held; digits is the key in the plain form.
bool ReadReaderKey(Link& link, bool& present, QString& digits);

// The access state byte; every value from Authorised up means authorised.
namespace AccessState {
enum : int
{
    PasswordExpected = 0,
    MasterKeyExpected = 1,
    Authorised = 2,
};
}
bool ExchangeAccessState(Link& link, int& state);
// accepted is false when the device refused the password.
bool ExchangePassword(Link& link, const QString& password, bool& accepted);

// Key memory: area 0 holds the key blocks (64 of 8 ROM codes), area 1 the owner blocks
// (256 of 2 owner records). The 64 raw bytes of the reply go to data.
enum class MemoryArea : std::uint8_t
{
    Keys = 0,
    Owners = 1
};
bool ReadMemoryBlock(Link& link, MemoryArea area, int block, FrameBuffer& data);

// The four upload frames of opcode 18. The first halves get no reply; the second halves
// answer 5 bytes whose confirmation the upload checks.
enum class UploadFrame : std::uint8_t
{
    KeysFirst = 0,
    KeysSecond = 1,
    OwnerFirst = 2,
    OwnerSecond = 3
};
constexpr int UploadPayloadSize = 32;
using UploadPayload = std::array<std::uint8_t, UploadPayloadSize>;
bool WriteUploadFrame(Link& link, UploadFrame kind, int block, const UploadPayload& payload,
                      FrameBuffer& reply);
