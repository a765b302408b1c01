#include "keys/KeyTable.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <numeric>

namespace {

// Indexed by KeyTable::Column, so the order here must match that enum: sortOrder reads a name by
// column, and setSortOrder turns a found position back into a column.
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
        // decoded[i] can be paired with bytes[i] only if each byte gave one UTF-16 unit; otherwise
        // the set stays empty and only ASCII passes isCodePageCharacter.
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
    // Binary search between low and high: with count 5 and `holds` true for 0 to 2, middle goes 2,
    // 4, 3 and the answer is 3. If `holds` is true throughout, the answer is count itself.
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
    // The width test counts UTF-16 units, which is exact here: a text with a surrogate pair fails
    // FitsCodePage anyway and takes the longer path in storedText.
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
        // Steps on to the low half, so that the pair yields one "?" and not two.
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
    // Most texts fit as they are.
    if (text.size() <= width && !text.endsWith(QLatin1Char(' ')))
        return text;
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
    return parent.isValid() ? 0 : int(rows_.size());
}

int KeyTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KeyTable::data(const QModelIndex& index, int role) const
{
    // A view may paint while a bulk change is under way; rows it still believes in may be gone.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return alignmentOf(index.column());
    if (role != Qt::DisplayRole)
        return {};
    const KeyRecord& row = rows_[index.row()];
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
    // The range test guards the array access below; row headers go to the base class, which
    // numbers them from 1.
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
    // Setting the row that is already current emits nothing, so a view and the table can pass the
    // current row to each other without looping.
    if (row >= 0 && row < rows_.size() && row != current_)
        moveCurrent(row);
}

void KeyTable::first()
{
    if (!rows_.isEmpty())
        setCurrentRow(0);
}

void KeyTable::append(const KeyRecord& record)
{
    // The copy is made before rows_ changes, so `record` may itself refer to a row of this table.
    KeyRecord stored = keptRecord(record);
    if (inBulkChange()) {
        // Rows may be out of order during a bulk change, and the binary search in sortedPosition
        // needs them sorted. So the row goes last, endBulkChange sorts, and sortRows carries
        // current_ along.
        rows_.append(std::move(stored));
        current_ = int(rows_.size()) - 1;
        needsSort_ = true;
        indexAppendedRow();
        return;
    }
    const int row = sortedPosition(stored, int(rows_.size()));
    beginInsertRows({}, row, row);
    rows_.insert(row, std::move(stored));
    endInsertRows();
    // A row added last shifts no other, so the index can be extended; one put in between moves the
    // later rows and makes their stored numbers wrong.
    if (row == rows_.size() - 1)
        indexAppendedRow();
    else
        foldedRowsValid_ = false;
    moveCurrent(row);
    emit rowCountChanged(int(rows_.size()));
}

void KeyTable::updateCurrent(const KeyRecord& record)
{
    if (current_ < 0)
        return;
    const int row = current_;
    KeyRecord stored = keptRecord(record);
    // A change of case alone folds to the same key, so the index still holds as long as the row
    // stays in place.
    if (stored.KeyID.compare(rows_[row].KeyID, Qt::CaseInsensitive) != 0)
        foldedRowsValid_ = false;
    if (inBulkChange()) {
        rows_[row] = std::move(stored);
        needsSort_ = true;
        return;
    }
    const int target = sortedPosition(stored, row);
    if (target != row) {
        // beginMoveRows counts the destination with the row still in its old place: moving row 0
        // to place 2 passes 3, while moving row 3 to place 1 passes 1.
        beginMoveRows({}, row, row, {}, target > row ? target + 1 : target);
        rows_.move(row, target);
        endMoveRows();
        foldedRowsValid_ = false;
    }
    rows_[target] = std::move(stored);
    emit dataChanged(index(target, 0), index(target, ColumnCount - 1));
    moveCurrent(target);
}

void KeyTable::removeCurrent()
{
    if (current_ < 0)
        return;
    const int row = current_;
    foldedRowsValid_ = false;
    if (inBulkChange()) {
        rows_.removeAt(row);
        // Removing row 2 of 3 makes row 1 current; removing the only row gives min(0, -1), the -1
        // of an empty table.
        current_ = std::min(row, int(rows_.size()) - 1);
        return;
    }
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
    moveCurrent(std::min(row, int(rows_.size()) - 1));
    emit rowCountChanged(int(rows_.size()));
}

KeyRecord KeyTable::keptRecord(const KeyRecord& record) const
{
    return keepsUnstorable_ ? cutRecord(record) : normalisedRecord(record);
}

void KeyTable::clear()
{
    BulkChange bulk(*this);
    rows_.clear();
    current_ = -1;
    foldedRows_.clear();
    foldedRowsValid_ = true;
}

void KeyTable::replaceAll(const QList<KeyRecord>& records)
{
    BulkChange bulk(*this);
    rows_.clear();
    current_ = -1;
    rows_.reserve(records.size());
    for (const KeyRecord& record : records)
        rows_.append(keptRecord(record));
    foldedRowsValid_ = false;
    // Sorted here, while current_ is -1, and not left to endBulkChange, which would carry the
    // current row along with its record instead of leaving the first row current.
    sortRows();
    current_ = rows_.isEmpty() ? -1 : 0;
}

void KeyTable::removeMarkedRows(const QList<bool>& marked)
{
    BulkChange bulk(*this);
    // Moves the kept rows down over the removed ones: with four rows and flags {true, false,
    // true}, row 1 goes to 0, row 3 goes to 1, and the list is cut to 2.
    qsizetype kept = 0;
    for (qsizetype row = 0; row < rows_.size(); ++row) {
        if (row < marked.size() && marked[row])
            continue;
        if (kept != row)
            rows_[kept] = std::move(rows_[row]);
        ++kept;
    }
    rows_.resize(kept);
    current_ = rows_.isEmpty() ? -1 : 0;
    foldedRowsValid_ = false;
}

int KeyTable::findKeyId(const QString& keyId, Qt::CaseSensitivity sensitivity) const
{
    // Rows hold cut texts, so the same is done to `keyId`; trailing blanks or excess length do not
    // prevent a match.
    const QString key = storedText(keyId, KeyIdWidth);
    if (sensitivity == Qt::CaseSensitive) {
        const auto found = std::find_if(rows_.cbegin(), rows_.cend(),
                                        [&](const KeyRecord& row) { return row.KeyID == key; });
        return found == rows_.cend() ? -1 : int(found - rows_.cbegin());
    }
    // The index is rebuilt inside this const method, hence the mutable members: a run of edits
    // costs one rebuild, at the next case-insensitive search.
    if (!foldedRowsValid_) {
        foldedRows_.clear();
        // From the last row up, so that the first of equal keys is the one kept.
        for (int row = int(rows_.size()) - 1; row >= 0; --row)
            foldedRows_.insert(rows_[row].KeyID.toCaseFolded(), row);
        foldedRowsValid_ = true;
    }
    return foldedRows_.value(key.toCaseFolded(), -1);
}

QStringList KeyTable::sortOrder() const
{
    QStringList names;
    for (Column column : sortColumns_)
        names.append(FieldNames[column]);
    return names;
}

void KeyTable::setSortOrder(const QStringList& fieldNames)
{
    sortColumns_.clear();
    for (const QString& name : fieldNames) {
        const auto found = std::find(FieldNames.cbegin(), FieldNames.cend(), name.trimmed());
        // Unknown names are dropped; if none is known, the order is empty and the rows stay where
        // they are.
        if (found != FieldNames.cend())
            sortColumns_.append(Column(found - FieldNames.cbegin()));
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
    // The jump to the first row comes after the sort, because resort keeps the current record
    // current wherever it lands.
    setSortOrder(titleClickOrder(column));
    first();
}

void KeyTable::setCollationLocale(const QLocale& locale)
{
    collator_.setLocale(locale);
    resort();
}

void KeyTable::beginBulkChange()
{
    if (bulkDepth_++ > 0)
        return;
    beginResetModel();
    countBeforeBulk_ = int(rows_.size());
}

void KeyTable::endBulkChange()
{
    if (--bulkDepth_ > 0)
        return;
    // Sorting has to come before endResetModel, when views read the rows again. The depth is
    // already 0 here, so slots run by the signals below can make ordinary edits.
    if (needsSort_)
        sortRows();
    needsSort_ = false;
    endResetModel();
    emit currentRowChanged(current_);
    if (rows_.size() != countBeforeBulk_)
        emit rowCountChanged(int(rows_.size()));
}

int KeyTable::compareTexts(const QString& a, const QString& b) const
{
    // Empty texts sort first without asking the collator: an empty `a` against "x" gives 0 - 1 =
    // -1, and two empty texts give 0.
    if (a.isEmpty() || b.isEmpty())
        return int(!a.isEmpty()) - int(!b.isEmpty());
    return collator_.compare(a, b);
}

int KeyTable::compareRecords(const KeyRecord& a, const KeyRecord& b) const
{
    // The first column that differs decides. If none differs, or there are no sort columns, the
    // records count as equal.
    for (Column column : sortColumns_) {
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
    if (sortColumns_.isEmpty())
        return skip;
    // Places are counted as if row `skip` were taken out, which is also how QList::move counts its
    // target.
    const int count = skip < rows_.size() ? int(rows_.size()) - 1 : int(rows_.size());
    const auto rowAt = [&](int i) -> const KeyRecord& { return rows_[i < skip ? i : i + 1]; };
    const int firstEqual =
        partitionPoint(count, [&](int i) { return compareRecords(rowAt(i), record) < 0; });
    const int pastEqual =
        partitionPoint(count, [&](int i) { return compareRecords(rowAt(i), record) <= 0; });
    // With rows A, B, B, C, changing row 0 to C leaves B, B, C to search: firstEqual is 2,
    // pastEqual is 3, and clamping 0 gives 2, the nearest place that keeps the order.
    return std::clamp(skip, firstEqual, pastEqual);
}

// Sorts the rows stably into the sort order; the current row keeps its record. Answers the new
// place of every old row.
QList<int> KeyTable::sortRows()
{
    QList<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    if (sortColumns_.isEmpty())
        return order;
    const QList<KeyRecord>& rows = rows_;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compareRecords(rows[a], rows[b]) < 0; });
    QList<KeyRecord> sorted;
    sorted.reserve(rows.size());
    QList<int> newPlace(rows.size());
    for (int place = 0; place < order.size(); ++place) {
        sorted.append(rows[order[place]]);
        // `order` maps a new place to its old row, and newPlace is the inverse: rows C, A, B give
        // order {1, 2, 0} and newPlace {2, 0, 1}.
        newPlace[order[place]] = place;
    }
    rows_ = std::move(sorted);
    if (current_ >= 0)
        current_ = newPlace[current_];
    foldedRowsValid_ = false;
    return newPlace;
}

// Brings the rows into the sort order now, or at the end of the bulk change under way.
void KeyTable::resort()
{
    if (inBulkChange()) {
        needsSort_ = true;
        return;
    }
    if (sortColumns_.isEmpty())
        return;
    const int current = current_;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, because a selection model may create persistent indexes in response
    // to it, and those must be remapped too.
    const QModelIndexList before = persistentIndexList();
    const QList<int> newPlace = sortRows();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(this->index(newPlace[index.row()], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (current_ != current)
        emit currentRowChanged(current_);
}

void KeyTable::moveCurrent(int row)
{
    // The signal goes out even for an unchanged row number, which updateCurrent relies on to
    // report new contents.
    current_ = row;
    if (!inBulkChange()) // the end of a bulk change tells it once
        emit currentRowChanged(row);
}

// Keeps the case-folded index up to date for a row added last: it answers only when no
// earlier row holds the same key.
void KeyTable::indexAppendedRow()
{
    if (!foldedRowsValid_)
        return;
    const int row = int(rows_.size()) - 1;
    const QString folded = rows_[row].KeyID.toCaseFolded();
    if (!foldedRows_.contains(folded))
        foldedRows_.insert(folded, row);
}
