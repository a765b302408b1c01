#pragma once

#include "keys/iButton.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace sim {

constexpr int SlotCount = 512;
constexpr int OwnerRecordSize = 32;
using OwnerRecord = std::array<std::uint8_t, OwnerRecordSize>;

// A complete model of the ZELVO-40DX as its command protocol sees it. It answers each request
// frame as the device does; the backend around it carries the frames and injects faults.
class Device
{
public:
    Device();

    QByteArray model = "ZELVO-40DX";
    int firmwareMajor = 1;
    int firmwareMinor = 8;
    int capacity = 512;
    QByteArray identification; // the bytes the identification commands carry
    QByteArray password;       // empty: no password
    bool authorised = false;
    int authorisedState = 2; // the state byte it answers once authorised: 2 or more
    std::array<RomCode, 3> masters;
    int mode = 0;
    int lockOnTime = 0;
    int protectivePause = 0;
    std::array<RomCode, SlotCount> keys; // slot 8 * block + i, as the key blocks hold them
    std::array<OwnerRecord, SlotCount> owners;
    std::optional<RomCode> readerKey; // the key held at the reader
    bool plugged = true;

    // Set to make the device store the key of this slot wrongly on upload (a flipped bit in
    // its serial), so that a read-back finds a difference.
    std::optional<int> corruptSlotOnWrite;

    // A fault armed for the next upload, carried out by the device itself when the frame
    // arrives. Upload frames are counted from 1, from the first frame of key block 0 on.
    struct UploadFault
    {
        enum class Kind
        {
            Unplug,     // the device loses power as the frame arrives; the frame is lost
            WrongAnswer // the confirmation of the frame's pair names another block
        };
        Kind kind = Kind::Unplug;
        int frame = 1;

        bool operator==(const UploadFault&) const = default;
    };
    // Cleared once carried out.
    std::optional<UploadFault> armedUploadFault;

    // 0 password expected, 1 only a master key will do, authorisedState authorised.
    int accessState() const;
    // Holding a registered master key at the reader authorises access.
    void holdAtReader(const std::optional<RomCode>& key);
    // A power loss drops the authorisation.
    void unplug();
    void plug();

    // The device's answer to one request frame; no value for a frame it does not answer.
    std::optional<std::vector<std::uint8_t>> handleRequest(const std::uint8_t* data, int length);

    // How often the device lost power; pipes opened before do not survive it.
    int powerCycles() const { return powerCycles_; }

    static bool isEmptyRom(const RomCode& rom);

private:
    std::vector<std::uint8_t> textReply(std::uint8_t opcode, const QByteArray& text) const;
    std::vector<std::uint8_t> writeMemory(const std::uint8_t* frame);
    // Counts the upload frame; true when the armed fault unplugs the device at it.
    bool unplugsAtUploadFrame(const std::uint8_t* frame);
    void answerWronglyIfArmed(std::vector<std::uint8_t>& confirmation);

    std::array<RomCode, 4> pendingKeys_{};
    OwnerRecord pendingOwner_{};
    int powerCycles_ = 0;
    int uploadFrame_ = 0; // the last upload frame's number; 0 before the first
};

} // namespace sim
