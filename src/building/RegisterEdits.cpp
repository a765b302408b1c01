/*
 * Builds and changes building registers in memory: it adopts entrance tables as a register, finds
 * where a table disagrees with a register, marks keys lost and lists keys for printing. A key's
 * states run parallel to the register's entrances, and this index links the functions.
 * Disagreements and refusals come back as text for the operator, and only MarkKeyLost changes a
 * register passed to it.
 */
#include "building/RegisterEdits.h"

#include "keys/iButton.h"

#include <QHash>
#include <QSet>

namespace {

// Where one key stands: the entrance (or the register) and its row there.
using NamedRows = QList<std::pair<QString, KeyRecord>>;

// "Sukob: <ID> — Ulaz A: <owner>, stan 7; Ulaz B: <owner>, stan 8"
QString conflictLine(const QString& keyId, const NamedRows& holders)
{
    QStringList parts;
    for (const auto& [name, row] : holders)
        parts.append(
            QStringLiteral("%1: %2, stan %3").arg(name, row.Owner).arg(row.Group.value_or(0)));
    return QStringLiteral("Sukob: %1 — %2").arg(keyId, parts.join(QStringLiteral("; ")));
}

// A row without an apartment equals one with apartment 0, matching how a missing apartment is
// stored in the register. The key's identifier and status are not compared.
bool sameValues(const KeyRecord& a, const KeyRecord& b)
{
    return a.Owner == b.Owner && a.Group.value_or(0) == b.Group.value_or(0);
}

// Where each entrance holds one key: the entrance and its row.
using Holdings = QList<std::pair<int, KeyRecord>>;

} // namespace

// Works in two passes. The first creates keys from the first row seen and records who holds them;
// the second can then compare all holders of a key and settle or report the differences.
AdoptedRegister AdoptRegister(const QList<EntranceTable>& tables, const QString& prefer)
{
    AdoptedRegister adopted;
    BuildingRegister& reg = adopted.reg;
    QHash<QString, int> rowOfKey;
    // Runs parallel to reg.keys: both lists are appended to together, so the index in rowOfKey
    // serves for both.
    QList<Holdings> holdings;
    for (int entrance = 0; entrance < tables.size(); ++entrance) {
        reg.entrances.append(tables[entrance].name);
        for (const KeyRecord& row : tables[entrance].rows) {
            const QString keyId = row.KeyID.toUpper();
            auto found = rowOfKey.find(keyId);
            if (found == rowOfKey.end()) {
                found = rowOfKey.insert(keyId, int(reg.keys.size()));
                reg.keys.append({keyId, row.Owner, row.Group.value_or(0), {}, {}});
                holdings.append(Holdings());
            }
            // This reference is taken only after the append above, which may move the list's
            // storage.
            RegisterKey& key = reg.keys[*found];
            key.states.resize(tables.size(), EntranceState::NotStored);
            if (key.states[entrance] != EntranceState::NotStored)
                continue; // a later row of a key this entrance holds already
            key.states[entrance] = isActive(row) ? EntranceState::Active : EntranceState::Inactive;
            holdings[*found].append({entrance, row});
        }
    }
    const int preferred = reg.entranceIndex(prefer);
    for (int row = 0; row < reg.keys.size(); ++row) {
        RegisterKey& key = reg.keys[row];
        key.states.resize(tables.size(), EntranceState::NotStored);
        const Holdings& held = holdings[row];
        // Comparing with the first holder is enough, as equality carries over. The list has at
        // least one entry, since each key is created together with its first holding.
        const bool agree = std::all_of(held.begin(), held.end(), [&](const auto& holding) {
            return sameValues(holding.second, held.front().second);
        });
        if (agree)
            continue;
        const auto winner = std::find_if(held.begin(), held.end(), [&](const auto& holding) {
            return holding.first == preferred;
        });
        // If entrance 0 holds a key with apartment 7 and entrance 1 with 8, preferring entrance 1
        // stores 8 and reports nothing. With no preferred holder the key keeps 7, the value seen
        // first, and a conflict is added.
        if (winner != held.end()) {
            key.owner = winner->second.Owner;
            key.apartment = winner->second.Group.value_or(0);
            continue;
        }
        NamedRows holders;
        for (const auto& [entrance, heldRow] : held)
            holders.append({reg.entrances[entrance], heldRow});
        adopted.conflicts.append(conflictLine(key.keyId, holders));
    }
    return adopted;
}

// Reads the register without changing it. Only the first row of a key in the table is compared, as
// in AdoptRegister, so both treat repeated keys alike.
QStringList EntranceConflicts(const BuildingRegister& reg, const EntranceTable& table)
{
    QStringList conflicts;
    QSet<int> compared;
    for (const KeyRecord& row : table.rows) {
        const int index = reg.keyIndex(row.KeyID);
        if (index < 0 || compared.contains(index))
            continue; // new to the register, or a later row of a key the table holds already
        compared.insert(index);
        const RegisterKey& key = reg.keys[index];
        const KeyRecord registered = {key.keyId, key.owner, key.apartment, {}};
        if (sameValues(row, registered))
            continue;
        // The register's values stand at every entrance that stores the key, as adopt would
        // have found them there.
        NamedRows holders;
        for (int entrance = 0; entrance < reg.entrances.size(); ++entrance) {
            if (key.stateAt(entrance) != EntranceState::NotStored)
                holders.append({reg.entrances[entrance], registered});
        }
        // A key may be in the register while no entrance stores it; the register itself is then
        // named as the holder, so its values still appear in the line.
        if (holders.isEmpty())
            holders.append({QStringLiteral("Registar zgrade"), registered});
        holders.append({table.name, row});
        conflicts.append(conflictLine(key.keyId, holders));
    }
    return conflicts;
}

QString EntranceConflictQuestion(const QString& entrance, const QStringList& conflicts)
{
    QStringList lines;
    qsizetype length = 0;
    for (const QString& conflict : conflicts) {
        // The length is added before the test, so lines of 400, 500 and 300 characters show the
        // first two (900) and stop at the third (1200). A single line of 1500 is still shown, as
        // the list is empty then.
        length += conflict.size();
        if (!lines.isEmpty() && length > ShownConflictsLength)
            break;
        lines.append(conflict);
    }
    if (lines.size() < conflicts.size())
        lines.append(QStringLiteral("… ukupno sukoba: %1").arg(conflicts.size()));
    return QStringLiteral("Registar zgrade: ulaz „%1“ ima druge vlasnike ili stanove za ove "
                          "ključeve:\r%2\r\rIzaberite čije vrednosti važe.")
        .arg(entrance, lines.join(u'\r'));
}

// All checks come before the first change, so a returned error or alreadyLost means the register
// is untouched. An empty replacement means that no new key is wanted.
LostKey MarkKeyLost(BuildingRegister& reg, const QString& keyId, QDate date,
                    const QString& replacement)
{
    if (!KeyIdIsValid(keyId))
        return {KeyIdFaultText(keyId), {}, {}};
    const int row = reg.keyIndex(keyId);
    if (row < 0)
        return {QStringLiteral("Ključ %1 nije u registru.").arg(keyId.toUpper()), {}, {}};
    RegisterKey& key = reg.keys[row];
    if (IsLost(key)) {
        // The text gets exactly one closing full stop. An empty one becomes just "." and joins the
        // sentence without a space, while a date is set off by one.
        QString since = LostSince(key);
        if (!since.endsWith(u'.'))
            since += u'.';
        return {{},
                QStringLiteral("Ključ %1 je već prijavljen kao izgubljen%2")
                    .arg(key.keyId, since.size() > 1 ? u' ' + since : since),
                {}};
    }
    const QString newKeyId = replacement.toUpper();
    if (!replacement.isEmpty()) {
        if (!KeyIdIsValid(newKeyId))
            return {KeyIdFaultText(replacement), {}, {}};
        // This also refuses the lost key as its own replacement, since that key is in the
        // register.
        if (reg.keyIndex(newKeyId) >= 0)
            return {QStringLiteral("Ključ %1 je već u registru.").arg(newKeyId), {}, {}};
    }
    LostKey lost;
    RegisterKey successor = {newKeyId, key.owner, key.apartment, {}, {}};
    // The successor gets one cell for each entrance, Active only where the old key was active.
    // Entrances where the old key was already inactive still go into toApply, but the successor is
    // not stored there.
    for (int entrance = 0; entrance < reg.entrances.size(); ++entrance) {
        const EntranceState state = key.stateAt(entrance);
        successor.states.append(state == EntranceState::Active ? EntranceState::Active
                                                               : EntranceState::NotStored);
        if (state == EntranceState::NotStored)
            continue;
        key.states[entrance] = EntranceState::Inactive;
        lost.toApply.append(reg.entrances[entrance]);
    }
    key.note =
        key.note.isEmpty() ? LostNote(date) : LostNote(date) + QStringLiteral("; ") + key.note;
    // Placed directly below the lost key. The insertion may move the list's storage, so the
    // reference key must not be used after it.
    if (!replacement.isEmpty())
        reg.keys.insert(row + 1, successor);
    return lost;
}

// The two lists are filled together, so opened[i] belongs to rows[i]. A key active at no entrance
// gets an empty status and an empty text, and is still listed.
PrintedRegisterRows RegisterPrintRows(const BuildingRegister& reg)
{
    PrintedRegisterRows printed;
    for (const RegisterKey& key : reg.keys) {
        const QStringList opened = OpenedEntrances(reg, key);
        printed.rows.append(
            {key.keyId, key.owner, key.apartment, opened.isEmpty() ? QString() : ActiveStatus});
        // Entrance names may hold commas ("Ulaz A, Bulevar 12").
        printed.opened.append(opened.join(QStringLiteral("; ")));
    }
    return printed;
}

QStringList OpenedEntrances(const BuildingRegister& reg, const RegisterKey& key)
{
    QStringList opened;
    for (int entrance = 0; entrance < reg.entrances.size(); ++entrance) {
        if (key.stateAt(entrance) == EntranceState::Active)
            opened.append(reg.entrances[entrance]);
    }
    return opened;
}
