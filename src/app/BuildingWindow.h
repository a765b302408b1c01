#pragma once

#include "building/BuildingRegisterModel.h"

#include <QDialog>
#include <QMainWindow>

class Feedback;
class QAction;
class QCheckBox;
class QLineEdit;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;

// The register's own key dialog: identifier, owner, apartment, note and, for a new key, a check
// per entrance (checked: stored there active).
class BuildingKeyDialog : public QDialog
{
    Q_OBJECT

public:
    BuildingKeyDialog(const QStringList& entrances, QWidget* parent = nullptr);

    // Edit mode: the key's identifier is shown locked; the cells are edited in the grid.
    void showKey(const RegisterKey& key);
    RegisterKey key() const;

private:
    QLineEdit* edtKeyId;
    QLineEdit* edtOwner;
    QSpinBox* sedtApartment;
    QLineEdit* edtNote;
    QList<QCheckBox*> entranceChecks_;
    bool editing_ = false;
};

// The building register's window: every key of the building with its cell per entrance, the
// main window's search, and the register's commands. ID and owner stand in a view of their own
// beside the scrolling entrance columns, so that they stay in view however many entrances
// the building has. Modeless; kept while the program runs, so it keeps its size.
class BuildingWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int StartWidth = 1100;
    static constexpr int StartHeight = 600;

    BuildingWindow(BuildingRegisterModel& model, Feedback& feedback, QWidget* parent = nullptr);

    // Where a new register is saved first.
    void setFolder(const QString& folder) { folder_ = folder; }
    // Asks about unsaved edits before the register closes; true when it may.
    bool settleUnsavedEdits();

    QAction* actBuildingAddKey;
    QAction* actBuildingEditKey;
    QAction* actBuildingRemoveKey;
    QAction* actBuildingLostKey;
    QAction* actBuildingReplaceKey;
    QAction* actBuildingAddEntrance;
    QAction* actBuildingSave;

    void actBuildingAddKeyExecute();
    void actBuildingEditKeyExecute();
    void actBuildingRemoveKeyExecute();
    void actBuildingLostKeyExecute();
    void actBuildingReplaceKeyExecute();
    void actBuildingAddEntranceExecute();
    // False when the register could not be written (the reason shown).
    bool actBuildingSaveExecute();

private:
    QAction* newCommand(const char* name, const QString& caption, const QKeySequence& shortcut,
                        void (BuildingWindow::*execute)());
    void createViews();
    // The row of the register the current grid row shows, or -1.
    int currentRow() const;
    void updateCommands();
    void showTitle();
    // Shows an edit's refusal; true when there was none.
    bool accepted(const QString& refusal);

    BuildingRegisterModel& model_;
    Feedback& feedback_;
    QString folder_;
    QSortFilterProxyModel* search_;
    QLineEdit* edtBuildingSearch;
    QTableView* fixedView_;
    QTableView* entranceView_;
};
