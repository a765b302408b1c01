/*
 * Builds the device's request frames and decodes its replies into plain values. A request holds
 * its opcode in byte 0, its send length in byte 1 and its arguments from byte 2 on. Most commands
 * go through ExchangeCommand(), which accepts a reply only if byte 0 repeats the opcode, and
 * decoding starts after that. Memory blocks and upload frames use the link directly, because their
 * replies are raw data, absent or left to the caller to check.
 */
#include "device/Commands.h"

#include "common/Feedback.h"
#include "device/mpusb.h"

#include <algorithm>

namespace {

constexpr int SendTimeout = 100;
constexpr int ReceiveTimeout = 100;
constexpr int TextFrameLength = 34;
constexpr int MaxTextLength = 31;
// A password frame's whole text field, length byte included, so that a trace shows neither
// the password nor its length.
constexpr SecretBytes PasswordField{2, TextFrameLength - 2};

// The width is fixed at two digits, so 10 gives "0A"; MasterDigits() relies on this when it cuts
// the text by position.
QString hexByte(std::uint8_t b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

// The characters of a text reply: count at byte 2, characters from byte 3.
QString replyText(const FrameBuffer& reply)
{
    // The count byte comes from the device and could say up to 255. The cap keeps the loop within
    // the 34 bytes of a text reply: 3 + 31.
    const int count = std::min<int>(reply[2], MaxTextLength);
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(reply[3 + i]);
    return text;
}

bool readText(Link& link, std::uint8_t opcode, QString& text)
{
    FrameBuffer reply{};
    if (!ExchangeCommand(link, CommandFrame(opcode, 2), reply, TextFrameLength, ReceiveTimeout))
        return false;
    text = replyText(reply);
    return true;
}

bool readOnly(Link& link, std::uint8_t opcode, FrameBuffer& reply, int replyLength)
{
    return ExchangeCommand(link, CommandFrame(opcode, 2), reply, replyLength, ReceiveTimeout);
}

} // namespace

// The remaining bytes are zero, so arguments that a caller does not fill in go out as zeros.
FrameBuffer CommandFrame(std::uint8_t opcode, int sendLength)
{
    FrameBuffer frame{};
    frame[0] = opcode;
    frame[1] = static_cast<std::uint8_t>(sendLength);
    return frame;
}

// For "1234" the frame is the opcode, 34, 4, the codes 0x31 to 0x34, and zeros up to byte 33. Text
// beyond 31 characters is cut without notice, so a caller that cares must limit the length.
FrameBuffer TextFrame(std::uint8_t opcode, const QString& text)
{
    FrameBuffer frame = CommandFrame(opcode, TextFrameLength);
    const int count = std::min<int>(text.size(), MaxTextLength);
    frame[2] = static_cast<std::uint8_t>(count);
    for (int i = 0; i < count; ++i)
        frame[3 + i] = static_cast<std::uint8_t>(text.at(i).unicode() & 0xFF);
    return frame;
}

bool ExchangeCommand(Link& link, const FrameBuffer& request, FrameBuffer& reply, int replyLength,
                     int receiveTimeoutMs, EchoReport report, SecretBytes secret)
{
    int received = replyLength;
    // The number of bytes sent is taken from the request's own byte 1, so a frame must carry its
    // true length there. A failed exchange gets no message from this routine; only a wrong echo is
    // reported below.
    if (!link.ExchangeFrame(request, request[1], reply, received, SendTimeout, receiveTimeoutMs,
                            secret))
        return false;
    if (reply[0] == request[0])
        return true;
    const QString text = QStringLiteral("Error: Wrong ID ") + QString::number(reply[0]);
    if (report == EchoReport::BeepAndMessage) {
        link.feedback().beep();
        link.feedback().message(text);
    } else {
        link.feedback().error(text);
    }
    return false;
}

// Tests the characters and not their number: a text of 40 plain letters passes, although
// TextFrame() keeps 31 of them. Empty text passes too.
bool DeviceCanStore(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

bool ReadModelName(Link& link, QString& model)
{
    return readText(link, Opcode::ReadModelName, model);
}

bool CheckModelName(Link& link, const QString& expected)
{
    QString model;
    if (!ReadModelName(link, model))
        return false;
    // The names must match exactly, letter case included.
    if (model == expected)
        return true;
    const QString indent(22, QLatin1Char(' '));
    link.feedback().error(
        QStringLiteral("Paznja! Program ocekuje komunikaciju sa uredjajem: \r\r") + indent +
        expected + QStringLiteral("\r\r") + QStringLiteral("a pronasao uredjaj:") +
        QStringLiteral("\r\r") + indent + model + QStringLiteral("\r\r\r\r") +
        QStringLiteral("Komunikacija sa uredjajem je obustavljena!!!") + QStringLiteral("\r"));
    return false;
}

bool ReadFirmwareVersion(Link& link, QString& version)
{
    FrameBuffer reply{};
    if (!readOnly(link, Opcode::ReadFirmwareVersion, reply, 4))
        return false;
    // The major number is in the higher byte: 5 in byte 2 and 1 in byte 3 read as "1.5".
    version = QString::number(reply[3]) + QLatin1Char('.') + QString::number(reply[2]);
    return true;
}

bool ReadKeyCapacity(Link& link, int& capacity)
{
    FrameBuffer reply{};
    if (!readOnly(link, Opcode::ReadKeyCapacity, reply, 4))
        return false;
    capacity = static_cast<int>(getUint16(reply, 2));
    return true;
}

bool ReadIdentification(Link& link, QString& identification)
{
    return readText(link, Opcode::ReadIdentification, identification);
}

bool WriteIdentification(Link& link, const QString& identification)
{
    FrameBuffer reply{};
    return ExchangeCommand(link, TextFrame(Opcode::WriteIdentification, identification), reply, 2,
                           200);
}

bool ReadMasters(Link& link, QString& masters)
{
    FrameBuffer reply{};
    if (!readOnly(link, Opcode::ReadMasters, reply, 26))
        return false;
    QString text;
    // Each byte is put in front of the text, so the last one, byte 25, gives the first two digits.
    // This reverses the bytes within each code and also the order of the masters: bytes 18 to 25
    // (master 3) come first, bytes 2 to 9 (master 1) last. The 24 bytes make 48 digits.
    for (int i = 2; i <= 25; ++i)
        text.prepend(hexByte(reply[i]));
    masters = text;
    return true;
}

QString MasterDigits(const QString& masters, int number)
{
    constexpr int digitsPerMaster = 16;
    // Master 3 starts at digit 0, master 2 at 16 and master 1 at 32, following the reversed order
    // that ReadMasters() produces.
    return masters.mid((MasterKeyCount - number) * digitsPerMaster, digitsPerMaster);
}

// The comparison is case-sensitive and relies on the upper-case digits that hexByte() makes.
bool IsErasedMaster(const QString& digits)
{
    return digits == QStringLiteral("FFFFFFFFFFFFFFFF");
}

bool WriteMasters(Link& link, const QString& master1, const QString& master2,
                  const QString& master3)
{
    FrameBuffer request = CommandFrame(Opcode::WriteMasters, 26);
    const QString* masters[MasterKeyCount] = {&master1, &master2, &master3};
    for (int m = 0; m < MasterKeyCount; ++m) {
        // Text that KeyIdToRom() cannot convert does not stop the write; a default RomCode goes
        // out in its place. Callers must therefore check the digits beforehand. The codes start at
        // bytes 2, 10 and 18, which fills the 26-byte frame.
        const RomCode rom = KeyIdToRom(*masters[m]).value_or(RomCode{});
        std::copy(rom.begin(), rom.end(), request.begin() + 2 + 8 * m);
    }
    FrameBuffer reply{};
    return ExchangeCommand(link, request, reply, 2, 300);
}

bool WritePassword(Link& link, const QString& password)
{
    FrameBuffer reply{};
    const FrameBuffer request = TextFrame(Opcode::WritePassword, password);
    return ExchangeCommand(link, request, reply, 2, 200, EchoReport::ErrorBox, PasswordField);
}

bool ReadSettings(Link& link, int& mode, int& lockOnTime, int& protectivePause)
{
    FrameBuffer reply{};
    if (!readOnly(link, Opcode::ReadSettings, reply, 9))
        return false;
    mode = reply[2];
    lockOnTime = static_cast<int>(getUint24(reply, 3));
    protectivePause = static_cast<int>(getUint24(reply, 6));
    return true;
}

// The layout mirrors ReadSettings(): mode in byte 2, then two times of three bytes each, from
// bytes 3 and 6. Change both routines together. Three bytes hold at most 16777215 and the mode is
// cut to 8 bits, so values must be in range on entry.
bool WriteSettings(Link& link, int mode, int lockOnTime, int protectivePause)
{
    FrameBuffer request = CommandFrame(Opcode::WriteSettings, 9);
    request[2] = static_cast<std::uint8_t>(mode);
    putUint24(request, 3, static_cast<unsigned>(lockOnTime));
    putUint24(request, 6, static_cast<unsigned>(protectivePause));
    FrameBuffer reply{};
    return ExchangeCommand(link, request, reply, 2, ReceiveTimeout);
}

bool ReadReaderKey(Link& link, bool& present, QString& digits)
{
    FrameBuffer reply{};
    if (!ExchangeCommand(link, CommandFrame(Opcode::ReadReaderKey, 2), reply, 11, ReceiveTimeout,
                         EchoReport::BeepAndMessage))
        return false;
    present = reply[2] != 0;
    QString text;
    if (present) {
        // The code is read from its last byte to its first, which gives the same digit order as
        // ReadMasters(), so that a key at the reader can be compared with a stored master.
        for (int i = 10; i >= 3; --i)
            text += hexByte(reply[i]);
    }
    // Without a key the digits become empty, so those of an earlier poll do not linger.
    digits = text;
    return true;
}

bool ExchangeAccessState(Link& link, int& state)
{
    FrameBuffer reply{};
    if (!readOnly(link, Opcode::ReadAccessState, reply, 3))
        return false;
    state = reply[2];
    return true;
}

// The return value tells only whether the exchange worked: a refused password returns true with
// accepted set to false.
bool ExchangePassword(Link& link, const QString& password, bool& accepted)
{
    FrameBuffer reply{};
    const FrameBuffer request = TextFrame(Opcode::SendPassword, password);
    if (!ExchangeCommand(link, request, reply, 3, ReceiveTimeout, EchoReport::ErrorBox,
                         PasswordField))
        return false;
    accepted = reply[2] != 0;
    return true;
}

bool ReadMemoryBlock(Link& link, MemoryArea area, int block, FrameBuffer& data)
{
    FrameBuffer request = CommandFrame(Opcode::ReadMemory, 5);
    request[2] = static_cast<std::uint8_t>(area);
    putUint16(request, 3, static_cast<unsigned>(block));
    int received = 64;
    // The reply is 64 bytes of memory with no opcode in front. ExchangeCommand() would take the
    // first data byte for an echo, so it cannot be used here.
    return link.ExchangeFrame(request, 5, data, received, SendTimeout, ReceiveTimeout) == 1;
}

bool WriteUploadFrame(Link& link, UploadFrame kind, int block, const UploadPayload& payload,
                      FrameBuffer& reply)
{
    FrameBuffer request = CommandFrame(Opcode::WriteMemory, 37);
    request[2] = static_cast<std::uint8_t>(kind);
    putUint16(request, 3, static_cast<unsigned>(block));
    std::copy(payload.begin(), payload.end(), request.begin() + 5);
    const bool firstHalf = kind == UploadFrame::KeysFirst || kind == UploadFrame::OwnerFirst;
    // A first half expects no bytes and has a receive timeout of 0, while a second half waits for
    // 5. The 37 bytes sent are 5 of header and 32 of payload. True means that the transfer worked;
    // the contents of reply are not examined here.
    int received = firstHalf ? 0 : 5;
    return link.ExchangeFrame(request, 37, reply, received, SendTimeout,
                              firstHalf ? 0 : ReceiveTimeout) == 1;
}
