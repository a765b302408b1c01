/*
 * Passes the upload's requests on to the main window and its session, keeping no copy of their
 * state.
 */
#include "app/MainFormUploadHost.h"

#include "app/BuildingControl.h"
#include "app/MainFormParts.h"
#include "device/DeviceSession.h"

#include <QAction>
#include <QFileInfo>

KeyTable& MainFormUploadHost::keysTable()
{
    return window_.keysTable();
}

QList<KeyRecord> MainFormUploadHost::connectedKeys()
{
    // Returned by value, so later changes to the session leave the caller's list as it was.
    return window_.deviceSession().ConnectedKeys;
}

void MainFormUploadHost::setConnectedKeys(const QList<KeyRecord>& rows)
{
    // The session takes the rows before the building register is told of them.
    window_.deviceSession().ConnectedKeys = rows;
    window_.building().uploadVerified(rows);
}

QString MainFormUploadHost::identification()
{
    return window_.deviceSession().Identification;
}

QString MainFormUploadHost::backupFolder()
{
    return window_.BackupFolder();
}

void MainFormUploadHost::disconnect()
{
    window_.actDisconnectExecute();
}

void MainFormUploadHost::switchKeyFilterOff()
{
    window_.switchKeyFilterOff();
}

void MainFormUploadHost::setUploadAvailable(bool available)
{
    window_.uploadCommand()->setEnabled(available);
}

void MainFormUploadHost::backupNamed(const QString& path)
{
    // Only the folder is kept: a backup at /data/keys.txt makes /data the start folder.
    window_.setImportStartFolder(QFileInfo(path).path());
}
