/*
 * Presents a building register as a Qt table and passes edits through one gate. An edit method
 * copies reg_, changes the copy and hands it to accept, which shows it only after the register
 * reader has taken it back, so a refused edit leaves reg_ as it was. The two show overloads then
 * differ: one resets the model and forgets what the devices were seen holding, the other keeps
 * that by entrance name and signals a single row where it can. The list seen_ must stay parallel
 * to reg_.entrances, since one entrance number indexes both.
 */
#include "building/BuildingRegisterModel.h"

#include "building/EntranceTable.h"
#include "building/RegisterEdits.h"
#include "building/Sharing.h"
#include "keys/KeyTable.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString DateFormat = QStringLiteral("dd.MM.yyyy.");

QStringList keyIds(const BuildingRegister& reg)
{
    QStringList ids;
    for (const RegisterKey& key : reg.keys)
        ids.append(key.keyId);
    return ids;
}

// The one row that came or went between the two lists of keys, all others in their order;
// -1 when more changed.
qsizetype singleRowChange(const QStringList& from, const QStringList& to)
{
    // Equal sizes give -1 too; show(reg) deals with an unchanged row count before it looks at this
    // result.
    if (qAbs(from.size() - to.size()) != 1)
        return -1;
    const QStringList& longer = from.size() > to.size() ? from : to;
    const QStringList& shorter = from.size() > to.size() ? to : from;
    // Stops at the first difference, or at the end of the shorter list when the bottom row came or
    // went. From A, B, C to A, C it stops at 1.
    qsizetype row = 0;
    while (row < shorter.size() && shorter[row] == longer[row])
        ++row;
    // Without that row the longer list must equal the shorter, or more has changed: A, B, C to A,
    // D also stops at 1, but A, C is not A, D, so the result is -1.
    QStringList without = longer;
    without.removeAt(row);
    return without == shorter ? row : -1;
}

// The reader's reason without the line and column, which mean nothing to a typed edit.
QString reasonOf(const QString& readerFault)
{
    // "red 3, kolona 2: text" becomes "text"; a reason without such a beginning passes unchanged.
    static const QRegularExpression position(QStringLiteral("^red \\d+(, kolona \\d+)?: "));
    return QString(readerFault).remove(position);
}

} // namespace

Qt::CheckState CheckOfEntranceState(EntranceState state)
{
    switch (state) {
    case EntranceState::Active:
        return Qt::Checked;
    case EntranceState::Inactive:
        return Qt::PartiallyChecked;
    case EntranceState::NotStored:
        break;
    }
    return Qt::Unchecked;
}

// The exact inverse of CheckOfEntranceState, so a check read through data and written back through
// setData keeps its state.
EntranceState EntranceStateOfCheck(Qt::CheckState check)
{
    switch (check) {
    case Qt::Checked:
        return EntranceState::Active;
    case Qt::PartiallyChecked:
        return EntranceState::Inactive;
    case Qt::Unchecked:
        break;
    }
    return EntranceState::NotStored;
}

EntranceState NextEntranceState(EntranceState state)
{
    switch (state) {
    case EntranceState::NotStored:
        return EntranceState::Active;
    case EntranceState::Active:
        return EntranceState::Inactive;
    case EntranceState::Inactive:
        break;
    }
    return EntranceState::NotStored;
}

BuildingRegisterModel::BuildingRegisterModel(QObject* parent) : QAbstractTableModel(parent) {}

QString BuildingRegisterModel::open(const QString& path)
{
    const BuildingRegisterReadResult read = ReadBuildingRegister(path);
    if (!read.ok())
        return read.error;
    reset(read.reg, path);
    return {};
}

void BuildingRegisterModel::reset(const BuildingRegister& reg, const QString& path)
{
    // The register and its modified state are in place before replaced goes out, so its receivers
    // read the new ones. A register without a path counts as unsaved.
    show(reg, path);
    setModified(path.isEmpty());
    emit replaced();
}

void BuildingRegisterModel::show(const BuildingRegister& reg, const QString& path)
{
    beginResetModel();
    reg_ = reg;
    path_ = path;
    // One empty entry per entrance: what was seen under the former register does not carry over,
    // even where a name recurs.
    seen_ = QList<std::optional<Seen>>(reg_.entrances.size());
    endResetModel();
}

void BuildingRegisterModel::showMerged(const BuildingRegister& reg, bool modified)
{
    show(reg, path_);
    setModified(modified);
    emit replaced();
}

bool BuildingRegisterModel::save(QString* reason, const QString& path)
{
    const QString target = path.isEmpty() ? path_ : path;
    // A failed write returns before path_ and the modified state change, so the model stays with
    // its old file and its edits stay unsaved.
    if (!WriteBuildingRegister(target, reg_, reason))
        return false;
    // In a shared data folder the save is a change of its own; should the commit fail, the
    // next sync takes the file as it is.
    if (const QString dataFolder = DataFolderOfRegister(target); !dataFolder.isEmpty())
        SharedFolder(dataFolder)
            .commitChange(
                {target},
                QStringLiteral("%1: registar sačuvan").arg(QFileInfo(target).completeBaseName()));
    path_ = target;
    setModified(false);
    return true;
}

int BuildingRegisterModel::entranceOfColumn(int column) const
{
    // With two entrances, columns 3 and 4 give 0 and 1; column 2 lies before them and column 5,
    // the note, after them, so both give -1.
    const int entrance = column - FirstEntranceColumn;
    return entrance >= 0 && entrance < reg_.entrances.size() ? entrance : -1;
}

QString BuildingRegisterModel::accept(const BuildingRegister& candidate, const QString& change)
{
    // The candidate is written to bytes and parsed again, which applies the same rules as opening
    // a file. What is shown afterwards is the parsed register, not the candidate itself.
    const BuildingRegisterReadResult read = ParseBuildingRegister(BuildingRegisterBytes(candidate));
    if (!read.ok())
        return reasonOf(read.error);
    // Copied before show overwrites reg_; both signals below carry it. By the time they are
    // emitted the model holds the new register and is marked modified.
    const BuildingRegister before = reg_;
    show(read.reg);
    setModified(true);
    emit edited(before, change);
    emit registerChanged(before);
    return {};
}

void BuildingRegisterModel::show(const BuildingRegister& reg)
{
    // What each entrance's device was seen holding stays with the entrance's name.
    QList<std::optional<Seen>> seen;
    // Matched by name, not position, so a column that moves keeps its entry and a new entrance
    // starts with none.
    for (const QString& name : reg.entrances) {
        const int old = reg_.entranceIndex(name);
        seen.append(old >= 0 ? seen_[old] : std::nullopt);
    }
    // Row signals can describe the change only while the columns are the same.
    const qsizetype changedRow =
        reg.entrances == reg_.entrances ? singleRowChange(keyIds(reg_), keyIds(reg)) : -1;
    // With as many rows and the same columns no structural signal is needed; the dataChanged below
    // covers the cells.
    if (reg.entrances == reg_.entrances && reg.keys.size() == reg_.keys.size()) {
        reg_ = reg;
    } else if (changedRow >= 0 && reg.keys.size() < reg_.keys.size()) {
        // Qt expects the old row count until beginRemoveRows has been called, so reg_ is replaced
        // between the begin and end calls, as in the insertion below.
        beginRemoveRows({}, int(changedRow), int(changedRow));
        reg_ = reg;
        endRemoveRows();
    } else if (changedRow >= 0) {
        beginInsertRows({}, int(changedRow), int(changedRow));
        reg_ = reg;
        endInsertRows();
    } else {
        // Columns changed, or several rows at once. Here seen_ is replaced inside the reset as
        // well, because views may ask for headers as soon as it ends.
        beginResetModel();
        reg_ = reg;
        seen_ = seen;
        endResetModel();
    }
    seen_ = seen;
    // Without rows index(-1, …) would be invalid, so an empty register emits nothing here.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    // Header texts compare the whole column with the device, so a changed cell can change them
    // too.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void BuildingRegisterModel::restore(const BuildingRegister& reg)
{
    // Emits registerChanged but not edited, so an undo or redo step is not announced as a new
    // edit. The modified state is left to the caller.
    const BuildingRegister before = reg_;
    show(reg);
    emit registerChanged(before);
}

QString BuildingRegisterModel::keyChange(const char* what, int row) const
{
    // Reads the identifier from reg_, not from a candidate, so it still finds a key that the
    // candidate has already dropped.
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(what), reg_.keys[row].keyId);
}

QString BuildingRegisterModel::addKey(const RegisterKey& key)
{
    // Asked before the reader is, so that the refusal can name the present owner.
    if (const int row = reg_.keyIndex(key.keyId); row >= 0)
        return QStringLiteral("Ključ %1 je već u registru (%2).")
            .arg(reg_.keys[row].keyId, reg_.keys[row].owner);
    BuildingRegister candidate = reg_;
    RegisterKey added = key;
    // Pads missing states with NotStored, the enum's zero value, and cuts surplus ones, so the key
    // has one state per entrance.
    added.states.resize(reg_.entrances.size());
    candidate.keys.append(added);
    return accept(candidate, QStringLiteral("dodavanje ključa %1").arg(added.keyId));
}

QString BuildingRegisterModel::editKey(int row, const QString& owner, int apartment,
                                       const QString& note, const QList<EntranceState>& states)
{
    BuildingRegister candidate = reg_;
    // The row must exist and states must hold one entry per entrance; neither is checked here. The
    // identifier itself cannot be changed this way.
    RegisterKey& key = candidate.keys[row];
    key.owner = owner;
    key.apartment = apartment;
    key.note = note;
    key.states = states;
    return accept(candidate, keyChange("izmena ključa", row));
}

QString BuildingRegisterModel::removeKey(int row)
{
    BuildingRegister candidate = reg_;
    candidate.keys.removeAt(row);
    return accept(candidate, keyChange("brisanje ključa", row));
}

QString BuildingRegisterModel::stepEntranceCell(int row, int entrance)
{
    return setEntranceCell(row, entrance, NextEntranceState(reg_.keys[row].stateAt(entrance)));
}

QString BuildingRegisterModel::setEntranceCell(int row, int entrance, EntranceState state)
{
    BuildingRegister candidate = reg_;
    candidate.keys[row].states[entrance] = state;
    return accept(candidate, QStringLiteral("ulaz „%1“ za ključ %2")
                                 .arg(reg_.entrances[entrance], reg_.keys[row].keyId));
}

QString BuildingRegisterModel::reportLost(int row, QDate date, const QString& replacement)
{
    BuildingRegister candidate = reg_;
    // Works on the copy, so both early returns leave the register alone. A key already lost also
    // comes back as a non-empty text, which callers see as a refusal.
    const LostKey lost = MarkKeyLost(candidate, reg_.keys[row].keyId, date, replacement);
    if (!lost.alreadyLost.isEmpty())
        return lost.alreadyLost; // nothing to change
    if (!lost.error.isEmpty())
        return lost.error;
    return accept(candidate,
                  keyChange(replacement.isEmpty() ? "gubitak ključa" : "zamena ključa", row));
}

QString BuildingRegisterModel::addEntrance(const QString& name, const QList<KeyRecord>& table,
                                           bool takeOwners)
{
    if (reg_.entranceIndex(name) >= 0)
        return QStringLiteral("Ulaz „%1“ je već u registru.").arg(name);
    BuildingRegister candidate = reg_;
    candidate.entrances.append(name);
    // Each key needs its state for the new column before SetEntranceTable runs, since that writes
    // states[entrance] directly.
    for (RegisterKey& key : candidate.keys)
        key.states.append(EntranceState::NotStored);
    SetEntranceTable(candidate, int(candidate.entrances.size()) - 1, table, takeOwners);
    return accept(candidate, QStringLiteral("dodavanje ulaza „%1“").arg(name));
}

QString BuildingRegisterModel::setEntranceTable(int entrance, const QList<KeyRecord>& table)
{
    BuildingRegister candidate = reg_;
    // Owners and apartments are taken from the table even for known keys. A key the table lacks
    // stays in the register, only not stored at this entrance.
    SetEntranceTable(candidate, entrance, table, true);
    return accept(candidate, QStringLiteral("tabela ulaza „%1“").arg(reg_.entrances[entrance]));
}

void BuildingRegisterModel::setEntranceSeen(int entrance, const QList<KeyRecord>& table, QDate date)
{
    // Not an edit of the register: nothing becomes modified, only this column's header is
    // announced.
    seen_[entrance] = Seen{table, date};
    emit headerDataChanged(Qt::Horizontal, entranceColumn(entrance), entranceColumn(entrance));
}

void BuildingRegisterModel::forgetEntranceSeen(int entrance)
{
    seen_[entrance].reset();
    emit headerDataChanged(Qt::Horizontal, entranceColumn(entrance), entranceColumn(entrance));
}

QString BuildingRegisterModel::entranceStateText(int entrance) const
{
    const std::optional<Seen>& seen = seen_.value(entrance);
    if (!seen)
        return QStringLiteral("nije proveren");
    const EntranceComparison comparison = CompareEntrance(reg_, entrance, seen->table);
    if (comparison.inLine())
        return QStringLiteral("usklađen %1").arg(seen->date.toString(DateFormat));
    const KeyChangeCounts counts = comparison.counts();
    // Keys the register does not know are held apart from the differences, so they are added to
    // the deletions: 1 added, 1 deleted and 2 unknown read "čeka: +1 −3 ~0".
    return QStringLiteral("čeka: +%1 −%2 ~%3")
        .arg(counts.added)
        .arg(counts.deleted + int(comparison.unknown.size()))
        .arg(counts.changed);
}

int BuildingRegisterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(reg_.keys.size());
}

int BuildingRegisterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : noteColumn() + 1;
}

QVariant BuildingRegisterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const RegisterKey& key = reg_.keys[index.row()];
    const int entrance = entranceOfColumn(index.column());
    if (entrance >= 0) {
        // Entrance cells have no display text, only the check; the state in words is given to
        // tooltips and accessibility.
        if (role == Qt::CheckStateRole)
            return CheckOfEntranceState(key.stateAt(entrance));
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return QStringLiteral("%1: %2").arg(
                reg_.entrances[entrance],
                key.stateAt(entrance) == EntranceState::Active     ? QStringLiteral("aktivan")
                : key.stateAt(entrance) == EntranceState::Inactive ? QStringLiteral("neaktivan")
                                                                   : QStringLiteral("nije upisan"));
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case KeyIdColumn:
        return key.keyId;
    case OwnerColumn:
        return key.owner;
    case ApartmentColumn:
        return key.apartment;
    default:
        return key.note;
    }
}

bool BuildingRegisterModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int entrance = entranceOfColumn(index.column());
    if (!index.isValid() || entrance < 0 || role != Qt::CheckStateRole)
        return false;
    // The reason of a refusal is reduced to false here. On success accept has already emitted
    // dataChanged through show.
    return setEntranceCell(index.row(), entrance,
                           EntranceStateOfCheck(value.value<Qt::CheckState>()))
        .isEmpty();
}

Qt::ItemFlags BuildingRegisterModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Tristate lets the partly checked state, which stands for inactive, be set by the user.
    if (entranceOfColumn(index.column()) >= 0)
        flags |= Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate;
    return flags;
}

QVariant BuildingRegisterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < FirstEntranceColumn)
        return KeyTable::columnTitles()[section];
    const int entrance = entranceOfColumn(section);
    if (entrance < 0)
        return QStringLiteral("Napomena");
    // The comparison behind the second line is worked out anew on each call, so it follows edits
    // without a cache to refresh.
    return QStringLiteral("%1\n%2").arg(reg_.entrances[entrance], entranceStateText(entrance));
}

void BuildingRegisterModel::setModified(bool modified)
{
    // Listeners hear only of real transitions, however often edits set the same value.
    if (modified_ == modified)
        return;
    modified_ = modified;
    emit modifiedChanged(modified);
}

bool SettleUnsavedEdits(BuildingRegisterModel& model, const std::function<UnsavedAnswer()>& ask,
                        QString* reason)
{
    // The question is put only when there is something to lose.
    if (!model.isModified())
        return true;
    switch (ask()) {
    case UnsavedAnswer::Save:
        return model.save(reason);
    case UnsavedAnswer::Discard:
        // The edits stay in the model, still marked modified; discarding only permits the close.
        return true;
    case UnsavedAnswer::Cancel:
        break;
    }
    return false;
}
