#include "gui/main/MainFormConnectView.h"

#include "gui/main/MainFormParts.h"
#include "keys/KeyTable.h"

#include <QLayout>
#include <QMainWindow>
#include <QProgressBar>
#include <QTableView>

void MainFormConnectView::setWindowEnabled(bool enabled)
{
    window_.mainWindow().setEnabled(enabled);
}

void MainFormConnectView::setProgress(int percent)
{
    window_.gauge()->setValue(percent);
}

void MainFormConnectView::setSessionState(State state)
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

void MainFormConnectView::expandTree()
{
    window_.expandTree();
}

void MainFormConnectView::runSizeHandler()
{
    window_.FormResize();
}

// Qt lays a window out on request rather than on a size change: the layout and the grid's
// rows are laid out again at once, then the size handler sets the column widths.
void MainFormConnectView::nudgeLayout()
{
    if (QLayout* layout = window_.mainWindow().layout())
        layout->activate();
    window_.keysGrid()->doItemsLayout();
    window_.FormResize();
}
