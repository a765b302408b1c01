#pragma once

#include <QString>
#include <QStringList>

#include <array>

constexpr int MasterKeyCount = 3;

// One master key as the dialog edits it: check byte, serial (most significant byte first) and
// family code, each as upper-case hexadecimal digits.
struct MasterRow
{
    QString crc;
    QString serial;
    QString family;

    bool isEmpty() const { return crc.isEmpty() && serial.isEmpty() && family.isEmpty(); }
    bool operator==(const MasterRow&) const = default;
};
using MasterRows = std::array<MasterRow, MasterKeyCount>; // master 1 first

// The rows of the 48 digits that ReadMasters answers (master 3 first). An erased master (all
// digits "F") gives an empty row.
MasterRows MasterRowsFromDigits(const QString& digits);
// The dashed identifier of master `number` (1 to 3) in the 48 digits, erased or not.
QString MasterIdFromDigits(const QString& digits, int number);

// The identifiers to write, or the first refusal: the row (1 to 3) and its message.
struct MasterTexts
{
    std::array<QString, MasterKeyCount> ids;
    int refusedRow = 0;
    QString message;

    bool accepted() const { return refusedRow == 0; }
};

// Builds the identifiers to write. Master 1 cannot be edited and goes back as the device
// reported it; masters 2 and 3 come from their rows, an empty or all-zero row as EmptyMasterId.
// Every completeness check runs before the first identifier is checked.
MasterTexts BuildMasterTexts(const QString& reportedMaster1, const MasterRow& master2,
                             const MasterRow& master3);

// The masters that are not EmptyMasterId, master 1 first: what the device opens to.
QStringList ActiveMasters(const std::array<QString, MasterKeyCount>& ids);
// The same of the 48 digits that ReadMasters answers.
QStringList ActiveMastersFromDigits(const QString& digits);
