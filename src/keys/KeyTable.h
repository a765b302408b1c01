#pragma once

#include "keys/KeyRecord.h"
#include "keys/iButton.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QHash>
#include <QList>
#include <QStringList>

#include <array>

// Widths of the text fields, in characters.
constexpr int KeyIdWidth = KeyIdTextLength;
constexpr int OwnerWidth = 31;
constexpr int StatusWidth = 8;

// A text as a key table field keeps it: every character that Windows-1250 cannot encode
// becomes "?", the text is cut to `width` characters and its trailing blanks are dropped.
QString storedText(const QString& text, int width);

// True when Windows-1250 holds every character of the text, so that the device stores it as
// it stands.
bool FitsCodePage(QStringView text);

// The text cut to `width` characters (a pair of surrogates counts as one) and without its
// trailing blanks; every character kept.
QString cutText(const QString& text, int width);

// The record with each text field in its stored form.
KeyRecord normalisedRecord(KeyRecord record);
// The record with each text field cut as cutText does.
KeyRecord cutRecord(KeyRecord record);

// The key table: the rows of KeyRecord that the key grid shows and the upload writes, with a
// current row and an optional sort order that survives emptying and refilling.
class KeyTable : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        KeyIdColumn,
        OwnerColumn,
        GroupColumn,
        StatusColumn,
        ColumnCount
    };
    using ColumnTitles = std::array<QString, ColumnCount>;

    // The grid's column titles, which CSV tables and the printed register carry too.
    static const ColumnTitles& columnTitles();

    // Holds every change made while it lives inside one model reset, and sorts once at its end,
    // so that a view redraws once. Guards may nest; the outermost one ends the reset.
    class BulkChange
    {
    public:
        explicit BulkChange(KeyTable& table) : table_(table) { table_.beginBulkChange(); }
        ~BulkChange() { table_.endBulkChange(); }
        BulkChange(const BulkChange&) = delete;
        BulkChange& operator=(const BulkChange&) = delete;

    private:
        KeyTable& table_;
    };

    explicit KeyTable(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const KeyRecord& record(int row) const { return rows_.at(row); }
    const QList<KeyRecord>& records() const { return rows_; }

    // The current row; -1 exactly when the table is empty. Rows outside the table are ignored.
    int currentRow() const { return current_; }
    void setCurrentRow(int row);
    void first();

    // Stores the record in its sorted place (after equal rows), or last without a sort order,
    // and makes it the current row.
    void append(const KeyRecord& record);
    // Replaces the current row's record; the row moves to its sorted place and stays current.
    void updateCurrent(const KeyRecord& record);
    // The next row becomes current, or the previous one when the last row was removed.
    void removeCurrent();
    void clear();
    // The table holds `records` in the sort order, the first row current, after one reset.
    void replaceAll(const QList<KeyRecord>& records);
    // Removes in one pass and one reset every row whose flag in `marked` is set (rows past its
    // end stay); the others keep their order and the first row becomes current.
    void removeMarkedRows(const QList<bool>& marked);

    // The first row whose KeyID equals the stored form of `keyId`, or -1.
    int findKeyId(const QString& keyId, Qt::CaseSensitivity sensitivity) const;

    // Field names in order of precedence, for example {"Owner", "Group", "KeyID"}; the rows are
    // sorted stably at once and kept in that order. An empty list keeps the present order.
    QStringList sortOrder() const;
    void setSortOrder(const QStringList& fieldNames);
    // The sort order that a click on the title of `column` chooses.
    static QStringList titleClickOrder(int column);
    // A title click: sorts by titleClickOrder(column) and makes the first row current.
    void sortByColumn(int column);

    // Texts sort by this locale's collation; the system locale unless set.
    void setCollationLocale(const QLocale& locale);

    // Rows keep the characters that the code page lacks (their texts are only cut), so that a
    // table of rows read from a file can show them before they are refused.
    void keepUnstorableCharacters() { keepsUnstorable_ = true; }

signals:
    // The current row moved or now holds another record; also after every bulk change.
    void currentRowChanged(int row);
    void rowCountChanged(int count);

private:
    void beginBulkChange();
    void endBulkChange();
    bool inBulkChange() const { return bulkDepth_ > 0; }

    int compareRecords(const KeyRecord& a, const KeyRecord& b) const;
    int compareTexts(const QString& a, const QString& b) const;
    int sortedPosition(const KeyRecord& record, int skip) const;
    QList<int> sortRows();
    void resort();
    void moveCurrent(int row);
    void indexAppendedRow();
    KeyRecord keptRecord(const KeyRecord& record) const;

    QList<KeyRecord> rows_;
    int current_ = -1;
    QList<Column> sortColumns_;
    QCollator collator_;
    bool keepsUnstorable_ = false;

    int bulkDepth_ = 0;
    int countBeforeBulk_ = 0;
    bool needsSort_ = false;

    // Case-folded KeyID -> first row holding it; rebuilt on demand after rows moved.
    mutable QHash<QString, int> foldedRows_;
    mutable bool foldedRowsValid_ = true;
};
