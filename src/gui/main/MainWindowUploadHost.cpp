#include "gui/main/MainWindowUploadHost.h"

#include "device/DeviceSession.h"
#include "gui/main/BuildingControl.h"
#include "gui/main/MainWindowParts.h"

#include <QAction>
#include <QFileInfo>

KeyTable& MainWindowUploadHost::keysTable()
{
    return window_.keysTable();
}

QList<KeyRecord> MainWindowUploadHost::connectedKeys()
{
    return window_.deviceSession().ConnectedKeys;
}

void MainWindowUploadHost::setConnectedKeys(const QList<KeyRecord>& rows)
{
    window_.deviceSession().ConnectedKeys = rows;
    window_.building().uploadVerified(rows);
}

QString MainWindowUploadHost::identification()
{
    return window_.deviceSession().Identification;
}

QString MainWindowUploadHost::backupFolder()
{
    return window_.BackupFolder();
}

void MainWindowUploadHost::disconnect()
{
    window_.actDisconnectExecute();
}

void MainWindowUploadHost::switchKeyFilterOff()
{
    window_.switchKeyFilterOff();
}

void MainWindowUploadHost::setUploadAvailable(bool available)
{
    window_.uploadCommand()->setEnabled(available);
}

void MainWindowUploadHost::backupNamed(const QString& path)
{
    window_.setImportStartFolder(QFileInfo(path).path());
}
