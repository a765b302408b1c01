#include "app/RegisterHistory.h"

#include "building/BuildingRegisterModel.h"

#include <QAction>
#include <QUndoCommand>

namespace {

// One edit: the register before and after it.
class RegisterChange : public QUndoCommand
{
public:
    RegisterChange(BuildingRegisterModel& model, const BuildingRegister& before,
                   const QString& change)
        : QUndoCommand(change), model_(model), before_(before), after_(model.reg())
    {
    }

    void undo() override { model_.restore(before_); }
    void redo() override
    {
        // Pushed once the model made the edit.
        if (done_)
            model_.restore(after_);
        done_ = true;
    }

private:
    BuildingRegisterModel& model_;
    const BuildingRegister before_;
    const BuildingRegister after_;
    bool done_ = false;
};

// The caption stays; the tool tip names the step, or only the command when there is none.
QAction* newStepAction(QObject* parent, const QString& caption, const QList<QKeySequence>& keys,
                       QUndoStack& stack, bool undo)
{
    auto* action = new QAction(caption, parent);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    const auto show = [action, caption, &stack, undo] {
        const QString step = undo ? stack.undoText() : stack.redoText();
        action->setEnabled(undo ? stack.canUndo() : stack.canRedo());
        action->setToolTip(step.isEmpty() ? caption : QStringLiteral("%1: %2").arg(caption, step));
    };
    QObject::connect(&stack, &QUndoStack::indexChanged, action, show);
    QObject::connect(&stack, &QUndoStack::cleanChanged, action, show);
    QObject::connect(action, &QAction::triggered, &stack, [&stack, undo] {
        if (undo)
            stack.undo();
        else
            stack.redo();
    });
    show();
    return action;
}

} // namespace

RegisterHistory::RegisterHistory(BuildingRegisterModel& model, QObject* parent)
    : QObject(parent), model_(model)
{
    connect(&model_, &BuildingRegisterModel::edited, this,
            [this](const BuildingRegister& before, const QString& change) {
                stack_.push(new RegisterChange(model_, before, change));
            });
    connect(&model_, &BuildingRegisterModel::replaced, this, &RegisterHistory::startAnew);
    connect(&model_, &BuildingRegisterModel::modifiedChanged, this, [this](bool modified) {
        if (!modified)
            stack_.setClean();
    });
    connect(&stack_, &QUndoStack::cleanChanged, this, [this](bool clean) {
        if (!startingAnew_)
            model_.setModified(!clean);
    });
    startAnew();
}

void RegisterHistory::startAnew()
{
    startingAnew_ = true;
    stack_.clear();
    // A register never saved has no state to come back to.
    if (model_.isModified())
        stack_.resetClean();
    startingAnew_ = false;
}

QAction* RegisterHistory::newUndoAction(QObject* parent)
{
    return newStepAction(parent, UndoCaption, {QKeySequence(Qt::CTRL | Qt::Key_Z)}, stack_, true);
}

QAction* RegisterHistory::newRedoAction(QObject* parent)
{
    return newStepAction(
        parent, RedoCaption,
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        stack_, false);
}
