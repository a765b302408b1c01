#pragma once

#include "device/KeyComparison.h"
#include "keys/KeyRecord.h"

#include <QList>
#include <QString>

#include <functional>

class Feedback;
class Link;

// Writing the key table into the device's key memory: all 512 slots in 64 key blocks of ten
// frames (key IDs of slots 0-3, of slots 4-7, then the first and the second owner record of
// each slot pair). Rows after the 512th are left out; slots past the last row are written
// empty.

inline const QString UploadSucceededText =
    QStringLiteral("Lista ključeva uspešno upisana u uređaj!");
inline const QString UploadErrorText = QStringLiteral(
    "Greska pri upisu tabele kljuceva!!!\rTabela je samo delimicno upisana u memoriju uredjaja!");
inline const QString UploadCancelledText =
    QStringLiteral("Upis prekinut! Lista ključeva delimično upisana u uređaj!");

// What an upload of `rows` (their first 512) changes against the table the device held.
KeyChangeCounts UploadChanges(const QList<KeyRecord>& connected, const QList<KeyRecord>& rows);

// What an upload will change against the table the device held at the connect: "Novih: a,
// obrisanih: b, izmenjenih: c", or the text of an upload that changes nothing.
QString ChangeSummaryText(const KeyChangeCounts& changes);

// The warning of a read-back that found slots other than were sent (at least one).
QString ReadBackDiffersText(const QList<SlotDifference>& differences);

// The refusal of a table whose row (counted from 0) the device cannot store as it stands.
QString BadRowText(int row, const KeyRecord& record);

enum class UploadResult
{
    Written,         // every frame confirmed and, when asked for, the read-back equal
    BadKeyId,        // a row refused before the link was opened (FindBadRow); nothing sent
    NotPrepared,     // the preparation before the link refused; nothing sent
    LinkFailed,      // the link or the model check failed; nothing written
    Cancelled,       // cancelled once the link was open; nothing written
    WriteFailed,     // a frame failed: the key memory is partly written
    ReadBackFailed,  // every frame confirmed, but the key memory could not be read back
    ReadBackDiffers, // every frame confirmed, but the device holds other slots than were sent
};

// The first of the rows the upload writes that the device cannot store as it stands (RowFault:
// a malformed KeyID or one with a wrong check byte, an apartment outside 0-250, an owner the
// code page cannot hold); -1 when every one can be written.
int FindBadRow(const QList<KeyRecord>& rows);

// What the caller adds to an upload; every step is optional.
struct UploadSteps
{
    // b * 100 / 63 after key block b is written.
    std::function<void(int percent)> progress;
    // Once the KeyIDs passed and before the link is opened; false stops the upload unsent.
    std::function<bool()> prepare;
    // Once the link is open and the model checked and pending events were processed: false
    // cancels before the first frame.
    std::function<bool()> mayStart;
    // Once every frame is confirmed, pending events are processed once and the whole key memory
    // is read back (as the connect reads it) and compared slot by slot with what was sent.
    bool readBack = false;
    // b * 100 / 63 after key block b is read back.
    std::function<void(int percent)> readBackProgress;
};

struct UploadRun
{
    UploadResult result;
    int badRow = -1;                        // BadKeyId: the row that was refused
    QList<SlotDifference> differences = {}; // ReadBackDiffers: the slots that differ, in slot order
    // The rows whose slots the device confirmed, key and owner, before the upload ended: all
    // that it writes once every frame is confirmed, 0 when nothing was sent.
    int rowsWritten = 0;
};

// Runs the whole upload of `rows` (in the order they are to fill the slots) and closes the link
// on every path. A bad row is refused with a warning before the link is opened. Once the link
// is open and the model checked, pending events are processed once and `mayStart` is asked
// whether to go on; from then on the upload cannot be cancelled and processes no events until
// its read-back. A failed frame shows the transfer messages and UploadErrorText; a failed read
// shows the transfer messages. The success, cancel and read-back messages are the caller's.
UploadRun UploadKeyTable(Link& link, Feedback& feedback, const QList<KeyRecord>& rows,
                         const UploadSteps& steps = {});
