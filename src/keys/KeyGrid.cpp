#include "keys/KeyGrid.h"

#include "keys/KeyRecord.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <iterator>
#include <numeric>

namespace {

constexpr int KeyIdColumnWidth = 160;
constexpr int GroupColumnWidth = 80;
constexpr int StatusColumnWidth = 80;
constexpr int OwnerPosition = 1;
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
    // Each column's usual width and the least that still shows it whole: its title and its
    // longest cell.
    const QString longest[] = {WidestKeyId, {}, QStringLiteral("250"), ActiveStatus};
    const int usual[] = {KeyIdColumnWidth, 0, GroupColumnWidth, StatusColumnWidth};
    int widths[std::size(usual)];
    int least[std::size(usual)];
    for (int position = 0; position < int(std::size(usual)); ++position) {
        widths[position] = atLeast(usual[position], position, longest[position]);
        least[position] = atLeast(0, position, longest[position]);
    }
    // The owner column takes the room the others leave. Where the room is short (a small screen
    // at a large scale), the owner column narrows first, down to its least, then the others share
    // what is still missing, so that every column shows whole.
    const int room = grid.viewport()->width();
    widths[OwnerPosition] = qMax(least[OwnerPosition], room - widths[0] - widths[2] - widths[3]);
    int missing = std::accumulate(std::begin(widths), std::end(widths), 0) - room;
    int spare = 0;
    for (int position = 0; position < int(std::size(widths)); ++position)
        spare += widths[position] - least[position];
    missing = qMin(missing, spare);
    for (int position = 0; missing > 0 && position < int(std::size(widths)); ++position) {
        const int slack = widths[position] - least[position];
        const int cut = qMin(missing, (missing * slack + spare - 1) / qMax(1, spare));
        widths[position] -= cut;
        missing -= cut;
        spare -= slack;
    }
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
