/*
 * Builds the window's parts, called once from the constructor: the commands first, then the tool
 * bar, the menus, the content and the status bar. A command is a QAction owned by the window;
 * where a button or menu entry needs its own caption, hint or shortcut, controlFor makes a second
 * action that follows the command's enabled state and triggers it, so the handlers hang on the
 * command alone. In the content, the search field feeds keyFilter_, the grid shows that filter,
 * and the current row travels both ways between the grid and the key table. createContent reads
 * the tool bar, which has to exist by then.
 */
#include "gui/main/MainWindow.h"

#include "gui/common/Pictures.h"
#include "gui/device/SummaryTreeFit.h"
#include "gui/keys/KeyGrid.h"
#include "gui/main/BuildingControl.h"
#include "gui/main/SharingControl.h"
#include "gui/main/ToolBarCaptionFit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

constexpr int ToolSeparatorWidth = 8;
constexpr int TreeWidth = 293;
// The widest the tree gets for the longest summary, so that the key grid keeps its room.
constexpr int TreeLargestWidth = 460;
constexpr int TreeIndentation = 35;
constexpr int GaugeHeight = 19;
constexpr int ContentTop = 64; // the tree and the search field start here, below the tool bar
constexpr int SearchFieldWidth = 300;
// The least height: a version panel 15 high keeps the bar at 19, one 22 high makes it 24.
constexpr int StatusBarHeight = 19;
constexpr int VersionPanelWidth = 30;
const QString VersionPanelText = QStringLiteral("   v1.08");

// A hint is "short|long": the short text is the tool tip, the long one goes to the status bar.
void applyHint(QAction* action, const QString& hint)
{
    // An empty hint leaves the tips alone, so that a control keeps those copied from its command.
    if (hint.isEmpty())
        return;
    // In "Oslobodi|Prekini vezu sa uređajem" the bar is at 8: the first 8 characters become the
    // tool tip and those from 9 on the status tip. A hint without a bar, such as "File related
    // commands", serves as both.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// The summary tree is always fully expanded: it draws the lines between parent and child nodes,
// and no expand or collapse buttons.
class TreeLinesStyle : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorBranch) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QRect cell = option->rect;
        const QPoint middle = cell.center();
        // The painter goes on to draw the rest of the tree, so the dotted pen must not stay set on
        // it.
        painter->save();
        painter->setPen(QPen(option->palette.color(QPalette::Dark), 1, Qt::DotLine));
        // Qt asks for one cell per indentation level of a row. In a cell 35 wide and 20 high with
        // its corner at (0, 0), the middle is (17, 9): a node's own cell gets a line from the top
        // to the middle and from there to the right edge.
        if (option->state & State_Item) {
            painter->drawLine(middle.x(), cell.top(), middle.x(), middle.y());
            painter->drawLine(middle.x(), middle.y(), cell.right(), middle.y());
        }
        // With a sibling further down, the upright runs on from the middle to the bottom. A cell
        // without State_Item belongs to an ancestor's level; there the line takes the whole
        // height, or the cell stays blank when that ancestor is the last of its siblings.
        if (option->state & State_Sibling)
            painter->drawLine(middle.x(), option->state & State_Item ? middle.y() : cell.top(),
                              middle.x(), cell.bottom());
        painter->restore();
    }
};

} // namespace

// ---- construction ------------------------------------------------------------------------

QAction* TmainForm::newCommand(const char* name, const QString& caption, const QString& category,
                               const QString& hint, const QKeySequence& shortcut)
{
    // The name picks the picture and becomes the object name, from which controlFor builds the
    // names of the command's controls.
    auto* command = new QAction(CommandPicture(QLatin1String(name)), caption, this);
    command->setObjectName(QLatin1String(name));
    command->setProperty("category", category);
    command->setShortcut(shortcut);
    applyHint(command, hint);
    // Added to the window so that its shortcut works wherever its controls are.
    addAction(command);
    return command;
}

// Makes an action that stands in for the command at one place. An empty caption or hint in own
// leaves the command's in force; the shortcut is not inherited, because Qt treats a key set on two
// actions as ambiguous and triggers neither. The control "menu" of actConnect is named
// "actConnect_menu".
QAction* TmainForm::controlFor(QAction* command, const char* control, const ControlText& own)
{
    auto* action =
        new QAction(command->icon(), own.caption.isEmpty() ? command->text() : own.caption, this);
    action->setObjectName(command->objectName() + QLatin1Char('_') + QLatin1String(control));
    action->setToolTip(command->toolTip());
    action->setStatusTip(command->statusTip());
    applyHint(action, own.hint);
    action->setShortcut(own.shortcut);
    // enabledChanged reports changes only, so the present state is copied first.
    action->setEnabled(command->isEnabled());
    connect(command, &QAction::enabledChanged, action, &QAction::setEnabled);
    // Triggering the command rather than a handler keeps one path: a disabled command ignores it.
    connect(action, &QAction::triggered, command, &QAction::trigger);
    return action;
}

// Has to run before any control is made, since controlFor copies text, tips and state from the
// commands.
void TmainForm::createCommands()
{
    const QString connectCategory = QStringLiteral("Connect");
    const QString keysCategory = QStringLiteral("Keys");
    const QString fileCategory = QStringLiteral("File");

    actConnect = newCommand(
        "actConnect", QStringLiteral("Poveži"), connectCategory,
        QStringLiteral("Povezivanje|Povezivanje sa uredjajem (uredjaj mora biti povezan USB "
                       "kablom na racunar)"),
        QKeySequence(Qt::CTRL | Qt::Key_L));
    actDisconnect = newCommand("actDisconnect", QStringLiteral("Oslobodi"), connectCategory,
                               QStringLiteral("Oslobodi|Prekini vezu sa uređajem"));
    actChangeIdentification = newCommand("actChangeIdentification",
                                         QStringLiteral("Identifikacija"), connectCategory, {});
    actSettings = newCommand("actSettings", QStringLiteral("Podešavanja"), keysCategory,
                             QStringLiteral("Podešavanja|Podesavanje načina rada uredjaja"));
    actChangeMasters =
        newCommand("actChangeMasters", QStringLiteral("Promena mastera"), connectCategory, {});
    actChangePassword =
        newCommand("actChangePassword", QStringLiteral("Promena lozinke"), connectCategory, {});
    actKeysAddNew = newCommand("actKeysAddNew", QStringLiteral("&Dodaj novi"), keysCategory,
                               QStringLiteral("Dodaj novi|Dodaj novi kljuc"));
    actKeysEditOwner = newCommand("actKeysEditOwner", QStringLiteral("Izm&eni"), keysCategory,
                                  QStringLiteral("Izmeni|Izmeni podatke o vlasniku"));
    actKeysDeleteOne =
        newCommand("actKeysDeleteOne", QStringLiteral("&Izbrisi jedan"), keysCategory,
                   QStringLiteral("Izbrisi jedan|Izbrisi oznaceni kljuc"));
    actKeysDeleteAll =
        newCommand("actKeysDeleteAll", QStringLiteral("Izbrisi &sve"), keysCategory, {});
    actKeyChangeStatus =
        newCommand("actKeyChangeStatus", QStringLiteral("Promena statusa"), keysCategory, {});
    actWriteKeysTable =
        newCommand("actWriteKeysTable", QStringLiteral("Upiši u uređaj"), keysCategory, {});
    actFileImport = newCommand("actFileImport", QStringLiteral("Uvezi ključeve u listu"),
                               fileCategory, QStringLiteral("Open|Open a file"));
    actFileExport = newCommand("actFileExport", QStringLiteral("Sačuvaj listu"), fileCategory,
                               QStringLiteral("Sačuvaj|Sačuvaj listu ključeva"));
    actFilePrint = newCommand("actFilePrint", QStringLiteral("Štampaj listu…"), fileCategory,
                              QStringLiteral("Štampaj|Štampaj registar ključeva po stanovima"),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    // Printing follows the row count rather than the session state, so it is available whenever
    // the table holds a row. The table is still empty here, hence the disabled start.
    actFilePrint->setEnabled(false);
    connect(&cdsKeysTable, &KeyTable::rowCountChanged, actFilePrint,
            [this](int rows) { actFilePrint->setEnabled(rows > 0); });
    actFileExit =
        newCommand("actFileExit", QStringLiteral("Izlaz"), fileCategory,
                   QStringLiteral("Izlaz|Izlaz iz programa"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    actHelpAbout = newCommand(
        "actHelpAbout", QStringLiteral("&O programu..."), QStringLiteral("Help"),
        QStringLiteral("About|Shows the program's icon, product name and version number"));

    // Handlers are connected to the commands alone; buttons, menu entries and shortcuts reach them
    // through the command.
    connect(actConnect, &QAction::triggered, this, &TmainForm::actConnectExecute);
    connect(actDisconnect, &QAction::triggered, this, &TmainForm::actDisconnectExecute);
    connect(actChangeIdentification, &QAction::triggered, this,
            &TmainForm::actChangeIdentificationExecute);
    connect(actSettings, &QAction::triggered, this, &TmainForm::actSettingsExecute);
    connect(actChangeMasters, &QAction::triggered, this, &TmainForm::actChangeMastersExecute);
    connect(actChangePassword, &QAction::triggered, this, &TmainForm::actChangePasswordExecute);
    connect(actWriteKeysTable, &QAction::triggered, this, &TmainForm::actWriteKeysTableExecute);
    connect(actKeysAddNew, &QAction::triggered, this, &TmainForm::actKeysAddNewExecute);
    connect(actKeysEditOwner, &QAction::triggered, this, &TmainForm::actKeysEditOwnerExecute);
    connect(actKeysDeleteOne, &QAction::triggered, this, &TmainForm::actKeysDeleteOneExecute);
    connect(actKeysDeleteAll, &QAction::triggered, this, &TmainForm::actKeysDeleteAllExecute);
    connect(actKeyChangeStatus, &QAction::triggered, this, &TmainForm::actKeyChangeStatusExecute);
    connect(actFileImport, &QAction::triggered, this, &TmainForm::actFileImportExecute);
    connect(actFileExport, &QAction::triggered, this, &TmainForm::actFileExportExecute);
    connect(actFilePrint, &QAction::triggered, this, &TmainForm::actFilePrintExecute);
    connect(actFileExit, &QAction::triggered, this, &TmainForm::actFileExitExecute);
    connect(actHelpAbout, &QAction::triggered, this, &TmainForm::actHelpAboutExecute);
}

void TmainForm::createToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    // The context menu that Qt gives a main window would let the user hide the tool bar.
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar->setIconSize(QSize(ToolIconSize, ToolIconSize));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Buttons and separators stand side by side; their own widths make the gaps.
    ToolBar->layout()->setSpacing(0);
    ToolBar->layout()->setContentsMargins(0, 0, 0, 0);
    addToolBar(Qt::TopToolBarArea, ToolBar);

    // Two separators of 8 make a gap of 16 pixels between groups, one makes 8.
    const auto separators = [this](int count) {
        for (int i = 0; i < count; ++i)
            ToolBar->widgetForAction(ToolBar->addSeparator())->setFixedWidth(ToolSeparatorWidth);
    };
    const auto buttons = [this](const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            ToolBar->addAction(action);
            // The button exists only once the action is in the tool bar, so it is fetched after
            // addAction.
            QWidget* button = ToolBar->widgetForAction(action);
            button->setFixedSize(ToolButtonSize);
            // Reached with Tab and pressed with Space or Enter, like any other button.
            button->setFocusPolicy(Qt::TabFocus);
            button->installEventFilter(this);
        }
    };

    separators(2);
    // Where a button's hint differs from the command's, a control stands in; the other commands
    // are placed as they are, and their buttons follow their state directly.
    buttons({controlFor(actConnect, "button",
                        {{},
                         QStringLiteral("Povezivanje|Povezivanje sa uređajem (uređaj mora biti "
                                        "povezan USB kablom na računar)"),
                         {}}),
             actDisconnect});
    separators(2);
    buttons(
        {actChangeIdentification,
         controlFor(actSettings, "button",
                    {{}, QStringLiteral("Podešavanja|Podešavanje parametara rada uređaja"), {}}),
         actChangeMasters, actChangePassword});
    separators(2);
    buttons({controlFor(actKeysAddNew, "button",
                        {{}, QStringLiteral("Dodaj novi|Dodaj novi ključ"), {}}),
             actKeysEditOwner, actKeysDeleteOne, actKeysDeleteAll});
    separators(1);
    buttons({actWriteKeysTable});
    separators(2);
    // Runs last, because it works on the buttons that are in the tool bar by now.
    FitToolBarCaptions(*ToolBar, ToolButtonSize.width());
}

void TmainForm::createMenus()
{
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* application = MainMenu1->addMenu(QStringLiteral("Aplikacija"));
    applyHint(application->menuAction(), QStringLiteral("File related commands"));
    application->addAction(actFileExit);

    QMenu* device = MainMenu1->addMenu(QStringLiteral("Uređaj"));
    // The command's Ctrl+L stays valid beside this entry's Ctrl+P; both connect.
    device->addAction(controlFor(actConnect, "menu",
                                 {{},
                                  QStringLiteral("Povezivanje|Povezivanje sa uređajem (uređaj "
                                                 "mora biti povezan USB kablom na računar)"),
                                  QKeySequence(Qt::CTRL | Qt::Key_P)}));
    // The command has no key of its own, so Ctrl+O comes from this entry alone; caption and hint
    // are left empty and stay the command's.
    device->addAction(
        controlFor(actDisconnect, "menu", {{}, {}, QKeySequence(Qt::CTRL | Qt::Key_O)}));
    device->addSeparator();
    device->addAction(actChangeIdentification);
    device->addAction(
        controlFor(actSettings, "menu",
                   {{}, QStringLiteral("Podešavanja|Podešavanje parametara rada uređaja"), {}}));
    device->addAction(actChangeMasters);
    device->addAction(actChangePassword);

    QMenu* keys = MainMenu1->addMenu(QStringLiteral("Ključevi"));
    keys->addAction(
        controlFor(actKeysAddNew, "menu", {{}, QStringLiteral("Dodaj novi|Dodaj novi ključ"), {}}));
    keys->addAction(actKeysEditOwner);
    keys->addAction(controlFor(actKeysDeleteOne, "menu",
                               {QStringLiteral("&Izbriši jedan"),
                                QStringLiteral("Izbriši jedan|Izbriši označeni ključ"),
                                {}}));
    keys->addAction(controlFor(actKeysDeleteAll, "menu", {QStringLiteral("Izbriši &sve"), {}, {}}));
    keys->addSeparator();
    keys->addAction(actKeyChangeStatus);
    keys->addSeparator();
    keys->addAction(actFileImport);
    keys->addAction(
        controlFor(actFileExport, "menu", {QStringLiteral("Sačuvaj listu ključeva"), {}, {}}));
    keys->addAction(actFilePrint);

    // Menus stand in the bar in the order they are added, which puts this one between the keys'
    // menu and the help.
    building_->addMenu(*MainMenu1);

    QMenu* help = MainMenu1->addMenu(QStringLiteral("&Pomoć"));
    help->addAction(actHelpAbout);

    // Belongs to no menu bar; createContent opens it at the mouse over the grid.
    PopupMenuKeys = new QMenu(this);
    PopupMenuKeys->setObjectName(QStringLiteral("PopupMenuKeys"));
    PopupMenuKeys->addAction(actKeyChangeStatus);
    PopupMenuKeys->addSeparator();
    PopupMenuKeys->addAction(
        controlFor(actKeysEditOwner, "popup", {QStringLiteral("Izm&eni (Edit)"), {}, {}}));
    PopupMenuKeys->addSeparator();
    PopupMenuKeys->addAction(
        controlFor(actKeysDeleteOne, "popup", {QStringLiteral("&Izbrisi (Delete)"), {}, {}}));
    PopupMenuKeys->addAction(controlFor(actKeysDeleteAll, "popup",
                                        {QStringLiteral("Izbrisi &sve (Delete All)"), {}, {}}));
    PopupMenuKeys->addSeparator();
    PopupMenuKeys->addAction(actFilePrint);
    // aboutToShow runs before the menu appears and cannot stop it, so the handler's beep over an
    // empty table is a signal only.
    connect(PopupMenuKeys, &QMenu::aboutToShow, this, &TmainForm::PopupMenuKeysPopup);
}

void TmainForm::createContent()
{
    auto* content = new QWidget(this);

    TreeView = new QTreeWidget(content);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setRootIsDecorated(false);
    // The user cannot fold the tree: a double click opens a node's dialog instead, through
    // TreeViewDblClick.
    TreeView->setItemsExpandable(false);
    TreeView->setExpandsOnDoubleClick(false);
    TreeView->setIndentation(TreeIndentation);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* linesStyle = new TreeLinesStyle;
    // setStyle does not take the style over; as its parent, the tree deletes it.
    linesStyle->setParent(TreeView);
    TreeView->setStyle(linesStyle);
    TreeView->setAccessibleName(QStringLiteral("Uređaj"));
    FitSummaryTree(*TreeView, TreeWidth, TreeLargestWidth);
    // Node texts are aligned with blanks; one longer than any the device reports scrolls
    // rather than being cut short.
    TreeView->header()->setStretchLastSection(false);
    TreeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(TreeView, &QTreeWidget::itemClicked, this, &TmainForm::TreeViewClick);
    connect(TreeView, &QTreeWidget::itemDoubleClicked, this, &TmainForm::TreeViewDblClick);

    Gauge = new QProgressBar(content);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    Gauge->setTextVisible(false);
    Gauge->setAccessibleName(QStringLiteral("Napredak"));
    // The width is read after FitSummaryTree, so that the gauge is as wide as the tree has become.
    Gauge->setFixedSize(TreeView->width(), GaugeHeight);

    auto* lblSearch = new QLabel(QStringLiteral("Pretraga:"), content);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    edtSearch = new QLineEdit(content);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setClearButtonEnabled(true);
    // A screen reader announces the clear button by what it does.
    for (QToolButton* clear : edtSearch->findChildren<QToolButton*>())
        clear->setAccessibleName(QStringLiteral("Obriši pretragu"));
    edtSearch->setFixedWidth(SearchFieldWidth);
    lblSearch->setBuddy(edtSearch);
    edtSearch->setAccessibleName(lblSearch->text());
    // Qt calls the slots in the order they were connected: the filter takes the new text first, so
    // that showSearchResult finds its result up to date.
    connect(edtSearch, &QLineEdit::textChanged, &keyFilter_, &KeyFilter::setSearchText);
    connect(edtSearch, &QLineEdit::textChanged, this, &TmainForm::showSearchResult);
    // Keys added, deleted or read while a search is set change what it finds.
    const auto showChangedResult = [this] {
        // Without a search the panel shows the device's text or a hint, and changed rows leave it
        // alone.
        if (!keyFilter_.searchText().isEmpty())
            showSearchResult();
    };
    connect(&keyFilter_, &QAbstractItemModel::rowsInserted, this, showChangedResult);
    connect(&keyFilter_, &QAbstractItemModel::rowsRemoved, this, showChangedResult);
    connect(&keyFilter_, &QAbstractItemModel::modelReset, this, showChangedResult);

    dbgrdKeysTable = new QTableView(content);
    dbgrdKeysTable->setObjectName(QStringLiteral("dbgrdKeysTable"));
    dbgrdKeysTable->setAccessibleName(QStringLiteral("Ključevi"));
    dbgrdKeysTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdKeysTable->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrdKeysTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrdKeysTable->setTabKeyNavigation(true);
    dbgrdKeysTable->setShowGrid(true);
    dbgrdKeysTable->horizontalHeader()->setSectionsMovable(true);
    dbgrdKeysTable->horizontalHeader()->setSectionsClickable(true);
    dbgrdKeysTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dbgrdKeysTable->horizontalHeader()->setStretchLastSection(false);
    // setModel gives the grid a new selection model, so the connection to selectionModel() has to
    // come after it. The grid shows the filter, not the key table, and its row numbers are
    // therefore the filter's.
    dbgrdKeysTable->setModel(&keyFilter_);
    // Sorts the key table itself, not the filter's view of it. sectionClicked gives the logical
    // column, which stays the same when the user drags the column elsewhere.
    connect(dbgrdKeysTable->horizontalHeader(), &QHeaderView::sectionClicked, &cdsKeysTable,
            &KeyTable::sortByColumn);
    // The two directions do not chase each other: selecting the row that is current already gives
    // no currentRowChanged from the grid.
    connect(&keyFilter_, &KeyFilter::currentRowChanged, this, &TmainForm::selectCurrentKey);
    KeepKeyGridColumnsFitted(*dbgrdKeysTable);
    MakeSelectedRowCurrent(*dbgrdKeysTable);
    connect(dbgrdKeysTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Rows have to be mapped: when the search shows only the table's rows 2 and 7, the
                // grid's row 1 is the table's row 7.
                cdsKeysTable.setCurrentRow(keyFilter_.mapToSource(current).row());
            });
    dbgrdKeysTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgrdKeysTable, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The position counts from the viewport, below the column headers, so the viewport and not
        // the grid maps it to the screen.
        PopupMenuKeys->popup(dbgrdKeysTable->viewport()->mapToGlobal(at));
    });

    auto* layout = new QGridLayout(content);
    // The tool bar's height counts toward ContentTop: one 50 high leaves a margin of 14, one of 64
    // or more leaves none.
    layout->setContentsMargins(8, qMax(0, ContentTop - ToolBar->sizeHint().height()), 2, 6);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(6);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(lblSearch);
    searchRow->addWidget(edtSearch);
    searchRow->addStretch(1);
    // The tree takes rows 0 and 1 above the gauge in row 2; the search field stands in row 0 above
    // the grid in rows 1 and 2. Row 1 and column 1 take the spare room, so a larger window gives
    // its width to the grid and its height to both.
    layout->addWidget(TreeView, 0, 0, 2, 1);
    layout->addWidget(Gauge, 2, 0);
    layout->addLayout(searchRow, 0, 1);
    layout->addWidget(dbgrdKeysTable, 1, 1, 2, 1);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);
    setCentralWidget(content);

    // The tree, the search field, the grid, then the tool bar's buttons in the order they stand.
    QList<QWidget*> tabOrder = {TreeView, edtSearch, dbgrdKeysTable};
    for (QAction* action : ToolBar->actions()) {
        if (!action->isSeparator())
            tabOrder << ToolBar->widgetForAction(action);
    }
    // Each call puts a widget right after the one before it, so the pairs have to run from front
    // to back.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    dbgrdKeysTable->installEventFilter(this);
    // Goes through the command, so a double click does nothing while editing is unavailable.
    connect(dbgrdKeysTable, &QAbstractItemView::doubleClicked, actKeysEditOwner, &QAction::trigger);
    auto* findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(findKey, &QShortcut::activated, this, [this] {
        edtSearch->setFocus(Qt::ShortcutFocusReason);
        // Selected whole, so that typing replaces the search that was there.
        edtSearch->selectAll();
    });
}

void TmainForm::createStatusBar()
{
    QStatusBar* StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    hintPanel_ = new QLabel(StatusBar1);
    hintPanel_->setObjectName(QStringLiteral("StatusBar1Hint"));
    // Holds until FormResize works out the width from the status bar's.
    hintPanel_->setFixedWidth(900);
    versionPanel_ = new QLabel(VersionPanelText, StatusBar1);
    versionPanel_->setObjectName(QStringLiteral("StatusBar1Version"));
    versionPanel_->setMinimumWidth(VersionPanelWidth);
    hintPanel_->setAccessibleName(QStringLiteral("Opis i poruke"));
    versionPanel_->setAccessibleName(QStringLiteral("Verzija programa"));
    StatusBar1->addWidget(hintPanel_);
    // The stretch gives the version panel the room left over; the permanent panels stand at the
    // right end.
    StatusBar1->addWidget(versionPanel_, 1);
    StatusBar1->addPermanentWidget(building_->statusPanel());
    StatusBar1->addPermanentWidget(building_->sharing().statusPanel());
    for (QWidget* panel : statusPanels())
        panel->installEventFilter(this);
    // Taller where a large desktop font needs it.
    StatusBar1->setFixedHeight(qMax(StatusBarHeight, versionPanel_->sizeHint().height() + 2));
    StatusBar1->installEventFilter(this);
}
