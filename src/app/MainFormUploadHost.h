#pragma once

#include "device/UploadHost.h"

class MainFormParts;

// The main window's part of the upload: its key table, the connect's copy of it in the
// session, the backup folder, the disconnect, the search and the upload command.
class MainFormUploadHost : public UploadHost
{
public:
    explicit MainFormUploadHost(MainFormParts& window) : window_(window) {}

    KeyTable& keysTable() override;
    QList<KeyRecord> connectedKeys() override;
    void setConnectedKeys(const QList<KeyRecord>& rows) override;
    QString identification() override;
    QString backupFolder() override;
    void disconnect() override;
    void switchKeyFilterOff() override;
    void setUploadAvailable(bool available) override;
    void backupNamed(const QString& path) override;

private:
    MainFormParts& window_;
};
