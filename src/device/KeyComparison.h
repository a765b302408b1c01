#pragma once

#include "device/KeyMemory.h"
#include "keys/KeyRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// The slots an upload of these rows fills: the first 512 rows in order, then empty slots.
KeyMemoryImage SlotsOfRows(const QList<KeyRecord>& rows);

// A slot as the device holds it once its bytes are written: the key text as its ROM code
// reads back, owner and group as their owner record reads back.
KeySlot StoredSlot(const KeySlot& slot);

// The rows an upload writes (the first 512) as the device holds them once written, as a connect
// would read them back.
QList<KeyRecord> StoredRows(const QList<KeyRecord>& rows);

struct SlotDifference
{
    int slot;
    KeySlot sent;
    KeySlot read;
};

// The slots whose read-back differs from what was sent, in slot order.
QList<SlotDifference> CompareSlots(const KeyMemoryImage& sent, const KeyMemoryImage& read);
// "slot N: poslato ..., pročitano ...", each side with the inactive mark decoded, or "prazan".
QString SlotDifferenceLine(const SlotDifference& difference);

struct KeyDifference
{
    enum class Kind
    {
        OnlyInFile,
        OnlyOnDevice,
        Changed
    };
    Kind kind;
    KeyRecord device; // OnlyOnDevice, Changed
    KeyRecord file;   // OnlyInFile, Changed: as an upload would store it
};

// Compares the device's key table with the rows that an upload would write (a key-list file's,
// or the window's key table) by key identifier, ignoring letter case: file keys in file order,
// then device keys in table order. Only a key's first row on either side takes part. Owner,
// group and status are compared as an upload of the file would store them (a row without a
// group counts as 0).
QList<KeyDifference> DiffKeyTable(const QList<KeyRecord>& device, const QList<KeyRecord>& file);

struct KeyChangeCounts
{
    int added = 0;   // only in the file
    int deleted = 0; // only on the device
    int changed = 0; // on both, with another owner, group or status

    bool none() const { return added == 0 && deleted == 0 && changed == 0; }
};
KeyChangeCounts CountKeyChanges(const QList<KeyDifference>& differences);

// "+ KeyID vlasnik ...", "- KeyID ...", "~ KeyID: vlasnik \"device\" → \"file\", ...", then
// the three counts.
QStringList KeyDifferenceLines(const QList<KeyDifference>& differences);
