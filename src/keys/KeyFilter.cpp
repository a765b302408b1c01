#include "keys/KeyFilter.h"

#include <algorithm>

KeyFilter::KeyFilter(KeyTable& table, QObject* parent)
    : QSortFilterProxyModel(parent), m_table(table)
{
    setObjectName(QStringLiteral("KeyFilter"));
    setSourceModel(&table);
    // A bulk change of the table is one reset; the filter runs again when it ends.
    connect(&table, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_tableResetting = true; });
    connect(&table, &QAbstractItemModel::modelReset, this, [this] { m_tableResetting = false; });
    connect(&table, &KeyTable::currentRowChanged, this, &KeyFilter::keepCurrentShown);
}

void KeyFilter::setSearchText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_text)
        return;
    m_text = trimmed;
    bool isNumber = false;
    const int number = m_text.toInt(&isNumber);
    m_number = isNumber ? std::optional(number) : std::nullopt;
    // Inside a bulk change the end of the table's reset filters and places the current row.
    if (m_tableResetting)
        return;
    invalidateRowsFilter();
    keepCurrentShown(0);
}

bool KeyFilter::isShown(int tableRow) const
{
    return mapFromSource(m_table.index(tableRow, 0)).isValid();
}

int KeyFilter::currentRow() const
{
    const int row = m_table.currentRow();
    return isShown(row) ? row : -1;
}

bool KeyFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (m_text.isEmpty())
        return true;
    const KeyRecord& row = m_table.record(sourceRow);
    return row.KeyID.contains(m_text, Qt::CaseInsensitive) ||
           row.Owner.contains(m_text, Qt::CaseInsensitive) || (m_number && row.Group == m_number);
}

// A hidden current row moves to the shown row nearest to `from`; the move comes back here
// through the table's signal, and only the settled row is told.
void KeyFilter::keepCurrentShown(int from)
{
    const int current = m_table.currentRow();
    if (current >= 0 && !isShown(current)) {
        const int shown = shownRowNear(from);
        if (shown >= 0) {
            m_table.setCurrentRow(shown);
            return;
        }
    }
    emit currentRowChanged(currentRow());
}

// The first shown row from `tableRow` down, else the last shown one above it, else -1.
int KeyFilter::shownRowNear(int tableRow) const
{
    const int count = m_table.rowCount();
    for (int row = std::max(tableRow, 0); row < count; ++row) {
        if (isShown(row))
            return row;
    }
    for (int row = std::min(tableRow, count) - 1; row >= 0; --row) {
        if (isShown(row))
            return row;
    }
    return -1;
}
