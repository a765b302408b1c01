#pragma once

#include "building/Sharing.h"
#include "building/SyncChanges.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <functional>

// The shared data folder's git work, done in one worker thread so that the window never waits
// for the network: the syncs, the resolutions of
// conflicts, each in the order asked. A sync asked for while one runs runs once more after it;
// while held (an upload runs) none starts. After a sync the office could not be reached for,
// another is tried now and then, until it answers.
class BackgroundSync : public QObject
{
    Q_OBJECT

public:
    static constexpr int RetryMs = 60000;

    explicit BackgroundSync(QObject* parent = nullptr);
    ~BackgroundSync() override;

    void setDataFolder(const QString& folder) { folder_ = folder; }
    QString dataFolder() const { return folder_; }
    bool isShared() const;
    bool isSyncing() const { return syncing_; }
    void setRetryInterval(int ms) { retry_.setInterval(ms); }

    // A sync now, or once more after the one running; nothing where the folder is not shared.
    void requestSync();
    // Takes one side of a register's conflicts (of all of them with an empty key), as share
    // resolve does, then syncs; `done` gets the result in the window's thread.
    void resolve(const QString& registerPath, const QString& keyId, const QString& field,
                 bool takeRemote, std::function<void(const ShareResult&)> done = {});
    // Runs other work of the repository in its turn; `done` gets its result in the window's
    // thread.
    void run(std::function<ShareResult()> work, std::function<void(const ShareResult&)> done);

    // While an upload runs no sync starts; one asked for meanwhile follows the release.
    void hold();
    void release();

    // "Sinhronizacija…", "Sinhronizovano HH:mm", "Nije sinhronizovano: N izmena čeka (razlog)",
    // "Sukobi: N", or empty while the folder is not shared.
    QString statusText() const { return status_; }
    // Why the last sync did not finish, in full; empty when it did.
    QString statusDetail() const { return detail_; }
    int openConflicts() const { return conflicts_; }

signals:
    void statusChanged();
    // Files a merge or a resolution wrote, for the windows that show them.
    void filesChanged(const QList<SyncedFile>& files);
    void syncFinished(const ShareResult& result);

private:
    struct SyncOutcome
    {
        ShareResult result;
        QList<SyncedFile> changed;
        int waiting = 0;
        int conflicts = 0;
    };

    void startSync();
    void syncDone(const SyncOutcome& outcome);
    void setStatus(const QString& text, const QString& detail = {});

    QString folder_;
    QThreadPool worker_;
    QTimer retry_;
    bool syncing_ = false;
    bool again_ = false;
    int holds_ = 0;
    QString status_;
    QString detail_;
    int conflicts_ = 0;
};

// "Nije sinhronizovano: 2 izmena čeka (kancelarija nije dostupna)": the reason is the sync's
// error up to its first ";" or ": ".
QString NotSyncedText(int waiting, const QString& error);
