/*
 * Compares key data in two ways: slot by slot, for what was sent against what was read back, and
 * key by key, for a device table against a file's rows. In both, the side meant for the device
 * first passes through StoredSlot, which encodes and decodes it, so that losses of the storage
 * format, such as a shortened owner, do not count as differences. The results are lists of
 * differences, which the remaining functions count or turn into text lines.
 */
#include "device/KeyComparison.h"

#include "common/Feedback.h"
#include "keys/KeyTable.h"

#include <algorithm>

namespace {

QString describeRecord(const KeyRecord& record)
{
    // The arg overload with several strings replaces all markers in one pass, so an owner
    // containing "%1" is printed as it is.
    return QStringLiteral("%1 vlasnik \"%2\" stan %3 %4")
        .arg(printableText(record.KeyID), printableText(record.Owner),
             QString::number(record.Group.value_or(0)),
             isActive(record) ? QStringLiteral("aktivan") : QStringLiteral("neaktivan"));
}

QString describeSlot(const KeySlot& slot)
{
    // Going through RecordFromSlot turns the inactive mark back into a status, so the line shows
    // the key as the table would.
    const std::optional<KeyRecord> record = RecordFromSlot(slot);
    return record ? describeRecord(*record) : QStringLiteral("prazan");
}

// A file row as the device would hold it after an upload.
KeyRecord storedRecord(const KeyRecord& row)
{
    // A row whose slot reads back as free has no record; the row itself is then used unchanged.
    return RecordFromSlot(StoredSlot(SlotFromRecord(row))).value_or(row);
}

// An empty result means "no difference", and DiffKeyTable relies on that as its equality test. A
// field left out here is therefore neither reported nor detected.
QString changeLine(const KeyRecord& device, const KeyRecord& file)
{
    QStringList changes;
    if (device.Owner != file.Owner)
        changes.append(QStringLiteral("vlasnik \"%1\" → \"%2\"")
                           .arg(printableText(device.Owner), printableText(file.Owner)));
    if (device.Group.value_or(0) != file.Group.value_or(0))
        changes.append(QStringLiteral("stan %1 → %2")
                           .arg(device.Group.value_or(0))
                           .arg(file.Group.value_or(0)));
    if (isActive(device) != isActive(file))
        changes.append(isActive(device) ? QStringLiteral("aktivan → neaktivan")
                                        : QStringLiteral("neaktivan → aktivan"));
    return changes.join(QStringLiteral(", "));
}

} // namespace

KeyMemoryImage SlotsOfRows(const QList<KeyRecord>& rows)
{
    KeyMemoryImage image;
    // Slots past the last row keep their default free state: with 3 rows, slots 3 to 511 stay
    // free, and with 600 rows the last 88 are left out.
    const qsizetype written = std::min<qsizetype>(rows.size(), KeyTableCapacity);
    for (qsizetype row = 0; row < written; ++row)
        image[row] = SlotFromRecord(rows.at(row));
    return image;
}

KeySlot StoredSlot(const KeySlot& slot)
{
    KeySlot stored = slot;
    // A key text that gives no ROM code is kept as it stands.
    if (const std::optional<RomCode> rom = KeyIdToRom(slot.KeyText))
        stored.KeyText = KeyIdFromRom(*rom);
    const OwnerRecordBytes record = EncodeOwnerRecord(slot);
    // Overwrites owner and group with what the encoded bytes give back; the key text set above is
    // not part of the owner record.
    DecodeOwnerRecord(record, stored);
    return stored;
}

QList<KeyRecord> StoredRows(const QList<KeyRecord>& rows)
{
    QList<KeyRecord> stored;
    for (const KeyRecord& row : rows.mid(0, KeyTableCapacity))
        stored.append(storedRecord(row));
    return stored;
}

QList<SlotDifference> CompareSlots(const KeyMemoryImage& sent, const KeyMemoryImage& read)
{
    QList<SlotDifference> differences;
    for (int s = 0; s < KeyTableCapacity; ++s) {
        // Only the sent side is converted, because the read side already comes from device bytes.
        // The reported difference carries the converted slot too.
        const KeySlot stored = StoredSlot(sent[s]);
        if (stored != read[s])
            differences.append({s, stored, read[s]});
    }
    return differences;
}

QString SlotDifferenceLine(const SlotDifference& difference)
{
    return QStringLiteral("slot %1: poslato %2, pročitano %3")
        .arg(QString::number(difference.slot), describeSlot(difference.sent),
             describeSlot(difference.read));
}

QList<KeyDifference> DiffKeyTable(const QList<KeyRecord>& deviceRows, const QList<KeyRecord>& file)
{
    KeyTable device;
    device.replaceAll(deviceRows);
    KeyTable fileTable;
    fileTable.replaceAll(file);
    QList<KeyDifference> differences;
    for (int row = 0; row < fileTable.rowCount(); ++row) {
        const KeyRecord& fileRow = fileTable.record(row);
        // The lookup yields a key's first row: if rows 0 and 2 hold the same key, row 2 finds 0
        // and is skipped.
        if (fileTable.findKeyId(fileRow.KeyID, Qt::CaseInsensitive) != row)
            continue; // a later row of a key the file already had
        const KeyRecord stored = storedRecord(fileRow);
        const int deviceRow = device.findKeyId(fileRow.KeyID, Qt::CaseInsensitive);
        // The key is looked up by the file's own text, while the entry carries the stored form.
        if (deviceRow < 0) {
            differences.append({KeyDifference::Kind::OnlyInFile, {}, stored});
            continue;
        }
        const KeyRecord& deviceRecord = device.record(deviceRow);
        if (!changeLine(deviceRecord, stored).isEmpty())
            differences.append({KeyDifference::Kind::Changed, deviceRecord, stored});
    }
    // The first loop walks file rows only, so keys missing from the file are gathered here, after
    // all file entries.
    for (const KeyRecord& deviceRecord : device.records()) {
        if (fileTable.findKeyId(deviceRecord.KeyID, Qt::CaseInsensitive) < 0)
            differences.append({KeyDifference::Kind::OnlyOnDevice, deviceRecord, {}});
    }
    return differences;
}

// Counted from an upload's point of view: a key only on the device would be gone afterwards, since
// an upload's image leaves unused slots free.
KeyChangeCounts CountKeyChanges(const QList<KeyDifference>& differences)
{
    KeyChangeCounts counts;
    for (const KeyDifference& difference : differences) {
        switch (difference.kind) {
        case KeyDifference::Kind::OnlyInFile:
            ++counts.added;
            break;
        case KeyDifference::Kind::OnlyOnDevice:
            ++counts.deleted;
            break;
        case KeyDifference::Kind::Changed:
            ++counts.changed;
            break;
        }
    }
    return counts;
}

QStringList KeyDifferenceLines(const QList<KeyDifference>& differences)
{
    QStringList lines;
    for (const KeyDifference& difference : differences) {
        switch (difference.kind) {
        case KeyDifference::Kind::OnlyInFile:
            lines.append(QStringLiteral("+ ") + describeRecord(difference.file));
            break;
        case KeyDifference::Kind::OnlyOnDevice:
            lines.append(QStringLiteral("- ") + describeRecord(difference.device));
            break;
        case KeyDifference::Kind::Changed:
            lines.append(
                QStringLiteral("~ %1: %2")
                    .arg(difference.device.KeyID, changeLine(difference.device, difference.file)));
            break;
        }
    }
    // The totals line is added even for an empty list, so the result has at least one line, with
    // three zeros when nothing differs.
    const KeyChangeCounts counts = CountKeyChanges(differences);
    lines.append(QStringLiteral("samo u datoteci: %1, samo na uređaju: %2, različitih: %3")
                     .arg(counts.added)
                     .arg(counts.deleted)
                     .arg(counts.changed));
    return lines;
}
