#include "gui/main/SharingControl.h"

#include "building/BuildingRegister.h"
#include "common/Feedback.h"
#include "gui/building/ConflictsDialog.h"
#include "gui/building/PortfolioWindow.h"
#include "gui/building/SharingDialog.h"
#include "gui/common/ScreenFit.h"
#include "gui/main/BuildingControl.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

SharingControl::SharingControl(BuildingControl& building, Feedback& feedback, QWidget& window)
    : QObject(&building), building_(building), feedback_(feedback), window_(window)
{
    actBuildingOverview = newCommand("actBuildingOverview", QStringLiteral("Sve &zgrade…"));
    actBuildingOverview->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    connect(actBuildingOverview, &QAction::triggered, this,
            &SharingControl::actBuildingOverviewExecute);
    actBuildingSharing = newCommand("actBuildingSharing", QStringLiteral("De&ljenje…"));
    connect(actBuildingSharing, &QAction::triggered, this,
            &SharingControl::actBuildingSharingExecute);
    actBuildingSync = newCommand("actBuildingSync", QStringLiteral("Sin&hronizuj"));
    connect(actBuildingSync, &QAction::triggered, &sync_, &BackgroundSync::requestSync);
    actBuildingConflicts = newCommand("actBuildingConflicts", QStringLiteral("Su&kobi…"));
    connect(actBuildingConflicts, &QAction::triggered, this,
            &SharingControl::actBuildingConflictsExecute);

    btnSyncState = new QToolButton(&window);
    btnSyncState->setObjectName(QStringLiteral("btnSyncState"));
    btnSyncState->setAutoRaise(true);
    btnSyncState->setFocusPolicy(Qt::NoFocus); // "Zgrada → Sukobi…" is the keyboard's way
    btnSyncState->hide();
    connect(btnSyncState, &QToolButton::clicked, this, [this] {
        if (sync_.openConflicts() > 0)
            actBuildingConflictsExecute();
    });
    connect(&sync_, &BackgroundSync::statusChanged, this, &SharingControl::showStatus);
    connect(&sync_, &BackgroundSync::filesChanged, this, &SharingControl::takeChangedFiles);
    connect(&sync_, &BackgroundSync::syncFinished, this, &SharingControl::refreshWindows);
}

QAction* SharingControl::newCommand(const char* name, const QString& caption)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    return action;
}

void SharingControl::addMenuEntries(QMenu& menu)
{
    menu.addAction(actBuildingOverview);
    menu.addSeparator();
    menu.addAction(actBuildingSharing);
    menu.addAction(actBuildingSync);
    menu.addAction(actBuildingConflicts);
    connect(&menu, &QMenu::aboutToShow, this, [this] {
        const bool shared = sync_.isShared();
        actBuildingSync->setEnabled(shared);
        actBuildingConflicts->setEnabled(shared);
    });
}

void SharingControl::start(const QString& dataFolder)
{
    sync_.setDataFolder(dataFolder);
    sync_.requestSync();
}

void SharingControl::showStatus()
{
    const QString text = sync_.statusText();
    btnSyncState->setText(text);
    btnSyncState->setToolTip(sync_.statusDetail());
    btnSyncState->setAccessibleName(text);
    btnSyncState->setVisible(!text.isEmpty());
}

QString UnsavedConflictQuestion(const QString& registerName,
                                const QList<RegisterConflict>& conflicts)
{
    QStringList lines;
    for (const RegisterConflict& conflict : conflicts)
        lines.append(
            QStringLiteral("%1, %2: vaše „%3“, iz kancelarije „%4“")
                .arg(conflict.keyId, conflict.field, conflict.localValue, conflict.remoteValue));
    return QStringLiteral("Registar %1 je promenjen u kancelariji, a vaše nesačuvane izmene "
                          "menjaju ista polja:\r%2\rKoje vrednosti da ostanu?")
        .arg(registerName, lines.join(u'\r'));
}

void SharingControl::takeChangedFiles(const QList<SyncedFile>& files)
{
    BuildingRegisterModel& model = building_.model();
    if (model.path().isEmpty())
        return;
    const QString open = QFileInfo(model.path()).absoluteFilePath();
    for (const SyncedFile& file : files) {
        if (QFileInfo(file.path).absoluteFilePath() != open)
            continue;
        if (!model.isModified()) {
            building_.openRegister(open);
            return;
        }
        // The unsaved edits are carried onto the merged file as a merge would: against the
        // version they were made on.
        const BuildingRegisterReadResult base = ParseBuildingRegister(file.before);
        const BuildingRegisterReadResult merged = ReadBuildingRegister(open);
        if (!base.ok() || !merged.ok())
            return; // the edits stay as they are, and the save writes them over
        RegisterMergeResult edits = MergeRegisters(base.reg, model.reg(), merged.reg);
        if (!edits.conflicts.isEmpty()) {
            const std::optional<int> choice = feedback_.choose(
                Feedback::Box::Warning,
                UnsavedConflictQuestion(QFileInfo(open).completeBaseName(), edits.conflicts),
                UnsavedConflictChoices);
            if (choice == 1) {
                for (const RegisterConflict& conflict : edits.conflicts)
                    SetFieldValue(edits.reg, conflict.keyId, conflict.field, conflict.remoteValue);
            }
        }
        building_.showMergedRegister(edits.reg);
        return;
    }
}

void SharingControl::refreshWindows()
{
    if (portfolio_ && portfolio_->isVisible())
        portfolio_->refresh(sync_.dataFolder());
    if (conflicts_ && conflicts_->isVisible() && !conflicts_->isBusy())
        conflicts_->refresh();
}

void SharingControl::actBuildingOverviewExecute()
{
    if (!portfolio_) {
        portfolio_ = new PortfolioWindow(&window_);
        // The first time over the main window and no larger than the screen; later where the
        // operator left it.
        FitToScreen(*portfolio_);
        PlaceOnScreen(*portfolio_, window_.frameGeometry().center());
        connect(portfolio_, &PortfolioWindow::openRequested, this, [this](const QString& path) {
            if (building_.openRegister(path))
                building_.actBuildingShowExecute();
        });
    }
    portfolio_->refresh(sync_.dataFolder());
    portfolio_->show();
    portfolio_->raise();
    portfolio_->activateWindow();
}

void SharingControl::actBuildingSharingExecute()
{
    if (!sharing_) {
        sharing_ = new SharingDialog(sync_, &window_);
        connect(sharing_, &SharingDialog::shared, this, [this] {
            // Joining the office may have brought another version of the open register.
            BuildingRegisterModel& model = building_.model();
            if (!model.path().isEmpty() && !model.isModified())
                building_.openRegister(model.path());
            sync_.requestSync();
        });
    } else {
        sharing_->refresh();
    }
    sharing_->show();
    sharing_->raise();
    sharing_->activateWindow();
}

void SharingControl::actBuildingConflictsExecute()
{
    if (!conflicts_) {
        conflicts_ = new ConflictsDialog(sync_, feedback_, &window_);
        connect(conflicts_, &ConflictsDialog::resolved, this, [this] {
            if (portfolio_ && portfolio_->isVisible())
                portfolio_->refresh(sync_.dataFolder());
        });
    } else {
        conflicts_->refresh();
    }
    conflicts_->show();
    conflicts_->raise();
    conflicts_->activateWindow();
}
