/*
 * Translates master keys between the device's run of 48 digits, the three-part rows of the dialog
 * and dashed identifiers. Digits from the device are cut into rows for editing or into identifiers
 * for listing. In the other direction, BuildMasterTexts checks the edited rows and gives the
 * identifiers to write, or the first refusal. The functions share no changing state, so each
 * result depends only on its arguments.
 */
#include "settings/MasterKeys.h"

#include "keys/iButton.h"

namespace {

constexpr int DigitsPerMaster = 16;
const QString ZeroMasterId = QStringLiteral("00-000000000000-00");
const QString IncompleteText = QStringLiteral("Popunite do kraja polja za ID kljuca!");
const QString MalformedText = QStringLiteral(
    "Niste pravilno uneli ID kljuca!\r(ID se sastoji od brojeva i slova A,B,C,D,E,F)");

// Master 3 comes first in the digits, so the offset runs backwards: master 1 starts at 32, master
// 2 at 16 and master 3 at 0.
QString digitsOf(const QString& digits, int number)
{
    return digits.mid((MasterKeyCount - number) * DigitsPerMaster, DigitsPerMaster);
}

// Splits the 16 digits as 2 + 12 + 2: "A10000123456780F" gives "A1", "000012345678" and "0F".
MasterRow rowOf(const QString& master)
{
    return {master.left(2), master.mid(2, 12), master.mid(14, 2)};
}

bool incomplete(const MasterRow& row)
{
    return !row.crc.isEmpty() && row.serial.isEmpty() && row.family.isEmpty();
}

QString rowMessage(int number, const QString& text)
{
    return QStringLiteral("Master %1 : ").arg(number) + text;
}

} // namespace

MasterRows MasterRowsFromDigits(const QString& digits)
{
    MasterRows rows;
    for (int number = 1; number <= MasterKeyCount; ++number) {
        const QString master = digitsOf(digits, number);
        // Rows start out empty, so skipping an erased master is enough to leave its row empty. The
        // comparison expects upper-case digits.
        if (master != QString(DigitsPerMaster, QLatin1Char('F')))
            rows[number - 1] = rowOf(master);
    }
    return rows;
}

// An erased master comes out as "FF-FFFFFFFFFFFF-FF" here, not as an empty text.
QString MasterIdFromDigits(const QString& digits, int number)
{
    const MasterRow row = rowOf(digitsOf(digits, number));
    return row.crc + QLatin1Char('-') + row.serial + QLatin1Char('-') + row.family;
}

MasterTexts BuildMasterTexts(const QString& reportedMaster1, const MasterRow& master2,
                             const MasterRow& master3)
{
    MasterTexts result;
    result.ids[0] = reportedMaster1;
    const std::array<const MasterRow*, 2> rows{&master2, &master3};
    // Index 0 stands for master 2, hence i + 2 in the refusals. As this loop finishes first, a
    // malformed master 2 together with an incomplete master 3 is reported as master 3.
    for (int i = 0; i < 2; ++i) {
        if (incomplete(*rows[i])) {
            result.refusedRow = i + 2;
            result.message = rowMessage(i + 2, IncompleteText);
            return result;
        }
    }
    for (int i = 0; i < 2; ++i) {
        const MasterRow& row = *rows[i];
        QString id = EmptyMasterId;
        if (!row.isEmpty()) {
            id = row.crc + QLatin1Char('-') + row.serial + QLatin1Char('-') + row.family;
            // Tested before the validity check, so that a row of zeros counts as an erased master
            // whatever KeyIdIsValid would say of it.
            if (id == ZeroMasterId) {
                id = EmptyMasterId;
            } else if (!KeyIdIsValid(id)) {
                // On a refusal the identifiers may be only partly filled, so a caller has to look
                // at accepted() before using them.
                result.refusedRow = i + 2;
                result.message = rowMessage(i + 2, MalformedText);
                return result;
            }
        }
        result.ids[i + 1] = id;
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
    std::array<QString, MasterKeyCount> ids;
    for (int number = 1; number <= MasterKeyCount; ++number)
        ids[number - 1] = MasterIdFromDigits(digits, number);
    return ActiveMasters(ids);
}
