/*
 * Saves a key table in a chain in which each step runs only if the one before it succeeded: check
 * the input, ask for a path, build the bytes in memory, write them. The path picks the format as
 * well as the place, and false covers refusal, cancelling and a failed write alike.
 */
#include "keys/KeyListExport.h"

#include "common/Feedback.h"
#include "common/FileOutput.h"
#include "keys/KeyListFormats.h"

#include <QFileInfo>

namespace {

bool fitsFileName(QChar c)
{
    return c != u'/' && c != u'\\' && c.category() != QChar::Other_Control;
}

} // namespace

QString FileNameSafeText(const QString& text)
{
    QString name = text;
    // Replaced one for one, so the length stays: "12/3" gives "12_3", and so does "12\3".
    for (QChar& c : name) {
        if (!fitsFileName(c))
            c = u'_';
    }
    return name;
}

QString DefaultKeyListName(const QString& identification, QDate date)
{
    return QStringLiteral("ListaKljuceva_") + FileNameSafeText(identification) + u'_' +
           date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".zvk");
}

bool SaveOutputFile(Feedback& feedback, const QString& path, const QByteArray& bytes)
{
    QString reason;
    if (WriteOutputFile(path, bytes, &reason))
        return true;
    feedback.fileError(path, reason);
    return false;
}

bool SaveKeyListFile(Feedback& feedback, const QString& path, const QList<KeyRecord>& rows)
{
    return SaveOutputFile(feedback, path, KeyListBytesFor(path, rows));
}

bool ExportKeyList(Feedback& feedback, const QList<KeyRecord>& rows, const QString& identification,
                   const QString& folder, QDate today)
{
    if (rows.isEmpty() || !QFileInfo(folder).isDir()) {
        feedback.beep();
        return false;
    }
    const QString path =
        feedback.saveFileName(QStringLiteral("Sačuvaj listu ključeva na disk:"), KeyListFilter,
                              folder, DefaultKeyListName(identification, today));
    // An empty path means the dialog was cancelled, which ends without a beep or an error box.
    return !path.isEmpty() && SaveKeyListFile(feedback, path, rows);
}
