#pragma once

#include "building/RegisterMerge.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The program's data folder shared through git: every laptop holds the whole history and works
// without the network, the office hosts one repository, and the registers and journals are
// merged by this program (as git's merge drivers) key by key and line by line.

inline const QString RegistersFolderName = QStringLiteral("Zgrada");
inline const QString ConflictsFolderName = QStringLiteral(".sukobi");

// What a share command ended with, and the exit status it gives.
enum class ShareOutcome
{
    Done = 0,        // the remote holds everything
    Unreachable = 1, // the remote did not answer, or the command failed: nothing is lost
    Conflicts = 3    // a merge left conflicts, or was refused: nothing was sent
};

struct ShareResult
{
    ShareOutcome outcome = ShareOutcome::Done;
    QStringList lines; // what happened, for the operator
    QString error;     // why it did not finish; empty when it did
};

// A conflict as share status lists it: the register's file name and the conflict.
struct OpenConflict
{
    QString registerName;
    RegisterConflict conflict;
};

struct ShareState
{
    QString remote;
    QString operatorName;
    QDateTime lastSync; // invalid: never
    int commitsWaiting = 0;
    int uncommitted = 0;
    QList<OpenConflict> conflicts;
};

struct ShareLogEntry
{
    QDateTime at;
    QString author;
    QString message;
};

struct ShareLogFilter
{
    QString building; // the register's name, without ".csv"
    QString entrance;
    QString keyId;
};

// One file of a merge: the result (null when refused), a snapshot of this laptop's to keep
// beside it under a free name (null when none), and why it was refused or what went wrong.
struct MergedFile
{
    QByteArray bytes;
    QByteArray aside;
    QString error;
};

class SharedFolder
{
public:
    explicit SharedFolder(const QString& dataFolder);

    bool isShared() const;
    QString dataFolder() const { return folder_; }

    ShareResult init(const QString& remote, const QString& operatorName);
    ShareResult clone(const QString& url, const QString& operatorName);
    ShareResult sync();
    // No value, with the reason, where the folder is not shared.
    std::optional<ShareState> state(QString* reason) const;
    std::optional<QList<ShareLogEntry>> log(const ShareLogFilter& filter, QString* reason) const;
    // Takes one side of the register's conflicts: of one key's field, or all of them (empty key).
    ShareResult resolve(const QString& registerPath, const QString& keyId, const QString& field,
                        bool takeRemote);

    // Commits the paths (files or folders of the data folder) as one change, when the folder is
    // shared; nothing to commit is no fault. Returns why it could not, or an empty text.
    QString commitChange(const QStringList& paths, const QString& message,
                         bool evenUnchanged = false) const;

    // Writes the merge drivers' command into the repository's configuration when its path to the
    // tool is not the one running now.
    QString updateMergeDrivers() const;

private:
    // Why sharing cannot begin here (the folder is shared already, or cannot be made); empty when
    // it can.
    QString refusalToStart() const;
    QString configure(const QString& operatorName, const QString& remote) const;
    // How this laptop's branch and the office's parted: the commits on each side since, and the
    // trees of both ends and of the place where they parted (empty where there are several).
    struct Divergence
    {
        int ahead = 0;  // commits here the office lacks
        int behind = 0; // commits there to merge
        QString oursTree;
        QString theirsTree;
        QString baseTree;
    };
    Divergence divergence(const QString& theirs) const;
    ShareResult mergeRemote(const QString& branch, const Divergence& sides);
    struct MergePlan
    {
        QByteArray stream; // for git fast-import
        QList<std::pair<QString, MergedFile>> merged;
    };
    std::optional<MergePlan> planMerge(const Divergence& sides, const QString& theirs) const;
    ShareResult gitMerge(const QString& theirs) const;
    QString freeName(const QString& path, const QSet<QString>& taken) const;
    void markSynced() const;
    int openConflictCount() const;
    QString branch() const;

    QString folder_;
};

// The data folder holding a register file, where the register lies in its "Zgrada" folder.
QString DataFolderOfRegister(const QString& registerPath);

// The tool git runs as the merge driver: this program when it is the tool, else the tool beside
// it (the window's).
QString MergeToolPath();

// The file where a register's open conflicts are kept.
QString ConflictsPath(const QString& registerPath);
// The register's open conflicts; none where there is no such file.
QList<RegisterConflict> OpenConflicts(const QString& registerPath);

// Whether the program merges the file at this path of the working copy (registers, journals,
// snapshots), rather than git.
bool MergedByProgram(const QString& path);

// Merges a file of the working copy in `folder` (path relative to it); a register's conflicts
// are kept in its conflicts file, their authors the last to change it here and in the revision
// merged.
MergedFile MergeFileBytes(const QString& folder, const QString& path, const QByteArray& base,
                          const QByteArray& ours, const QByteArray& theirs,
                          const QString& theirsRevision);

// `share merge-file BASE LOCAL REMOTE PATH`, as git runs it inside the working copy: the result
// replaces LOCAL. Returns the exit status git reads (0 merged) and, on failure, the reason.
int MergeFile(const QString& base, const QString& local, const QString& remote, const QString& path,
              QString* reason);
