#include "keys/KeyGrid.h"

#include "keys/KeyRecord.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <iterator>

namespace {

constexpr int KeyIdColumnWidth = 160;
constexpr int GroupColumnWidth = 80;
constexpr int StatusColumnWidth = 80;
// A key identifier as its cell needs room for it: digits, and two more for the wider letters
// A to F that some hold.
const QString WidestKeyId = QStringLiteral("00-000000000000-0000");

class ColumnFitter : public QObject
{
public:
    explicit ColumnFitter(QTableView& grid) : QObject(&grid), grid_(grid) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            FitKeyGridColumns(grid_);
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView& grid_;
};

} // namespace

void FitKeyGridColumns(QTableView& grid)
{
    const QHeaderView* header = grid.horizontalHeader();
    // A large desktop font widens a column to what its title and its longest cell need.
    const auto atLeast = [&grid, header](int width, int position, const QString& longestCell) {
        const int column = header->logicalIndex(position);
        const int margin = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        const int cell = grid.fontMetrics().horizontalAdvance(longestCell) + margin;
        return std::max({width, cell, column >= 0 ? header->sectionSizeHint(column) : 0});
    };
    const int keyId = atLeast(KeyIdColumnWidth, 0, WidestKeyId);
    const int group = atLeast(GroupColumnWidth, 2, QStringLiteral("250"));
    const int status = atLeast(StatusColumnWidth, 3, ActiveStatus);
    const int owner = grid.viewport()->width() - keyId - group - status;
    // Where the room is short (a small screen at a large scale), the owner column narrows below
    // its smallest width, down to its title, so that every column shows whole.
    const int ownerTitle = atLeast(0, 1, {});
    const int widths[] = {keyId, qMax(ownerTitle, owner), group, status};
    for (int position = 0; position < int(std::size(widths)); ++position) {
        const int column = header->logicalIndex(position);
        if (column >= 0)
            grid.setColumnWidth(column, widths[position]);
    }
}

void KeepKeyGridColumnsFitted(QTableView& grid)
{
    auto* fitter = new ColumnFitter(grid);
    grid.viewport()->installEventFilter(fitter);
    // The row numbers taking their width narrow the visible area, which then is not always
    // told of its new size (seen on the first showing of a grid filled while hidden).
    grid.verticalHeader()->installEventFilter(fitter);
}

void MakeSelectedRowCurrent(QTableView& grid)
{
    QItemSelectionModel* selection = grid.selectionModel();
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, &grid,
                     [selection](const QItemSelection& selected) {
                         const QModelIndex current = selection->currentIndex();
                         if (selected.isEmpty() ||
                             (current.isValid() && selected.contains(current.siblingAtColumn(0))))
                             return;
                         const QModelIndex first = selected.first().topLeft();
                         const int column = qMax(0, selection->currentIndex().column());
                         selection->setCurrentIndex(first.siblingAtColumn(column),
                                                    QItemSelectionModel::NoUpdate);
                     });
}
