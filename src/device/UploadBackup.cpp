#include "device/UploadBackup.h"

#include "device/Feedback.h"
#include "keys/FileOutput.h"
#include "keys/KeyListCsv.h"
#include "keys/KeyListExport.h"
#include "keys/KeyListFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

const QString BeforePrefix = QStringLiteral("Pre_upisa");
const QString WrittenPrefix = QStringLiteral("Upis");
const QByteArray ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// A spreadsheet would take a field that starts like this for a formula; a leading apostrophe
// keeps it text (the identification comes from the device).
QString asText(const QString& field)
{
    const bool formula = !field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.front());
    return formula ? u'\'' + field : field;
}

QByteArray csvLine(const QStringList& fields)
{
    QStringList texts;
    for (const QString& field : fields)
        texts.append(asText(field));
    return CsvLine(texts).toUtf8();
}

// The local time with its offset from UTC, so that a line stays unambiguous across a clock
// change.
QString isoLocalTime(const QDateTime& at)
{
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate);
}

bool makeFolder(const QString& folder, QString& reason)
{
    if (folder.isEmpty()) {
        reason = QStringLiteral("Nije poznat direktorijum programa.");
        return false;
    }
    if (QFileInfo(folder).isDir() || QDir().mkdir(folder))
        return true;
    reason = QStringLiteral("Neuspelo pravljenje direktorijuma.");
    return false;
}

} // namespace

QString BackupFailedText(const QString& path, const QString& reason)
{
    return QStringLiteral("Rezervna kopija nije sačuvana:\r") + path + u'\r' + reason;
}

QString SnapshotKeptText(const QString& writtenSnapshotPath)
{
    return QStringLiteral("Tabela koju ste upisivali sačuvana je u datoteci:\r") +
           writtenSnapshotPath +
           QStringLiteral("\rPosle ponovnog povezivanja učitajte je komandom „Uvezi ključeve u "
                          "listu“.");
}

QString SnapshotName(const QString& prefix, const QString& identification, const QDateTime& at)
{
    return prefix + u'_' + FileNameSafeText(identification) + u'_' +
           at.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".zvk");
}

QString JournalResultText(UploadResult result)
{
    switch (result) {
    case UploadResult::Written:
        return QStringLiteral("uspešno");
    case UploadResult::Cancelled:
        return QStringLiteral("prekinuto");
    case UploadResult::LinkFailed:
    case UploadResult::WriteFailed:
        return QStringLiteral("greška");
    case UploadResult::ReadBackFailed:
    case UploadResult::ReadBackDiffers:
        return QStringLiteral("provera nije uspela");
    case UploadResult::BadKeyId:
    case UploadResult::NotPrepared:
        break;
    }
    return {};
}

QByteArray UploadJournalHeader()
{
    return csvLine({QStringLiteral("Datum i vreme"), QStringLiteral("Identifikacija"),
                    QStringLiteral("Rezultat"), QStringLiteral("Upisano redova"),
                    QStringLiteral("Novih"), QStringLiteral("Obrisanih"),
                    QStringLiteral("Izmenjenih"), QStringLiteral("Pre upisa"),
                    QStringLiteral("Upis")});
}

QByteArray UploadJournalLine(const UploadJournalEntry& entry)
{
    return csvLine({isoLocalTime(entry.at), entry.identification, entry.result,
                    QString::number(entry.rowsWritten), QString::number(entry.changes.added),
                    QString::number(entry.changes.deleted), QString::number(entry.changes.changed),
                    entry.beforeFile, entry.writtenFile});
}

bool AppendToUploadJournal(const QString& path, const QByteArray& line, QString* reason)
{
    return AppendWholeLine(path, ByteOrderMark + UploadJournalHeader(), line, reason);
}

bool UploadBackup::save(Feedback& feedback, const QString& folder, const QString& identification,
                        const QDateTime& at, const QList<KeyRecord>& connected,
                        const QList<KeyRecord>& toWrite)
{
    folder_ = folder;
    identification_ = identification;
    at_ = at;
    rowsWritten_ = int(toWrite.size());
    beforePath_ = folder + u'/' + SnapshotName(BeforePrefix, identification, at);
    writtenPath_ = folder + u'/' + SnapshotName(WrittenPrefix, identification, at);
    const QString journalPath = folder + u'/' + UploadJournalName;
    QString reason;
    if (!makeFolder(folder, reason)) {
        feedback.error(BackupFailedText(folder, reason));
        return false;
    }
    // A journal that takes no lines is found before any snapshot is written.
    if (!AppendToUploadJournal(journalPath, {}, &reason)) {
        feedback.error(BackupFailedText(journalPath, reason));
        return false;
    }
    const std::pair<QString*, const QList<KeyRecord>*> snapshots[] = {{&beforePath_, &connected},
                                                                      {&writtenPath_, &toWrite}};
    for (const auto& [path, rows] : snapshots) {
        const QString written = WriteNewFile(*path, KeyListBytes(*rows), &reason);
        if (written.isEmpty()) {
            feedback.error(BackupFailedText(*path, reason));
            return false;
        }
        *path = written;
    }
    return true;
}

bool UploadBackup::journal(Feedback& feedback, UploadResult result,
                           const KeyChangeCounts& changes) const
{
    const UploadJournalEntry entry{at_,
                                   identification_,
                                   JournalResultText(result),
                                   rowsWritten_,
                                   changes,
                                   QFileInfo(beforePath_).fileName(),
                                   QFileInfo(writtenPath_).fileName()};
    const QString journalPath = folder_ + u'/' + UploadJournalName;
    QString reason;
    if (AppendToUploadJournal(journalPath, UploadJournalLine(entry), &reason))
        return true;
    feedback.error(BackupFailedText(journalPath, reason));
    return false;
}
