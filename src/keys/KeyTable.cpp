#include "keys/KeyTable.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <numeric>

namespace {

const std::array<QString, KeyTable::ColumnCount> FieldNames = {
    QStringLiteral("KeyID"), QStringLiteral("Owner"), QStringLiteral("Group"),
    QStringLiteral("Status")};

// The characters above ASCII that Windows-1250 encodes: each of its upper 128 bytes decoded,
// kept when it encodes back to the same byte (undefined bytes do not).
const QSet<char16_t>& upperCodePageCharacters()
{
    static const QSet<char16_t> characters = [] {
        QByteArray bytes(128, '\0');
        std::iota(bytes.begin(), bytes.end(), char(0x80));
        const QString decoded = QStringDecoder("windows-1250").decode(bytes);
        QSet<char16_t> set;
        if (decoded.size() != bytes.size())
            return set;
        QStringEncoder encoder("windows-1250", QStringConverter::Flag::Stateless);
        for (int i = 0; i < bytes.size(); ++i) {
            const QByteArray back = encoder.encode(QStringView(decoded).mid(i, 1));
            if (back.size() == 1 && back[0] == bytes[i])
                set.insert(decoded[i].unicode());
        }
        return set;
    }();
    return characters;
}

bool isCodePageCharacter(QChar c)
{
    return c.unicode() < 0x80 || upperCodePageCharacters().contains(c.unicode());
}

// The first of 0 .. count-1 for which `holds` is false; `holds` is true on a leading run.
template <typename Predicate> int partitionPoint(int count, Predicate holds)
{
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (holds(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int alignmentOf(int column)
{
    return column == KeyTable::OwnerColumn ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                           : int(Qt::AlignCenter);
}

// True when storedText would give the text back unchanged.
bool hasStoredForm(const QString& text, int width)
{
    return text.size() <= width && !text.endsWith(QLatin1Char(' ')) && FitsCodePage(text);
}

// A pair of surrogates is one character, and none that the code page has.
bool startsPair(const QString& text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
}

QString replacedUnstorable(const QString& text)
{
    QString stored;
    stored.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (startsPair(text, i))
            ++i;
        stored.append(isCodePageCharacter(text[i]) ? text[i] : QLatin1Char('?'));
    }
    return stored;
}

} // namespace

bool FitsCodePage(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isCodePageCharacter);
}

QString cutText(const QString& text, int width)
{
    qsizetype end = 0;
    for (int characters = 0; end < text.size() && characters < width; ++characters)
        end += startsPair(text, end) ? 2 : 1;
    QString cut = text.first(end);
    while (cut.endsWith(QLatin1Char(' ')))
        cut.chop(1);
    return cut;
}

QString storedText(const QString& text, int width)
{
    // Most texts read from files have their stored form already; they are kept as they are.
    if (hasStoredForm(text, width))
        return text;
    return replacedUnstorable(cutText(text, width));
}

KeyRecord normalisedRecord(KeyRecord record)
{
    record.KeyID = storedText(record.KeyID, KeyIdWidth);
    record.Owner = storedText(record.Owner, OwnerWidth);
    record.Status = storedText(record.Status, StatusWidth);
    return record;
}

KeyRecord cutRecord(KeyRecord record)
{
    record.KeyID = cutText(record.KeyID, KeyIdWidth);
    record.Owner = cutText(record.Owner, OwnerWidth);
    record.Status = cutText(record.Status, StatusWidth);
    return record;
}

KeyTable::KeyTable(QObject* parent) : QAbstractTableModel(parent)
{
    setObjectName(QStringLiteral("cdsKeysTable"));
}

int KeyTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int KeyTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KeyTable::data(const QModelIndex& index, int role) const
{
    // A view may paint while a bulk change is under way; rows it still believes in may be gone.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return alignmentOf(index.column());
    if (role != Qt::DisplayRole)
        return {};
    const KeyRecord& row = m_rows[index.row()];
    switch (index.column()) {
    case KeyIdColumn:
        return row.KeyID;
    case OwnerColumn:
        return row.Owner;
    case GroupColumn:
        return row.Group ? QVariant(*row.Group) : QVariant();
    case StatusColumn:
        return row.Status;
    }
    return {};
}

const KeyTable::ColumnTitles& KeyTable::columnTitles()
{
    static const ColumnTitles titles = {QStringLiteral("ID ključa"),
                                        QStringLiteral("Vlasnik ključa"),
                                        QStringLiteral("Stan br."), QStringLiteral("Status")};
    return titles;
}

QVariant KeyTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columnTitles()[section];
    if (role == Qt::TextAlignmentRole)
        return alignmentOf(section);
    return {};
}

Qt::ItemFlags KeyTable::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void KeyTable::setCurrentRow(int row)
{
    if (row >= 0 && row < m_rows.size() && row != m_current)
        moveCurrent(row);
}

void KeyTable::first()
{
    if (!m_rows.isEmpty())
        setCurrentRow(0);
}

void KeyTable::append(const KeyRecord& record)
{
    KeyRecord stored = keptRecord(record);
    if (inBulkChange()) {
        m_rows.append(std::move(stored));
        m_current = int(m_rows.size()) - 1;
        m_needsSort = true;
        indexAppendedRow();
        return;
    }
    const int row = sortedPosition(stored, int(m_rows.size()));
    beginInsertRows({}, row, row);
    m_rows.insert(row, std::move(stored));
    endInsertRows();
    if (row == m_rows.size() - 1)
        indexAppendedRow();
    else
        m_foldedRowsValid = false;
    moveCurrent(row);
    emit rowCountChanged(int(m_rows.size()));
}

void KeyTable::updateCurrent(const KeyRecord& record)
{
    if (m_current < 0)
        return;
    const int row = m_current;
    KeyRecord stored = keptRecord(record);
    if (stored.KeyID.compare(m_rows[row].KeyID, Qt::CaseInsensitive) != 0)
        m_foldedRowsValid = false;
    if (inBulkChange()) {
        m_rows[row] = std::move(stored);
        m_needsSort = true;
        return;
    }
    const int target = sortedPosition(stored, row);
    if (target != row) {
        beginMoveRows({}, row, row, {}, target > row ? target + 1 : target);
        m_rows.move(row, target);
        endMoveRows();
        m_foldedRowsValid = false;
    }
    m_rows[target] = std::move(stored);
    emit dataChanged(index(target, 0), index(target, ColumnCount - 1));
    moveCurrent(target);
}

void KeyTable::removeCurrent()
{
    if (m_current < 0)
        return;
    const int row = m_current;
    m_foldedRowsValid = false;
    if (inBulkChange()) {
        m_rows.removeAt(row);
        m_current = std::min(row, int(m_rows.size()) - 1);
        return;
    }
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    moveCurrent(std::min(row, int(m_rows.size()) - 1));
    emit rowCountChanged(int(m_rows.size()));
}

KeyRecord KeyTable::keptRecord(const KeyRecord& record) const
{
    return m_keepsUnstorable ? cutRecord(record) : normalisedRecord(record);
}

void KeyTable::clear()
{
    BulkChange bulk(*this);
    m_rows.clear();
    m_current = -1;
    m_foldedRows.clear();
    m_foldedRowsValid = true;
}

void KeyTable::replaceAll(const QList<KeyRecord>& records)
{
    BulkChange bulk(*this);
    m_rows.clear();
    m_current = -1;
    m_rows.reserve(records.size());
    for (const KeyRecord& record : records)
        m_rows.append(keptRecord(record));
    m_foldedRowsValid = false;
    sortRows();
    m_current = m_rows.isEmpty() ? -1 : 0;
}

void KeyTable::removeMarkedRows(const QList<bool>& marked)
{
    BulkChange bulk(*this);
    qsizetype kept = 0;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (row < marked.size() && marked[row])
            continue;
        if (kept != row)
            m_rows[kept] = std::move(m_rows[row]);
        ++kept;
    }
    m_rows.resize(kept);
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_foldedRowsValid = false;
}

int KeyTable::findKeyId(const QString& keyId, Qt::CaseSensitivity sensitivity) const
{
    const QString key = storedText(keyId, KeyIdWidth);
    if (sensitivity == Qt::CaseSensitive) {
        const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                        [&](const KeyRecord& row) { return row.KeyID == key; });
        return found == m_rows.cend() ? -1 : int(found - m_rows.cbegin());
    }
    if (!m_foldedRowsValid) {
        m_foldedRows.clear();
        // From the last row up, so that the first of equal keys is the one kept.
        for (int row = int(m_rows.size()) - 1; row >= 0; --row)
            m_foldedRows.insert(m_rows[row].KeyID.toCaseFolded(), row);
        m_foldedRowsValid = true;
    }
    return m_foldedRows.value(key.toCaseFolded(), -1);
}

QStringList KeyTable::sortOrder() const
{
    QStringList names;
    for (Column column : m_sortColumns)
        names.append(FieldNames[column]);
    return names;
}

void KeyTable::setSortOrder(const QStringList& fieldNames)
{
    m_sortColumns.clear();
    for (const QString& name : fieldNames) {
        const auto found = std::find(FieldNames.cbegin(), FieldNames.cend(), name.trimmed());
        if (found != FieldNames.cend())
            m_sortColumns.append(Column(found - FieldNames.cbegin()));
    }
    resort();
}

QStringList KeyTable::titleClickOrder(int column)
{
    switch (column) {
    case KeyIdColumn:
        return {QStringLiteral("KeyID"), QStringLiteral("Group"), QStringLiteral("Owner")};
    case OwnerColumn:
        return {QStringLiteral("Owner"), QStringLiteral("Group"), QStringLiteral("KeyID")};
    case GroupColumn:
        return {QStringLiteral("Group"), QStringLiteral("Owner"), QStringLiteral("KeyID")};
    case StatusColumn:
        return {QStringLiteral("Status")};
    }
    return {};
}

void KeyTable::sortByColumn(int column)
{
    setSortOrder(titleClickOrder(column));
    first();
}

void KeyTable::setCollationLocale(const QLocale& locale)
{
    m_collator.setLocale(locale);
    resort();
}

void KeyTable::beginBulkChange()
{
    if (m_bulkDepth++ > 0)
        return;
    beginResetModel();
    m_countBeforeBulk = int(m_rows.size());
}

void KeyTable::endBulkChange()
{
    if (--m_bulkDepth > 0)
        return;
    if (m_needsSort)
        sortRows();
    m_needsSort = false;
    endResetModel();
    emit currentRowChanged(m_current);
    if (m_rows.size() != m_countBeforeBulk)
        emit rowCountChanged(int(m_rows.size()));
}

int KeyTable::compareTexts(const QString& a, const QString& b) const
{
    if (a.isEmpty() || b.isEmpty())
        return int(!a.isEmpty()) - int(!b.isEmpty());
    return m_collator.compare(a, b);
}

int KeyTable::compareRecords(const KeyRecord& a, const KeyRecord& b) const
{
    for (Column column : m_sortColumns) {
        int order = 0;
        switch (column) {
        case KeyIdColumn:
            order = compareTexts(a.KeyID, b.KeyID);
            break;
        case OwnerColumn:
            order = compareTexts(a.Owner, b.Owner);
            break;
        case GroupColumn: // no value sorts first, as std::optional orders it
            order = a.Group < b.Group ? -1 : (b.Group < a.Group ? 1 : 0);
            break;
        case StatusColumn:
            order = compareTexts(a.Status, b.Status);
            break;
        case ColumnCount:
            break;
        }
        if (order != 0)
            return order;
    }
    return 0;
}

// Where `record` belongs among the rows other than row `skip`: after the rows that sort before
// it, and among rows equal to it at the place that `skip` held. A new record passes the row
// count as `skip`, which puts it after all equal rows.
int KeyTable::sortedPosition(const KeyRecord& record, int skip) const
{
    if (m_sortColumns.isEmpty())
        return skip;
    const int count = skip < m_rows.size() ? int(m_rows.size()) - 1 : int(m_rows.size());
    const auto rowAt = [&](int i) -> const KeyRecord& { return m_rows[i < skip ? i : i + 1]; };
    const int firstEqual =
        partitionPoint(count, [&](int i) { return compareRecords(rowAt(i), record) < 0; });
    const int pastEqual =
        partitionPoint(count, [&](int i) { return compareRecords(rowAt(i), record) <= 0; });
    return std::clamp(skip, firstEqual, pastEqual);
}

// Sorts the rows stably into the sort order; the current row keeps its record. Answers the new
// place of every old row.
QList<int> KeyTable::sortRows()
{
    QList<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    if (m_sortColumns.isEmpty())
        return order;
    const QList<KeyRecord>& rows = m_rows;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compareRecords(rows[a], rows[b]) < 0; });
    QList<KeyRecord> sorted;
    sorted.reserve(rows.size());
    QList<int> newPlace(rows.size());
    for (int place = 0; place < order.size(); ++place) {
        sorted.append(rows[order[place]]);
        newPlace[order[place]] = place;
    }
    m_rows = std::move(sorted);
    if (m_current >= 0)
        m_current = newPlace[m_current];
    m_foldedRowsValid = false;
    return newPlace;
}

// Brings the rows into the sort order now, or at the end of the bulk change under way.
void KeyTable::resort()
{
    if (inBulkChange()) {
        m_needsSort = true;
        return;
    }
    if (m_sortColumns.isEmpty())
        return;
    const int current = m_current;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    const QList<int> newPlace = sortRows();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(this->index(newPlace[index.row()], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (m_current != current)
        emit currentRowChanged(m_current);
}

void KeyTable::moveCurrent(int row)
{
    m_current = row;
    if (!inBulkChange()) // the end of a bulk change tells it once
        emit currentRowChanged(row);
}

// Keeps the case-folded index up to date for a row added last: it answers only when no
// earlier row holds the same key.
void KeyTable::indexAppendedRow()
{
    if (!m_foldedRowsValid)
        return;
    const int row = int(m_rows.size()) - 1;
    const QString folded = m_rows[row].KeyID.toCaseFolded();
    if (!m_foldedRows.contains(folded))
        m_foldedRows.insert(folded, row);
}
