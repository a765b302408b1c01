#include "device/RecordedUpload.h"

#include "device/KeyMemory.h"
#include "device/UploadBackup.h"

#include <QDateTime>

RecordedRun RecordedUpload(Link& link, Feedback& feedback, const UploadAttempt& attempt,
                           UploadSteps steps)
{
    UploadBackup backup;
    steps.prepare = [&] {
        return backup.begin(feedback, attempt.backupFolder, attempt.identification,
                            QDateTime::currentDateTime(), attempt.connected,
                            attempt.rows.mid(0, KeyTableCapacity));
    };
    RecordedRun recorded{UploadKeyTable(link, feedback, attempt.rows, steps), {}};
    if (!backup.begun()) {
        recorded.recorded = recorded.run.result == UploadResult::BadKeyId;
        return recorded;
    }
    recorded.recorded = backup.finish(feedback, recorded.run);
    recorded.writtenSnapshot = backup.writtenPath();
    return recorded;
}
