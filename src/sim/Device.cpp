/*
 * Answers request frames from an in-memory device state, choosing the reply by the opcode in byte
 * 0. handleRequest works on a zero-padded copy of the frame and checks access before it changes
 * anything; a refused write of identification, masters, password or settings is acknowledged just
 * like an accepted one. Memory uploads come in pairs of frames: the first half is parked in a
 * pending buffer without an answer, the second stores both halves and is confirmed. An armed
 * upload fault is matched against a running count of upload frames.
 */
#include "sim/Device.h"

#include "device/Commands.h"

#include <algorithm>

namespace sim {

namespace {

constexpr RomCode EmptyRom{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

std::vector<std::uint8_t> reply(std::uint8_t opcode, int length)
{
    std::vector<std::uint8_t> bytes(length, 0);
    bytes[0] = opcode;
    bytes[1] = static_cast<std::uint8_t>(length);
    return bytes;
}

void put24(std::vector<std::uint8_t>& bytes, int at, int value)
{
    bytes[at] = value & 0xFF;
    bytes[at + 1] = (value >> 8) & 0xFF;
    bytes[at + 2] = (value >> 16) & 0xFF;
}

int get24(const std::uint8_t* bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16);
}

// The text's length is in byte 2 and the text starts at byte 3. The cap of 31 keeps a larger
// length byte from reading past the 65-byte buffer.
QByteArray frameText(const std::uint8_t* frame)
{
    const int count = std::min<int>(frame[2], 31);
    return QByteArray(reinterpret_cast<const char*>(frame + 3), count);
}

} // namespace

Device::Device()
{
    // Empty entries have to be 0xFF from the start: accessState takes any other master for a
    // registered key and would report a new device as guarded.
    masters.fill(EmptyRom);
    keys.fill(EmptyRom);
    owners.fill(OwnerRecord{});
}

bool Device::isEmptyRom(const RomCode& rom)
{
    return rom == EmptyRom;
}

// The order decides: an authorisation outranks everything, and a password hides registered
// masters. With neither password nor master the device is open although authorised is false, so
// writing one of them closes it from the next request on.
int Device::accessState() const
{
    if (authorised)
        return authorisedState;
    if (!password.isEmpty())
        return AccessState::PasswordExpected;
    const bool guarded = std::any_of(masters.begin(), masters.end(),
                                     [](const RomCode& m) { return !isEmptyRom(m); });
    return guarded ? AccessState::MasterKeyExpected : AccessState::Authorised;
}

void Device::holdAtReader(const std::optional<RomCode>& key)
{
    readerKey = key;
    // Unused master entries hold the empty code, so without the first test an empty key would
    // match one of them. Taking the key away again leaves the authorisation in place.
    if (key && !isEmptyRom(*key) &&
        std::find(masters.begin(), masters.end(), *key) != masters.end())
        authorised = true;
}

void Device::unplug()
{
    // Counts only the step from plugged to unplugged, so a second call adds nothing.
    // SimulatedBackend compares this count with the one noted at open to tell dead pipes.
    if (plugged)
        ++powerCycles_;
    plugged = false;
    authorised = false;
}

void Device::plug()
{
    plugged = true;
}

std::vector<std::uint8_t> Device::textReply(std::uint8_t opcode, const QByteArray& text) const
{
    auto bytes = reply(opcode, 34);
    const int count = std::min<int>(text.size(), 31);
    bytes[2] = static_cast<std::uint8_t>(count);
    std::copy(text.begin(), text.begin() + count, bytes.begin() + 3);
    return bytes;
}

std::optional<std::vector<std::uint8_t>> Device::handleRequest(const std::uint8_t* data, int length)
{
    if (length < 2)
        return reply(0, 2);
    // The frame as the device buffers it: bytes beyond the sent length read as zero.
    std::array<std::uint8_t, 65> frame{};
    std::copy(data, data + std::min(length, 65), frame.begin());
    const std::uint8_t opcode = frame[0];
    const bool open = accessState() >= AccessState::Authorised;
    switch (opcode) {
    case Opcode::ReadAccessState: {
        auto bytes = reply(opcode, 3);
        bytes[2] = static_cast<std::uint8_t>(accessState());
        return bytes;
    }
    case Opcode::SendPassword: {
        auto bytes = reply(opcode, 3);
        // An empty stored password accepts nothing, not even an empty attempt. A wrong attempt
        // does not withdraw an authorisation given earlier.
        const bool accepted = !password.isEmpty() && frameText(frame.data()) == password;
        if (accepted)
            authorised = true;
        bytes[2] = accepted ? 1 : 0;
        return bytes;
    }
    case Opcode::ReadReaderKey: {
        auto bytes = reply(opcode, 11);
        if (readerKey) {
            bytes[2] = 1;
            std::copy(readerKey->begin(), readerKey->end(), bytes.begin() + 3);
        }
        return bytes;
    }
    case Opcode::ReadModelName:
        return textReply(opcode, model);
    case Opcode::ReadFirmwareVersion: {
        auto bytes = reply(opcode, 4);
        bytes[2] = static_cast<std::uint8_t>(firmwareMinor);
        bytes[3] = static_cast<std::uint8_t>(firmwareMajor);
        return bytes;
    }
    case Opcode::ReadKeyCapacity: {
        auto bytes = reply(opcode, 4);
        bytes[2] = capacity & 0xFF;
        bytes[3] = (capacity >> 8) & 0xFF;
        return bytes;
    }
    case Opcode::ReadIdentification:
        return textReply(opcode, identification);
    case Opcode::WriteIdentification:
        if (open)
            identification = frameText(frame.data());
        return reply(opcode, 2);
    case Opcode::ReadMasters: {
        auto bytes = reply(opcode, 26);
        for (int m = 0; m < 3; ++m)
            std::copy(masters[m].begin(), masters[m].end(), bytes.begin() + 2 + 8 * m);
        return bytes;
    }
    case Opcode::WriteMasters:
        if (open) {
            for (int m = 0; m < 3; ++m)
                std::copy_n(frame.begin() + 2 + 8 * m, 8, masters[m].begin());
        }
        return reply(opcode, 2);
    case Opcode::WritePassword:
        if (open)
            password = frameText(frame.data());
        return reply(opcode, 2);
    case Opcode::ReadSettings: {
        auto bytes = reply(opcode, 9);
        bytes[2] = static_cast<std::uint8_t>(mode);
        put24(bytes, 3, lockOnTime);
        put24(bytes, 6, protectivePause);
        return bytes;
    }
    case Opcode::WriteSettings:
        if (open) {
            mode = frame[2];
            lockOnTime = get24(frame.data() + 3);
            protectivePause = get24(frame.data() + 6);
        }
        return reply(opcode, 2);
    case Opcode::ReadMemory: {
        // Raw 64 bytes, no echo.
        std::vector<std::uint8_t> bytes(64, 0);
        const int block = frame[3] | (frame[4] << 8);
        // A key block holds 8 keys of 8 bytes, an owner block 2 records of 32. Slot 300 is entry 4
        // of key block 37 and the first record of owner block 150. A block out of range reads as
        // zeros.
        if (frame[2] == 0 && block < 64) {
            for (int i = 0; i < 8; ++i)
                std::copy(keys[8 * block + i].begin(), keys[8 * block + i].end(),
                          bytes.begin() + 8 * i);
        } else if (frame[2] == 1 && block < 256) {
            std::copy(owners[2 * block].begin(), owners[2 * block].end(), bytes.begin());
            std::copy(owners[2 * block + 1].begin(), owners[2 * block + 1].end(),
                      bytes.begin() + 32);
        }
        return bytes;
    }
    case Opcode::WriteMemory: {
        // Has to run before the frame is stored: it advances the count that answerWronglyIfArmed
        // reads, and a frame lost to the power cut must not reach the memory.
        if (unplugsAtUploadFrame(frame.data()))
            return std::nullopt;
        if (frame[2] == 0 || frame[2] == 2) {
            writeMemory(frame.data());
            return std::nullopt;
        }
        auto confirmation = writeMemory(frame.data());
        answerWronglyIfArmed(confirmation);
        return confirmation;
    }
    default:
        return reply(0, 2);
    }
}

bool Device::unplugsAtUploadFrame(const std::uint8_t* frame)
{
    const bool firstOfUpload = frame[2] == 0 && frame[3] == 0 && frame[4] == 0;
    // The first half of key block 0 restarts the count at 1, so a repeated upload is numbered
    // afresh. A fault armed for a frame beyond this upload's end waits for the next one.
    uploadFrame_ = firstOfUpload ? 1 : uploadFrame_ + 1;
    if (!armedUploadFault || armedUploadFault->kind != UploadFault::Kind::Unplug ||
        armedUploadFault->frame != uploadFrame_)
        return false;
    armedUploadFault.reset();
    unplug();
    return true;
}

// The first frame of a pair gets no answer: its pair's confirmation is answered wrongly.
void Device::answerWronglyIfArmed(std::vector<std::uint8_t>& confirmation)
{
    // Frames 3 and 4 both give pair 2, so a fault armed for either strikes the confirmation sent
    // at frame 4.
    if (!armedUploadFault || armedUploadFault->kind != UploadFault::Kind::WrongAnswer ||
        (armedUploadFault->frame + 1) / 2 != (uploadFrame_ + 1) / 2)
        return;
    armedUploadFault.reset();
    confirmation[3] ^= 0x01;
}

std::vector<std::uint8_t> Device::writeMemory(const std::uint8_t* frame)
{
    const int part = frame[2];
    const int block = frame[3] | (frame[4] << 8);
    const std::uint8_t* payload = frame + 5;
    const bool keyPart = part <= 1;
    const bool inRange = keyPart ? block < 64 : block < 256;
    const bool accepted = accessState() >= AccessState::Authorised && inRange;
    if (accepted) {
        switch (part) {
        case 0:
            for (int i = 0; i < 4; ++i)
                std::copy_n(payload + 8 * i, 8, pendingKeys_[i].begin());
            break;
        case 1:
            // The parked half becomes entries 0 to 3, this frame's payload entries 4 to 7. The
            // keys change only here, so a power cut between the two frames leaves the block as it
            // was.
            for (int i = 0; i < 4; ++i) {
                keys[8 * block + i] = pendingKeys_[i];
                std::copy_n(payload + 8 * i, 8, keys[8 * block + 4 + i].begin());
            }
            // Slot 13 is struck when block 1 is stored, and again at later uploads, as the setting
            // is not cleared here.
            if (corruptSlotOnWrite && *corruptSlotOnWrite / 8 == block)
                keys[*corruptSlotOnWrite][1] ^= 0x01;
            break;
        case 2:
            std::copy_n(payload, OwnerRecordSize, pendingOwner_.begin());
            break;
        case 3:
            owners[2 * block] = pendingOwner_;
            std::copy_n(payload, OwnerRecordSize, owners[2 * block + 1].begin());
            break;
        }
    }
    std::vector<std::uint8_t> bytes(5, 0);
    bytes[0] = Opcode::WriteMemory;
    bytes[1] = 5;
    bytes[2] = accepted ? 1 : 0;
    bytes[3] = frame[3];
    bytes[4] = frame[4];
    return bytes;
}

} // namespace sim
