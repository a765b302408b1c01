#pragma once

#include "building/BuildingRegister.h"
#include "keys/KeyRecord.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// An entrance's state as a check shows it: checked active, partly checked inactive, unchecked
// not stored; and back.
Qt::CheckState CheckOfEntranceState(EntranceState state);
EntranceState EntranceStateOfCheck(Qt::CheckState check);

// The order a click or Space steps an entrance's state in: not stored, active, inactive, not
// stored again.
EntranceState NextEntranceState(EntranceState state);

// The building register as the register window edits it: a row per key, the columns ID, owner,
// apartment, one per entrance (a check cell of three states: checked active, partly checked
// inactive, unchecked not stored) and the note. Every edit goes through the register reader's
// own checks, so that what the window saves the reader takes back.
class BuildingRegisterModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        KeyIdColumn,
        OwnerColumn,
        ApartmentColumn,
        FirstEntranceColumn
    };

    explicit BuildingRegisterModel(QObject* parent = nullptr);

    const BuildingRegister& reg() const { return reg_; }
    QString path() const { return path_; }
    bool isModified() const { return modified_; }

    // Shows the register of the file; on a refusal the reader's text ("red N, kolona M: ...")
    // and the register shown stays as it was.
    QString open(const QString& path);
    // A register not yet saved (path empty) or read elsewhere.
    void reset(const BuildingRegister& reg, const QString& path = {});
    // The same file's register as a merge wrote it; `modified` where it carries the operator's
    // unsaved edits, which are still to be saved.
    void showMerged(const BuildingRegister& reg, bool modified);
    // Writes the register atomically to its file, or to `path` which then becomes its file.
    bool save(QString* reason, const QString& path = {});

    int entranceColumn(int entrance) const { return FirstEntranceColumn + entrance; }
    int noteColumn() const { return entranceColumn(int(reg_.entrances.size())); }
    // The entrance of a column, or -1.
    int entranceOfColumn(int column) const;

    // Each edit gives the reason of a refusal, or an empty text when done.
    QString addKey(const RegisterKey& key);
    // The key's owner, apartment, note and its state at each entrance, in entrance order.
    QString editKey(int row, const QString& owner, int apartment, const QString& note,
                    const QList<EntranceState>& states);
    // The key leaves the register and so every entrance at the next apply.
    QString removeKey(int row);
    QString setEntranceCell(int row, int entrance, EntranceState state);
    // The entrance cell's next state (NextEntranceState).
    QString stepEntranceCell(int row, int entrance);
    // Inactive at every entrance that stores it, its note "Izgubljen dd.MM.yyyy."; a replacement
    // gets its owner, apartment and the entrances where it was active.
    QString reportLost(int row, QDate date, const QString& replacement = {});
    // A new column; the keys of `table` stand in it as that device holds them (new keys are
    // added, known ones keep their owner and apartment, or with takeOwners get the table's).
    QString addEntrance(const QString& name, const QList<KeyRecord>& table = {},
                        bool takeOwners = false);

    // The entrance's column, owners and apartments as a device's verified table has them.
    QString setEntranceTable(int entrance, const QList<KeyRecord>& table);

    // Puts back a register an edit started from or left (the undo history's steps), unchecked:
    // it passed the checks when it was made.
    void restore(const BuildingRegister& reg);
    // The register as saved or not, without writing it (the undo history's clean state).
    void setModified(bool modified);

    // What the entrance's device was last found holding (a connect, a verified upload), and
    // when; the header compares the register with it.
    void setEntranceSeen(int entrance, const QList<KeyRecord>& table, QDate date);
    // The entrance's device holds what nobody has seen: another table, or it is another
    // entrance now.
    void forgetEntranceSeen(int entrance);
    // "usklađen dd.MM.yyyy.", "čeka: +a −b ~c" or "nije proveren".
    QString entranceStateText(int entrance) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void modifiedChanged(bool modified);
    // A command changed the register from `before`; `change` names it for the undo history
    // ("gubitak ključa 01-…").
    void edited(const BuildingRegister& before, const QString& change);
    // The keys or entrances changed from `before`: by an edit, an undo or a redo.
    void registerChanged(const BuildingRegister& before);
    // Another register came in its place (open, reset): the history of edits ends.
    void replaced();

private:
    struct Seen
    {
        QList<KeyRecord> table;
        QDate date;
    };

    // Shows the register, its edits' state left to the caller.
    void show(const BuildingRegister& reg, const QString& path);
    // Takes the candidate when the register reader would; else its reason.
    QString accept(const BuildingRegister& candidate, const QString& change);
    // Shows `reg` in place of the register, as row changes where only rows came or went.
    void show(const BuildingRegister& reg);
    QString keyChange(const char* what, int row) const;

    BuildingRegister reg_;
    QString path_;
    bool modified_ = false;
    QList<std::optional<Seen>> seen_; // one per entrance
};

inline const QString UnsavedEditsQuestion =
    QStringLiteral("Registar zgrade ima nesačuvane izmene. Da li želite da ih sačuvate?");

enum class UnsavedAnswer
{
    Save,
    Discard,
    Cancel
};

// Before the register closes: asks about unsaved edits and saves them when told to. True when
// the register may close; false when cancelled or when the save failed (its reason in reason).
bool SettleUnsavedEdits(BuildingRegisterModel& model, const std::function<UnsavedAnswer()>& ask,
                        QString* reason);
