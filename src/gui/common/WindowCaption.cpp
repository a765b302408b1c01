#include "gui/common/WindowCaption.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QWidget>

namespace {

// Room that a title bar takes beside its caption: the window's icon and its buttons.
constexpr int TitleBarReserve = 100;

} // namespace

void KeepCaptionWhole(QWidget& window, QLayout& layout)
{
    QFont titleFont = window.font();
    titleFont.setBold(true);
    const int width =
        QFontMetrics(titleFont).horizontalAdvance(window.windowTitle()) + TitleBarReserve;
    auto* spacer = new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // A grid takes the spacer as a row of its own across all its columns.
    if (auto* grid = qobject_cast<QGridLayout*>(&layout))
        grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
    else
        layout.addItem(spacer);
}
