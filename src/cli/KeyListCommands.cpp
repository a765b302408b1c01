#include "cli/KeyListCommands.h"

#include "cli/ConsoleFeedback.h"
#include "keys/ImportRows.h"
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
    KeyListReadResult file = LoadKeyListFile(feedback, path);
    if (!file.ok()) {
        // A CSV table's own fault is named in the load error already.
        if (!file.detail.isEmpty() && (!IsCsvPath(path) || file.error == KeyListError::CannotRead))
            printErr(QStringLiteral("zelvo40dx-cli: %1: %2").arg(path, file.detail));
        return std::nullopt;
    }
    return std::move(file.rows);
}

int RunList(const QString& path)
{
    ConsoleFeedback feedback;
    const std::optional<QList<KeyRecord>> rows = LoadKeyList(feedback, path);
    if (!rows)
        return 1;
    for (const KeyRecord& row : *rows)
        printOut(listLine(row));
    return 0;
}

int RunConvert(const QString& inPath, const QString& outPath)
{
    ConsoleFeedback feedback;
    const std::optional<QList<KeyRecord>> rows = LoadKeyList(feedback, inPath);
    return rows && SaveKeyListFile(feedback, outPath, *rows) ? 0 : 1;
}

int RunRegister(const QString& inPath, const QString& outPath, const QString& identification)
{
    ConsoleFeedback feedback;
    const std::optional<QList<KeyRecord>> rows = LoadKeyList(feedback, inPath);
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
