#pragma once

#include "device/Commands.h"
#include "keys/KeyRecord.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <span>

class KeyTable;
class Link;

// The device's key memory: 512 keySlots in 64 key blocks of 8 ROM codes and 256 owner blocks of
// 2 owner records. Slot s lives in key block s / 8 and owner block s / 2.
constexpr int KeyBlockCount = 64;
constexpr int SlotsPerKeyBlock = 8;
constexpr int OwnerBlocksPerKeyBlock = 4;
constexpr int OwnerRecordSize = 32;
constexpr int MaxOwnerLength = 30;

// One slot on its way to or from the device.
struct KeySlot
{
    QString KeyText = EmptyMasterId; // dashed, upper case; EmptyMasterId for a free slot
    std::uint8_t Group = 0;
    QString Owner; // at most 30 characters

    bool operator==(const KeySlot&) const = default;
};

// The eight keySlots of one key block.
using KeyBlock = std::array<KeySlot, SlotsPerKeyBlock>;
// One owner record: name length, up to 30 Windows-1250 bytes, group in the last byte. It is
// also the payload of an owner upload frame.
using OwnerRecordBytes = std::array<std::uint8_t, OwnerRecordSize>;
static_assert(OwnerRecordSize == UploadPayloadSize);

// Slot conventions, shared by the read and the upload. A slot whose first serial digit is 8
// holds an inactive key; the table shows that digit as 0 and leaves Status empty.
bool IsEmptySlot(const KeySlot& slot);
// The table row of a slot; no value for a free slot.
std::optional<KeyRecord> RecordFromSlot(const KeySlot& slot);
// The slot of a table row: inactive mark set, owner cut to 30 characters, group's low 8 bits.
KeySlot SlotFromRecord(const KeyRecord& record);

// The raw image of keySlots.
void DecodeKeyBlock(std::span<const std::uint8_t, 64> data, KeyBlock& keySlots);
void DecodeOwnerRecord(std::span<const std::uint8_t, OwnerRecordSize> record, KeySlot& slot);
OwnerRecordBytes EncodeOwnerRecord(const KeySlot& slot);
// The ROM codes of half a key block (a key upload frame's payload), 1-Wire order each; no value
// when a key text has no hexadecimal digits where the ROM bytes belong.
std::optional<UploadPayload> EncodeKeyHalf(std::span<const KeySlot, 4> keySlots);

// Read commands over the open link; the keySlots are written only on success.
bool ReadKeyBlock(Link& link, int block, KeyBlock& keySlots);
// Fills owner and group of positions 2 * (ownerBlock % 4) and the one after it.
bool ReadOwnerBlock(Link& link, int ownerBlock, KeyBlock& keySlots);

// The device's whole key memory, slot s at position s.
using KeyMemoryImage = std::array<KeySlot, KeyTableCapacity>;

// Reads all 64 key blocks with their owner blocks into the image, whatever capacity the device
// reports. After each key block, once its slots are in the image, it calls blockRead with the
// block's number and lets pending events be processed. On failure the slots read so far stay.
bool ReadKeySlots(Link& link, KeyMemoryImage& image, const std::function<void(int)>& blockRead);
// Reads the key memory and appends one row per occupied slot in slot order, a key block at a
// time, reporting progress (0 to 100) after each. On failure the rows appended so far stay for
// the caller to drop.
bool ReadKeyMemory(Link& link, KeyTable& table, const std::function<void(int)>& progress);
