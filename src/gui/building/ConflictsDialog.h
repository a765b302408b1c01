#pragma once

#include "building/RegisterMerge.h"

#include <QDialog>

class BackgroundSync;
class Feedback;
class QPushButton;
class QTableWidget;

// "Sukobi": each open conflict of every register, this laptop's value beside the other side's,
// with their authors and the date of the merge. "Zadrži moje" and "Uzmi njihovo" take one side
// of the current row, or of every row; each choice is saved and committed as share resolve
// does, in the sync's worker.
class ConflictsDialog : public QDialog
{
    Q_OBJECT

public:
    enum Column
    {
        BuildingColumn,
        KeyColumn,
        FieldColumn,
        LocalColumn,
        RemoteColumn,
        DateColumn
    };

    ConflictsDialog(BackgroundSync& sync, Feedback& feedback, QWidget* parent = nullptr);

    // Reads the conflicts files again.
    void refresh();
    QTableWidget* table() const { return tblConflicts; }
    // Whether a choice is still being saved.
    bool isBusy() const { return pending_ > 0; }

signals:
    void resolved();

private:
    struct Row
    {
        QString registerPath;
        RegisterConflict conflict;
    };

    void takeCurrent(bool takeRemote);
    void takeAll(bool takeRemote);
    void choiceDone(const QString& error);
    void updateButtons();

    BackgroundSync& sync_;
    Feedback& feedback_;
    QList<Row> rows_;
    int pending_ = 0;
    QStringList errors_;
    QTableWidget* tblConflicts;
    QPushButton* btnKeepMine;
    QPushButton* btnTakeTheirs;
    QPushButton* btnKeepAllMine;
    QPushButton* btnTakeAllTheirs;
};

// "„Petar Perić“ (Ana)", "(prazno)" for an empty value.
QString ConflictValueText(const QString& value, const QString& author);
