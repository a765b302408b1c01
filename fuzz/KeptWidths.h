#pragma once

#include "keys/KeyRecord.h"
#include "keys/KeyTable.h"

// Whether every text of the row keeps to its field's width in characters; a character beyond
// the basic plane (two UTF-16 units) counts as one, as the key table counts it.
inline bool KeepsFieldWidths(const KeyRecord& row)
{
    const auto characters = [](const QString& text) { return text.toUcs4().size(); };
    return characters(row.KeyID) <= KeyIdWidth && characters(row.Owner) <= OwnerWidth &&
           characters(row.Status) <= StatusWidth;
}
