#include "keys/KeyGrid.h"

#include <QHeaderView>
#include <QTableView>

#include <iterator>

namespace {

constexpr int KeyIdColumnWidth = 160;
constexpr int OwnerColumnMargin = 362;
constexpr int GroupColumnWidth = 80;
constexpr int StatusColumnWidth = 80;

} // namespace

void FitKeyGridColumns(QTableView& grid)
{
    const int widths[] = {KeyIdColumnWidth, grid.width() - OwnerColumnMargin, GroupColumnWidth,
                          StatusColumnWidth};
    const QHeaderView* header = grid.horizontalHeader();
    for (int position = 0; position < int(std::size(widths)); ++position) {
        const int column = header->logicalIndex(position);
        if (column >= 0)
            grid.setColumnWidth(column, qMax(0, widths[position]));
    }
}
