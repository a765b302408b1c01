/*
 * Asks git which files differ between an earlier commit and HEAD, and fetches their earlier
 * content; HeadRevision has to be taken before the merge for FilesChangedSince to compare against.
 */
#include "building/SyncChanges.h"

#include "common/GitProcess.h"

#include <QDir>

QString HeadRevision(const QString& dataFolder)
{
    const GitResult head = RunGit(dataFolder, {"rev-parse", "--verify", "--quiet", "HEAD"});
    return head.ok() ? head.text() : QString();
}

QList<SyncedFile> FilesChangedSince(const QString& dataFolder, const QString& revision)
{
    const QString now = HeadRevision(dataFolder);
    if (revision.isEmpty() || now.isEmpty() || now == revision)
        return {};
    // -z: the names as they are, never quoted for a terminal.
    const GitResult diff = RunGit(dataFolder, {"diff", "--name-only", "-z", revision, now});
    if (!diff.ok())
        return {};
    QList<SyncedFile> files;
    const QDir folder(dataFolder);
    for (const QByteArray& name : diff.out.split('\0')) {
        // With -z a NUL follows the last name too, so the split ends in an empty piece.
        if (name.isEmpty())
            continue;
        const QString path = QString::fromUtf8(name);
        const GitResult before = RunGit(dataFolder, {"show", revision + u':' + path});
        // Git gives paths from the repository's root, so dataFolder must be that root; deleted
        // files are listed too.
        files.append({folder.absoluteFilePath(path), before.ok() ? before.out : QByteArray()});
    }
    return files;
}
