#include "gui/main/MainWindowConnectView.h"

#include "gui/main/MainWindowParts.h"
#include "keys/KeyTable.h"

#include <QLayout>
#include <QMainWindow>
#include <QProgressBar>
#include <QTableView>

void MainWindowConnectView::setWindowEnabled(bool enabled)
{
    window_.mainWindow().setEnabled(enabled);
}

void MainWindowConnectView::setProgress(int percent)
{
    window_.gauge()->setValue(percent);
}

void MainWindowConnectView::setSessionState(State state)
{
    switch (state) {
    case State::Disconnected:
        window_.enterDisconnectedState();
        break;
    case State::Connecting:
        window_.enterConnectingState();
        break;
    case State::Connected:
        window_.enterConnectedState(window_.keysTable().rowCount() > 0);
        break;
    }
}

void MainWindowConnectView::expandTree()
{
    window_.expandTree();
}

void MainWindowConnectView::runSizeHandler()
{
    window_.FormResize();
}

// Qt lays a window out on request rather than on a size change: the layout and the grid's
// rows are laid out again at once, then the size handler sets the column widths.
void MainWindowConnectView::nudgeLayout()
{
    if (QLayout* layout = window_.mainWindow().layout())
        layout->activate();
    window_.keysGrid()->doItemsLayout();
    window_.FormResize();
}
