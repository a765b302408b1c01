#include "gui/main/MainWindow.h"

#include "gui/main/BuildingControl.h"

#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

bool TmainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == dbgrdKeysTable && gridKeyPress(*key)) {
            key->accept();
            return true;
        }
        if (auto* button = qobject_cast<QToolButton*>(watched); button && pressesButton(*key)) {
            button->click();
            key->accept();
            return true;
        }
    }
    // The widths follow the grid and the status bar, which follow every size change of the
    // window, and the status bar's panels as they change or come and go.
    const bool resized = event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                         event->type() == QEvent::Hide;
    if (resized && (watched == dbgrdKeysTable || watched == statusBar() ||
                    statusPanels().contains(qobject_cast<QWidget*>(watched))))
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

bool TmainForm::pressesButton(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           !(key.modifiers() & ~Qt::KeypadModifier);
}

// Tab moves between the grid's columns; Ctrl+Tab and Ctrl+Shift+Tab leave the grid. Enter and
// Delete act on the current row as "Izmeni" and "Izbrisi jedan" do.
bool TmainForm::gridKeyPress(const QKeyEvent& key)
{
    const bool control = key.modifiers() & Qt::ControlModifier;
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!control)
            return false;
        focusNextPrevChild(key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        actKeysEditOwner->trigger();
        return true;
    case Qt::Key_Delete:
        actKeysDeleteOne->trigger();
        return true;
    default:
        return false;
    }
}
