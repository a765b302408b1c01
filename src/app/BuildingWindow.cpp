/*
 * Shows the building's keys in a window of two tables that act as one grid: ID and owner stay put
 * on the left, the other columns scroll on the right. Both tables read one filter proxy over the
 * shared register model and share one selection model, so a search, a current row or a vertical
 * scroll applies to both. Commands and clicks on checks map the grid row back to the register's
 * row, call the model and show the refusal it answers with, if any. The model's signals in turn
 * refresh title, commands and column widths. Adding and editing stay disabled until setKeyDevice
 * has been called.
 */
#include "app/BuildingWindow.h"

#include "app/RegisterHistory.h"
#include "common/Feedback.h"
#include "keys/KeyFilter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>

namespace {

// The least width, in pixels, of an entrance column: a header that asks for 140 gets 140, one that
// asks for 90 still gets 118.
constexpr int EntranceColumnWidth = 118;
const QString RegisterFilter = QStringLiteral("Registar zgrade (*.csv)");

// The rows whose ID or owner holds the search text as the main window's search finds it.
class BuildingSearch : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setSearchText(const QString& text)
    {
        // Blanks around the typed text do not count, so a text of blanks alone searches like an
        // empty one.
        text_ = text.trimmed();
        // The proxy keeps the rows it accepted until told otherwise; without this call the grid
        // would go on showing the result of the former text.
        invalidateRowsFilter();
    }

protected:
    // The row is one of the register, not of the grid, so its cells are read from the source
    // model. They are compared as displayed, and a match in either column is enough; apartment,
    // note and entrances are not searched.
    bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override
    {
        const auto text = [&](int column) {
            return sourceModel()->index(sourceRow, column).data().toString();
        };
        return SearchTextMatches(text(BuildingRegisterModel::KeyIdColumn), text_) ||
               SearchTextMatches(text(BuildingRegisterModel::OwnerColumn), text_);
    }

private:
    QString text_;
};

// An entrance cell steps to its next state on a click on its check or on Space, in the
// register's order (NextEntranceState) rather than the check's own.
class EntranceCellDelegate : public QStyledItemDelegate
{
public:
    // The delegate writes nothing itself. The callback gets the index as the view has it, here a
    // row of the filter proxy, and has to map it before it changes the register.
    EntranceCellDelegate(std::function<void(const QModelIndex&)> step, QObject* parent)
        : QStyledItemDelegate(parent), step_(std::move(step))
    {
    }

protected:
    // Decides which events step a cell: a key press at once, a mouse click on its release. True
    // tells the view that the event is used up, false leaves it to the view. A step counts as
    // handled even when the register refuses it, since the callback shows the refusal itself.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Cells without the checkable flag keep Qt's own handling.
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Space and Select are the keys with which Qt's own delegate toggles a check; other
            // keys, such as the arrows, go back to the view.
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            break;
        }
        // A press on the check is used up without a step, because the release that follows makes
        // it. One click therefore steps once, and a double-click, which arrives as press, release,
        // double-click, release, steps twice.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return onCheck(option, index, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            // A release beside the check, or of another button than the left, changes nothing, so
            // a click elsewhere in the cell only selects it.
            if (!onCheck(option, index, static_cast<QMouseEvent*>(event)))
                return false;
            break;
        default:
            return false;
        }
        step_(index);
        return true;
    }

private:
    // Asks the style where it draws the check in this cell and tests the mouse position against
    // that rectangle. Both are in the coordinates of the view's viewport.
    bool onCheck(const QStyleOptionViewItem& option, const QModelIndex& index,
                 const QMouseEvent* mouse) const
    {
        QStyleOptionViewItem cell(option);
        // Has to come before the style is asked: it enters the cell's check and text into the
        // copied option, and without them the style would find no check to measure.
        initStyleOption(&cell, index);
        const QWidget* view = option.widget;
        const QStyle* style = view ? view->style() : QApplication::style();
        const QRect check =
            style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &cell, view);
        return mouse->button() == Qt::LeftButton && check.contains(mouse->position().toPoint());
    }

    std::function<void(const QModelIndex&)> step_;
};

// Names a key in the questions to the operator: key 01AB of Ana gives "01AB (Ana)", without an
// owner just "01AB". Both values go into one arg call, so an owner's name that holds "%1" or "%2"
// is not taken for a placeholder.
QString keyWithOwner(const RegisterKey& key)
{
    return key.owner.isEmpty() ? key.keyId : QStringLiteral("%1 (%2)").arg(key.keyId, key.owner);
}

} // namespace

// The order matters. The commands are made before createViews, because the start cell set there
// can change the current row and so run updateCommands, which touches the actions. The final
// updateCommands in turn needs the views, as it asks their selection for the current row.
BuildingWindow::BuildingWindow(BuildingRegisterModel& model, RegisterHistory& history,
                               Feedback& feedback, QWidget* parent)
    : QMainWindow(parent, Qt::Window), model_(model), feedback_(feedback)
{
    setObjectName(QStringLiteral("BuildingWindow"));
    // Qt leaves this window out when it decides whether the last window has closed, so an open
    // register window does not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    actBuildingAddKey = newCommand("actBuildingAddKey", QStringLiteral("&Dodaj ključ…"),
                                   Qt::Key_Insert, &BuildingWindow::actBuildingAddKeyExecute);
    actBuildingEditKey = newCommand("actBuildingEditKey", QStringLiteral("&Izmeni…"), Qt::Key_F2,
                                    &BuildingWindow::actBuildingEditKeyExecute);
    actBuildingRemoveKey =
        newCommand("actBuildingRemoveKey", QStringLiteral("Iz&briši iz registra"), Qt::Key_Delete,
                   &BuildingWindow::actBuildingRemoveKeyExecute);
    actBuildingLostKey =
        newCommand("actBuildingLostKey", QStringLiteral("&Prijavi gubitak…"),
                   QKeySequence(Qt::CTRL | Qt::Key_G), &BuildingWindow::actBuildingLostKeyExecute);
    actBuildingReplaceKey = newCommand("actBuildingReplaceKey", QStringLiteral("&Zameni ključ…"),
                                       QKeySequence(Qt::CTRL | Qt::Key_R),
                                       &BuildingWindow::actBuildingReplaceKeyExecute);
    actBuildingAddEntrance = newCommand("actBuildingAddEntrance", QStringLiteral("Dodaj &ulaz…"),
                                        QKeySequence(Qt::CTRL | Qt::Key_N),
                                        &BuildingWindow::actBuildingAddEntranceExecute);
    // No handler is passed, since actBuildingSaveExecute returns bool and newCommand takes only
    // void methods; the lambda in the next statement drops the result.
    actBuildingSave =
        newCommand("actBuildingSave", QStringLiteral("&Sačuvaj"), QKeySequence::Save, nullptr);
    connect(actBuildingSave, &QAction::triggered, this, [this] { actBuildingSaveExecute(); });
    actBuildingUndo = history.newUndoAction(this);
    actBuildingUndo->setObjectName(QStringLiteral("actBuildingUndo"));
    actBuildingRedo = history.newRedoAction(this);
    actBuildingRedo->setObjectName(QStringLiteral("actBuildingRedo"));

    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Registar"));
    QToolBar* tools = addToolBar(QStringLiteral("Registar"));
    tools->setObjectName(QStringLiteral("tbBuilding"));
    tools->setMovable(false);
    for (QAction* command :
         {actBuildingAddKey, actBuildingEditKey, actBuildingRemoveKey, actBuildingLostKey,
          actBuildingReplaceKey, actBuildingAddEntrance, actBuildingSave}) {
        menu->addAction(command);
        tools->addAction(command);
    }
    menu->addSeparator();
    menu->addAction(actBuildingUndo);
    menu->addAction(actBuildingRedo);
    createViews();
    connect(&model_, &BuildingRegisterModel::modifiedChanged, this, &BuildingWindow::showTitle);
    // On a reset the selection model loses its current cell without emitting currentRowChanged, so
    // the commands have to be brought up to date here as well as the title.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        showTitle();
        updateCommands();
    });
    resize(StartWidth, StartHeight);
    showTitle();
    updateCommands();
}

// Makes a command owned by the window. With a null execute nothing is connected, and the caller
// has to connect the action itself.
QAction* BuildingWindow::newCommand(const char* name, const QString& caption,
                                    const QKeySequence& shortcut, void (BuildingWindow::*execute)())
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    // The shortcut works only while this window is the active one, so plain keys such as Insert
    // and Delete do not reach the register from another window.
    action->setShortcutContext(Qt::WindowShortcut);
    // The ampersand marks the menu's access key and would show up in a tooltip: "&Izmeni…" becomes
    // "Izmeni…".
    action->setToolTip(QString(caption).remove(u'&'));
    if (execute)
        connect(action, &QAction::triggered, this, execute);
    return action;
}

// Gives both tables the same proxy and hides in each the columns that the other shows. Row n is
// thus the same key left and right, and column numbers agree with the register model's, since the
// proxy filters rows only.
void BuildingWindow::createViews()
{
    search_ = new BuildingSearch(this);
    search_->setSourceModel(&model_);
    auto* central = new QWidget(this);
    auto* searchLabel = new QLabel(QStringLiteral("Pre&traga:"), central);
    edtBuildingSearch = new QLineEdit(central);
    edtBuildingSearch->setObjectName(QStringLiteral("edtBuildingSearch"));
    edtBuildingSearch->setAccessibleName(QStringLiteral("Pretraga"));
    edtBuildingSearch->setClearButtonEnabled(true);
    searchLabel->setBuddy(edtBuildingSearch);
    connect(edtBuildingSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The member has the base type because BuildingSearch is known only in this source file;
        // the cast holds as long as search_ is created as one above.
        static_cast<BuildingSearch*>(search_)->setSearchText(text);
    });

    fixedView_ = new QTableView(central);
    entranceView_ = new QTableView(central);
    fixedView_->setObjectName(QStringLiteral("tvBuildingKeys"));
    entranceView_->setObjectName(QStringLiteral("tvBuildingEntrances"));
    fixedView_->setAccessibleName(QStringLiteral("Ključevi zgrade: ID i vlasnik"));
    entranceView_->setAccessibleName(QStringLiteral("Ključevi zgrade: stan, ulazi i napomena"));
    auto* cells = new EntranceCellDelegate(
        [this](const QModelIndex& cell) {
            // A filtered grid counts its own rows: when the search leaves the register's rows 2
            // and 7, grid row 1 is register row 7. Stepping by the grid row would change another
            // key.
            const QModelIndex source = search_->mapToSource(cell);
            RegisterAccepted(
                feedback_,
                model_.stepEntranceCell(source.row(), model_.entranceOfColumn(source.column())));
        },
        this);
    for (QTableView* view : {fixedView_, entranceView_}) {
        view->setModel(search_);
        view->setItemDelegate(cells);
        view->installEventFilter(this);
        view->setSelectionBehavior(QAbstractItemView::SelectItems);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        // No cell opens an editor. The delegate still gets keys and clicks, so the checks keep
        // working.
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->verticalHeader()->hide();
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        view->horizontalHeader()->setHighlightSections(false);
        view->setWordWrap(false);
    }
    // Has to follow setModel, which gives each view a new selection model of its own. From here on
    // both have one current cell, which may lie in a column that one of them hides; showCurrentIn
    // deals with that.
    entranceView_->setSelectionModel(fixedView_->selectionModel());
    fixedView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row stands at the same height in both views only while their rows begin and end at
    // the same height: both keep a horizontal scroll bar, and their headers are as high.
    fixedView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    entranceView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // This bar only takes up height, as the view is made exactly as wide as its two columns.
    fixedView_->horizontalScrollBar()->setEnabled(false);
    // The two connections do not chase each other: a scroll bar emits valueChanged only when its
    // value really changes, so the echo ends at once. The left bar is hidden but still holds the
    // position.
    connect(entranceView_->verticalScrollBar(), &QScrollBar::valueChanged,
            fixedView_->verticalScrollBar(), &QScrollBar::setValue);
    connect(fixedView_->verticalScrollBar(), &QScrollBar::valueChanged,
            entranceView_->verticalScrollBar(), &QScrollBar::setValue);
    // The shared selection model reports moves in either view. Moving along a row emits nothing,
    // and no command depends on the column.
    connect(fixedView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &BuildingWindow::updateCommands);
    // Only the left view edits on a double-click; on the right a double-click may be two steps of
    // a check. This path bypasses the action and its enabled state, so openKeyDialog checks for
    // the device again.
    connect(fixedView_, &QTableView::doubleClicked, this,
            &BuildingWindow::actBuildingEditKeyExecute);
    // The grid starts on the first key's ID, also after another register came.
    const auto startCell = [this] {
        if (!fixedView_->currentIndex().isValid() && search_->rowCount() > 0)
            fixedView_->setCurrentIndex(search_->index(0, BuildingRegisterModel::KeyIdColumn));
    };
    connect(search_, &QAbstractItemModel::modelReset, this, startCell);
    // An empty grid has no cell to start on. The first key added, or a search that finds rows
    // again, arrives as inserted rows.
    connect(search_, &QAbstractItemModel::rowsInserted, this, startCell);

    // Divides the columns between the views and sets their widths, again for each register, since
    // the number of entrances may differ.
    const auto showColumns = [this] {
        for (int column = 0; column < model_.columnCount(); ++column) {
            const bool fixed = column < BuildingRegisterModel::ApartmentColumn;
            fixedView_->setColumnHidden(column, !fixed);
            entranceView_->setColumnHidden(column, fixed);
            if (model_.entranceOfColumn(column) >= 0)
                entranceView_->setColumnWidth(
                    column, qMax(EntranceColumnWidth,
                                 entranceView_->horizontalHeader()->sectionSizeHint(column)));
        }
        fixedView_->setColumnWidth(BuildingRegisterModel::KeyIdColumn, 150);
        fixedView_->setColumnWidth(BuildingRegisterModel::OwnerColumn, 190);
        entranceView_->setColumnWidth(BuildingRegisterModel::ApartmentColumn, 60);
        entranceView_->horizontalHeader()->setStretchLastSection(true);
        // Exactly both columns and the frame on either side: 342 pixels with a frame of 1. The row
        // header and the vertical scroll bar are off and need no room.
        fixedView_->setFixedWidth(150 + 190 + 2 * fixedView_->frameWidth());
        matchHeaderHeights();
    };
    // The proxy was connected to the model earlier, so at a reset it and the views already know
    // the new columns when this runs.
    connect(&model_, &QAbstractItemModel::modelReset, this, showColumns);
    // A header's state text changes its width.
    connect(&model_, &QAbstractItemModel::headerDataChanged, this, showColumns);
    showColumns();

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(edtBuildingSearch, 1);
    auto* views = new QHBoxLayout;
    views->setSpacing(0);
    views->addWidget(fixedView_);
    views->addWidget(entranceView_, 1);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(searchRow);
    layout->addLayout(views, 1);
    setCentralWidget(central);
    // A register that was loaded before the window was made sends no signal any more, so the start
    // cell is set once by hand.
    startCell();
}

// Sees the keys of both grids before they do. A key that gridKeyPress handles stops here; a focus
// change is only noted and goes on to the view.
bool BuildingWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* view = qobject_cast<QTableView*>(watched);
    if (view && (view == fixedView_ || view == entranceView_)) {
        if (event->type() == QEvent::KeyPress &&
            gridKeyPress(view, *static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::FocusIn)
            showCurrentIn(view);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool BuildingWindow::gridKeyPress(QTableView* view, const QKeyEvent& key)
{
    // Keys held with Shift, Ctrl or Alt stay with the view. The keypad flag is let through because
    // Enter on the numeric keypad carries it.
    if (key.modifiers() & ~Qt::KeypadModifier)
        return false;
    const QModelIndex current = view->currentIndex();
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Going through the action respects its state: while editing is disabled, Enter is used up
        // but opens nothing.
        actBuildingEditKey->trigger();
        return true;
    case Qt::Key_Right:
        // Owner is the left view's last column, and the view itself would stop there. Only from
        // that cell does Right cross over to the apartment in the same row; with no current cell
        // the column is -1 and the key is left alone.
        if (view != fixedView_ || current.column() != BuildingRegisterModel::OwnerColumn)
            return false;
        moveToView(entranceView_, current.siblingAtColumn(BuildingRegisterModel::ApartmentColumn));
        return true;
    case Qt::Key_Left:
        if (view != entranceView_ || current.column() != BuildingRegisterModel::ApartmentColumn)
            return false;
        moveToView(fixedView_, current.siblingAtColumn(BuildingRegisterModel::OwnerColumn));
        return true;
    default:
        return false;
    }
}

void BuildingWindow::moveToView(QTableView* view, const QModelIndex& cell)
{
    // The cell is set before the focus, so that showCurrentIn, run by the focus event, finds a
    // visible current cell and leaves it as it is.
    view->setCurrentIndex(cell);
    view->setFocus(Qt::OtherFocusReason);
    view->scrollTo(cell);
}

// Keeps the keyboard on a cell that can be seen. When the shared current cell lies in a column
// hidden in this view, it moves within its row to the column next to the divide: from any entrance
// to the owner on the left, from the ID to the apartment on the right.
void BuildingWindow::showCurrentIn(QTableView* view)
{
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || !view->isColumnHidden(current.column()))
        return;
    const int column = view == fixedView_ ? BuildingRegisterModel::OwnerColumn
                                          : BuildingRegisterModel::ApartmentColumn;
    view->setCurrentIndex(current.siblingAtColumn(column));
}

// The entrance headers have a second line, the state, which ID and owner lack.
void BuildingWindow::matchHeaderHeights()
{
    QHeaderView* fixed = fixedView_->horizontalHeader();
    QHeaderView* entrances = entranceView_->horizontalHeader();
    // Hints of 24 and 40 make both headers 40 high. The hints are asked rather than the present
    // heights, so the headers can also become lower again.
    const int height = qMax(fixed->sizeHint().height(), entrances->sizeHint().height());
    fixed->setFixedHeight(height);
    entrances->setFixedHeight(height);
}

// Gives the register's row, not the grid's, whichever view has the focus; -1 when there is no
// current cell.
int BuildingWindow::currentRow() const
{
    const QModelIndex current = fixedView_->selectionModel()->currentIndex();
    return current.isValid() ? search_->mapToSource(current).row() : -1;
}

// Removing, reporting a loss and replacing need a current key, adding needs the key device,
// editing needs both. Saving and adding an entrance are never disabled here.
void BuildingWindow::updateCommands()
{
    const bool row = currentRow() >= 0;
    for (QAction* command : {actBuildingRemoveKey, actBuildingLostKey, actBuildingReplaceKey})
        command->setEnabled(row);
    actBuildingAddKey->setEnabled(keyDevice_.has_value());
    actBuildingEditKey->setEnabled(row && keyDevice_);
}

// An edited register in Lipa.csv gives "Registar zgrade — Lipa.csv *"; one without a file yet is
// called "novi registar".
void BuildingWindow::showTitle()
{
    const QString name = model_.path().isEmpty() ? QStringLiteral("novi registar")
                                                 : QFileInfo(model_.path()).fileName();
    setWindowTitle(QStringLiteral("Registar zgrade — %1%2")
                       .arg(name, model_.isModified() ? QStringLiteral(" *") : QString()));
}

void BuildingWindow::setKeyDevice(const BuildingKeyDevice& device)
{
    // The struct holds a reference and so cannot be assigned; emplace builds it anew, also on a
    // second call.
    keyDevice_.emplace(device);
    updateCommands();
}

void BuildingWindow::openKeyDialog(int row)
{
    if (!keyDevice_)
        return;
    auto* dialog = new BuildingKeyDialog(model_, *keyDevice_, feedback_, row);
    // The dialog is shown without waiting, so its result comes through this signal, with a row of
    // the register.
    connect(dialog, &BuildingKeyDialog::keyStored, this, &BuildingWindow::showRow);
    // The keyboard goes on in the grid, on the row added or changed.
    connect(dialog, &QDialog::finished, fixedView_, [this] { fixedView_->setFocus(); });
    dialog->show();
}

void BuildingWindow::showRow(int row)
{
    // Stays in the current column, so that after a dialog the operator goes on where he was;
    // without a current cell it takes the first column.
    const QModelIndex current = fixedView_->currentIndex();
    fixedView_->setCurrentIndex(search_->mapFromSource(
        model_.index(row, current.isValid() ? search_->mapToSource(current).column() : 0)));
}

void BuildingWindow::actBuildingAddKeyExecute()
{
    openKeyDialog(-1);
}

void BuildingWindow::actBuildingEditKeyExecute()
{
    // The check matters: the dialog takes -1 as a new key, so editing without a current row would
    // otherwise start adding one.
    if (const int row = currentRow(); row >= 0)
        openKeyDialog(row);
}

void BuildingWindow::actBuildingRemoveKeyExecute()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // Only the register changes here; the question says that the entrances follow at their next
    // upload.
    if (feedback_.confirm(Feedback::Box::Plain,
                          QStringLiteral("Da li želite da ključ %1 izbrišete iz registra zgrade?"
                                         "\rKljuč će biti obrisan na svim ulazima pri sledećem "
                                         "upisu.")
                              .arg(keyWithOwner(model_.reg().keys[row]))))
        RegisterAccepted(feedback_, model_.removeKey(row));
}

void BuildingWindow::actBuildingLostKeyExecute()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (feedback_.confirm(Feedback::Box::Plain,
                          QStringLiteral("Da li želite da prijavite gubitak ključa %1?\rKljuč će "
                                         "biti isključen na svim ulazima pri sledećem upisu.")
                              .arg(keyWithOwner(model_.reg().keys[row]))))
        RegisterAccepted(feedback_, model_.reportLost(row, QDate::currentDate()));
}

// A replacement is a reported loss with the new key's ID as a third argument. A cancelled box or
// an ID of blanks alone does nothing, not even report the loss.
void BuildingWindow::actBuildingReplaceKeyExecute()
{
    const int row = currentRow();
    if (row < 0)
        return;
    bool ok = false;
    const QString replacement = QInputDialog::getText(
        this, QStringLiteral("Zameni ključ"),
        QStringLiteral("ID novog ključa za %1:").arg(keyWithOwner(model_.reg().keys[row])),
        QLineEdit::Normal, {}, &ok);
    if (ok && !replacement.trimmed().isEmpty())
        RegisterAccepted(feedback_,
                         model_.reportLost(row, QDate::currentDate(), replacement.trimmed()));
}

void BuildingWindow::actBuildingAddEntranceExecute()
{
    bool ok = false;
    const QString name = QInputDialog::getText(
        this, QStringLiteral("Dodaj ulaz"), QStringLiteral("Naziv ulaza (identifikacija uređaja):"),
        QLineEdit::Normal, {}, &ok);
    // The name goes on as typed, even when empty; it is addEntrance that accepts or refuses it.
    if (ok)
        RegisterAccepted(feedback_, model_.addEntrance(name));
}

// A register without a file asks for a name first. Cancelling there returns false without a
// message, a failed write returns false after showing its reason; callers must take both as not
// saved.
bool BuildingWindow::actBuildingSaveExecute()
{
    QString path = model_.path();
    if (path.isEmpty()) {
        path = feedback_.saveFileName(QStringLiteral("Sačuvaj registar zgrade"), RegisterFilter,
                                      folder_, QStringLiteral("Registar zgrade.csv"));
        if (path.isEmpty())
            return false;
    }
    QString reason;
    if (model_.save(&reason, path))
        return true;
    feedback_.show(Feedback::Box::Error,
                   QStringLiteral("Registar zgrade nije sačuvan: %1").arg(reason));
    return false;
}

bool BuildingWindow::settleUnsavedEdits()
{
    return SettleUnsavedEdits(
        model_,
        [this] {
            switch (
                QMessageBox::question(this, windowTitle(), UnsavedEditsQuestion,
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
            case QMessageBox::Yes:
                // After a successful save the edits are in the file, so the answer is Discard:
                // nothing is left to lose. A cancelled or failed save becomes Cancel and keeps the
                // register open with its edits.
                return actBuildingSaveExecute() ? UnsavedAnswer::Discard : UnsavedAnswer::Cancel;
            case QMessageBox::No:
                return UnsavedAnswer::Discard;
            // Escape or closing the box counts as Cancel too.
            default:
                return UnsavedAnswer::Cancel;
            }
        },
        nullptr);
}
