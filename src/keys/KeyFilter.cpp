#include "keys/KeyFilter.h"

#include "keys/KeyEntry.h"

QString FoldedForSearch(const QString& text)
{
    const QString decomposed = SerbianLatin(text).normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // đ has no decomposition; it is typed as d or dj, and dj then becomes d.
        folded.append(c == u'đ' || c == u'Đ' ? QChar(u'd') : c.toCaseFolded());
    }
    return folded.replace(QLatin1String("dj"), QLatin1String("d"));
}

bool SearchTextMatches(const QString& text, const QString& search)
{
    return FoldedForSearch(text).contains(FoldedForSearch(search));
}

KeyFilter::KeyFilter(KeyTable& table, QObject* parent)
    : QSortFilterProxyModel(parent), table_(table)
{
    setObjectName(QStringLiteral("KeyFilter"));
    setSourceModel(&table);
    // A bulk change of the table is one reset; the filter runs again when it ends.
    connect(&table, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { tableResetting_ = true; });
    connect(&table, &QAbstractItemModel::modelReset, this, [this] { tableResetting_ = false; });
    connect(&table, &KeyTable::currentRowChanged, this, &KeyFilter::keepCurrentShown);
}

void KeyFilter::setSearchText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == text_)
        return;
    text_ = trimmed;
    foldedText_ = FoldedForSearch(trimmed);
    bool isNumber = false;
    const int number = text_.toInt(&isNumber);
    number_ = isNumber ? std::optional(number) : std::nullopt;
    // Inside a bulk change the end of the table's reset filters and places the current row.
    if (tableResetting_)
        return;
    invalidateRowsFilter();
    keepCurrentShown(0);
}

bool KeyFilter::isShown(int tableRow) const
{
    return mapFromSource(table_.index(tableRow, 0)).isValid();
}

int KeyFilter::currentRow() const
{
    const int row = table_.currentRow();
    return isShown(row) ? row : -1;
}

bool KeyFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (text_.isEmpty())
        return true;
    const KeyRecord& row = table_.record(sourceRow);
    return FoldedForSearch(row.KeyID).contains(foldedText_) ||
           FoldedForSearch(row.Owner).contains(foldedText_) || (number_ && row.Group == number_);
}

QString KeyFilter::resultText() const
{
    if (text_.isEmpty())
        return {};
    const int shown = rowCount();
    return shown == 0 ? QStringLiteral("Nema ključeva koji odgovaraju pretrazi.")
                      : QStringLiteral("Pronađeno: %1").arg(shown);
}

// A hidden current row moves to the shown row nearest to `from`; the move comes back here
// through the table's signal, and only the settled row is told.
void KeyFilter::keepCurrentShown(int from)
{
    const int current = table_.currentRow();
    if (current >= 0 && !isShown(current)) {
        const int shown = shownRowNear(from);
        if (shown >= 0) {
            table_.setCurrentRow(shown);
            return;
        }
    }
    emit currentRowChanged(currentRow());
}

// The first shown row from `tableRow` down, else the last shown one above it, else -1.
int KeyFilter::shownRowNear(int tableRow) const
{
    const int count = table_.rowCount();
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
