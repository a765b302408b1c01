#include "building/EntranceTable.h"

#include <QSet>

namespace {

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
    QSet<QString> placed;
    for (const KeyRecord& held : device) {
        const QString keyId = held.KeyID.toUpper();
        if (placed.contains(keyId))
            continue;
        const int row = reg.keyIndex(keyId);
        if (row < 0) {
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
        if (difference.kind == KeyDifference::Kind::OnlyOnDevice &&
            reg.keyIndex(difference.device.KeyID) < 0)
            comparison.unknown.append(difference.device);
        else
            comparison.differences.append(std::move(difference));
    }
    const KeyChangeCounts counts = comparison.counts();
    comparison.same = int(wanted.size()) - counts.added - counts.changed;
    QSet<QString> reported;
    for (const KeyRecord& held : device) {
        const QString keyId = held.KeyID.toUpper();
        const int row = reg.keyIndex(keyId);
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
