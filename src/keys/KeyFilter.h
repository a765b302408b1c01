#pragma once

#include "keys/KeyTable.h"

#include <QSortFilterProxyModel>

#include <optional>

// The one form in which searches compare texts: lower case, Serbian Cyrillic in Serbian Latin,
// without diacritics (č and ć are c, š is s, ž is z, đ is d), then "dj" as "d". So "durda",
// "djurdja", "Đurđa" and "Ђурђа" all have the form "durda", and "Чедомир" is "cedomir".
QString FoldedForSearch(const QString& text);

// Whether `text` contains `search`, both in FoldedForSearch's form. An empty search is in
// every text.
bool SearchTextMatches(const QString& text, const QString& search);

// The key table as the key grid shows it: only the rows that match a search text, in the
// table's own order (title clicks sort the table, never this filter). The table's current row
// stays the one truth; while any row is shown, the filter keeps it among the shown rows.
//
// A row matches when its KeyID or Owner contains the search text as SearchTextMatches compares
// them, or when the text is a whole number equal to its Group. A number therefore also finds the
// rows whose KeyID or Owner contains its digits.
class KeyFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit KeyFilter(KeyTable& table, QObject* parent = nullptr);

    QString searchText() const { return text_; }
    // Shows the rows that match `text`, blanks around it ignored; an empty text shows every
    // row. A current row that is no longer shown gives way to the first shown row.
    void setSearchText(const QString& text);

    bool isShown(int tableRow) const;
    // What the status bar says of the search: "Pronađeno: N" for the rows shown, or that none
    // match; empty while no search text is set.
    QString resultText() const;
    // The table's current row while it is shown, else -1: the row the key commands act on.
    int currentRow() const;

signals:
    // The current row has settled: `row` is currentRow(), a row of the table, or -1.
    void currentRowChanged(int row);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void keepCurrentShown(int from);
    int shownRowNear(int tableRow) const;

    KeyTable& table_;
    QString text_;
    QString foldedText_;
    std::optional<int> number_;
    bool tableResetting_ = false;
};
