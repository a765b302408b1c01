/*
 * Converts between one entrance's column in the register and the list of rows its device holds,
 * and compares the two. EntranceRows gives the wanted rows, on which both the upload list and
 * CompareEntrance build; RecogniseEntrance uses these at a connect, and SetEntranceTable goes the
 * other way, from device rows into the column. Device identifiers are put in upper case before
 * they enter a set, to match the register's own.
 */
#include "building/EntranceTable.h"

#include "common/Counted.h"

#include <QSet>

namespace {

// The status tells only active from not active, so callers must leave out NotStored keys first;
// one passed in would look inactive.
KeyRecord rowOf(const RegisterKey& key, EntranceState state)
{
    return {key.keyId, key.owner, key.apartment,
            state == EntranceState::Active ? ActiveStatus : QString()};
}

} // namespace

QList<KeyRecord> EntranceRows(const BuildingRegister& reg, int entrance)
{
    QList<KeyRecord> rows;
    for (const RegisterKey& key : reg.keys) {
        if (const EntranceState state = key.stateAt(entrance); state != EntranceState::NotStored)
            rows.append(rowOf(key, state));
    }
    return rows;
}

QList<KeyRecord> EntranceUploadRows(const BuildingRegister& reg, int entrance,
                                    const QList<KeyRecord>& device, bool keepUnknown)
{
    QList<KeyRecord> rows;
    // Identifiers already in the result: a device row repeating one is skipped, and the last loop
    // adds only what is still missing.
    QSet<QString> placed;
    // Follows the device's order, then appends new keys in register order. If the device holds K3,
    // K1 and the register stores K1, K2 here but not K3, the result is K1, K2.
    for (const KeyRecord& held : device) {
        const QString keyId = held.KeyID.toUpper();
        if (placed.contains(keyId))
            continue;
        const int row = reg.keyIndex(keyId);
        if (row < 0) {
            // keepUnknown saves only keys absent from the whole register; a known key not stored
            // at this entrance is dropped either way.
            if (keepUnknown) {
                rows.append(held);
                placed.insert(keyId);
            }
            continue;
        }
        const RegisterKey& key = reg.keys[row];
        if (const EntranceState state = key.stateAt(entrance); state != EntranceState::NotStored) {
            rows.append(rowOf(key, state));
            placed.insert(keyId);
        }
    }
    for (const KeyRecord& wanted : EntranceRows(reg, entrance)) {
        if (!placed.contains(wanted.KeyID))
            rows.append(wanted);
    }
    return rows;
}

EntranceComparison CompareEntrance(const BuildingRegister& reg, int entrance,
                                   const QList<KeyRecord>& device)
{
    EntranceComparison comparison;
    const QList<KeyRecord> wanted = EntranceRows(reg, entrance);
    for (KeyDifference& difference : DiffKeyTable(device, wanted)) {
        // A key only on the device is unknown when the register has it nowhere; if it is merely
        // not stored at this entrance, it stays an ordinary difference.
        if (difference.kind == KeyDifference::Kind::OnlyOnDevice &&
            reg.keyIndex(difference.device.KeyID) < 0)
            comparison.unknown.append(difference.device);
        else
            comparison.differences.append(std::move(difference));
    }
    const KeyChangeCounts counts = comparison.counts();
    // Deletions are not among the wanted rows, so they are not subtracted: 10 wanted, 2 added and
    // 1 changed leave 7 the same.
    comparison.same = int(wanted.size()) - counts.added - counts.changed;
    QSet<QString> reported;
    for (const KeyRecord& held : device) {
        const QString keyId = held.KeyID.toUpper();
        const int row = reg.keyIndex(keyId);
        // Judged by the device's status and the key's note, whatever its cell says; each key is
        // listed once even if the device repeats it.
        if (isActive(held) && row >= 0 && IsLost(reg.keys[row]) && !reported.contains(keyId)) {
            comparison.lostStillActive.append(keyId);
            reported.insert(keyId);
        }
    }
    return comparison;
}

QString EntranceSummaryLine(const QString& name, const EntranceComparison& comparison)
{
    if (comparison.inLine())
        return QStringLiteral("%1: usklađen").arg(name);
    const KeyChangeCounts counts = comparison.counts();
    return QStringLiteral("%1: isto %2, novih %3, obrisanih %4, izmenjenih %5")
        .arg(name)
        .arg(comparison.same)
        .arg(counts.added)
        .arg(counts.deleted)
        .arg(counts.changed);
}

EntranceRemoval CheckEntranceRemoval(const BuildingRegister& reg, const QList<KeyRecord>& device,
                                     const QList<KeyRecord>& upload)
{
    QSet<QString> kept;
    for (const KeyRecord& row : upload)
        kept.insert(row.KeyID.toUpper());
    QSet<QString> held;
    EntranceRemoval removal;
    for (const KeyRecord& row : device) {
        const QString keyId = row.KeyID.toUpper();
        // Repeated rows count once, so held and removed are both numbers of distinct keys.
        if (held.contains(keyId))
            continue;
        held.insert(keyId);
        if (!kept.contains(keyId))
            ++removal.removed;
    }
    removal.held = int(held.size());
    constexpr int FewestGuarded = 4;
    // An empty register may remove nothing. Otherwise fewer than 4 held keys are not guarded, and
    // from 4 on more than half is refused: 2 of 4 passes (4 > 4 is false), 3 of 4 does not.
    removal.refused = removal.removed > 0 &&
                      (reg.keys.isEmpty() ||
                       (removal.held >= FewestGuarded && 2 * removal.removed > removal.held));
    return removal;
}

QString EntranceRemovalText(const EntranceRemoval& removal)
{
    return QStringLiteral("registar bi uklonio %1 od %2")
        .arg(removal.removed)
        .arg(Counted(removal.held, CountedNoun::Key, CountCase::Genitive));
}

void SetEntranceTable(BuildingRegister& reg, int entrance, const QList<KeyRecord>& rows,
                      bool takeOwners)
{
    // Clearing the column first makes keys missing from rows end as not stored, and lets a filled
    // cell below mean that the key was already met.
    for (RegisterKey& key : reg.keys)
        key.states[entrance] = EntranceState::NotStored;
    for (const KeyRecord& record : rows) {
        int row = reg.keyIndex(record.KeyID);
        const bool newKey = row < 0;
        if (newKey) {
            // A new key is not stored at the other entrances and has an empty note.
            RegisterKey key{record.KeyID.toUpper(), {}, 0, {}, {}};
            key.states.resize(reg.entrances.size());
            reg.keys.append(key);
            row = int(reg.keys.size()) - 1;
        }
        // Taken only after the append, which may move the list's elements and invalidate earlier
        // references.
        RegisterKey& key = reg.keys[row];
        if (key.states[entrance] != EntranceState::NotStored)
            continue; // a later row of a key the table holds already: the first counts, as in adopt
        key.states[entrance] = isActive(record) ? EntranceState::Active : EntranceState::Inactive;
        // A key new to the register has no owner but the table's.
        if (takeOwners || newKey) {
            key.owner = record.Owner;
            // A record without a group gives apartment 0.
            key.apartment = record.Group.value_or(0);
        }
    }
}

EntranceAtConnect RecogniseEntrance(const BuildingRegister& reg, const QString& identification,
                                    const QList<KeyRecord>& device)
{
    EntranceAtConnect found;
    found.entrance = reg.entranceIndex(identification);
    // Returns with entrance -1, a text and no rows.
    if (found.entrance < 0) {
        found.text = QStringLiteral("Ulaz „%1“ nije u registru zgrade.").arg(identification);
        return found;
    }
    const EntranceComparison comparison = CompareEntrance(reg, found.entrance, device);
    if (comparison.inLine()) {
        found.kind = EntranceAtConnect::Kind::InLine;
        return found;
    }
    found.kind = EntranceAtConnect::Kind::Differs;
    const KeyChangeCounts counts = comparison.counts();
    found.text = QStringLiteral("Registar zgrade: za ulaz „%1“ čeka Novih: %2, obrisanih: %3, "
                                "izmenjenih: %4.\r\rDa li želite da u tabelu učitate listu "
                                "ovog ulaza iz registra?")
                     .arg(identification)
                     .arg(counts.added)
                     .arg(counts.deleted + int(comparison.unknown.size()))
                     .arg(counts.changed);
    found.rows = EntranceUploadRows(reg, found.entrance, device, false);
    return found;
}
