#pragma once

#include "keys/KeyRecord.h"

#include <QList>
#include <QString>

class KeyTable;

// What the upload dialog needs of the window it works for. The main window implements it, so
// that the dialog knows nothing else of that window.
class UploadHost
{
public:
    virtual ~UploadHost() = default;

    // The rows to write, in their current order; the dialog suspends their display while it
    // writes and moves their current row.
    virtual KeyTable& keysTable() = 0;
    // The key table as the device held it at the connect, or after the last verified upload.
    virtual QList<KeyRecord> connectedKeys() = 0;
    virtual void setConnectedKeys(const QList<KeyRecord>& rows) = 0;
    // The connected device's identification, for the names of the backups.
    virtual QString identification() = 0;
    // The folder of the backups and the upload journal; empty when the program has no data
    // folder.
    virtual QString backupFolder() = 0;
    // Ends the session: the window's disconnect.
    virtual void disconnect() = 0;
    // Empties the search, so that every row of the key table is shown again.
    virtual void switchKeyFilterOff() = 0;
    // The availability of the upload command.
    virtual void setUploadAvailable(bool available) = 0;
    // The box after a failed upload named this backup: the next file dialog of the import
    // starts in its folder.
    virtual void backupNamed(const QString& path) = 0;
};
