#pragma once

#include "building/BuildingRegisterModel.h"
#include "gui/building/BuildingKeyDialog.h"

#include <QMainWindow>

#include <optional>

class QKeyEvent;

class Feedback;
class QAction;
class RegisterHistory;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

// The building register's window: every key of the building with its cell per entrance, the
// main window's search, and the register's commands. ID and owner stand in a view of their own
// beside the scrolling entrance columns, so that they stay in view however many entrances
// the building has. The grid moves by cell, from one view into the other; Space steps an
// entrance cell, Enter edits the key. Every edit can be undone. Modeless; kept while the
// program runs, so it keeps its size.
class BuildingWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int StartWidth = 1100;
    static constexpr int StartHeight = 600;

    BuildingWindow(BuildingRegisterModel& model, RegisterHistory& history, Feedback& feedback,
                   QWidget* parent = nullptr);

    // What the key dialogs work with; until it is given, they cannot be opened.
    void setKeyDevice(const BuildingKeyDevice& device);
    // Where a new register is saved first.
    void setFolder(const QString& folder) { folder_ = folder; }
    // Asks about unsaved edits before the register closes; true when it may.
    bool settleUnsavedEdits();
    // The row of the register the current grid row shows, or -1.
    int selectedRow() const { return currentRow(); }

    QAction* actBuildingAddKey;
    QAction* actBuildingEditKey;
    QAction* actBuildingRemoveKey;
    QAction* actBuildingLostKey;
    QAction* actBuildingReplaceKey;
    QAction* actBuildingAddEntrance;
    QAction* actBuildingSave;
    QAction* actBuildingUndo;
    QAction* actBuildingRedo;

    void actBuildingAddKeyExecute();
    void actBuildingEditKeyExecute();
    void actBuildingRemoveKeyExecute();
    void actBuildingLostKeyExecute();
    void actBuildingReplaceKeyExecute();
    void actBuildingAddEntranceExecute();
    // False when the register could not be written (the reason shown).
    bool actBuildingSaveExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* newCommand(const char* name, const QString& caption, const QKeySequence& shortcut,
                        void (BuildingWindow::*execute)());
    void createViews();
    void matchHeaderHeights();
    // The row of the register the current grid row shows, or -1.
    int currentRow() const;
    void updateCommands();
    void showTitle();
    // The key dialog for a new key (`row` -1) or for the key of the row, shown modeless.
    void openKeyDialog(int row);
    void showRow(int row);
    // Arrows across the two views and Enter; true when the key was taken.
    bool gridKeyPress(QTableView* view, const QKeyEvent& key);
    // The current cell moves to `cell` in `view`, which takes the focus.
    void moveToView(QTableView* view, const QModelIndex& cell);
    // A view taking the focus makes a cell it shows current.
    void showCurrentIn(QTableView* view);

    BuildingRegisterModel& model_;
    Feedback& feedback_;
    std::optional<BuildingKeyDevice> keyDevice_;
    QString folder_;
    QSortFilterProxyModel* search_;
    QLineEdit* edtBuildingSearch;
    QTableView* fixedView_;
    QTableView* entranceView_;
};
