#pragma once

#include <QDialog>
#include <QModelIndex>

class Feedback;
class KeyTable;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
struct ImportResult;

// The import selection dialog: shows the rows of a loaded key-list file and copies all of them,
// or the selected ones, into the key table. Created once at program start and kept, so that
// its check box holds its state from one import to the next.
class TfrmModalImportKeys : public QDialog
{
    Q_OBJECT

public:
    // Size of the client area when the dialog first opens, also the smallest it gets.
    static constexpr int ClientWidth = 762;
    static constexpr int ClientHeight = 612;

    TfrmModalImportKeys(KeyTable& keyTable, Feedback& feedback, QWidget* parent = nullptr);

    // The import table `cdsKeysImportTable` that the load command fills.
    KeyTable& importTable() const { return *cdsKeysImportTable; }

    // Shows the loaded rows modally, the first row current and none selected.
    int showLoadedList();

signals:
    // Rows were appended to the key table.
    void keysImported(int count);

public slots:
    // Empties the import table.
    void FormCreate();
    // Column widths by position: the second takes what the other three leave.
    void FormResize();
    void dbgrdKeysImportTableTitleClick(int column);
    void bbtnImportAllClick();
    void bbtnImportSelectedClick();
    void bbtnCancelClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void createContent();
    // The grid's index of a cell of the import table.
    QModelIndex shownIndex(int row, int column) const;
    QList<int> selectedRows() const;
    void selectRows(const QList<int>& rows);
    // Shows the summary of an import and closes the dialog when nothing was left behind.
    void finishImport(const ImportResult& result, const QList<int>& selectedBefore,
                      const QString& summary);

    KeyTable& keyTable_;
    Feedback& feedback_;

    KeyTable* cdsKeysImportTable;
    QTableView* dbgrdKeysImportTable;
    QCheckBox* cbxMakeActive;
    QLabel* StaticText1;
    QLabel* StaticText2;
    QPushButton* bbtnCancel;
    QPushButton* bbtnImportAll;
    QPushButton* bbtnImportSelected;
};
