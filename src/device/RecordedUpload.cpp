#include "device/RecordedUpload.h"

#include "common/GitProcess.h"
#include "device/KeyComparison.h"
#include "device/KeyMemory.h"
#include "device/UploadBackup.h"

#include <QDateTime>
#include <QFileInfo>

RecordedRun RecordedUpload(Link& link, Feedback& feedback, const UploadAttempt& attempt,
                           UploadSteps steps)
{
    // The rows that fill the slots, which the snapshot keeps and the commit counts.
    const QList<KeyRecord> written = attempt.rows.mid(0, KeyTableCapacity);
    UploadBackup backup;
    steps.prepare = [&] {
        return backup.begin(feedback, attempt.backupFolder, attempt.identification,
                            QDateTime::currentDateTime(), attempt.connected, written);
    };
    RecordedRun recorded{UploadKeyTable(link, feedback, attempt.rows, steps), {}};
    if (!backup.begun()) {
        recorded.recorded = recorded.run.result == UploadResult::BadKeyId;
        return recorded;
    }
    recorded.recorded = backup.finish(feedback, recorded.run);
    recorded.writtenSnapshot = backup.writtenPath();
    // Should the commit fail, the records are on disk and the next sync takes them.
    CommitInSharedFolder(
        QFileInfo(attempt.backupFolder).absolutePath(), {attempt.backupFolder},
        UploadChangeMessage(attempt.identification, attempt.building, recorded.run.result,
                            steps.readBack,
                            CountKeyChanges(DiffKeyTable(attempt.connected, written))));
    return recorded;
}
