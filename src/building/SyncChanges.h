#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What a sync's merge changed in the shared data folder, so that a window showing one of its
// files can take the new version in.

// A file of the data folder a merge changed: its absolute path and what it held before (empty
// where it is new).
struct SyncedFile
{
    QString path;
    QByteArray before;
};

// The revision the working copy stands on, or an empty text where there is none yet.
QString HeadRevision(const QString& dataFolder);

// The files that differ between the revision and the one the working copy now stands on.
QList<SyncedFile> FilesChangedSince(const QString& dataFolder, const QString& revision);
