/*
 * Moves rows from an import table into the key table, words the result for the operator and loads
 * the import table from a chosen file. LoadImportTable fills the table through LoadKeyListFile;
 * ImportRows then sorts each candidate into exactly one outcome: refused, duplicate, no room or
 * imported. The counts gathered in ImportResult feed the summary texts, and its newRows lets a
 * caller carry row positions across the removal.
 */
#include "keys/ImportRows.h"

#include "common/Feedback.h"
#include "keys/KeyEntry.h"
#include "keys/KeyListCsv.h"
#include "keys/KeyListFormats.h"
#include "keys/KeyTable.h"

#include <QFileInfo>

#include <numeric>

namespace {

const QString LineBreak = QStringLiteral("\n\r");

KeyRecord importedRecord(const KeyRecord& row, bool makeActive)
{
    // The table needs a number, so a missing apartment becomes 0 here; RowFault has already let
    // such a row pass.
    return {row.KeyID, row.Owner, row.Group.value_or(0), makeActive ? ActiveStatus : row.Status};
}

QString summary(const QString& firstLine, const ImportResult& result, const QString& leftNote)
{
    QString text = firstLine + QString::number(result.candidates) + LineBreak +
                   QStringLiteral("Uvezeno je: ") + QString::number(result.imported) + LineBreak +
                   QStringLiteral("Neuvezenih je (duplikata): ") +
                   QString::number(result.duplicates);
    // Refused rows and rows without room get a line when there are some, while the duplicate count
    // is shown even at 0.
    if (result.refused > 0)
        text += LineBreak + QStringLiteral("Neuvezenih je (neispravni podaci): ") +
                QString::number(result.refused);
    if (result.noRoom > 0)
        text += LineBreak + QStringLiteral("Neuvezenih je (nema mesta u tabeli): ") +
                QString::number(result.noRoom);
    if (result.duplicates > 0)
        text += LineBreak + LineBreak + leftNote;
    return text;
}

} // namespace

ImportResult ImportRows(KeyTable& importTable, const QList<int>& candidateRows, KeyTable& keyTable,
                        bool makeActive)
{
    const int count = importTable.rowCount();
    // Flags instead of the list itself make the walk follow table order and count a repeated row
    // once: with five rows, the candidates 3, 1, 3, 9 become rows 1 and 3, and 9 is dropped.
    QList<bool> isCandidate(count, false);
    for (int row : candidateRows) {
        if (row >= 0 && row < count)
            isCandidate[row] = true;
    }

    ImportResult result;
    result.newRows.resize(count);
    QList<bool> imported(count, false);
    KeyTable::BulkChange importBulk(importTable);
    {
        // The inner block ends the key table's bulk change before rows leave the import table; the
        // import table's own change lasts until the function returns.
        KeyTable::BulkChange keyBulk(keyTable);
        int kept = 0;
        for (int row = 0; row < count; ++row) {
            if (isCandidate[row]) {
                ++result.candidates;
                const KeyRecord& record = importTable.record(row);
                // The order of the tests decides the count: a faulty row is refused even if its
                // key is already held, and a duplicate counts as one even when the key table is
                // full.
                if (!RowFault(record).isEmpty()) {
                    ++result.refused;
                } else if (const int found = keyTable.findKeyId(record.KeyID, Qt::CaseInsensitive);
                           found >= 0) {
                    ++result.duplicates;
                    keyTable.setCurrentRow(found);
                } else if (keyTable.rowCount() >= KeyTableCapacity) {
                    ++result.noRoom;
                } else {
                    keyTable.append(importedRecord(record, makeActive));
                    ++result.imported;
                    imported[row] = true;
                    // Skips the numbering below, so rows that stay close the gap: if row 1 of four
                    // is imported, newRows becomes 0, -1, 1, 2.
                    result.newRows[row] = -1;
                    continue;
                }
            }
            result.newRows[row] = kept++;
        }
    }
    // Removal waits until the loop is over, because row numbers and the record reference would
    // shift under it.
    if (result.imported > 0)
        importTable.removeMarkedRows(imported);
    importTable.first();
    return result;
}

ImportResult ImportRows(KeyTable& importTable, KeyTable& keyTable, bool makeActive)
{
    QList<int> every(importTable.rowCount());
    std::iota(every.begin(), every.end(), 0);
    return ImportRows(importTable, every, keyTable, makeActive);
}

QString ImportAllSummary(const ImportResult& result)
{
    return summary(QStringLiteral("U listi je ključeva: "), result,
                   QStringLiteral("(duplikati su ostali u listi neuvezenih...)"));
}

QString ImportSelectedSummary(const ImportResult& result)
{
    return summary(QStringLiteral("Odabrali ste ključeva: "), result,
                   QStringLiteral("(duplikati su ostali označeni u listi neuvezenih..."));
}

KeyListReadResult LoadKeyListFile(Feedback& feedback, const QString& path)
{
    const bool csv = IsCsvPath(path);
    KeyListReadResult file = ReadKeyListAt(path);
    if (!file.ok()) {
        // A spreadsheet file's fault is the operator's to mend, so the box names its line.
        QString text = QStringLiteral("Greška pri učitavanju: ") + path + u'\r' +
                       QStringLiteral("Nemoguće je učitati listu ključeva!");
        // For a CSV file that could not be read at all, the detail is left out and the general
        // text stands alone.
        if (csv && file.error != KeyListError::CannotRead)
            text += u'\r' + file.detail;
        feedback.error(text);
    }
    return file;
}

bool LoadImportTable(Feedback& feedback, const QString& keyListFolder, KeyTable& importTable)
{
    if (keyListFolder.isEmpty() || !QFileInfo(keyListFolder).isDir()) {
        feedback.beep();
        return false;
    }
    // Set before any rows arrive, since replaceAll below brings in the owners that may hold such
    // characters.
    importTable.keepUnstorableCharacters();
    // The table is emptied before the file is asked for, so a cancelled dialog or a failed load
    // leaves it empty, not with its former rows.
    importTable.clear();
    importTable.setSortOrder({});
    const QString path = feedback.openFileName(QStringLiteral("Učitaj listu ključeva sa diska:"),
                                               KeyListFilter, keyListFolder);
    if (path.isEmpty())
        return false;
    const KeyListReadResult file = LoadKeyListFile(feedback, path);
    if (!file.ok())
        return false;
    importTable.replaceAll(file.rows);
    return true;
}
