#pragma once

#include "building/BuildingRegister.h"
#include "keys/KeyRecord.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// What the building commands do to a register, apart from devices and files.

// One entrance's key table as its device (or a key list standing for it) holds it.
struct EntranceTable
{
    QString name;
    QList<KeyRecord> rows;
};

struct AdoptedRegister
{
    BuildingRegister reg;
    // "Sukob: <ID> — Ulaz A: <owner>, stan 7; Ulaz B: <owner>, stan 8", one per key whose
    // entrances disagree; the register is not to be written while there are any.
    QStringList conflicts;
};

// A register of the tables: their entrances in this order, keys in order of first appearance,
// each key's cell "A" or "N" as its entrance holds it. A key held with another owner or
// apartment elsewhere is a conflict, unless the entrance `prefer` holds it: its values win.
AdoptedRegister AdoptRegister(const QList<EntranceTable>& tables, const QString& prefer = {});

// What adding the table to the register as a new entrance disagrees with: a line as adopt gives
// it for every key the register has whose owner or apartment differ from the table's row.
QStringList EntranceConflicts(const BuildingRegister& reg, const EntranceTable& table);

// The question before such an entrance is added: its conflicts and whose values are to win, one
// of EntranceConflictChoices. So that the box fits a laptop's screen in a large font, the lines
// shown stop before ShownConflictsLength characters (but show one at least), then the number.
constexpr int ShownConflictsLength = 1000;
QString EntranceConflictQuestion(const QString& entrance, const QStringList& conflicts);
inline const QStringList EntranceConflictChoices = {QStringLiteral("Vrednosti &registra"),
                                                    QStringLiteral("Vrednosti &ovog ulaza")};
// In the order of EntranceConflictChoices.
enum class EntranceConflictChoice
{
    Register,
    Entrance
};

struct LostKey
{
    QString error;       // why nothing was changed
    QString alreadyLost; // "Ključ <ID> je već prijavljen kao izgubljen <date>.": nothing changed
    QStringList toApply; // the entrances whose devices must be brought in line
};

// Marks the key lost: inactive at every entrance that stores it, its note "Izgubljen
// dd.MM.yyyy." before the note it had ("Izgubljen 04.01.2027.; rezervni"); a replacement key
// (when given) gets its owner, apartment and active entrances. A key lost already is left as
// it is.
LostKey MarkKeyLost(BuildingRegister& reg, const QString& keyId, QDate date,
                    const QString& replacement = {});

// The entrances where the key is active.
QStringList OpenedEntrances(const BuildingRegister& reg, const RegisterKey& key);

// The keys as the printed key register lists them, a key that opens any entrance as active,
// and beside each the entrances it opens, for the register's column "Ulazi".
struct PrintedRegisterRows
{
    QList<KeyRecord> rows;
    QStringList opened;
};
PrintedRegisterRows RegisterPrintRows(const BuildingRegister& reg);
