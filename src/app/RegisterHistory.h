#pragma once

#include <QObject>
#include <QUndoStack>

class BuildingRegisterModel;
class QAction;

// The undo history of the building register: every edit of the model, wherever it was made
// (the register window, a connect, an upload), one step of one stack; the register's saved
// state is the stack's clean state. A register opened or made anew starts a new history.
class RegisterHistory : public QObject
{
    Q_OBJECT

public:
    inline static const QString UndoCaption = QStringLiteral("Otkaži");
    inline static const QString RedoCaption = QStringLiteral("Ponovi");

    explicit RegisterHistory(BuildingRegisterModel& model, QObject* parent = nullptr);
    // The stack's last signals, as it goes, reach nothing.
    ~RegisterHistory() override { stack_.disconnect(); }

    QUndoStack& stack() { return stack_; }

    // "Otkaži" (Ctrl+Z) and "Ponovi" (Ctrl+Y, Ctrl+Shift+Z), their tool tips naming the step.
    QAction* newUndoAction(QObject* parent);
    QAction* newRedoAction(QObject* parent);

private:
    void startAnew();

    BuildingRegisterModel& model_;
    QUndoStack stack_;
    bool startingAnew_ = false;
};
