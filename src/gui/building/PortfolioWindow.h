#pragma once

#include "building/Portfolio.h"

#include <QWidget>

class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class QTableWidget;

// "Sve zgrade": every entrance of every register of the data folder in one table, coloured by
// its state (the state also as text), sortable and filtered by a text; and a search of every
// register's residents and keys. Enter or a double click opens the row's building.
class PortfolioWindow : public QWidget
{
    Q_OBJECT

public:
    enum Column
    {
        BuildingColumn,
        EntranceColumn,
        StateColumn,
        LastUploadColumn,
        ConflictsColumn
    };
    // Each cell's value to sort by: dates as dates, counts as numbers.
    static constexpr int SortRole = Qt::UserRole + 1;
    static constexpr int PathRole = Qt::UserRole + 2;

    explicit PortfolioWindow(QWidget* parent = nullptr);

    // Reads every register of the folder again.
    void refresh(const QString& dataFolder);

    QTableView* overview() const { return tblPortfolio; }
    QTableWidget* matches() const { return tblPortfolioFind; }

signals:
    void openRequested(const QString& registerPath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillOverview(const QList<BuildingOverview>& buildings);
    void findResidents();
    void openCurrent();

    QString folder_;
    QStandardItemModel* model_;
    QSortFilterProxyModel* filter_;
    QLineEdit* edtPortfolioFilter;
    QTableView* tblPortfolio;
    QLineEdit* edtPortfolioFind;
    QTableWidget* tblPortfolioFind;
};

// The row colour of an entrance's state, from the palette: in line the plain base, waiting a tint
// of the highlight, a lost key still active one of the visited link's colour (apart from the
// selection's), never written the palette's middle grey.
QColor EntranceStateColour(EntranceOverview::Kind kind, const QPalette& palette);
