/*
 * Converts master keys between the device's digit string, the editable rows and the identifiers to
 * write. Reading skips erased masters, so their rows stay empty. Writing checks the rows in two
 * passes and stops at the first refusal, so ids may be only partly filled then and a caller must
 * ask accepted() first.
 */
#include "device/MasterKeys.h"

namespace {

const QString ZeroMasterId = QStringLiteral("00-000000000000-00");
const QString IncompleteText = QStringLiteral("Popunite do kraja polja za ID kljuca!");
const QString MalformedText = QStringLiteral(
    "Niste pravilno uneli ID kljuca!\r(ID se sastoji od brojeva i slova A,B,C,D,E,F)");

// Catches one gap only: a check byte typed with both other parts empty. A row with any other gap
// passes here and is left to KeyIdIsValid, which gives the other message.
bool incomplete(const KeyIdParts& row)
{
    return !row.crc.isEmpty() && row.serial.isEmpty() && row.family.isEmpty();
}

QString rowMessage(int number, const QString& text)
{
    return QStringLiteral("Master %1 : ").arg(number) + text;
}

QString idOfRow(const KeyIdParts& row)
{
    return row.isEmpty() ? EmptyMasterId : KeyIdText(row);
}

} // namespace

MasterRows MasterRowsFromDigits(const QString& digits)
{
    MasterRows rows;
    for (int number = 1; number <= MasterKeyCount; ++number) {
        const QString master = MasterDigits(digits, number);
        if (!IsErasedMaster(master))
            rows[number - 1] = KeyIdPartsOfDigits(master);
    }
    return rows;
}

MasterTexts BuildMasterTexts(const MasterRows& rows)
{
    MasterTexts result;
    result.ids[0] = idOfRow(rows[0]);
    for (int number = 2; number <= MasterKeyCount; ++number) {
        if (incomplete(rows[number - 1])) {
            result.refusedRow = number;
            result.message = rowMessage(number, IncompleteText);
            return result;
        }
    }
    // With row 2 malformed and row 3 incomplete, the loop above has already refused row 3, so this
    // one never reaches row 2.
    for (int number = 2; number <= MasterKeyCount; ++number) {
        const KeyIdParts& row = rows[number - 1];
        QString id = idOfRow(row);
        // Tested before validity, so zeros typed to clear a master are not judged as a key.
        if (id == ZeroMasterId) {
            id = EmptyMasterId;
        } else if (!row.isEmpty() && !KeyIdIsValid(id)) {
            // A typed "FF-FFFFFFFFFFFF-FF" is refused too: its check byte is wrong.
            result.refusedRow = number;
            result.message = rowMessage(number, MalformedText);
            return result;
        }
        result.ids[number - 1] = id;
    }
    return result;
}

QStringList ActiveMasters(const std::array<QString, MasterKeyCount>& ids)
{
    QStringList active;
    for (const QString& id : ids) {
        if (id != EmptyMasterId)
            active << id;
    }
    return active;
}

QStringList ActiveMastersFromDigits(const QString& digits)
{
    QStringList active;
    for (int number = 1; number <= MasterKeyCount; ++number) {
        const QString master = MasterDigits(digits, number);
        if (!IsErasedMaster(master))
            active << KeyIdText(KeyIdPartsOfDigits(master));
    }
    return active;
}
