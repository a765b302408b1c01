#include "keys/KeyGrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <iterator>

namespace {

constexpr int KeyIdColumnWidth = 160;
constexpr int GroupColumnWidth = 80;
constexpr int StatusColumnWidth = 80;
constexpr int OwnerColumnMinimumWidth = 120;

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
    const int owner =
        grid.viewport()->width() - KeyIdColumnWidth - GroupColumnWidth - StatusColumnWidth;
    const int widths[] = {KeyIdColumnWidth, qMax(OwnerColumnMinimumWidth, owner), GroupColumnWidth,
                          StatusColumnWidth};
    const QHeaderView* header = grid.horizontalHeader();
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
