/*
 * Keeps the written record of key uploads in a backup folder: snapshots of the tables, a CSV
 * journal of attempts and a CSV history of changed keys. An upload calls UploadBackup::begin
 * before its first frame, which writes both snapshots and a start line, and finish afterwards,
 * which adds the history lines and a result line. Both journal lines carry the same time and
 * snapshot names, and the readers pair them by the written snapshot's name. The reading half uses
 * the journal to offer an unfinished table again and to find the rows of the last completed
 * upload.
 */
#include "device/UploadBackup.h"

#include "common/Feedback.h"
#include "common/FileOutput.h"
#include "common/GitProcess.h"
#include "common/RegularFile.h"
#include "common/SystemName.h"
#include "device/KeyComparison.h"
#include "keys/KeyListCsv.h"
#include "keys/KeyListExport.h"
#include "keys/KeyListFile.h"
#include "keys/KeyTable.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

namespace {

const QString BeforePrefix = QStringLiteral("Pre_upisa");
const QString WrittenPrefix = QStringLiteral("Upis");
const QString UnsentPrefix = QStringLiteral("Neupisano");
// A time read back from the journal keeps the offset it was written with, so this shows the clock
// time of the computer that made the entry.
const QString QuestionTimeFormat = QStringLiteral("dd.MM.yyyy. HH:mm");
// The UTF-8 byte order mark, which lets spreadsheet programs recognise the encoding of the Serbian
// letters. It goes ahead of the header, so it belongs at the start of a file and not before later
// lines.
const QByteArray ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");
// After the result of an attempt whose key history lines could not be written.
const QString KeyHistoryMissingMark = QStringLiteral(" (dnevnik promena nije upisan)");

QByteArray csvLine(const QStringList& fields)
{
    return CsvLine(fields).toUtf8();
}

// The local time with its offset from UTC, so that a line stays unambiguous across a clock
// change.
QString isoLocalTime(const QDateTime& at)
{
    // Qt::ISODate prints no offset for a plain local time, hence the conversion first. A clock two
    // hours ahead of UTC then gives a text that ends in "+02:00".
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate);
}

// Sets `reason` only when it returns false. An empty folder is refused here because a path built
// from it would begin with "/" and point at the root.
bool makeFolder(const QString& folder, QString& reason)
{
    if (folder.isEmpty()) {
        reason = QStringLiteral("Nije poznat direktorijum programa.");
        return false;
    }
    // The whole chain: a fresh system has no program folder, maybe no documents folder.
    if (MakeFolders(folder))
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
           QStringLiteral("\rPri sledećem povezivanju program će ponuditi da je vrati u tabelu.");
}

// The time has a fixed width, so snapshots of one device sort by age under the same prefix, and it
// has no colons, which Windows forbids in file names. Two snapshots in the same second get the
// same name here; writeSnapshot then takes a free one.
QString SnapshotName(const QString& prefix, const QString& identification, const QDateTime& at)
{
    return prefix + u'_' + FileNameSafeText(identification) + u'_' +
           at.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".zvk");
}

// LinkFailed, which wrote nothing, and WriteFailed share one text, so the journal's result alone
// does not tell whether the key memory was touched.
QString JournalResultText(UploadResult result)
{
    switch (result) {
    case UploadResult::Written:
        return JournalResult::Written;
    case UploadResult::Cancelled:
        return JournalResult::Cancelled;
    case UploadResult::LinkFailed:
    case UploadResult::WriteFailed:
        return JournalResult::Failed;
    case UploadResult::ReadBackFailed:
    case UploadResult::ReadBackDiffers:
        return JournalResult::NotVerified;
    // These two end before an attempt has its start line, so there is no result to journal and the
    // text is empty.
    case UploadResult::BadKeyId:
    case UploadResult::NotPrepared:
        break;
    }
    return {};
}

// `verified` matters only for Written; any other result keeps its journal text. Three new keys and
// one deleted, written and read back, give "entrance, building: upisano i provereno (novih 3,
// obrisanih 1, izmenjenih 0)".
QString UploadChangeMessage(const QString& entrance, const QString& building, UploadResult result,
                            bool verified, const KeyChangeCounts& counts)
{
    QString what = JournalResultText(result);
    if (result == UploadResult::Written)
        what = verified ? QStringLiteral("upisano i provereno") : QStringLiteral("upisano");
    const QString where =
        building.isEmpty() ? entrance : entrance + QStringLiteral(", ") + building;
    return QStringLiteral("%1: %2 (novih %3, obrisanih %4, izmenjenih %5)")
        .arg(where, what)
        .arg(counts.added)
        .arg(counts.deleted)
        .arg(counts.changed);
}

// The column order is shared with UploadJournalLine and with the field indexes in journalEntry, so
// the three must change together. The operator stands last, which lets lines that end before that
// column still be read by the same indexes.
QByteArray UploadJournalHeader()
{
    return csvLine({QStringLiteral("Datum i vreme"), QStringLiteral("Identifikacija"),
                    QStringLiteral("Rezultat"), QStringLiteral("Upisano redova"),
                    QStringLiteral("Novih"), QStringLiteral("Obrisanih"),
                    QStringLiteral("Izmenjenih"), QStringLiteral("Pre upisa"),
                    QStringLiteral("Upis"), QStringLiteral("Operater")});
}

// The missing-history mark is joined to the result instead of having a column of its own.
// journalEntry takes it off again, so results can be compared with the JournalResult texts.
QByteArray UploadJournalLine(const UploadJournalEntry& entry)
{
    return csvLine({isoLocalTime(entry.at), entry.identification,
                    entry.result + (entry.keyHistoryMissing ? KeyHistoryMissingMark : QString()),
                    QString::number(entry.rowsWritten), QString::number(entry.changes.added),
                    QString::number(entry.changes.deleted), QString::number(entry.changes.changed),
                    entry.beforeFile, entry.writtenFile, entry.operatorName});
}

// The header is handed over on each call, but only a new file receives it. An empty `line` adds no
// entry and serves to find out whether the journal can be written.
bool AppendToUploadJournal(const QString& path, const QByteArray& line, QString* reason)
{
    return AppendWholeLine(path, ByteOrderMark + UploadJournalHeader(), line, reason);
}

namespace {

// 64 MiB, or 67,108,864 bytes. readCsvFile applies the same limit to the key history.
constexpr qint64 MaxJournalSize = 64 * 1024 * 1024;
// Without the operator's column, and with it.
constexpr int JournalFieldCount = 9;
// Counted without the operator, like the journal's. As fields are numbered from 0, each count is
// also the index of the operator's field: 9 in the journal and 7 here.
constexpr int KeyHistoryFieldCount = 7;

// Accepts 9 or 10 fields for a journal line and 7 or 8 for a history line. Callers rely on it
// before they index into the fields.
bool hasFieldCount(const QStringList& fields, int withoutOperator)
{
    return fields.size() == withoutOperator || fields.size() == withoutOperator + 1;
}

// The records of one of the program's own CSV files; none for a file that does not exist.
std::optional<QList<QStringList>> readCsvFile(const QString& path, QString* reason)
{
    // An absent file is an empty record, not a failure: callers get an empty list here and nullopt
    // only when an existing file cannot be read or parsed.
    if (!PathExists(path))
        return QList<QStringList>{};
    QByteArray bytes;
    if (!ReadRegularFile(path, MaxJournalSize, bytes, reason))
        return std::nullopt;
    return CsvFileRecords(bytes, reason);
}

// Gives nullopt for a line that is not an entry. The header is dropped this way too: it has ten
// fields, but its first one is no date and its count columns hold titles.
std::optional<UploadJournalEntry> journalEntry(const QStringList& fields)
{
    if (!hasFieldCount(fields, JournalFieldCount))
        return std::nullopt;
    UploadJournalEntry entry;
    entry.at = QDateTime::fromString(fields[0], Qt::ISODate);
    // One flag for each of the four number fields. toInt returns 0 for text that is no number,
    // which would otherwise pass for a real count of 0.
    bool numbers[4] = {};
    entry.rowsWritten = fields[3].toInt(&numbers[0]);
    entry.changes = {fields[4].toInt(&numbers[1]), fields[5].toInt(&numbers[2]),
                     fields[6].toInt(&numbers[3])};
    if (!entry.at.isValid() ||
        !std::all_of(std::begin(numbers), std::end(numbers), [](bool number) { return number; }))
        return std::nullopt;
    entry.identification = fields[1];
    entry.result = fields[2];
    // The mark has to go before the result is compared anywhere: with it still attached, a
    // finished attempt would match none of the JournalResult texts and its start line would seem
    // open.
    entry.keyHistoryMissing = entry.result.endsWith(KeyHistoryMissingMark);
    if (entry.keyHistoryMissing)
        entry.result.chop(KeyHistoryMissingMark.size());
    entry.beforeFile = fields[7];
    entry.writtenFile = fields[8];
    // value() gives an empty name for a nine-field line, where fields[9] would reach past the end.
    entry.operatorName = fields.value(JournalFieldCount);
    return entry;
}

} // namespace

// Skips lines that do not parse, so one damaged line does not hide the others. The entries keep
// the order of the file, on which the searches for the newest entry depend.
std::optional<QList<UploadJournalEntry>> ReadUploadJournal(const QString& path, QString* reason)
{
    const std::optional<QList<QStringList>> records = readCsvFile(path, reason);
    if (!records)
        return std::nullopt;
    QList<UploadJournalEntry> entries;
    for (const QStringList& fields : *records) {
        if (std::optional<UploadJournalEntry> entry = journalEntry(fields))
            entries.append(std::move(*entry));
    }
    return entries;
}

// Newest means last in the journal, not latest by its time, so a clock set back does not change
// the answer. An empty `results` admits every result, including the answers to the restore
// question.
std::optional<UploadJournalEntry> NewestJournalEntry(const QList<UploadJournalEntry>& entries,
                                                     const QString& identification,
                                                     const QStringList& results)
{
    const auto newest = std::find_if(entries.rbegin(), entries.rend(), [&](const auto& entry) {
        return entry.identification == identification &&
               (results.isEmpty() || results.contains(entry.result));
    });
    if (newest == entries.rend())
        return std::nullopt;
    return *newest;
}

// Follows the latest start line of this device and forgets it once a result names the same written
// snapshot. With start A, start B, result A, the attempt B stays open, because A's result does not
// belong to it. Unsent, Restored and Declined entries close nothing.
std::optional<UploadJournalEntry> InterruptedAttempt(const QList<UploadJournalEntry>& entries,
                                                     const QString& identification)
{
    static const QStringList results = {JournalResult::Written, JournalResult::Cancelled,
                                        JournalResult::Failed, JournalResult::NotVerified};
    std::optional<UploadJournalEntry> open;
    for (const UploadJournalEntry& entry : entries) {
        if (entry.identification != identification)
            continue;
        if (entry.result == JournalResult::Started)
            open = entry;
        else if (open && results.contains(entry.result) && entry.writtenFile == open->writtenFile)
            open.reset();
    }
    return open;
}

std::optional<UploadJournalEntry> InterruptedAttempt(const QString& folder,
                                                     const QString& identification)
{
    const std::optional<QList<UploadJournalEntry>> entries =
        ReadUploadJournal(folder + u'/' + UploadJournalName);
    // A journal that cannot be read gives the same answer as one without an interrupted attempt;
    // the reason is not passed on.
    return entries ? InterruptedAttempt(*entries, identification) : std::nullopt;
}

QString InterruptedAttemptText(const UploadJournalEntry& started)
{
    // The three texts go in with one arg call, so a "%3" inside one of them is not taken for a
    // place to fill. The leading word is the same whatever result the entry carries.
    const QString text = QStringLiteral("%1: upis od %2 nije završen (%3)")
                             .arg(JournalResult::Cancelled, started.at.toString(QuestionTimeFormat),
                                  started.writtenFile);
    return started.operatorName.isEmpty() ? text
                                          : text + QStringLiteral(", ") + started.operatorName;
}

namespace {

// Appends lines to the key history at path as one whole (AppendWholeLine; a new one gets the
// header first).
bool appendToKeyHistory(const QString& path, const QByteArray& lines, QString* reason)
{
    return AppendWholeLine(path, ByteOrderMark + KeyHistoryHeader(), lines, reason);
}

// The backup folder, made when missing, and a journal there that takes lines: found before any
// snapshot is written, so that no snapshot stands without its journal line.
bool prepareBackupFolder(Feedback& feedback, const QString& folder)
{
    QString reason;
    if (!makeFolder(folder, reason)) {
        feedback.error(BackupFailedText(folder, reason));
        return false;
    }
    const QString journalPath = folder + u'/' + UploadJournalName;
    // The empty line adds no entry; the call is made for its result, and a new journal gets its
    // header on this occasion.
    if (AppendToUploadJournal(journalPath, {}, &reason))
        return true;
    feedback.error(BackupFailedText(journalPath, reason));
    return false;
}

// Writes the rows as a new file at `path`, or beside it under a free name, which `path` then
// holds.
bool writeSnapshot(Feedback& feedback, QString& path, const QList<KeyRecord>& rows)
{
    // `path` changes only on success. Callers must take the file name for the journal after this
    // call, since the name they proposed may have been in use and the journal would then point to
    // another snapshot.
    QString reason;
    const QString written = WriteNewFile(path, KeyListBytes(rows), &reason);
    if (written.isEmpty()) {
        feedback.error(BackupFailedText(path, reason));
        return false;
    }
    path = written;
    return true;
}

// The operator of the data folder that holds the backup folder.
QString operatorOf(const QString& backupFolder)
{
    // absolutePath() drops the last part, so "data/backup" asks for the operator of "data". The
    // folder must come without a closing slash, or the backup folder itself would be asked about.
    return SharingOperator(QFileInfo(backupFolder).absolutePath());
}

} // namespace

// Signs a copy when the entry names no operator, so callers can leave that field empty. A failure
// is shown to the user here; callers only have to pass the false on.
bool AppendJournalEntry(Feedback& feedback, const QString& folder, const UploadJournalEntry& entry)
{
    const QString journalPath = folder + u'/' + UploadJournalName;
    UploadJournalEntry signedEntry = entry;
    if (signedEntry.operatorName.isEmpty())
        signedEntry.operatorName = operatorOf(folder);
    QString reason;
    if (AppendToUploadJournal(journalPath, UploadJournalLine(signedEntry), &reason))
        return true;
    feedback.error(BackupFailedText(journalPath, reason));
    return false;
}

bool KeepUnsentTable(Feedback& feedback, const QString& folder, const QString& identification,
                     const QDateTime& at, const QList<KeyRecord>& rows,
                     const KeyChangeCounts& changes)
{
    // The order matters: the folder must exist before the snapshot is written, and the entry reads
    // the file name from `path` after writeSnapshot may have changed it.
    QString path = folder + u'/' + SnapshotName(UnsentPrefix, identification, at);
    if (!prepareBackupFolder(feedback, folder) || !writeSnapshot(feedback, path, rows))
        return false;
    // Nothing was sent, so the entry has 0 rows written and no snapshot of the device's table. Its
    // Unsent result makes FindUnfinishedTable offer these rows later.
    return AppendJournalEntry(
        feedback, folder,
        {at, identification, JournalResult::Unsent, 0, changes, {}, QFileInfo(path).fileName()});
}

// Answers with a table only when the device's newest journal entry is unfinished, its snapshot can
// be read and its rows differ from what the device holds now. Failures to read are silent and mean
// that there is nothing to offer.
std::optional<UnfinishedTable> FindUnfinishedTable(const QString& folder,
                                                   const QString& identification,
                                                   const QList<KeyRecord>& deviceRows)
{
    // Written, Restored and Declined are left out on purpose: when one of them is the newest
    // entry, the matter is settled and the question is not asked.
    static const QStringList unfinished = {JournalResult::Started, JournalResult::Failed,
                                           JournalResult::Cancelled, JournalResult::NotVerified,
                                           JournalResult::Unsent};
    if (folder.isEmpty())
        return std::nullopt;
    const std::optional<QList<UploadJournalEntry>> entries =
        ReadUploadJournal(folder + u'/' + UploadJournalName);
    if (!entries)
        return std::nullopt;
    // No filter on results here. Searching for unfinished ones only would find an old failure
    // behind a later success or an answer already given.
    const std::optional<UploadJournalEntry> newest = NewestJournalEntry(*entries, identification);
    // The journal names a file of its own folder; a name with a path in it is not followed.
    if (!newest || !unfinished.contains(newest->result) || newest->writtenFile.isEmpty() ||
        QFileInfo(newest->writtenFile).fileName() != newest->writtenFile)
        return std::nullopt;
    const QString path = folder + u'/' + newest->writtenFile;
    const KeyListReadResult file = ReadKeyList(path);
    // If the device already holds these rows, loading them would change nothing, even where the
    // journal says that the attempt failed.
    if (!file.ok() || StoredRows(file.rows) == deviceRows)
        return std::nullopt;
    // What the attempt wrote is told by the device itself; without its snapshot, the mixture is
    // what the operator is warned of.
    const bool namesBefore = !newest->beforeFile.isEmpty() &&
                             QFileInfo(newest->beforeFile).fileName() == newest->beforeFile;
    // An entry without a usable name for the earlier table gets an empty result, and the
    // namesBefore test below keeps that from counting as a match with an empty device.
    const KeyListReadResult before =
        namesBefore ? ReadKeyList(folder + u'/' + newest->beforeFile) : KeyListReadResult{};
    return UnfinishedTable{*newest, path, file.rows,
                           namesBefore && before.ok() && StoredRows(before.rows) == deviceRows};
}

// The Unsent case comes first because no upload took place and oldTableKept says nothing there.
// Otherwise a false oldTableKept gives the mixture warning, also when the earlier snapshot merely
// could not be read.
QString UnfinishedTableQuestion(const UnfinishedTable& table)
{
    const QString at = table.entry.at.toString(QuestionTimeFormat);
    if (table.entry.result == JournalResult::Unsent)
        return QStringLiteral("Izmene liste ključeva ovog uređaja od ") + at +
               QStringLiteral(" nisu upisane u uređaj.\r\rDa li želite da ih učitate u tabelu?");
    return QStringLiteral("Poslednji upis u ovaj uređaj (") + at +
           QStringLiteral(") nije završen.\r") +
           (table.oldTableKept
                ? QStringLiteral("Uređaj i dalje sadrži staru listu ključeva.")
                : QStringLiteral("Uređaj sada sadrži mešavinu stare i nove liste ključeva.")) +
           QStringLiteral("\r\rDa li želite da u tabelu učitate listu koju ste tada upisivali?");
}

QString UnfinishedTableRestoredText(const QString& path)
{
    return QStringLiteral("Tabela je učitana iz datoteke: ") + path;
}

// The answer becomes the device's newest entry, which stops FindUnfinishedTable from asking again.
// It does not close the attempt for InterruptedAttempt, so LastVerifiedUpload goes on reporting
// the device's content as unknown until a later upload ends well.
bool JournalUnfinishedTableAnswer(Feedback& feedback, const QString& folder,
                                  const UnfinishedTable& table, bool restored, const QDateTime& at)
{
    return AppendJournalEntry(feedback, folder,
                              {at,
                               table.entry.identification,
                               restored ? JournalResult::Restored : JournalResult::Declined,
                               0,
                               {},
                               {},
                               table.entry.writtenFile});
}

// Makes sure that the folder, the journal and the key history can all be written, without adding
// an entry to either file. Meant to run before anything is sent, while a refusal still costs
// nothing.
bool PrepareUploadRecord(Feedback& feedback, const QString& folder)
{
    if (!prepareBackupFolder(feedback, folder))
        return false;
    QString reason;
    const QString historyPath = folder + u'/' + KeyHistoryName;
    if (!appendToKeyHistory(historyPath, {}, &reason)) {
        feedback.error(BackupFailedText(historyPath, reason));
        return false;
    }
    return true;
}

// Must return true before the upload sends its first frame. The members set here are what finish
// works from, so one object serves one attempt.
bool UploadBackup::begin(Feedback& feedback, const QString& folder, const QString& identification,
                         const QDateTime& at, const QList<KeyRecord>& connected,
                         const QList<KeyRecord>& toWrite)
{
    folder_ = folder;
    identification_ = identification;
    at_ = at;
    // Kept for finish, so that the start line, the result line and the key history all describe
    // the same comparison, whatever the device holds afterwards.
    differences_ = DiffKeyTable(connected, toWrite);
    beforePath_ = folder + u'/' + SnapshotName(BeforePrefix, identification, at);
    writtenPath_ = folder + u'/' + SnapshotName(WrittenPrefix, identification, at);
    // A journal or history that takes no lines is found before any snapshot is written.
    if (!PrepareUploadRecord(feedback, folder))
        return false;
    // Pointers to the members, because writeSnapshot may settle on another name and entry() has to
    // journal the names really used.
    const std::pair<QString*, const QList<KeyRecord>*> snapshots[] = {{&beforePath_, &connected},
                                                                      {&writtenPath_, &toWrite}};
    for (const auto& [path, rows] : snapshots) {
        if (!writeSnapshot(feedback, *path, *rows))
            return false;
    }
    // Comes last, so a start line in the journal means that both snapshots are on disk. begun_
    // stays false when any earlier step fails.
    begun_ = AppendJournalEntry(feedback, folder_, entry(JournalResult::Started, 0));
    return begun_;
}

// The time is that of the start, also in the result line. Snapshots are named without their
// folder, so the whole folder can be moved, and FindUnfinishedTable follows only such bare names.
// The operator is left for AppendJournalEntry to fill in.
UploadJournalEntry UploadBackup::entry(const QString& result, int rowsWritten) const
{
    return {at_,
            identification_,
            result,
            rowsWritten,
            CountKeyChanges(differences_),
            QFileInfo(beforePath_).fileName(),
            QFileInfo(writtenPath_).fileName()};
}

// Call it only after begin returned true, and with a result that JournalResultText has a text for.
// The history goes first because the journal's result line has to say whether it was written.
bool UploadBackup::finish(Feedback& feedback, const UploadRun& run) const
{
    const QString result = JournalResultText(run.result);
    const QString historyPath = folder_ + u'/' + KeyHistoryName;
    QString reason;
    // One append for all of the attempt's lines: they are there whole or not at all.
    const bool historyWritten = appendToKeyHistory(
        historyPath,
        KeyHistoryLines(at_, identification_, differences_, result, operatorOf(folder_)).join(),
        &reason);
    if (!historyWritten)
        feedback.error(BackupFailedText(historyPath, reason));
    UploadJournalEntry line = entry(result, run.rowsWritten);
    line.keyHistoryMissing = !historyWritten;
    // The append stands left of && so that it runs even when the history failed. Without its
    // result line the attempt would look cut off to InterruptedAttempt.
    return AppendJournalEntry(feedback, folder_, line) && historyWritten;
}

QString DefaultDataFolder()
{
    return NameFromQt(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) + u'/' +
           DataFolderName;
}

// The key columns borrow their titles from the key table, but ReadKeyHistory goes by position: the
// KeyID must stay third and the operator last, in the same order as in KeyHistoryLines.
QByteArray KeyHistoryHeader()
{
    const KeyTable::ColumnTitles& titles = KeyTable::columnTitles();
    return csvLine({QStringLiteral("Datum i vreme"), QStringLiteral("Ulaz"),
                    titles[KeyTable::KeyIdColumn], titles[KeyTable::OwnerColumn],
                    titles[KeyTable::GroupColumn], QStringLiteral("Promena"),
                    QStringLiteral("Rezultat"), QStringLiteral("Operater")});
}

namespace {

// A row without an apartment reads as 0, so going from none to 0 is not reported as a change by
// changeText.
QString apartmentText(const KeyRecord& row)
{
    return QString::number(row.Group.value_or(0));
}

// "aktiviran", "vlasnik: staro → novo", "stan: 7 → 8", as many as apply.
QString changeText(const KeyDifference& difference)
{
    switch (difference.kind) {
    case KeyDifference::Kind::OnlyInFile:
        return QStringLiteral("dodat");
    case KeyDifference::Kind::OnlyOnDevice:
        return QStringLiteral("obrisan");
    case KeyDifference::Kind::Changed:
        break;
    }
    // Here `device` is the old row and `file` the new one, as begin compares the connected table
    // with the one to write. A new owner and a move from 7 to 8 give "vlasnik: A → B, stan: 7 →
    // 8".
    const KeyRecord& device = difference.device;
    const KeyRecord& file = difference.file;
    QStringList changes;
    if (isActive(device) != isActive(file))
        changes << (isActive(file) ? QStringLiteral("aktiviran") : QStringLiteral("deaktiviran"));
    if (device.Owner != file.Owner)
        changes << QStringLiteral("vlasnik: %1 → %2").arg(device.Owner, file.Owner);
    if (apartmentText(device) != apartmentText(file))
        changes << QStringLiteral("stan: %1 → %2").arg(apartmentText(device), apartmentText(file));
    return changes.join(QStringLiteral(", "));
}

} // namespace

QList<QByteArray> KeyHistoryLines(const QDateTime& at, const QString& identification,
                                  const QList<KeyDifference>& differences, const QString& result,
                                  const QString& operatorName)
{
    QList<QByteArray> lines;
    for (const KeyDifference& difference : differences) {
        // A deleted key has its data only on the device side. For the others the new row is
        // logged, and the old values of a changed one remain readable in the change text.
        const KeyRecord& row = difference.kind == KeyDifference::Kind::OnlyOnDevice
                                   ? difference.device
                                   : difference.file;
        // Each line repeats the result of the whole upload, so a change listed under a failed
        // attempt was intended but not necessarily made on the device.
        lines.append(csvLine({isoLocalTime(at), identification, row.KeyID, row.Owner,
                              apartmentText(row), changeText(difference), result, operatorName}));
    }
    return lines;
}

// Returns one key's lines in file order, oldest first. The count is tested before fields[2] is
// touched, and the header falls out because its third field is a column title, not a KeyID.
std::optional<QList<QStringList>> ReadKeyHistory(const QString& path, const QString& keyId,
                                                 QString* reason)
{
    std::optional<QList<QStringList>> records = readCsvFile(path, reason);
    if (records) {
        records->removeIf([&](const QStringList& fields) {
            return !hasFieldCount(fields, KeyHistoryFieldCount) ||
                   fields[2].compare(keyId, Qt::CaseInsensitive) != 0;
        });
        // Brings seven-field lines to eight, so a caller can read the operator at index 7 in each
        // line; it is empty where none was recorded.
        for (QStringList& fields : *records)
            fields.resize(KeyHistoryFieldCount + 1);
    }
    return records;
}

LastUpload LastVerifiedUpload(const QString& folder, const QString& identification)
{
    const std::optional<QList<UploadJournalEntry>> journal =
        ReadUploadJournal(folder + u'/' + UploadJournalName);
    // An unreadable journal is treated as an empty one, so the answer is the same as for a device
    // that was never written.
    return LastVerifiedUpload(folder, journal.value_or(QList<UploadJournalEntry>()),
                              identification);
}

namespace {

// The newest attempt after the last verified one that did not finish: one cut off, or one whose
// result is a failure. The shared journal holds every operator's attempts.
std::optional<UploadJournalEntry> unfinishedAttempt(const QList<UploadJournalEntry>& journal,
                                                    const QString& identification)
{
    // A start line without a result is looked for first, since the search below considers only
    // attempts that ended and would pass over it.
    if (std::optional<UploadJournalEntry> cutOff = InterruptedAttempt(journal, identification))
        return cutOff;
    static const QStringList ended = {JournalResult::Written, JournalResult::Cancelled,
                                      JournalResult::Failed, JournalResult::NotVerified};
    const std::optional<UploadJournalEntry> last =
        NewestJournalEntry(journal, identification, ended);
    // Only the newest ended attempt counts: Failed followed by Written gives nothing, Written
    // followed by Failed gives the failed one.
    if (last && last->result != JournalResult::Written)
        return last;
    return std::nullopt;
}

} // namespace

// Returns rows only when the newest ended attempt succeeded, none is open and its snapshot can be
// read. Otherwise the rows are absent and a text says why, except for a device with no successful
// upload, which gets an empty answer.
LastUpload LastVerifiedUpload(const QString& folder, const QList<UploadJournalEntry>& journal,
                              const QString& identification)
{
    // Written also stands for an upload that was confirmed frame by frame without a read-back
    // being asked for.
    const std::optional<UploadJournalEntry> entry =
        NewestJournalEntry(journal, identification, {JournalResult::Written});
    if (!entry)
        return {};
    // A later attempt that did not finish left the device holding what nobody knows.
    if (const std::optional<UploadJournalEntry> unfinished =
            unfinishedAttempt(journal, identification))
        return {std::nullopt, unfinished->at, InterruptedAttemptText(*unfinished),
                unfinished->operatorName, true};
    const KeyListReadResult snapshot = ReadKeyList(folder + u'/' + entry->writtenFile);
    // The upload itself is known here, so its time and operator are still given; only the rows are
    // missing, with the file's name and the read error as the explanation.
    if (!snapshot.ok())
        return {std::nullopt, entry->at,
                QStringLiteral("%1: %2").arg(entry->writtenFile, snapshot.detail),
                entry->operatorName};
    // Passed through StoredRows, as in FindUnfinishedTable, so that the rows can be compared with
    // those read from a device.
    return {StoredRows(snapshot.rows), entry->at, {}, entry->operatorName};
}
