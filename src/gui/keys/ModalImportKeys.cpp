#include "gui/keys/ModalImportKeys.h"

#include "common/Feedback.h"
#include "gui/common/ScreenFit.h"
#include "gui/keys/KeyGrid.h"
#include "keys/ImportRows.h"
#include "keys/KeyEntry.h"
#include "keys/KeyTable.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QColor>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace {

// The import table as its grid shows it: a row that the import would refuse (RowFault) is
// marked in dark red with a warning sign, and names its fault in its tool tip.
class MarkedImportRows : public QIdentityProxyModel
{
public:
    MarkedImportRows(KeyTable& rows, QWidget* grid) : QIdentityProxyModel(grid), grid_(grid)
    {
        setSourceModel(&rows);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::ForegroundRole || role == Qt::ToolTipRole || role == Qt::DecorationRole ||
            role == Qt::AccessibleDescriptionRole) {
            const QString fault = faultOf(index.row());
            if (!fault.isEmpty())
                return mark(fault, index.column(), role);
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    QString faultOf(int row) const
    {
        const auto& rows = static_cast<const KeyTable&>(*sourceModel());
        return row >= 0 && row < rows.rowCount() ? RowFault(rows.record(row)) : QString();
    }

    QVariant mark(const QString& fault, int column, int role) const
    {
        switch (role) {
        case Qt::ForegroundRole:
            return QColor(Qt::darkRed);
        case Qt::DecorationRole:
            return column == KeyTable::KeyIdColumn
                       ? QVariant(grid_->style()->standardIcon(QStyle::SP_MessageBoxWarning))
                       : QVariant();
        default:
            return QStringLiteral("Ne može se uvesti: ") + fault;
        }
    }

    QWidget* grid_;
};

} // namespace

TfrmModalImportKeys::TfrmModalImportKeys(KeyTable& keyTable, Feedback& feedback, QWidget* parent)
    : QDialog(parent), keyTable_(keyTable), feedback_(feedback)
{
    setObjectName(QStringLiteral("frmModalImportKeys"));
    setWindowTitle(QStringLiteral("Odaberite ključeve za uvoz:"));
    setModal(true);

    cdsKeysImportTable = new KeyTable(this);
    cdsKeysImportTable->setObjectName(QStringLiteral("cdsKeysImportTable"));
    createContent();

    setMinimumSize(ClientWidth, ClientHeight);
    resize(ClientWidth, ClientHeight);
    FormCreate();
}

void TfrmModalImportKeys::createContent()
{
    dbgrdKeysImportTable = new QTableView(this);
    dbgrdKeysImportTable->setObjectName(QStringLiteral("dbgrdKeysImportTable"));
    dbgrdKeysImportTable->setAccessibleName(windowTitle());
    dbgrdKeysImportTable->setModel(new MarkedImportRows(*cdsKeysImportTable, dbgrdKeysImportTable));
    dbgrdKeysImportTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrdKeysImportTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdKeysImportTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgrdKeysImportTable->horizontalHeader()->setSectionsClickable(true);
    dbgrdKeysImportTable->horizontalHeader()->setHighlightSections(false);
    KeepKeyGridColumnsFitted(*dbgrdKeysImportTable);
    MakeSelectedRowCurrent(*dbgrdKeysImportTable);
    connect(dbgrdKeysImportTable->selectionModel(), &QItemSelectionModel::currentRowChanged,
            cdsKeysImportTable, [this](const QModelIndex& current) {
                cdsKeysImportTable->setCurrentRow(current.row());
            });
    connect(dbgrdKeysImportTable->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfrmModalImportKeys::dbgrdKeysImportTableTitleClick);

    cbxMakeActive =
        new QCheckBox(QStringLiteral("Uvezi odabrane ključeve sa statusom \"AKTIVAN\""), this);
    cbxMakeActive->setObjectName(QStringLiteral("cbxMakeActive"));

    StaticText1 = new QLabel(QStringLiteral("Možete odabrati više ključeva odjednom"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText2 = new QLabel(QStringLiteral("(držite pritisnut CTRL dok birate)"), this);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));

    bbtnCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                 QStringLiteral("Odustani"), this);
    bbtnCancel->setObjectName(QStringLiteral("bbtnCancel"));
    connect(bbtnCancel, &QPushButton::clicked, this, &TfrmModalImportKeys::bbtnCancelClick);

    bbtnImportAll = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                    QStringLiteral("Uvezi SVE"), this);
    bbtnImportAll->setObjectName(QStringLiteral("bbtnImportAll"));
    connect(bbtnImportAll, &QPushButton::clicked, this, &TfrmModalImportKeys::bbtnImportAllClick);

    bbtnImportSelected = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                         QStringLiteral("Uvezi OZNAČENE"), this);
    bbtnImportSelected->setObjectName(QStringLiteral("bbtnImportSelected"));
    bbtnImportSelected->setDefault(true);
    connect(bbtnImportSelected, &QPushButton::clicked, this,
            &TfrmModalImportKeys::bbtnImportSelectedClick);

    auto* checkRow = new QHBoxLayout;
    checkRow->addStretch();
    checkRow->addWidget(cbxMakeActive);

    auto* hints = new QVBoxLayout;
    hints->addWidget(StaticText1, 0, Qt::AlignHCenter);
    hints->addWidget(StaticText2, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbtnCancel);
    buttons->addStretch();
    buttons->addLayout(hints);
    buttons->addStretch();
    buttons->addWidget(bbtnImportAll);
    buttons->addWidget(bbtnImportSelected);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgrdKeysImportTable, 1);
    layout->addLayout(checkRow);
    layout->addLayout(buttons);
}

void TfrmModalImportKeys::FormCreate()
{
    cdsKeysImportTable->clear();
}

int TfrmModalImportKeys::showLoadedList()
{
    dbgrdKeysImportTable->selectionModel()->setCurrentIndex(shownIndex(0, 0),
                                                            QItemSelectionModel::NoUpdate);
    FitToScreen(*this);
    return exec();
}

void TfrmModalImportKeys::FormResize()
{
    FitKeyGridColumns(*dbgrdKeysImportTable);
}

// The layout has placed the grid by the time the dialog hears of its new size, also of the
// one it gets when shown, so the widths always fit the present size.
void TfrmModalImportKeys::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

// Unlike the key grid, the current row and the selection stay on their rows.
void TfrmModalImportKeys::dbgrdKeysImportTableTitleClick(int column)
{
    cdsKeysImportTable->setSortOrder(KeyTable::titleClickOrder(column));
}

void TfrmModalImportKeys::bbtnImportAllClick()
{
    if (cdsKeysImportTable->rowCount() == 0) {
        feedback_.beep();
        return;
    }
    const QList<int> selected = selectedRows();
    const ImportResult result =
        ImportRows(*cdsKeysImportTable, keyTable_, cbxMakeActive->isChecked());
    finishImport(result, selected, ImportAllSummary(result));
}

void TfrmModalImportKeys::bbtnImportSelectedClick()
{
    const QList<int> selected = selectedRows();
    if (selected.isEmpty()) {
        feedback_.beep();
        return;
    }
    const ImportResult result =
        ImportRows(*cdsKeysImportTable, selected, keyTable_, cbxMakeActive->isChecked());
    finishImport(result, selected, ImportSelectedSummary(result));
}

void TfrmModalImportKeys::bbtnCancelClick()
{
    reject();
}

QModelIndex TfrmModalImportKeys::shownIndex(int row, int column) const
{
    return dbgrdKeysImportTable->model()->index(row, column);
}

QList<int> TfrmModalImportKeys::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : dbgrdKeysImportTable->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Selects the given rows, ascending, as few ranges as they allow.
void TfrmModalImportKeys::selectRows(const QList<int>& rows)
{
    QItemSelection selection;
    const int lastColumn = KeyTable::ColumnCount - 1;
    for (qsizetype first = 0; first < rows.size();) {
        qsizetype last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        selection.select(shownIndex(rows[first], 0), shownIndex(rows[last], lastColumn));
        first = last + 1;
    }
    dbgrdKeysImportTable->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TfrmModalImportKeys::finishImport(const ImportResult& result, const QList<int>& selectedBefore,
                                       const QString& summary)
{
    // The import reset the grid; the rows that stayed keep their selection.
    QList<int> stillSelected;
    for (int row : selectedBefore) {
        if (result.newRows.value(row, -1) >= 0)
            stillSelected.append(result.newRows[row]);
    }
    selectRows(stillSelected);
    dbgrdKeysImportTable->selectionModel()->setCurrentIndex(shownIndex(0, 0),
                                                            QItemSelectionModel::NoUpdate);

    if (result.imported > 0)
        emit keysImported(result.imported);
    feedback_.message(summary);
    if (result.complete())
        accept();
}
