#pragma once

#include "building/BackgroundSync.h"

#include <QObject>

class BuildingControl;
class ConflictsDialog;
class Feedback;
class PortfolioWindow;
class QAction;
class QMenu;
class QToolButton;
class SharingDialog;

// Every building and the shared data folder in the main window: the menu entries "Sve
// zgrade…", "Deljenje…", "Sinhronizuj" and "Sukobi…", the sync's state in the status bar (a
// click on "Sukobi: N" opens the conflicts), a sync after each of the window's saves and uploads,
// and the open register taking in what a merge wrote into its file.
class SharingControl : public QObject
{
    Q_OBJECT

public:
    SharingControl(BuildingControl& building, Feedback& feedback, QWidget& window);

    void addMenuEntries(QMenu& menu);
    QToolButton* statusPanel() const { return btnSyncState; }
    BackgroundSync& sync() { return sync_; }

    // The data folder, at start: a shared one syncs at once.
    void start(const QString& dataFolder);

    QAction* actBuildingOverview;
    QAction* actBuildingSharing;
    QAction* actBuildingSync;
    QAction* actBuildingConflicts;

    void actBuildingOverviewExecute();
    void actBuildingSharingExecute();
    void actBuildingConflictsExecute();

    PortfolioWindow* portfolioWindow() const { return portfolio_; }
    ConflictsDialog* conflictsDialog() const { return conflicts_; }

private:
    QAction* newCommand(const char* name, const QString& caption);
    void showStatus();
    void takeChangedFiles(const QList<SyncedFile>& files);
    void refreshWindows();

    BuildingControl& building_;
    Feedback& feedback_;
    QWidget& window_;
    BackgroundSync sync_;
    QToolButton* btnSyncState;
    PortfolioWindow* portfolio_ = nullptr;
    SharingDialog* sharing_ = nullptr;
    ConflictsDialog* conflicts_ = nullptr;
};

// The question when a merge changed fields the operator has also changed but not yet saved.
QString UnsavedConflictQuestion(const QString& registerName,
                                const QList<RegisterConflict>& conflicts);
inline const QStringList UnsavedConflictChoices = {QStringLiteral("Zadrži moje"),
                                                   QStringLiteral("Uzmi njihovo")};
