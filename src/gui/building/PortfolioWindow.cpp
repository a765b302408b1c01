#include "gui/building/PortfolioWindow.h"

#include "building/Sharing.h"
#include "keys/KeyFilter.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>

namespace {

const QStringList OverviewTitles = {QStringLiteral("Zgrada"), QStringLiteral("Ulaz"),
                                    QStringLiteral("Stanje"), QStringLiteral("Poslednji upis"),
                                    QStringLiteral("Sukobi")};
const QStringList MatchTitles = {QStringLiteral("Zgrada"),         QStringLiteral("ID ključa"),
                                 QStringLiteral("Vlasnik ključa"), QStringLiteral("Stan"),
                                 QStringLiteral("Ulazi"),          QStringLiteral("Napomena")};

QColor blended(const QColor& base, const QColor& over, double share)
{
    return QColor::fromRgbF(float(base.redF() * (1 - share) + over.redF() * share),
                            float(base.greenF() * (1 - share) + over.greenF() * share),
                            float(base.blueF() * (1 - share) + over.blueF() * share));
}

// Rows whose building, entrance or state hold the filter's text, in the folded search form.
class OverviewFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setText(const QString& text)
    {
        text_ = text.trimmed();
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        for (const int column : {PortfolioWindow::BuildingColumn, PortfolioWindow::EntranceColumn,
                                 PortfolioWindow::StateColumn}) {
            if (SearchTextMatches(sourceModel()->index(row, column, parent).data().toString(),
                                  text_))
                return true;
        }
        return false;
    }

private:
    QString text_;
};

QStandardItem* cell(const QString& text, const QVariant& sortValue = {})
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(sortValue.isValid() ? sortValue : QVariant(FoldedForSearch(text)),
                  PortfolioWindow::SortRole);
    return item;
}

} // namespace

QColor EntranceStateColour(EntranceOverview::Kind kind, const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    switch (kind) {
    case EntranceOverview::Kind::InLine:
        return base;
    case EntranceOverview::Kind::Waiting:
        return blended(base, palette.color(QPalette::Highlight), 0.25);
    case EntranceOverview::Kind::NeverWritten:
        return blended(base, palette.color(QPalette::Mid), 0.5);
    case EntranceOverview::Kind::LostActive:
        return blended(base, palette.color(QPalette::LinkVisited), 0.4);
    }
    return base;
}

PortfolioWindow::PortfolioWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmPortfolio"));
    setWindowTitle(QStringLiteral("Sve zgrade"));

    edtPortfolioFilter = new QLineEdit(this);
    edtPortfolioFilter->setObjectName(QStringLiteral("edtPortfolioFilter"));
    edtPortfolioFilter->setClearButtonEnabled(true);
    edtPortfolioFilter->setAccessibleName(QStringLiteral("Filter zgrada i ulaza"));
    auto* lblFilter = new QLabel(QStringLiteral("&Filter:"), this);
    lblFilter->setBuddy(edtPortfolioFilter);

    model_ = new QStandardItemModel(0, int(OverviewTitles.size()), this);
    model_->setHorizontalHeaderLabels(OverviewTitles);
    auto* filter = new OverviewFilter(this);
    filter->setSourceModel(model_);
    filter->setSortRole(SortRole);
    filter_ = filter;
    tblPortfolio = new QTableView(this);
    tblPortfolio->setObjectName(QStringLiteral("tblPortfolio"));
    tblPortfolio->setAccessibleName(QStringLiteral("Ulazi svih zgrada"));
    tblPortfolio->setModel(filter_);
    tblPortfolio->setSortingEnabled(true);
    tblPortfolio->sortByColumn(BuildingColumn, Qt::AscendingOrder);
    tblPortfolio->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblPortfolio->setSelectionMode(QAbstractItemView::SingleSelection);
    tblPortfolio->setTabKeyNavigation(false);
    tblPortfolio->verticalHeader()->hide();
    tblPortfolio->horizontalHeader()->setStretchLastSection(true);
    tblPortfolio->installEventFilter(this);
    connect(tblPortfolio, &QAbstractItemView::doubleClicked, this, &PortfolioWindow::openCurrent);
    connect(edtPortfolioFilter, &QLineEdit::textChanged, this,
            [filter](const QString& text) { filter->setText(text); });

    edtPortfolioFind = new QLineEdit(this);
    edtPortfolioFind->setObjectName(QStringLiteral("edtPortfolioFind"));
    edtPortfolioFind->setClearButtonEnabled(true);
    edtPortfolioFind->setAccessibleName(QStringLiteral("Pronađi stanara ili ključ"));
    auto* lblFind = new QLabel(QStringLiteral("&Pronađi stanara ili ključ:"), this);
    lblFind->setBuddy(edtPortfolioFind);
    tblPortfolioFind = new QTableWidget(0, int(MatchTitles.size()), this);
    tblPortfolioFind->setObjectName(QStringLiteral("tblPortfolioFind"));
    tblPortfolioFind->setAccessibleName(QStringLiteral("Pronađeni stanari i ključevi"));
    tblPortfolioFind->setHorizontalHeaderLabels(MatchTitles);
    tblPortfolioFind->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPortfolioFind->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblPortfolioFind->setSelectionMode(QAbstractItemView::SingleSelection);
    tblPortfolioFind->setTabKeyNavigation(false);
    tblPortfolioFind->verticalHeader()->hide();
    tblPortfolioFind->horizontalHeader()->setStretchLastSection(true);
    tblPortfolioFind->installEventFilter(this);
    connect(edtPortfolioFind, &QLineEdit::returnPressed, this, &PortfolioWindow::findResidents);
    connect(tblPortfolioFind, &QAbstractItemView::doubleClicked, this,
            &PortfolioWindow::openCurrent);
    auto* btnPortfolioFind = new QPushButton(QStringLiteral("Pro&nađi"), this);
    btnPortfolioFind->setObjectName(QStringLiteral("btnPortfolioFind"));
    connect(btnPortfolioFind, &QPushButton::clicked, this, &PortfolioWindow::findResidents);

    auto* layout = new QGridLayout(this);
    layout->addWidget(lblFilter, 0, 0);
    layout->addWidget(edtPortfolioFilter, 0, 1, 1, 2);
    layout->addWidget(tblPortfolio, 1, 0, 1, 3);
    layout->addWidget(lblFind, 2, 0);
    layout->addWidget(edtPortfolioFind, 2, 1);
    layout->addWidget(btnPortfolioFind, 2, 2);
    layout->addWidget(tblPortfolioFind, 3, 0, 1, 3);
    layout->setRowStretch(1, 3);
    layout->setRowStretch(3, 1);
    setTabOrder(edtPortfolioFilter, tblPortfolio);
    setTabOrder(tblPortfolio, edtPortfolioFind);
    setTabOrder(edtPortfolioFind, btnPortfolioFind);
    setTabOrder(btnPortfolioFind, tblPortfolioFind);
    resize(900, 560);
}

void PortfolioWindow::refresh(const QString& dataFolder)
{
    folder_ = dataFolder;
    fillOverview(PortfolioOverview(dataFolder));
    if (!edtPortfolioFind->text().trimmed().isEmpty())
        findResidents();
}

void PortfolioWindow::fillOverview(const QList<BuildingOverview>& buildings)
{
    // The current row stays on its entrance when the figures are read again.
    const QModelIndex current = tblPortfolio->currentIndex();
    const QString currentKey =
        current.isValid() ? current.siblingAtColumn(BuildingColumn).data().toString() + u'\n' +
                                current.siblingAtColumn(EntranceColumn).data().toString()
                          : QString();
    model_->removeRows(0, model_->rowCount());
    for (const BuildingOverview& building : buildings) {
        const QString conflicts =
            building.conflicts.isEmpty() ? QString() : QString::number(building.conflicts.size());
        if (!building.error.isEmpty()) {
            QList<QStandardItem*> row = {
                cell(building.name), cell({}),
                cell(QStringLiteral("nije pročitan: %1").arg(building.error)),
                cell({}, QDateTime()), cell(conflicts, int(building.conflicts.size()))};
            for (QStandardItem* item : row)
                item->setData(building.path, PathRole);
            model_->appendRow(row);
            continue;
        }
        for (const EntranceOverview& entrance : building.entrances) {
            QString state = EntranceStateText(entrance);
            if (entrance.interrupted && entrance.kind != EntranceOverview::Kind::NeverWritten)
                state += QStringLiteral("; ") + InterruptedText(entrance);
            const QString last =
                entrance.lastAt.isValid()
                    ? entrance.lastAt.toString(QStringLiteral("dd.MM.yyyy. HH:mm")) +
                          (entrance.lastOperator.isEmpty()
                               ? QString()
                               : QStringLiteral(", ") + entrance.lastOperator)
                    : QString();
            QList<QStandardItem*> row = {cell(building.name), cell(entrance.name), cell(state),
                                         cell(last, entrance.lastAt),
                                         cell(conflicts, int(building.conflicts.size()))};
            const QColor colour = EntranceStateColour(entrance.kind, palette());
            for (QStandardItem* item : row) {
                item->setData(building.path, PathRole);
                if (entrance.kind != EntranceOverview::Kind::InLine)
                    item->setBackground(colour);
            }
            model_->appendRow(row);
        }
    }
    tblPortfolio->resizeColumnsToContents();
    for (int row = 0; row < filter_->rowCount(); ++row) {
        const QModelIndex index = filter_->index(row, BuildingColumn);
        if (index.data().toString() + u'\n' +
                index.siblingAtColumn(EntranceColumn).data().toString() ==
            currentKey) {
            tblPortfolio->setCurrentIndex(index);
            return;
        }
    }
    if (filter_->rowCount() > 0)
        tblPortfolio->setCurrentIndex(filter_->index(0, BuildingColumn));
}

void PortfolioWindow::findResidents()
{
    const QString text = edtPortfolioFind->text().trimmed();
    tblPortfolioFind->setRowCount(0);
    if (text.isEmpty() || folder_.isEmpty())
        return;
    const QList<PortfolioMatch> found = FindInPortfolio(folder_, text, nullptr);
    tblPortfolioFind->setRowCount(int(found.size()));
    const QString registers = folder_ + u'/' + RegistersFolderName + u'/';
    for (int row = 0; row < found.size(); ++row) {
        const QStringList& fields = found[row].fields;
        for (int column = 0; column < fields.size() && column < MatchTitles.size(); ++column) {
            auto* item = new QTableWidgetItem(fields[column]);
            item->setData(PathRole, registers + found[row].building + QStringLiteral(".csv"));
            tblPortfolioFind->setItem(row, column, item);
        }
    }
    tblPortfolioFind->resizeColumnsToContents();
    if (!found.isEmpty())
        tblPortfolioFind->setCurrentCell(0, 0);
}

void PortfolioWindow::openCurrent()
{
    const QAbstractItemView* view = tblPortfolioFind->hasFocus()
                                        ? static_cast<QAbstractItemView*>(tblPortfolioFind)
                                        : tblPortfolio;
    const QString path = view->currentIndex().data(PathRole).toString();
    if (!path.isEmpty())
        emit openRequested(path);
}

bool PortfolioWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
