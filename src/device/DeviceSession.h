#pragma once

#include "keys/KeyRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// The device's three operating settings; times in tenths of a second.
struct OperatingSettings
{
    enum : int
    {
        OnOff = 0,
        Impulse = 1,
        ImpulseCancellable = 2
    };
    int Mode = 0; // any value other than 0 and 1 is shown and handled as 2
    int LockOnTime = 0;
    int ProtectivePause = 0;
};

// What the program knows about the connected device. One record for the whole run, written by
// the connect and by the settings and identification dialogs, never cleared.
struct DeviceSession
{
    QString ModelName;
    QString KeyCapacity; // decimal text, display only
    QString FirmwareVersion;
    QString Identification;
    OperatingSettings Settings;
    // The identifiers of the active master keys, as the connect read them and the masters
    // dialog last wrote them: a master held at the reader is not a new key.
    QStringList MasterKeys;
    // The key table as the connect read it from the device (replaced by what a verified upload
    // wrote), kept apart from the table the operator edits.
    QList<KeyRecord> ConnectedKeys;
};
