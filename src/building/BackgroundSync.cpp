/*
 * Queues git work on a single worker thread and brings each result back to the object's own thread
 * through a queued call. A sync goes from requestSync() through startSync() to syncDone(), which
 * sets the status, reports changed files and starts a follow-up if one was asked for. The flags
 * syncing_, again_ and holds_ are touched only outside the worker's lambdas, so they need no lock.
 * A resolution goes through run() and ends by asking for a sync of its own.
 */
#include "building/BackgroundSync.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <memory>

BackgroundSync::BackgroundSync(QObject* parent) : QObject(parent)
{
    worker_.setMaxThreadCount(1); // one change of the repository at a time, in order
    // A negative timeout keeps the worker thread alive between jobs instead of ending it when
    // idle.
    worker_.setExpiryTimeout(-1);
    retry_.setInterval(RetryMs);
    // Fires once for each failed sync; syncDone() arms it again if the next attempt fails too.
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &BackgroundSync::requestSync);
}

// The wait comes before any member goes, because a running job still uses `this` to post its
// result. Results posted meanwhile are discarded with the object, so their `done` is not called.
BackgroundSync::~BackgroundSync()
{
    // The git the worker waits for ends within its own time limit.
    worker_.waitForDone();
}

bool BackgroundSync::isShared() const
{
    return !folder_.isEmpty() && SharedFolder(folder_).isShared();
}

void BackgroundSync::run(std::function<ShareResult()> work,
                         std::function<void(const ShareResult&)> done)
{
    worker_.start([this, work = std::move(work), done = std::move(done)] {
        const ShareResult result = work();
        QMetaObject::invokeMethod(
            this,
            [done, result] {
                if (done)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

void BackgroundSync::requestSync()
{
    if (!isShared())
        return;
    // Also taken when the retry timer fires during a hold, so that attempt is postponed rather
    // than lost.
    if (syncing_ || holds_ > 0) {
        again_ = true;
        return;
    }
    startSync();
}

void BackgroundSync::startSync()
{
    retry_.stop();
    syncing_ = true;
    // Cleared as the sync starts, since this sync answers the earlier requests; only a request
    // made from here on sets it again.
    again_ = false;
    setStatus(QStringLiteral("Sinhronizacija…"));
    // Copied here so the worker does not read folder_ while setDataFolder() may be changing it.
    const QString folder = folder_;
    worker_.start([this, folder] {
        SyncOutcome outcome;
        SharedFolder shared(folder);
        // Taken before the sync, as the baseline that the changed files are worked out from
        // afterwards.
        const QString before = HeadRevision(folder);
        outcome.result = shared.sync();
        outcome.changed = FilesChangedSince(folder, before);
        if (const std::optional<ShareState> state = shared.state(nullptr)) {
            outcome.waiting = state->commitsWaiting;
            outcome.conflicts = int(state->conflicts.size());
        }
        QMetaObject::invokeMethod(
            this, [this, outcome] { syncDone(outcome); }, Qt::QueuedConnection);
    });
}

void BackgroundSync::syncDone(const SyncOutcome& outcome)
{
    syncing_ = false;
    conflicts_ = outcome.conflicts;
    switch (outcome.result.outcome) {
    case ShareOutcome::Done:
        setStatus(QStringLiteral("Sinhronizovano %1")
                      .arg(QTime::currentTime().toString(QStringLiteral("HH:mm"))));
        break;
    case ShareOutcome::Unreachable:
        setStatus(NotSyncedText(outcome.waiting, outcome.result.error), outcome.result.error);
        retry_.start();
        break;
    case ShareOutcome::Conflicts:
        setStatus(QStringLiteral("Sukobi: %1").arg(outcome.conflicts), outcome.result.error);
        break;
    }
    // Changed files are announced before syncFinished, and again_ is looked at last, so listeners
    // hear of this sync before the next one begins.
    if (!outcome.changed.isEmpty())
        emit filesChanged(outcome.changed);
    emit syncFinished(outcome.result);
    if (again_)
        requestSync();
}

void BackgroundSync::resolve(const QString& registerPath, const QString& keyId,
                             const QString& field, bool takeRemote,
                             std::function<void(const ShareResult&)> done)
{
    const QString folder = folder_;
    const QString path = QFileInfo(registerPath).absoluteFilePath();
    // Filled in the worker and read in the window's thread only after the work has ended, so the
    // two never touch it at once.
    auto before = std::make_shared<QByteArray>();
    run(
        [folder, path, keyId, field, takeRemote, before] {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                *before = file.readAll();
            return SharedFolder(folder).resolve(path, keyId, field, takeRemote);
        },
        [this, path, before, done](const ShareResult& result) {
            QFile file(path);
            // Bytes are compared, so a resolution that left the register as it was announces no
            // change.
            if (file.open(QIODevice::ReadOnly) && file.readAll() != *before)
                emit filesChanged({{path, *before}});
            if (done)
                done(result);
            requestSync();
        });
}

void BackgroundSync::hold()
{
    ++holds_;
}

void BackgroundSync::release()
{
    // Holds nest: after two hold() calls only the second release() can start the postponed sync. A
    // release without a hold changes nothing.
    if (holds_ > 0 && --holds_ == 0 && again_)
        requestSync();
}

void BackgroundSync::setStatus(const QString& text, const QString& detail)
{
    status_ = text;
    detail_ = detail;
    emit statusChanged();
}

QString NotSyncedText(int waiting, const QString& error)
{
    // The whole reason, git's words with it, is the status bar's tool tip.
    const QString reason = error.section(u';', 0, 0).section(QStringLiteral(": "), 0, 0).trimmed();
    return QStringLiteral("Nije sinhronizovano: %1 izmena čeka (%2)")
        .arg(waiting)
        .arg(reason.isEmpty() ? QStringLiteral("nepoznat razlog") : reason);
}
