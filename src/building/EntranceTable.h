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
