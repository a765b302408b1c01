#pragma once

#include "device/KeyComparison.h"
#include "device/Upload.h"
#include "keys/KeyRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Feedback;

// Before every upload the program keeps two key-list files in its backup folder, the device's
// table as connected and the rows about to be written, and a line `započeto` in the upload
// journal there that names them; after it, a line per changed key in the key history and the
// attempt's result line. So no upload, however it ends, also when its process is killed, loses
// what the operator typed or leaves no trace.

inline const QString UploadJournalName = QStringLiteral("Dnevnik upisa.csv");
inline const QString KeyHistoryName = QStringLiteral("Dnevnik promena.csv");

// The program's data folder in the documents folder, and the backup folder in the data folder.
inline const QString DataFolderName = QStringLiteral("ZELVO-40DX Device Menagement");
inline const QString BackupFolderName = QStringLiteral("Rezervne kopije");
QString DefaultDataFolder();

// "Rezervna kopija nije sačuvana:\r" + path + "\r" + reason.
QString BackupFailedText(const QString& path, const QString& reason);
// The box after a failed upload, naming the snapshot of the rows that were being written.
QString SnapshotKeptText(const QString& writtenSnapshotPath);

// "<prefix>_<identification>_<yyyy-MM-dd_HH-mm-ss>.zvk", the identification made safe for a
// file name as the export's proposed name is.
QString SnapshotName(const QString& prefix, const QString& identification, const QDateTime& at);

// The journal's results: how an upload attempt ended, a table of unsent changes kept, and the
// operator's answer to the offer of a kept table at a connect.
namespace JournalResult {
inline const QString Started = QStringLiteral("započeto");
inline const QString Written = QStringLiteral("uspešno");
inline const QString Cancelled = QStringLiteral("prekinuto");
inline const QString Failed = QStringLiteral("greška");
inline const QString NotVerified = QStringLiteral("provera nije uspela");
inline const QString Unsent = QStringLiteral("neupisano");
inline const QString Restored = QStringLiteral("vraćeno");
inline const QString Declined = QStringLiteral("odbijeno");
} // namespace JournalResult

// How an attempt ended, as the journal writes it; empty for an upload that never started.
QString JournalResultText(UploadResult result);

// What the commit of an attempt's records says where the data folder is shared: "Ulaz A,
// Bulevar 12: upisano i provereno (novih 2, obrisanih 1, izmenjenih 0)"; without a building
// where there is none.
QString UploadChangeMessage(const QString& entrance, const QString& building, UploadResult result,
                            bool verified, const KeyChangeCounts& counts);

// One line of the upload journal.
struct UploadJournalEntry
{
    QDateTime at; // local time
    QString identification;
    QString result; // JournalResultText
    int rowsWritten = 0;
    KeyChangeCounts changes;
    QString beforeFile; // the snapshots' file names
    QString writtenFile;
    // The key history's lines of the attempt could not be written: its result field says so
    // after the result ("uspešno (dnevnik promena nije upisan)").
    bool keyHistoryMissing = false;
    QString operatorName = {}; // who made it, where the data folder is shared; empty otherwise
};

// The journal: UTF-8 with a byte-order mark, ";" between fields, a header line first, one line
// per entry, each ended by CR LF. Only appended to; earlier lines are never changed. An attempt
// has two lines of the same time, identification and snapshots: `započeto` before its first
// frame, then its result, which closes it. The last column, "Operater", came with sharing:
// journals and lines without it are read as well.
QByteArray UploadJournalHeader();
QByteArray UploadJournalLine(const UploadJournalEntry& entry);
// Appends `line` to the journal as one whole line (AppendWholeLine; a new one gets the
// byte-order mark and the header first); `line` may be empty to find out whether the journal
// takes lines at all.
bool AppendToUploadJournal(const QString& path, const QByteArray& line, QString* reason);

// The key history: date and time, entrance (the identification), key, owner, apartment, the
// change ("dodat", "obrisan", "aktiviran", "deaktiviran", "vlasnik: staro → novo",
// "stan: 7 → 8", several joined by ", "), the attempt's result and the operator (empty where the
// data folder is not shared); one line per changed key.
QByteArray KeyHistoryHeader();
QList<QByteArray> KeyHistoryLines(const QDateTime& at, const QString& identification,
                                  const QList<KeyDifference>& differences, const QString& result,
                                  const QString& operatorName = {});
// The history's lines of one key (its letter case ignored), oldest first, as their eight fields
// (a line written before sharing came gets an empty operator);
// a history that does not exist has none. No value, with the reason, when it cannot be read.
std::optional<QList<QStringList>> ReadKeyHistory(const QString& path, const QString& keyId,
                                                 QString* reason = nullptr);

// The journal's entries in the order they were appended. Lines that are no entry (the header, a
// line cut short) are passed over; a journal that does not exist has none. No value, with the
// reason, when the journal cannot be read.
std::optional<QList<UploadJournalEntry>> ReadUploadJournal(const QString& path,
                                                           QString* reason = nullptr);
// The last entry for the identification whose result is one of `results` (any result when
// `results` is empty).
std::optional<UploadJournalEntry> NewestJournalEntry(const QList<UploadJournalEntry>& entries,
                                                     const QString& identification,
                                                     const QStringList& results = {});
// The identification's newest attempt when it was cut off: its `započeto` line, which no later
// result line of the same snapshot closed.
std::optional<UploadJournalEntry> InterruptedAttempt(const QList<UploadJournalEntry>& entries,
                                                     const QString& identification);
// The same, read from the journal in `folder`; none when the journal cannot be read.
std::optional<UploadJournalEntry> InterruptedAttempt(const QString& folder,
                                                     const QString& identification);
// "prekinuto: upis od dd.MM.yyyy. HH:mm nije završen (Upis_….zvk)", and ", Marko" where the
// journal names who made it.
QString InterruptedAttemptText(const UploadJournalEntry& started);

// What the device of an identification holds by its last verified upload: the rows of that
// upload's snapshot, as the device stores them, and when. No rows, with the reason in detail,
// when the journal names no such upload, its snapshot cannot be read, or a later attempt was
// cut off or ended in a failure (InterruptedAttemptText); who made the upload where the journal
// names them.
struct LastUpload
{
    std::optional<QList<KeyRecord>> rows;
    QDateTime at;
    QString detail;
    QString operatorName = {};
    bool interrupted = false; // a later attempt did not finish
};
LastUpload LastVerifiedUpload(const QString& folder, const QString& identification);
// The same of a journal read already, whose snapshots are in `folder`.
LastUpload LastVerifiedUpload(const QString& folder, const QList<UploadJournalEntry>& journal,
                              const QString& identification);

// Appends the entry to the journal in `folder`; on failure shows BackupFailedText.
bool AppendJournalEntry(Feedback& feedback, const QString& folder, const UploadJournalEntry& entry);

// Keeps a table whose changes were not written to the device, before it is emptied, as
// "Neupisano_…" in `folder` (made when missing), with a journal line `neupisano` that names it
// and counts its changes against the table the device held. On failure shows BackupFailedText.
bool KeepUnsentTable(Feedback& feedback, const QString& folder, const QString& identification,
                     const QDateTime& at, const QList<KeyRecord>& rows,
                     const KeyChangeCounts& changes);

// A table that did not reach the device, as the newest journal line of the device names it: the
// rows of an upload that did not finish, or kept unsent changes.
struct UnfinishedTable
{
    UploadJournalEntry entry;
    QString path;
    QList<KeyRecord> rows;
    // The device holds the table that the attempt's "Pre_upisa_…" snapshot kept: the attempt
    // wrote nothing.
    bool oldTableKept = false;
};

// What a connect offers back: the table that the newest journal line in `folder` for the
// identification names when that line is a failed, cancelled or cut off attempt or kept unsent
// changes, its file can be read, and the device's table as read differs from it.
std::optional<UnfinishedTable> FindUnfinishedTable(const QString& folder,
                                                   const QString& identification,
                                                   const QList<KeyRecord>& deviceRows);
// The question that offers the table back, by what its line says.
QString UnfinishedTableQuestion(const UnfinishedTable& table);
// The status bar's text once the table is back.
QString UnfinishedTableRestoredText(const QString& path);
// The operator's answer as a journal line (`vraćeno` or `odbijeno`, naming the file), so that
// the table is offered once.
bool JournalUnfinishedTableAnswer(Feedback& feedback, const QString& folder,
                                  const UnfinishedTable& table, bool restored, const QDateTime& at);

// Makes `folder` with the folders above it when missing and makes sure that the journal and the
// key history there take lines (a new one gets its header); on failure shows BackupFailedText.
bool PrepareUploadRecord(Feedback& feedback, const QString& folder);

// The records of one upload attempt (RecordedUpload makes them).
class UploadBackup
{
public:
    // Makes sure that the journal and the key history in `folder` (made when missing) take
    // lines, writes the snapshot of the connected table ("Pre_upisa_…") and of the rows to write
    // ("Upis_…") there, each a new file (a name already taken gets "_2", "_3" …), then the
    // journal's `započeto` line that names them. On failure shows BackupFailedText and returns
    // false: the attempt must not start.
    bool begin(Feedback& feedback, const QString& folder, const QString& identification,
               const QDateTime& at, const QList<KeyRecord>& connected,
               const QList<KeyRecord>& toWrite);
    bool begun() const { return begun_; }
    // Once the attempt ended: its lines in the key history, then its result line, which says
    // when the history's could not be written. False, with BackupFailedText shown, when either
    // could not be written.
    bool finish(Feedback& feedback, const UploadRun& run) const;

    QString beforePath() const { return beforePath_; }
    QString writtenPath() const { return writtenPath_; }

private:
    UploadJournalEntry entry(const QString& result, int rowsWritten) const;

    QString folder_;
    QString identification_;
    QDateTime at_;
    QString beforePath_;
    QString writtenPath_;
    QList<KeyDifference> differences_; // the connected table against the rows to write
    bool begun_ = false;
};
