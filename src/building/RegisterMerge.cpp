/*
 * Merges two versions of a building register against the version both started from, and turns the
 * conflicts that remain into CSV and back. MergeRegisters indexes the three registers by key ID,
 * then compares the cell texts of a key's fields and rebuilds a key from the chosen texts. Where
 * both sides chose differently, the local value goes into the result and the pair of values goes
 * into the conflict list. SetFieldValue later puts one of the listed values into a register, so
 * the texts written by KeyValueText must stay readable for keyOfValueText.
 */
#include "building/RegisterMerge.h"

#include "keys/KeyListCsv.h"
#include "keys/KeyTable.h"

#include <QHash>
#include <QSet>

namespace {

const QString& ownerField()
{
    return KeyTable::columnTitles()[KeyTable::OwnerColumn];
}

const QString& apartmentField()
{
    return KeyTable::columnTitles()[KeyTable::GroupColumn];
}

// The fields of a key by name: owner, apartment, one per entrance of `entrances`, note.
QHash<QString, QString> fieldsOf(const BuildingRegister& reg, const RegisterKey& key,
                                 const QStringList& entrances)
{
    QHash<QString, QString> fields;
    fields.insert(ownerField(), key.owner);
    fields.insert(apartmentField(), QString::number(key.apartment));
    // A name that reg has no column for still gets an entry, so the hashes of two registers with
    // different entrances hold the same field names and can be compared whole, as mergeDeleted
    // does.
    for (const QString& name : entrances)
        fields.insert(name, EntranceCellText(key.stateAt(reg.entranceIndex(name))));
    fields.insert(RegisterNoteTitle, key.note);
    return fields;
}

// QHash keeps no order; this list fixes the order in which mergeKey compares fields and so the
// order of a key's conflicts.
QStringList fieldOrder(const QStringList& entrances)
{
    return QStringList{ownerField(), apartmentField()} + entrances + QStringList{RegisterNoteTitle};
}

// Null when the register has no such key. The pointer leads into reg.keys and holds as long as
// that list is not changed; Merge only reads its three inputs.
const RegisterKey* keyOf(const BuildingRegister& reg, const QHash<QString, int>& rows,
                         const QString& keyId)
{
    const auto row = rows.constFind(keyId);
    return row == rows.cend() ? nullptr : &reg.keys[*row];
}

QHash<QString, int> rowsOf(const BuildingRegister& reg)
{
    QHash<QString, int> rows;
    // Were an ID to stand in two rows, the later row would replace the earlier one in the index.
    for (int row = 0; row < reg.keys.size(); ++row)
        rows.insert(reg.keys[row].keyId, row);
    return rows;
}

// One merge for one call: the three registers are held by reference and must outlive the object,
// and run() moves the result out, so it is called once.
class Merge
{
public:
    Merge(const BuildingRegister& base, const BuildingRegister& local,
          const BuildingRegister& remote)
        : base_(base), local_(local), remote_(remote), baseRows_(rowsOf(base)),
          localRows_(rowsOf(local)), remoteRows_(rowsOf(remote))
    {
        // The entrance list must be complete before the first key is merged, because fieldsOf and
        // keyOfFields both follow it. Local U1, U2 and remote U2, U3 give U1, U2, U3; a column
        // found in the base alone is dropped.
        result_.reg.entrances = local.entrances;
        for (const QString& name : remote.entrances) {
            if (!result_.reg.entrances.contains(name))
                result_.reg.entrances.append(name);
        }
    }

    RegisterMergeResult run()
    {
        // The first two passes settle the row order of the result: local keys, then keys the
        // remote added. The last pass, over keys deleted here, can add a conflict but no row.
        for (const RegisterKey& key : local_.keys)
            mergeKey(key.keyId);
        for (const RegisterKey& key : remote_.keys) {
            if (!localRows_.contains(key.keyId) && !baseRows_.contains(key.keyId))
                mergeKey(key.keyId);
        }
        // Deleted here, changed there.
        for (const RegisterKey& key : remote_.keys) {
            if (!localRows_.contains(key.keyId) && baseRows_.contains(key.keyId))
                mergeKey(key.keyId);
        }
        return std::move(result_);
    }

private:
    // Decides one key field by field. With base note "x", local "x" and remote "y" the result is
    // "y"; with local "z" and remote "y" it stays "z" and a conflict is listed. A key missing on
    // either side goes to mergeDeleted instead.
    void mergeKey(const QString& keyId)
    {
        const RegisterKey* base = keyOf(base_, baseRows_, keyId);
        const RegisterKey* local = keyOf(local_, localRows_, keyId);
        const RegisterKey* remote = keyOf(remote_, remoteRows_, keyId);
        if (!local || !remote) {
            mergeDeleted(keyId, base, local, remote);
            return;
        }
        const QStringList& entrances = result_.reg.entrances;
        // Left empty for a key the base does not have; the conditions below test `base` before
        // they rely on a text from it.
        const QHash<QString, QString> b =
            base ? fieldsOf(base_, *base, entrances) : QHash<QString, QString>();
        const QHash<QString, QString> l = fieldsOf(local_, *local, entrances);
        const QHash<QString, QString> r = fieldsOf(remote_, *remote, entrances);
        QHash<QString, QString> merged;
        for (const QString& field : fieldOrder(entrances)) {
            const QString& lv = l[field];
            const QString& rv = r[field];
            // A key new on both sides has no value to start from: any difference is a conflict.
            if (lv == rv || (base && rv == b[field])) {
                merged.insert(field, lv);
            } else if (base && lv == b[field]) {
                merged.insert(field, rv);
            } else {
                merged.insert(field, lv);
                // Authors and time stay empty here because the registers do not hold them;
                // keepConflicts fills them in before the conflict is stored.
                result_.conflicts.append({keyId, field, lv, {}, rv, {}, {}});
            }
        }
        result_.reg.keys.append(keyOfFields(keyId, merged));
    }

    // The key is missing on one side at least.
    void mergeDeleted(const QString& keyId, const RegisterKey* base, const RegisterKey* local,
                      const RegisterKey* remote)
    {
        const RegisterKey* kept = local ? local : remote;
        if (!kept)
            return; // deleted on both sides
        const BuildingRegister& keptIn = local ? local_ : remote_;
        // Not in the base and present on one side means added there, so it is taken without a
        // conflict.
        if (!base) {
            result_.reg.keys.append(
                keyOfFields(keyId, fieldsOf(keptIn, *kept, result_.reg.entrances)));
            return;
        }
        // Compared as field texts over the merged entrance list, so a different column order on
        // the two sides does not count as a change.
        const bool changed = fieldsOf(keptIn, *kept, result_.reg.entrances) !=
                             fieldsOf(base_, *base, result_.reg.entrances);
        if (!changed)
            return; // deleted on one side, left alone on the other
        const QString value = KeyValueText(keptIn, *kept);
        // The register keeps what this side has until the conflict is resolved: a key changed here
        // stays in, a key deleted here stays out. In the second case the remote's whole key lives
        // on in the conflict's value, from which SetFieldValue can add it again.
        if (local) {
            result_.reg.keys.append(
                keyOfFields(keyId, fieldsOf(local_, *local, result_.reg.entrances)));
            result_.conflicts.append({keyId, WholeKeyField, value, {}, DeletedKeyValue, {}, {}});
        } else {
            result_.conflicts.append({keyId, WholeKeyField, DeletedKeyValue, {}, value, {}, {}});
        }
    }

    // The reverse of fieldsOf. States are appended in the order of the result's entrances, so a
    // state's index is also the index of its entrance.
    RegisterKey keyOfFields(const QString& keyId, const QHash<QString, QString>& fields) const
    {
        RegisterKey key;
        key.keyId = keyId;
        key.owner = fields[ownerField()];
        key.apartment = fields[apartmentField()].toInt();
        for (const QString& name : result_.reg.entrances)
            key.states.append(EntranceStateOfCell(fields[name]).value_or(EntranceState::NotStored));
        key.note = fields[RegisterNoteTitle];
        return key;
    }

    const BuildingRegister& base_;
    const BuildingRegister& local_;
    const BuildingRegister& remote_;
    const QHash<QString, int> baseRows_;
    const QHash<QString, int> localRows_;
    const QHash<QString, int> remoteRows_;
    RegisterMergeResult result_;
};

// The heading row of a conflicts file. Its length, 7, is also the field count
// ParseRegisterConflicts demands of a row, so a new column must be added here, in
// RegisterConflictsBytes and in the parser together.
const QStringList ConflictTitles = {
    QStringLiteral("ID ključa"),    QStringLiteral("Polje"),
    QStringLiteral("Ovde"),         QStringLiteral("Autor ovde"),
    QStringLiteral("Druga strana"), QStringLiteral("Autor druge strane"),
    QStringLiteral("Datum i vreme")};

// CsvLine's line end would otherwise become part of a value that is stored inside a cell of the
// conflicts file.
QString stripLineEnd(const QString& line)
{
    return line.endsWith(QStringLiteral("\r\n")) ? line.chopped(2) : line;
}

} // namespace

RegisterMergeResult MergeRegisters(const BuildingRegister& base, const BuildingRegister& local,
                                   const BuildingRegister& remote)
{
    return Merge(base, local, remote).run();
}

QString KeyValueText(const BuildingRegister& reg, const RegisterKey& key)
{
    QStringList fields = {key.owner, QString::number(key.apartment)};
    // Entrances are written by name, not by position, so the text can be read into a register with
    // other columns. Owner Ana, apartment 12, "Ulaz 1" with cell text A, "Ulaz 2" not stored and
    // note "rezerva" give "Ana;12;Ulaz 1=A;rezerva".
    for (int entrance = 0; entrance < reg.entrances.size(); ++entrance) {
        if (key.stateAt(entrance) != EntranceState::NotStored)
            fields << reg.entrances[entrance] + u'=' + EntranceCellText(key.stateAt(entrance));
    }
    fields << key.note;
    return stripLineEnd(CsvLine(fields));
}

namespace {

// A key of KeyValueText's text, its entrances added to the register when missing.
std::optional<RegisterKey> keyOfValueText(BuildingRegister& reg, const QString& keyId,
                                          const QString& text)
{
    // Owner, apartment and note are the least a key's text holds, hence 3 fields; what stands
    // between the second and the last is entrances.
    const std::optional<QList<QStringList>> records = CsvRecordsOf(text);
    if (!records || records->size() != 1 || records->front().size() < 3)
        return std::nullopt;
    const QStringList& fields = records->front();
    RegisterKey key;
    key.keyId = keyId;
    key.owner = fields.front();
    bool number = false;
    key.apartment = fields[1].toInt(&number);
    if (!number)
        return std::nullopt;
    key.note = fields.back();
    for (int i = 2; i + 1 < fields.size(); ++i) {
        // Split at the last "=", so an entrance name may hold one itself. An "=" in first place
        // would leave an empty name and is refused.
        const qsizetype equals = fields[i].lastIndexOf(u'=');
        const std::optional<EntranceState> state =
            equals > 0 ? EntranceStateOfCell(fields[i].mid(equals + 1)) : std::nullopt;
        if (!state)
            return std::nullopt;
        const QString name = fields[i].left(equals);
        if (reg.entranceIndex(name) < 0) {
            // A new column lengthens the states of the keys already there as well, so that their
            // length keeps matching the entrance list.
            reg.entrances.append(name);
            for (RegisterKey& other : reg.keys)
                other.states.resize(reg.entrances.size());
        }
        key.states.resize(reg.entrances.size());
        key.states[reg.entranceIndex(name)] = *state;
    }
    key.states.resize(reg.entrances.size());
    return key;
}

} // namespace

// On a refusal the register may already hold part of the change, such as a new entrance column, so
// a caller drops it then; resolve returns without writing it.
QString SetFieldValue(BuildingRegister& reg, const QString& keyId, const QString& field,
                      const QString& value)
{
    // The row stays valid over keyOfValueText, which adds entrances but neither adds nor moves
    // keys.
    const int row = reg.keyIndex(keyId);
    if (field == WholeKeyField) {
        if (value == DeletedKeyValue) {
            // A key that is already gone is no error: choosing the local side of "deleted here,
            // changed there" ends up here with no row.
            if (row >= 0)
                reg.keys.removeAt(row);
            return {};
        }
        const std::optional<RegisterKey> key = keyOfValueText(reg, keyId, value);
        if (!key)
            return QStringLiteral("„%1“ nije zapis ključa").arg(value);
        if (row >= 0)
            reg.keys[row] = *key;
        else
            reg.keys.append(*key);
        return {};
    }
    if (row < 0)
        return QStringLiteral("ključ %1 nije u registru").arg(keyId);
    RegisterKey& key = reg.keys[row];
    if (field == ownerField()) {
        key.owner = value;
    } else if (field == apartmentField()) {
        bool number = false;
        key.apartment = value.toInt(&number);
        if (!number)
            return QStringLiteral("stan „%1“ nije broj").arg(value);
    } else if (field == RegisterNoteTitle) {
        key.note = value;
    } else if (const int entrance = reg.entranceIndex(field); entrance >= 0) {
        const std::optional<EntranceState> state = EntranceStateOfCell(value);
        if (!state)
            return QStringLiteral("„%1“ nije A, N ni prazno polje").arg(value);
        // The states may be shorter than the entrance list, so they are lengthened before the
        // index is used.
        key.states.resize(reg.entrances.size());
        key.states[entrance] = *state;
    } else {
        return QStringLiteral("registar nema polje „%1“").arg(field);
    }
    return {};
}

QByteArray RegisterConflictsBytes(const QList<RegisterConflict>& conflicts)
{
    QString text = CsvLine(ConflictTitles);
    for (const RegisterConflict& c : conflicts)
        text += CsvLine({c.keyId, c.field, c.localValue, c.localAuthor, c.remoteValue,
                         c.remoteAuthor, c.at.toString(Qt::ISODate)});
    return CsvFileBytes(text);
}

std::optional<QList<RegisterConflict>> ParseRegisterConflicts(const QByteArray& bytes,
                                                              QString* reason)
{
    const std::optional<QList<QStringList>> records = CsvFileRecords(bytes, reason);
    if (!records)
        return std::nullopt;
    QList<RegisterConflict> conflicts;
    // Row 0 is the heading and is skipped without a check. Rows are reported counting from 1 with
    // the heading, so i = 1 is named as row 2. One row of another length refuses the whole file; a
    // date that cannot be read gives an invalid QDateTime instead.
    for (qsizetype i = 1; i < records->size(); ++i) {
        const QStringList& f = records->at(i);
        if (f.size() != ConflictTitles.size()) {
            if (reason)
                *reason = QStringLiteral("red %1: %2 polja umesto %3")
                              .arg(i + 1)
                              .arg(f.size())
                              .arg(ConflictTitles.size());
            return std::nullopt;
        }
        conflicts.append(
            {f[0], f[1], f[2], f[3], f[4], f[5], QDateTime::fromString(f[6], Qt::ISODate)});
    }
    return conflicts;
}
