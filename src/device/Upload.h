#pragma once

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

// The refusal of a table with a KeyID that cannot become ROM bytes.
QString BadKeyIdText(const QString& keyId);

enum class UploadResult
{
    Written,     // every frame confirmed
    BadKeyId,    // refused before the link was opened; nothing sent
    LinkFailed,  // the link or the model check failed; nothing written
    Cancelled,   // cancelled once the link was open; nothing written
    WriteFailed, // a frame failed: the key memory is partly written
};

// The first of the rows the upload writes whose KeyID has no hexadecimal digit at one of the
// sixteen digit positions or is not 18 characters long; -1 when every one can be written.
// The dashes and the check byte are not looked at.
int FindBadKeyId(const QList<KeyRecord>& rows);

struct UploadRun
{
    UploadResult result;
    int badRow = -1; // BadKeyId: the row whose KeyID was refused
};

// Runs the whole upload of `rows` (in the order they are to fill the slots) and closes the link
// on every path. A bad KeyID is refused with a warning before the link is opened. Once the link
// is open and the model checked, pending events are processed once and `mayStart` is asked
// whether to go on; from then on the upload cannot be cancelled and processes no events.
// `progress` gets b * 100 / 63 after key block b. A failed frame shows the transfer messages
// and UploadErrorText. The success and cancel messages are the caller's.
UploadRun UploadKeyTable(Link& link, Feedback& feedback, const QList<KeyRecord>& rows,
                         const std::function<void(int percent)>& progress,
                         const std::function<bool()>& mayStart = {});
