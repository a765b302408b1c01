/*
 * Translates between table rows, slots and the device's raw bytes, and reads the key memory over
 * an open link. On a read, ROM codes and owner records fill a block of slots, and occupied slots
 * become rows; for an upload, rows become slots that are encoded into payloads. Key texts and
 * owners sit in separate memory areas, so a key block is read first and its four owner blocks then
 * complete the same slots.
 */
#include "device/KeyMemory.h"

#include "common/Feedback.h"
#include "device/mpusb.h"
#include "keys/KeyTable.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

constexpr int BlockBytes = 64;
constexpr int LastKeyBlock = KeyBlockCount - 1;

// Owner names travel as Windows-1250 bytes. Both converters are stateless, so one of each
// serves every call (on the user-interface thread).
QString decodeOwner(const std::uint8_t* bytes, int count)
{
    static QStringDecoder decoder("windows-1250", QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes, count));
}

QByteArray encodeOwner(const QString& owner)
{
    static QStringEncoder encoder("windows-1250", QStringConverter::Flag::Stateless);
    return encoder.encode(QStringView(owner).left(MaxOwnerLength));
}

} // namespace

bool IsEmptySlot(const KeySlot& slot)
{
    return slot.KeyText == EmptyMasterId;
}

std::optional<KeyRecord> RecordFromSlot(const KeySlot& slot)
{
    if (IsEmptySlot(slot))
        return std::nullopt;
    KeyRecord record{slot.KeyText, slot.Owner, int(slot.Group), ActiveStatus};
    // The length check comes first because a shorter key text has no character at the mark's
    // position.
    if (record.KeyID.size() > InactiveMarkPosition &&
        record.KeyID.at(InactiveMarkPosition) == InactiveMark) {
        record.KeyID[InactiveMarkPosition] = UnmarkedDigit;
        record.Status.clear();
    }
    return record;
}

KeySlot SlotFromRecord(const KeyRecord& record)
{
    KeySlot slot;
    slot.KeyText = record.KeyID.left(EmptyMasterId.size());
    if (!isActive(record) && slot.KeyText.size() > InactiveMarkPosition)
        slot.KeyText[InactiveMarkPosition] = InactiveMark;
    // Only the low byte fits the slot: group 300 becomes 44, and a missing group becomes 0.
    slot.Group = static_cast<std::uint8_t>(record.Group.value_or(0) & 0xFF);
    slot.Owner = record.Owner.left(MaxOwnerLength);
    return slot;
}

void DecodeKeyBlock(std::span<const std::uint8_t, 64> data, KeyBlock& keySlots)
{
    for (int i = 0; i < SlotsPerKeyBlock; ++i) {
        RomCode rom;
        // Slot 3, for example, takes the code that starts at byte 24.
        std::copy_n(data.begin() + 8 * i, rom.size(), rom.begin());
        keySlots[i].KeyText = KeyIdFromRom(rom);
    }
}

void DecodeOwnerRecord(std::span<const std::uint8_t, OwnerRecordSize> record, KeySlot& slot)
{
    // A length of 0 or above 30 gives an empty name, so a length byte of 255 cannot make the
    // decoder read past the record.
    const int length = record[0];
    slot.Owner = length >= 1 && length <= MaxOwnerLength ? decodeOwner(record.data() + 1, length)
                                                         : QString();
    const std::uint8_t group = record[OwnerRecordSize - 1];
    slot.Group = ApartmentInRange(group) ? group : 0;
}

OwnerRecordBytes EncodeOwnerRecord(const KeySlot& slot)
{
    // Zeroing first leaves the bytes between a short name and the group at 0.
    OwnerRecordBytes record{};
    const QByteArray name = encodeOwner(slot.Owner);
    const int length = std::min<int>(name.size(), MaxOwnerLength);
    record[0] = static_cast<std::uint8_t>(length);
    std::copy_n(name.constData(), length, record.begin() + 1);
    record[OwnerRecordSize - 1] = slot.Group;
    return record;
}

std::optional<UploadPayload> EncodeKeyHalf(std::span<const KeySlot, 4> keySlots)
{
    UploadPayload payload{};
    for (int i = 0; i < 4; ++i) {
        const std::optional<RomCode> rom = KeyIdToRom(keySlots[i].KeyText);
        // One unusable key text rejects the whole half, so the caller never gets a partly filled
        // payload.
        if (!rom)
            return std::nullopt;
        std::copy(rom->begin(), rom->end(), payload.begin() + 8 * i);
    }
    return payload;
}

bool ReadKeyBlock(Link& link, int block, KeyBlock& keySlots)
{
    FrameBuffer data{};
    if (!ReadMemoryBlock(link, MemoryArea::Keys, block, data))
        return false;
    DecodeKeyBlock(std::span<const std::uint8_t, BlockBytes>(data.data(), BlockBytes), keySlots);
    return true;
}

bool ReadOwnerBlock(Link& link, int ownerBlock, KeyBlock& keySlots)
{
    FrameBuffer data{};
    if (!ReadMemoryBlock(link, MemoryArea::Owners, ownerBlock, data))
        return false;
    // Owner block 6 gives 6 % 4 = 2, and so positions 4 and 5 of its key block.
    const int first = 2 * (ownerBlock % OwnerBlocksPerKeyBlock);
    for (int r = 0; r < 2; ++r) {
        DecodeOwnerRecord(std::span<const std::uint8_t, OwnerRecordSize>(
                              data.data() + OwnerRecordSize * r, OwnerRecordSize),
                          keySlots[first + r]);
    }
    return true;
}

bool ReadKeySlots(Link& link, KeyMemoryImage& image, const std::function<void(int)>& blockRead)
{
    for (int b = 0; b < KeyBlockCount; ++b) {
        // Keys and owners are gathered in a local block, so a failed owner read leaves this
        // block's part of the image untouched. Key block 5 goes with owner blocks 20 to 23 and
        // slots 40 to 47.
        KeyBlock keySlots;
        if (!ReadKeyBlock(link, b, keySlots))
            return false;
        for (int k = 0; k < OwnerBlocksPerKeyBlock; ++k) {
            if (!ReadOwnerBlock(link, OwnerBlocksPerKeyBlock * b + k, keySlots))
                return false;
        }
        std::copy(keySlots.begin(), keySlots.end(), image.begin() + SlotsPerKeyBlock * b);
        if (blockRead)
            blockRead(b);
        link.feedback().processEvents();
    }
    return true;
}

bool ReadKeyMemory(Link& link, KeyTable& table, const std::function<void(int)>& progress)
{
    KeyMemoryImage image;
    return ReadKeySlots(link, image, [&](int block) {
        for (const KeySlot& slot :
             std::span(image).subspan(SlotsPerKeyBlock * block, SlotsPerKeyBlock)) {
            // Free slots add no row, so a row's index need not match its slot number.
            if (const std::optional<KeyRecord> record = RecordFromSlot(slot))
                table.append(*record);
        }
        // Dividing by the last block's number lets the final call report 100: block 0 gives 0,
        // block 31 gives 49 and block 63 gives 100.
        if (progress)
            progress(block * 100 / LastKeyBlock);
    });
}
