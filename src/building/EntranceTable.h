#pragma once

#include "building/BuildingRegister.h"
#include "device/KeyComparison.h"
#include "keys/KeyRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// One entrance of the register against the table of its device.

// The keys the register stores at the entrance, in register order, as key table rows.
QList<KeyRecord> EntranceRows(const BuildingRegister& reg, int entrance);

// The table an apply uploads to the entrance: the keys the device keeps stay in the device's
// order (so unchanged slots keep their place) with the register's owner, apartment and state,
// keys the register has taken off this entrance are dropped, new ones follow in register order.
// Keys the register does not know at all are dropped, or kept in place with keepUnknown.
QList<KeyRecord> EntranceUploadRows(const BuildingRegister& reg, int entrance,
                                    const QList<KeyRecord>& device, bool keepUnknown);

struct EntranceComparison
{
    int same = 0;
    // Keys to add (only in the register), to delete (the register has them, with an empty
    // cell here) and to change, as DiffKeyTable gives them.
    QList<KeyDifference> differences;
    QList<KeyRecord> unknown;    // held by the device, unknown to the register ("višak")
    QStringList lostStillActive; // lost keys that the device holds active

    KeyChangeCounts counts() const { return CountKeyChanges(differences); }
    bool inLine() const { return differences.isEmpty() && unknown.isEmpty(); }
};

EntranceComparison CompareEntrance(const BuildingRegister& reg, int entrance,
                                   const QList<KeyRecord>& device);

// "Ulaz A: isto 140, novih 2, obrisanih 1, izmenjenih 1", or "Ulaz A: usklađen".
QString EntranceSummaryLine(const QString& name, const EntranceComparison& comparison);

// What an upload of `upload` would take off a device that holds `device`: the keys it holds now
// (each counted once) that the upload leaves out, whether the register took them off this
// entrance or does not know them at all ("višak").
struct EntranceRemoval
{
    int removed = 0;
    int held = 0;
    // Refused without the operator's explicit word: more than half of what the device holds
    // (a device of fewer than 4 keys may lose them), or any key when the register has none at
    // all, as a spreadsheet saved half-way or the wrong file would have.
    bool refused = false;
};

EntranceRemoval CheckEntranceRemoval(const BuildingRegister& reg, const QList<KeyRecord>& device,
                                     const QList<KeyRecord>& upload);

// "registar bi uklonio 140 od 142 ključa"
QString EntranceRemovalText(const EntranceRemoval& removal);

// Makes the entrance's column what the table holds: its keys stored there, active or not as
// there, the others not stored; keys new to the register are added with the table's owner and
// apartment. With takeOwners the table's owners and apartments replace the register's for the
// keys it has already too. Of a key the table holds twice, the first row counts.
void SetEntranceTable(BuildingRegister& reg, int entrance, const QList<KeyRecord>& rows,
                      bool takeOwners);

// What a connect to a device finds in the register.
struct EntranceAtConnect
{
    enum class Kind
    {
        NotInRegister, // text: the status bar's line
        InLine,
        Differs // text: the question; rows: the table a Yes loads
    };
    Kind kind = Kind::NotInRegister;
    int entrance = -1;
    QString text;
    QList<KeyRecord> rows;
};

EntranceAtConnect RecogniseEntrance(const BuildingRegister& reg, const QString& identification,
                                    const QList<KeyRecord>& device);

inline const QString EntranceUpdateQuestion =
    QStringLiteral("Da li želite da izmene ovog ulaza upišete i u registar zgrade?");
