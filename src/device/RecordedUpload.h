#pragma once

#include "device/Upload.h"
#include "keys/KeyRecord.h"

#include <QList>
#include <QString>

class Feedback;
class Link;

// An upload as every caller makes it (the window's upload dialog, `device upload`, `building
// apply`), with its whole record: the snapshots of the device's table and of the rows, the
// journal's `započeto` line, the upload and its read-back as the steps ask, the key history's
// lines, then the result line. A record that cannot be written whole stops the attempt before
// its first frame (NotPrepared); a bad row is refused before any record (BadKeyId). Where the
// data folder that holds the backup folder is shared, the attempt's records are then one commit
// (UploadChangeMessage).

// What an attempt writes and over what.
struct UploadAttempt
{
    QString backupFolder;       // where the records go, made when missing
    QString identification;     // the device's, which names the records
    QList<KeyRecord> connected; // the device's table as read before the upload
    QList<KeyRecord> rows;      // in the order that fills the slots; after the 512th left out
    QString building = {};      // the register the entrance belongs to, which names the commit
};

struct RecordedRun
{
    UploadRun run;
    QString writtenSnapshot; // the rows' snapshot ("Upis_…"); empty when the attempt never began
    // Every record the attempt needs was written; false after BackupFailedText was shown.
    bool recorded = false;
};

// `steps` without a prepare: the records are the attempt's preparation.
RecordedRun RecordedUpload(Link& link, Feedback& feedback, const UploadAttempt& attempt,
                           UploadSteps steps = {});
