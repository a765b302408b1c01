#include "cli/KeyListCommands.h"

#include "cli/ConsoleFeedback.h"
#include "keys/ImportRows.h"
#include "keys/KeyEntry.h"
#include "keys/KeyListCsv.h"
#include "keys/KeyListExport.h"
#include "keys/KeyRegister.h"
#include "keys/iButton.h"

namespace {

QString listLine(const KeyRecord& row)
{
    const QString group = row.Group ? QString::number(*row.Group) : QString();
    return QStringList{printableText(row.KeyID), printableText(row.Owner), group,
                       printableText(row.Status)}
        .join(u'\t');
}

// The file as the import reads it; on a refusal the import's load error (and the reader's
// reason) is shown and there is no value.
std::optional<KeyListReadResult> loadFile(Feedback& feedback, const QString& path)
{
    KeyListReadResult file = LoadKeyListFile(feedback, path);
    if (!file.ok()) {
        // A CSV table's own fault is named in the load error already.
        if (!file.detail.isEmpty() && (!IsCsvPath(path) || file.error == KeyListError::CannotRead))
            printErr(QStringLiteral("zelvo40dx-cli: %1: %2").arg(path, file.detail));
        return std::nullopt;
    }
    return file;
}

// Names on standard error each row that the device cannot store as it stands, with its line or
// place; true when there is none.
bool allRowsStorable(const QString& path, const KeyListReadResult& file)
{
    bool storable = true;
    for (qsizetype row = 0; row < file.rows.size(); ++row) {
        const QString fault = RowFault(file.rows[row]);
        if (!fault.isEmpty()) {
            printErr(
                QStringLiteral("zelvo40dx-cli: %1: %2: %3").arg(path, file.placeOfRow(row), fault));
            storable = false;
        }
    }
    return storable;
}

} // namespace

int RunCheckId(const QStringList& keyIds)
{
    bool allValid = true;
    for (const QString& keyId : keyIds) {
        const bool valid = KeyIdIsValid(keyId);
        allValid = allValid && valid;
        printOut(keyId + u'\t' + (valid ? QStringLiteral("valid") : QStringLiteral("invalid")));
    }
    return allValid ? 0 : 1;
}

std::optional<QList<KeyRecord>> LoadKeyList(Feedback& feedback, const QString& path)
{
    std::optional<KeyListReadResult> file = loadFile(feedback, path);
    if (!file)
        return std::nullopt;
    return std::move(file->rows);
}

std::optional<QList<KeyRecord>> LoadStorableKeyList(Feedback& feedback, const QString& path)
{
    std::optional<KeyListReadResult> file = loadFile(feedback, path);
    if (!file || !allRowsStorable(path, *file))
        return std::nullopt;
    return std::move(file->rows);
}

int RunList(const QString& path)
{
    ConsoleFeedback feedback;
    const std::optional<KeyListReadResult> file = loadFile(feedback, path);
    if (!file)
        return 1;
    const bool storable = allRowsStorable(path, *file);
    for (const KeyRecord& row : file->rows) {
        if (RowFault(row).isEmpty())
            printOut(listLine(row));
    }
    return storable ? 0 : 1;
}

int RunConvert(const QString& inPath, const QString& outPath)
{
    ConsoleFeedback feedback;
    const std::optional<KeyListReadResult> file = loadFile(feedback, inPath);
    return file && allRowsStorable(inPath, *file) && SaveKeyListFile(feedback, outPath, file->rows)
               ? 0
               : 1;
}

int RunRegister(const QString& inPath, const QString& outPath, const QString& identification)
{
    ConsoleFeedback feedback;
    // What list refuses is not printed either, so that no page shows a key no device takes.
    const std::optional<QList<KeyRecord>> rows = LoadStorableKeyList(feedback, inPath);
    if (!rows)
        return 1;
    return SaveKeyRegister(feedback, KeyRegister(*rows, identification, QDate::currentDate()),
                           outPath);
}

int SaveKeyRegister(Feedback& feedback, const KeyRegister& keyRegister, const QString& outPath)
{
    QString reason;
    const std::optional<QByteArray> pdf = keyRegister.pdfBytes(&reason);
    if (!pdf) {
        feedback.error(outPath + u'\r' + reason);
        return 1;
    }
    return SaveOutputFile(feedback, outPath, *pdf) ? 0 : 1;
}
