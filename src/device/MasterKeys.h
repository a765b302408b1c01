#pragma once

#include "device/Commands.h"
#include "keys/iButton.h"

#include <QString>
#include <QStringList>

#include <array>

// One master key as the masters window edits it: the parts of its key identifier.
using MasterRows = std::array<KeyIdParts, MasterKeyCount>; // master 1 first

// The rows of the 48 digits that ReadMasters answers. An erased master gives an empty row.
MasterRows MasterRowsFromDigits(const QString& digits);

// The identifiers to write, or the first refusal: the row (1 to 3) and its message.
struct MasterTexts
{
    std::array<QString, MasterKeyCount> ids;
    int refusedRow = 0;
    QString message;

    bool accepted() const { return refusedRow == 0; }
};

// Builds the identifiers to write. Master 1 cannot be edited and goes back as it was read (an
// empty row as EmptyMasterId); masters 2 and 3 come from their rows, an empty or all-zero row as
// EmptyMasterId. Every completeness check runs before the first identifier is checked.
MasterTexts BuildMasterTexts(const MasterRows& rows);

// The masters that are not EmptyMasterId, master 1 first: what the device opens to.
QStringList ActiveMasters(const std::array<QString, MasterKeyCount>& ids);
// The same of the 48 digits that ReadMasters answers.
QStringList ActiveMastersFromDigits(const QString& digits);
