/*
 * Builds the main window and turns the user's actions into work on the key table and the connected
 * device. The constructor makes the commands first, then the tool bar, menus, content and status
 * bar that show them, and ends in the disconnected state with the window disabled until FormCreate
 * enables it. The session state methods decide which commands are enabled, and the tool bar and
 * menu copies of a command follow it. Device dialogs open through openThroughGate, and key table
 * edits made here end in KeyTableChanged, which refreshes the key count and enables writing to the
 * device. That enabled write command is also the mark of unsent changes, which keepUnsentChanges
 * reads before a disconnect or a close.
 */
#include "app/main.h"

#include "app/BuildingControl.h"
#include "app/Pictures.h"
#include "app/Printing.h"
#include "app/QtFeedback.h"
#include "app/SharingControl.h"
#include "app/SummaryTreeFit.h"
#include "app/about.h"
#include "common/Feedback.h"
#include "common/ScreenFit.h"
#include "device/Access.h"
#include "device/Upload.h"
#include "device/UploadBackup.h"
#include "device/mpusb.h"
#include "keys/ImportRows.h"
#include "keys/KeyGrid.h"
#include "keys/KeyListExport.h"
#include "keys/KeyRegister.h"
#include "keys/ModalImportKeys.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <optional>

namespace {

// The width is the starting point from which fitToolBarTo takes pixels away; the height is a least
// height, which fitCaptions raises when captions need two lines.
constexpr QSize ToolButtonSize(89, 52);
constexpr int ToolIconSize = 32;
constexpr int ToolSeparatorWidth = 8;
constexpr int TreeWidth = 293;
// The widest the tree gets for the longest summary, so that the key grid keeps its room.
constexpr int TreeLargestWidth = 460;
constexpr int TreeIndentation = 35;
constexpr int GaugeHeight = 19;
// Counted from the bottom of the menu bar: createContent subtracts the tool bar's own height from
// it to get the layout's top margin.
constexpr int ContentTop = 64; // the tree and the search field start here, below the tool bar
constexpr int SearchFieldWidth = 300;
constexpr int StatusBarHeight = 19;
constexpr int HintPanelMargin = 100;
constexpr int VersionPanelWidth = 30;
const QString VersionPanelText = QStringLiteral("   v1.08");

// A hint is "short|long": the short text is the tool tip, the long one goes to the status bar.
void applyHint(QAction* action, const QString& hint)
{
    // An empty hint leaves the tips already set alone; controlFor relies on this to keep the tips
    // it has copied from the command.
    if (hint.isEmpty())
        return;
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    // Without a bar the whole hint serves as both texts. "Oslobodi|Prekini vezu sa uređajem" gives
    // the tool tip "Oslobodi" and the status tip "Prekini vezu sa uređajem".
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// The style draws a button's caption under its picture and a gap below it, inside the button's
// frame.
constexpr int PictureGap = 4;

// Read from the style rather than fixed, because the frame differs between desktop styles;
// fitCaptions takes it off twice, once for each side.
int toolButtonFrame(const QToolBar& toolBar)
{
    return toolBar.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &toolBar);
}

// Line breaks are measured as breaks: the result is the width of the longest line, not of the
// whole text, and 0 for an empty text.
int widestLine(const QString& text, const QFontMetrics& metrics)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The caption on two lines, broken at the blank that makes the wider line the narrowest.
QString twoLineCaption(const QString& caption, const QFontMetrics& metrics)
{
    QString best = caption;
    // Each try starts from the unbroken caption, so the result has one break at most. "Upiši u
    // uređaj" is tried as "Upiši / u uređaj" and as "Upiši u / uređaj". A caption without a blank
    // comes back as it was.
    for (qsizetype blank = caption.indexOf(QLatin1Char(' ')); blank >= 0;
         blank = caption.indexOf(QLatin1Char(' '), blank + 1)) {
        QString broken = caption;
        broken[blank] = QLatin1Char('\n');
        // The strict comparison keeps the earlier break when two are equally wide.
        if (widestLine(broken, metrics) < widestLine(best, metrics))
            best = broken;
    }
    return best;
}

// The tool bar's captions as they fit at `font` in the buttons' width, each on one line or,
// when `twoLines`, those too wide for one on two; none when one of them fits neither way.
std::optional<QStringList> fittingCaptions(const QStringList& captions, const QFont& font,
                                           int width, bool twoLines)
{
    const QFontMetrics metrics(font);
    QStringList fitting;
    for (const QString& caption : captions) {
        QString shown = caption;
        // Captions that already fit stay on one line, so that in the second pass only the wide
        // ones are broken.
        if (twoLines && metrics.horizontalAdvance(caption) > width)
            shown = twoLineCaption(caption, metrics);
        // One caption that does not fit rejects the font for all of them, since the whole bar
        // shares one font.
        if (widestLine(shown, metrics) > width)
            return std::nullopt;
        fitting << shown;
    }
    return fitting;
}

// Fits every caption of the tool bar whole on its button, `buttonWidth` wide, also with a large
// desktop font, so that the bar never hides a button behind its overflow arrow: first on one
// line, with a font down to two thirds of the desktop's; then a caption too wide for that comes
// on two lines at the largest font that lets them fit, and the buttons grow as tall as two lines
// need. A caption fitted before is fitted anew, from its one line.
void fitCaptions(QToolBar& toolBar, int buttonWidth)
{
    // The first bound applies to captions on one line only; the second, in points, applies to both
    // passes.
    constexpr qreal SmallestShare = 2.0 / 3.0;
    constexpr qreal SmallestPointSize = 6.0;
    QList<QAction*> actions;
    QStringList captions;
    for (QAction* action : toolBar.actions()) {
        if (!action->isSeparator()) {
            actions << action;
            // An earlier fit may have left line breaks in the icon text; turning them back into
            // blanks lets this fit start from the one-line caption. An action whose icon text was
            // not set gives its text without the "&".
            captions << action->iconText().replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
    }
    const int frame = toolButtonFrame(toolBar);
    const int width = buttonWidth - 2 * frame;
    // The size is taken from the window and not from the tool bar, whose font this function
    // changes: a second call would otherwise start from the already reduced size.
    const qreal desktopSize = QFontInfo(toolBar.parentWidget()->font()).pointSizeF();
    const qreal smallestOnOneLine = qMax(SmallestPointSize, desktopSize * SmallestShare);
    // The room under the picture in a button of the standard height: 52 - 32 - 4 leaves 16 pixels
    // less the two frames, so 14 with a frame of 1.
    const int oneLineHeight = ToolButtonSize.height() - 2 * frame - ToolIconSize - PictureGap;
    QFont font = toolBar.parentWidget()->font();
    std::optional<QStringList> fitting;
    // The one-line pass goes through all its sizes before two lines are tried, so a smaller font
    // on one line wins over a larger one on two.
    for (const bool twoLines : {false, true}) {
        const qreal smallest = twoLines ? SmallestPointSize : smallestOnOneLine;
        // With a desktop font of 10 points the first pass tries 10, 9.5 and so on down to 7, as
        // 6.5 is below two thirds of 10; the second goes from 10 down to 6. The loop stops at the
        // first size that fits, which is the largest.
        for (qreal size = desktopSize; !fitting && size >= smallest; size -= 0.5) {
            font.setPointSizeF(size);
            // Only the one-line pass is held to the standard height; for two lines the buttons are
            // made taller below.
            if (twoLines || QFontMetrics(font).height() <= oneLineHeight)
                fitting = fittingCaptions(captions, font, width, twoLines);
        }
        if (fitting)
            break;
    }
    if (!fitting)
        return; // no font makes them fit; the style elides them
    // Set only now that a fit is found, so that a failed fit leaves the tool bar's font, captions
    // and button sizes as they were.
    toolBar.setFont(font);
    int lines = 1;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // The tallest caption sets the line count for the whole bar, so that all buttons get one
        // height. `fitting` has the same order and length as `actions`.
        lines = qMax(lines, int(fitting->at(i).count(QLatin1Char('\n'))) + 1);
        actions[i]->setIconText(fitting->at(i));
        // A screen reader reads the caption as one line.
        toolBar.widgetForAction(actions[i])->setAccessibleName(captions[i]);
    }
    // The same sum as oneLineHeight, turned round: frames, picture, gap and then the caption lines
    // at the chosen font.
    const int height = 2 * frame + ToolIconSize + PictureGap + lines * QFontMetrics(font).height();
    const QSize size(buttonWidth, qMax(ToolButtonSize.height(), height));
    for (QAction* action : actions)
        toolBar.widgetForAction(action)->setFixedSize(size);
}

// On a screen narrower than the tool bar, such as a laptop's at a large scale, the buttons share
// the width there is, so that every one of them stays on the bar.
void fitToolBarTo(QToolBar& toolBar, int width)
{
    // sizeHint is the width the bar wants with its buttons at their present fixed size. The
    // subtraction below starts from ToolButtonSize, so this must run while the buttons still have
    // that width.
    const int excess = toolBar.sizeHint().width() - width;
    if (excess <= 0)
        return;
    const QList<QAction*> actions = toolBar.actions();
    // Separators keep their width; only buttons give room. The bar must hold at least one button,
    // as their number is the divisor below.
    const auto buttons = int(std::count_if(actions.begin(), actions.end(),
                                           [](const QAction* a) { return !a->isSeparator(); }));
    // The division rounds up, so that the buttons together give at least the excess: 25 pixels
    // over 11 buttons is (25 + 10) / 11 = 3 each, 33 in all, and the buttons become 86 wide.
    // Rounding down would leave the bar 3 pixels too wide.
    fitCaptions(toolBar, ToolButtonSize.width() - (excess + buttons - 1) / buttons);
}

// The summary tree is always fully expanded: it draws the lines between parent and child nodes,
// and no expand or collapse buttons.
class TreeLinesStyle : public QProxyStyle
{
public:
    // The view asks for one branch cell per level to the left of a node. Everything else is passed
    // to the base style; for branches the base is not called, which is what keeps the expand and
    // collapse buttons away.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorBranch) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QRect cell = option->rect;
        const QPoint middle = cell.center();
        painter->save();
        painter->setPen(QPen(option->palette.color(QPalette::Dark), 1, Qt::DotLine));
        // State_Item marks the cell right beside the node: a line from the top to the middle, then
        // across to the node's text.
        if (option->state & State_Item) {
            painter->drawLine(middle.x(), cell.top(), middle.x(), middle.y());
            painter->drawLine(middle.x(), middle.y(), cell.right(), middle.y());
        }
        // State_Sibling means another node follows at this level, so the line goes on to the
        // bottom. In a cell beside the node it starts at the middle, where the upper half already
        // ends; in a cell further left it runs through from the top.
        if (option->state & State_Sibling)
            painter->drawLine(middle.x(), option->state & State_Item ? middle.y() : cell.top(),
                              middle.x(), cell.bottom());
        // Gives the view its pen back; the painter is shared with what is drawn next.
        painter->restore();
    }
};

} // namespace

// The order of the steps matters. The commands must exist before the tool bar and menus show them,
// building_ before the menus and the status bar use it, and the tool bar before the content, which
// reads its height and its buttons for the Tab order.
TmainForm::TmainForm(Link& link, Feedback& feedback, QWidget* parent)
    : QMainWindow(parent), link_(link), feedback_(feedback)
{
    setObjectName(QStringLiteral("mainForm"));
    setWindowTitle(ApplicationTitle);
    // FormCreate enables the window. Until then closeEvent also refuses to close it.
    setEnabled(false);

    createCommands();
    building_ = new BuildingControl(*this, feedback_);
    createToolBar();
    createMenus();
    createContent();
    createStatusBar();

    // Connected after createContent because the tree widget has to exist by then; nodes added to
    // summaryTree_ earlier would not show.
    connect(&summaryTree_, &SummaryTree::nodeAdded, this, &TmainForm::addTreeNode);
    connect(&summaryTree_, &SummaryTree::nodeChanged, this, &TmainForm::showTreeNodeText);
    connect(&summaryTree_, &SummaryTree::cleared, TreeView, &QTreeWidget::clear);

    // ClientHeight does not count the menu bar, which lies inside a QMainWindow, so its height is
    // added. The starting size is the least size too.
    const QSize start(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    setMinimumSize(start);
    resize(start);

    // Comes last, as it sets the enabled state of the commands and writes to the hint panel that
    // createStatusBar makes.
    enterDisconnectedState();
}

QString TmainForm::GetMyDocumentsFolder()
{
    // A Linux desktop names a documents folder that need not exist yet (no desktop session
    // created it); make it, so that the program's folders can be made inside it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // With no documents location the empty string is returned, which FormCreate reports. mkpath
    // makes missing parents too, while makeFolder later makes one level only and would fail
    // without them.
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

// ---- construction ------------------------------------------------------------------------

QAction* TmainForm::newCommand(const char* name, const QString& caption, const QString& category,
                               const QString& hint, const QKeySequence& shortcut)
{
    // The name serves both as the key of the command's picture and as its object name, from which
    // controlFor builds the names of its copies. The window owns the action.
    auto* command = new QAction(CommandPicture(QLatin1String(name)), caption, this);
    command->setObjectName(QLatin1String(name));
    command->setProperty("category", category);
    // An empty key sequence, the usual case here, means no shortcut.
    command->setShortcut(shortcut);
    applyHint(command, hint);
    // Added to the window so that its shortcut works wherever its controls are.
    addAction(command);
    return command;
}

// Makes a second action for a command, with a caption, hint or shortcut of its own for one place.
// It does no work itself: triggering it triggers the command, and it is enabled when the command
// is. Code that enables or disables things therefore needs to deal with the command alone.
QAction* TmainForm::controlFor(QAction* command, const char* control, const ControlText& own)
{
    auto* action =
        new QAction(command->icon(), own.caption.isEmpty() ? command->text() : own.caption, this);
    // For example "actConnect_button" for the tool bar's copy and "actConnect_menu" for the
    // menu's.
    action->setObjectName(command->objectName() + QLatin1Char('_') + QLatin1String(control));
    // The command's tips are copied first, and the control's own hint then replaces them if it has
    // one.
    action->setToolTip(command->toolTip());
    action->setStatusTip(command->statusTip());
    applyHint(action, own.hint);
    // The command's shortcut is not copied: it keeps working through the command, and the same
    // keys on two actions would be ambiguous, so that Qt would trigger neither.
    action->setShortcut(own.shortcut);
    // enabledChanged tells of later changes only, so the present state is copied once here.
    action->setEnabled(command->isEnabled());
    connect(command, &QAction::enabledChanged, action, &QAction::setEnabled);
    connect(action, &QAction::triggered, command, &QAction::trigger);
    return action;
}

// Makes each command once and connects it to its handler. The captions set here are the defaults,
// which controlFor can override in a menu.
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
    // Printing depends on the key table having rows and not on the device, so it is missing from
    // the session states' lists and stays enabled after a disconnect while keys are still loaded.
    actFilePrint->setEnabled(false);
    connect(&cdsKeysTable, &KeyTable::rowCountChanged, actFilePrint,
            [this](int rows) { actFilePrint->setEnabled(rows > 0); });
    actFileExit =
        newCommand("actFileExit", QStringLiteral("Izlaz"), fileCategory,
                   QStringLiteral("Izlaz|Izlaz iz programa"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    actHelpAbout = newCommand(
        "actHelpAbout", QStringLiteral("&O programu..."), QStringLiteral("Help"),
        QStringLiteral("About|Shows the program's icon, product name and version number"));

    // The handlers hang on the commands alone; copies made by controlFor reach them through the
    // command's trigger, so no copy is connected here.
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
    // Without this a right click would open the main window's own menu, in which the tool bar can
    // be hidden.
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar->setIconSize(QSize(ToolIconSize, ToolIconSize));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Buttons and separators stand side by side; their own widths make the gaps.
    ToolBar->layout()->setSpacing(0);
    ToolBar->layout()->setContentsMargins(0, 0, 0, 0);
    addToolBar(Qt::TopToolBarArea, ToolBar);

    // The bar has a widget for a separator as well, and its fixed width is the gap: two in a row
    // make 16 pixels between groups.
    const auto separators = [this](int count) {
        for (int i = 0; i < count; ++i)
            ToolBar->widgetForAction(ToolBar->addSeparator())->setFixedWidth(ToolSeparatorWidth);
    };
    const auto buttons = [this](const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            ToolBar->addAction(action);
            QWidget* button = ToolBar->widgetForAction(action);
            button->setFixedSize(ToolButtonSize);
            // Reached with Tab and pressed with Space or Enter, like any other button.
            button->setFocusPolicy(Qt::TabFocus);
            // eventFilter turns Enter on a focused button into a click.
            button->installEventFilter(this);
        }
    };

    // Where the tool bar needs a hint that differs from the command's, a copy from controlFor
    // stands on the bar; otherwise the command itself does.
    separators(2);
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
    // Runs after the last button is in, because one font has to suit every caption.
    fitCaptions(*ToolBar, ToolButtonSize.width());
}

// A menu takes the command itself where its caption and hint will do, and a copy from controlFor
// where the menu words them differently or adds a shortcut.
void TmainForm::createMenus()
{
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* application = MainMenu1->addMenu(QStringLiteral("Aplikacija"));
    applyHint(application->menuAction(), QStringLiteral("File related commands"));
    application->addAction(actFileExit);

    QMenu* device = MainMenu1->addMenu(QStringLiteral("Uređaj"));
    // The menu entry adds Ctrl+P to the Ctrl+L of the command itself, and both connect.
    device->addAction(controlFor(actConnect, "menu",
                                 {{},
                                  QStringLiteral("Povezivanje|Povezivanje sa uređajem (uređaj "
                                                 "mora biti povezan USB kablom na računar)"),
                                  QKeySequence(Qt::CTRL | Qt::Key_P)}));
    // The command has no shortcut of its own, so Ctrl+O comes from this entry. The empty caption
    // and hint keep the command's.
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

    building_->addMenu(*MainMenu1);

    QMenu* help = MainMenu1->addMenu(QStringLiteral("&Pomoć"));
    help->addAction(actHelpAbout);

    // The grid's context menu, opened from createContent's handler. Its entries are the same
    // commands under other captions, so they are enabled and disabled with the rest.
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
    connect(PopupMenuKeys, &QMenu::aboutToShow, this, &TmainForm::PopupMenuKeysPopup);
}

// Builds the tree, progress bar, search field and grid, and ties the grid to the key table through
// keyFilter_. The table's current row and the grid's selected row are kept equal by a connection
// in each direction.
void TmainForm::createContent()
{
    auto* content = new QWidget(this);

    TreeView = new QTreeWidget(content);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setRootIsDecorated(false);
    TreeView->setItemsExpandable(false);
    TreeView->setExpandsOnDoubleClick(false);
    TreeView->setIndentation(TreeIndentation);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* linesStyle = new TreeLinesStyle;
    // setStyle does not take ownership, so the style is made a child of the tree and is deleted
    // with it.
    linesStyle->setParent(TreeView);
    TreeView->setStyle(linesStyle);
    TreeView->setAccessibleName(QStringLiteral("Uređaj"));
    // Has to run before the progress bar is made, which copies the tree's resulting width.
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
    // The filter is connected before the status text, and slots run in the order of connection, so
    // showSearchResult already reads the new result.
    connect(edtSearch, &QLineEdit::textChanged, &keyFilter_, &KeyFilter::setSearchText);
    connect(edtSearch, &QLineEdit::textChanged, this, &TmainForm::showSearchResult);
    // Keys added, deleted or read while a search is set change what it finds.
    const auto showChangedResult = [this] {
        // With no search set, a changed table must not rewrite the status bar, where a hint may be
        // showing.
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
    // Must come before selectionModel() is used below, since a view gets its selection model when
    // its model is set.
    dbgrdKeysTable->setModel(&keyFilter_);
    // A click on a column header sorts the key table itself, not only the view of it.
    connect(dbgrdKeysTable->horizontalHeader(), &QHeaderView::sectionClicked, &cdsKeysTable,
            &KeyTable::sortByColumn);
    connect(&keyFilter_, &KeyFilter::currentRowChanged, this, &TmainForm::selectCurrentKey);
    KeepKeyGridColumnsFitted(*dbgrdKeysTable);
    MakeSelectedRowCurrent(*dbgrdKeysTable);
    // The grid's rows are rows of the filter. With a search on, grid row 0 may be row 7 of the
    // table, so the index is mapped back before it is stored as the table's current row.
    connect(dbgrdKeysTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                cdsKeysTable.setCurrentRow(keyFilter_.mapToSource(current).row());
            });
    dbgrdKeysTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgrdKeysTable, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The signal gives the position in the coordinates of the viewport, which starts below the
        // header; mapping from the grid itself would put the menu too high.
        PopupMenuKeys->popup(dbgrdKeysTable->viewport()->mapToGlobal(at));
    });

    auto* layout = new QGridLayout(content);
    // A tool bar 52 high leaves a margin of 12, which puts the content at 64; a bar of 64 or more,
    // as with two-line captions, leaves none, never a negative one.
    layout->setContentsMargins(8, qMax(0, ContentTop - ToolBar->sizeHint().height()), 2, 6);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(6);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(lblSearch);
    searchRow->addWidget(edtSearch);
    searchRow->addStretch(1);
    // The tree spans rows 0 and 1 beside the search row, with the progress bar under it; the grid
    // spans rows 1 and 2. Row 1 and the right column take all the extra room, so the tree grows in
    // height only.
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
    // setTabOrder links two widgets at a time, so the chain is built pair by pair from the front.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // The filter catches the grid's keys for gridKeyPress and its size changes for FormResize.
    dbgrdKeysTable->installEventFilter(this);
    // Goes through the command's trigger, so a double click does nothing while the command is
    // disabled.
    connect(dbgrdKeysTable, &QAbstractItemView::doubleClicked, actKeysEditOwner, &QAction::trigger);
    auto* findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(findKey, &QShortcut::activated, this, [this] {
        edtSearch->setFocus(Qt::ShortcutFocusReason);
        edtSearch->selectAll();
    });
}

void TmainForm::createStatusBar()
{
    QStatusBar* StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    hintPanel_ = new QLabel(StatusBar1);
    hintPanel_->setObjectName(QStringLiteral("StatusBar1Hint"));
    // A starting width only; FormResize sets the real one whenever the status bar or the grid
    // changes size.
    hintPanel_->setFixedWidth(900);
    versionPanel_ = new QLabel(VersionPanelText, StatusBar1);
    versionPanel_->setObjectName(QStringLiteral("StatusBar1Version"));
    versionPanel_->setMinimumWidth(VersionPanelWidth);
    hintPanel_->setAccessibleName(QStringLiteral("Opis i poruke"));
    versionPanel_->setAccessibleName(QStringLiteral("Verzija programa"));
    StatusBar1->addWidget(hintPanel_);
    StatusBar1->addWidget(versionPanel_, 1);
    StatusBar1->addPermanentWidget(building_->statusPanel());
    StatusBar1->addPermanentWidget(building_->sharing().statusPanel());
    // The panel changes size with the text it shows, and FormResize must then give the hint panel
    // another width.
    building_->statusPanel()->installEventFilter(this);
    // Taller where a large desktop font needs it.
    StatusBar1->setFixedHeight(qMax(StatusBarHeight, versionPanel_->sizeHint().height() + 2));
    StatusBar1->installEventFilter(this);
}

// ---- session states ----------------------------------------------------------------------

void TmainForm::setCommands(const QList<QAction*>& commands, bool enabled)
{
    for (QAction* command : commands)
        command->setEnabled(enabled);
}

// Does not touch the key table: its rows stay in the grid, where they can still be searched and
// printed.
void TmainForm::enterDisconnectedState()
{
    // What the status bar said of the device goes with it.
    deviceText_.clear();
    // Writes the panel anew from what is left, which is the search result if a search is set and
    // otherwise nothing.
    showSearchResult();
    actConnect->setEnabled(true);
    // Turning off actWriteKeysTable also drops the mark of unsent changes, so keepUnsentChanges
    // has to run before this state is entered if they are to be kept.
    setCommands({actDisconnect, actSettings, actChangeIdentification, actChangeMasters,
                 actChangePassword, actKeysAddNew, actKeysEditOwner, actKeysDeleteOne,
                 actKeysDeleteAll, actWriteKeysTable, actKeyChangeStatus, actFileImport,
                 actFileExport},
                false);
}

void TmainForm::enterConnectingState()
{
    // A disabled window takes no input, and closeEvent refuses to close it, until
    // enterConnectedState or FormCreate enables it again.
    setEnabled(false);
    enterDisconnectedState(); // the device before's texts go
    // Has to follow enterDisconnectedState, which enables this very command.
    actConnect->setEnabled(false);
}

void TmainForm::enterConnectedState(bool tableHasKeys)
{
    setEnabled(true);
    actConnect->setEnabled(false);
    setCommands({actDisconnect, actSettings, actChangeIdentification, actChangeMasters,
                 actChangePassword, actKeysAddNew, actFileImport, actFileExport},
                true);
    // The remaining key commands depend on whether there are keys to act on, so they are set by
    // the shared rule.
    updateKeyCommands(KeyTableEvent::Connected, tableHasKeys);
}

// Connected means the table holds what the device holds, so there is nothing to write. Changed
// means the two may differ, so writing is enabled.
void TmainForm::updateKeyCommands(KeyTableEvent event, bool tableHasKeys)
{
    switch (event) {
    case KeyTableEvent::Connected:
        // Enabled even for an empty table; the handler itself does nothing when no row is current.
        actKeysEditOwner->setEnabled(true);
        setCommands({actKeysDeleteOne, actKeysDeleteAll, actKeyChangeStatus}, tableHasKeys);
        actWriteKeysTable->setEnabled(false);
        break;
    case KeyTableEvent::Changed:
        setCommands({actKeysEditOwner, actKeysDeleteOne, actKeysDeleteAll, actKeyChangeStatus},
                    tableHasKeys);
        // Not tied to tableHasKeys: a table emptied by the user is a change that can be written
        // too.
        actWriteKeysTable->setEnabled(true);
        break;
    }
}

// A sequence set here replaces the whole of actConnectExecute's own path, including the offer of
// an unfinished table and the recognising of the entrance.
void TmainForm::setConnectSequence(std::function<void()> connectSequence)
{
    connectSequence_ = std::move(connectSequence);
}

// Setting a function for the same dialog again replaces the former one. openThroughGate calls it
// only after the device access check has passed.
void TmainForm::setDeviceDialog(DeviceDialog dialog, std::function<void()> open)
{
    deviceDialogs_[dialog] = std::move(open);
}

// ---- handlers ----------------------------------------------------------------------------

bool TmainForm::makeFolder(const QString& path)
{
    // An existing folder counts as success. mkdir makes the last level only, so the parent has to
    // exist, which is why FormCreate makes the data folder before the one inside it.
    if (QFileInfo(path).isDir() || QDir().mkdir(path))
        return true;
    feedback_.error(QStringLiteral("Neuspelo pravljenje direktorijuma: ") + path);
    return false;
}

void TmainForm::FormCreate(const QString& documentsFolder)
{
    // Comes before the folder checks, so that the window can be used and closed even when no
    // folder could be made.
    setEnabled(true);
    if (documentsFolder.isEmpty()) {
        feedback_.error(QStringLiteral("Could not find MyDocuments folder location."));
        return;
    }
    documentsFolder_ = documentsFolder;
    dataFolder_ = documentsFolder_ + QLatin1Char('/') + DataFolderName;
    if (!makeFolder(dataFolder_))
        return;
    keyListFolder_ = dataFolder_ + QLatin1Char('/') + KeyListFolderName;
    // A failure is reported by makeFolder and does not stop the start: the building register is
    // opened all the same, as it has a folder of its own.
    makeFolder(keyListFolder_);
    building_->openSoleRegister(dataFolder_ + QLatin1Char('/') + BuildingFolderName);
}

QString TmainForm::BackupFolder() const
{
    // Empty until FormCreate has been given a documents folder; otherwise a folder inside the data
    // folder, which is not created here.
    return dataFolder_.isEmpty() ? QString() : dataFolder_ + QLatin1Char('/') + BackupFolderName;
}

void TmainForm::FormResize()
{
    FitKeyGridColumns(*dbgrdKeysTable);
    // The version keeps its whole text also with a large desktop font, and beside the open
    // building register's name.
    const QLabel* building = building_->statusPanel();
    // The version gets twice its text's width, but no less than 100: a text of 40 gives 100, one
    // of 70 gives 140. The building panel's width is added only when it shows a name.
    const int margin = qMax(HintPanelMargin, 2 * versionPanel_->sizeHint().width()) +
                       (building->text().isEmpty() ? 0 : building->sizeHint().width());
    // Never below zero, which a fixed width may not be when the window is narrower than the
    // margin.
    hintPanel_->setFixedWidth(qMax(0, statusBar()->width() - margin));
}

// Serves the grid, the tool bar's buttons, the status bar and the building panel. Returning true
// keeps a handled key from the widget; other events go on to it.
bool TmainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == dbgrdKeysTable && gridKeyPress(*key)) {
            key->accept();
            return true;
        }
        if (auto* button = qobject_cast<QToolButton*>(watched); button && pressesButton(*key)) {
            button->click();
            key->accept();
            return true;
        }
    }
    // The widths follow the grid and the status bar, which follow every size change of the
    // window.
    if (event->type() == QEvent::Resize && (watched == dbgrdKeysTable || watched == statusBar() ||
                                            watched == building_->statusPanel()))
        FormResize();
    // A size change is passed on after FormResize, as the widget still has to handle it itself.
    return QMainWindow::eventFilter(watched, event);
}

// The keypad's Enter carries KeypadModifier, so that one is ignored; with Ctrl, Shift or Alt held
// the key is left to others.
bool TmainForm::pressesButton(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           !(key.modifiers() & ~Qt::KeypadModifier);
}

// Tab moves between the grid's columns; Ctrl+Tab and Ctrl+Shift+Tab leave the grid. Enter and
// Delete act on the current row as "Izmeni" and "Izbrisi jedan" do.
bool TmainForm::gridKeyPress(const QKeyEvent& key)
{
    // Returns true when the key is used up. Otherwise eventFilter lets the grid have it, so that
    // arrows and page keys work as usual.
    const bool control = key.modifiers() & Qt::ControlModifier;
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // A plain Tab is left to the grid, whose tab key navigation then moves to the next cell.
        if (!control)
            return false;
        // Shift+Tab usually arrives as Key_Backtab, but may come as Key_Tab with Shift held;
        // either one moves the focus backwards.
        focusNextPrevChild(key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A disabled command ignores the trigger, yet the key is still used up and does not reach
        // the grid.
        actKeysEditOwner->trigger();
        return true;
    case Qt::Key_Delete:
        actKeysDeleteOne->trigger();
        return true;
    default:
        return false;
    }
}

// The window opens centred on its screen, and no larger than the screen's room; on a screen
// narrower than its width the tool bar's buttons narrow first, so that each still shows whole.
void TmainForm::showEvent(QShowEvent* event)
{
    // Done at the first show only, so that a window hidden and shown again stays where the user
    // put it. It waits until now because the screen and the tool bar's size hint are needed.
    if (!placed_) {
        placed_ = true;
        fitToolBarTo(*ToolBar, RoomOnScreen(*this).width());
        FitToScreen(*this);
        if (const QScreen* screen = this->screen())
            PlaceOnScreen(*this, screen->availableGeometry().center());
    }
    QMainWindow::showEvent(event);
}

void TmainForm::closeEvent(QCloseEvent* event)
{
    // The window is disabled before FormCreate and while connecting; closing it then would pull it
    // away from under that work.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    // A false answer keeps the window open.
    if (!building_->settleUnsavedEdits()) {
        event->ignore();
        return;
    }
    // Comes after the last point where the close can be refused, because it turns the write
    // command off: a window that stayed open would have lost the way to send its changes.
    keepUnsentChanges();
    QMainWindow::closeEvent(event);
}

bool TmainForm::event(QEvent* event)
{
    // Long hints go to the first panel of the status bar.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // Once the mouse leaves a hint, what the search found or the device's text shows again.
        hintPanel_->setText(tip.isEmpty() ? restingText() : tip);
        // The event is not passed on: QMainWindow would show the tip as a temporary message, which
        // hides the panels of the status bar.
        return true;
    }
    return QMainWindow::event(event);
}

void TmainForm::expandTree()
{
    TreeView->expandAll();
}

void TmainForm::TreeViewClick()
{
    expandTree();
}

// Opens the dialog that belongs to the node clicked; other nodes open nothing.
void TmainForm::TreeViewDblClick()
{
    const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
    if (TreeView->topLevelItemCount() == 0 || selected.isEmpty())
        return;
    // SummaryTree names its lines by their place from the top, so the clicked node is first turned
    // into that number. The handlers are called directly and not through their commands;
    // openThroughGate still checks the device.
    switch (absoluteIndex(selected.constFirst())) {
    case SummaryTree::IdentificationHeading:
    case SummaryTree::Identification:
        actChangeIdentificationExecute();
        break;
    case SummaryTree::MasterCount:
        actChangeMastersExecute();
        break;
    case SummaryTree::ModeLine:
    case SummaryTree::LockOnLine:
    case SummaryTree::PauseLine:
    case SummaryTree::KeysHeading:
        actSettingsExecute();
        break;
    default:
        break;
    }
    expandTree();
}

// The beep says that there are no keys to act on; the menu opens nevertheless.
void TmainForm::PopupMenuKeysPopup()
{
    if (cdsKeysTable.rowCount() == 0)
        feedback_.beep();
}

void TmainForm::actConnectExecute()
{
    // A sequence set with setConnectSequence is used instead of the steps below. In those, the
    // entrance is recognised only after a successful connect and when no unfinished table was
    // restored.
    if (connectSequence_)
        connectSequence_();
    else if (connect_.connect() && !offerUnfinishedTable())
        building_->recogniseEntrance();
}

// Remembered as well as shown, so that restingText can bring it back after a hint. It is shown at
// once even while a search is set.
void TmainForm::showStatusText(const QString& text)
{
    deviceText_ = text;
    hintPanel_->setText(text);
}

// What the panel shows at the moment, which can be a hint or a search result and not only the
// device's text.
QString TmainForm::statusText() const
{
    return hintPanel_->text();
}

void TmainForm::loadTable(const QList<KeyRecord>& rows)
{
    // Drops the order chosen by a click on a column header before the new rows go in.
    cdsKeysTable.setSortOrder({});
    cdsKeysTable.replaceAll(rows);
    cdsKeysTable.first();
    // Counts as an edit: the loaded rows are not in the device yet, so writing becomes enabled.
    KeyTableChanged();
}

// Looks for a table left unfinished for the device now connected, and offers to load it. True
// means that it was loaded; both no such table and a refusal give false, and actConnectExecute
// then goes on.
bool TmainForm::offerUnfinishedTable()
{
    const QString folder = BackupFolder();
    const std::optional<UnfinishedTable> table =
        FindUnfinishedTable(folder, deviceSession_.Identification, deviceSession_.ConnectedKeys);
    if (!table)
        return false;
    const bool restore = feedback_.confirm(Feedback::Box::Warning, UnfinishedTableQuestion(*table));
    if (restore) {
        loadTable(table->rows);
        showStatusText(UnfinishedTableRestoredText(table->path));
    }
    // The answer is recorded whether it was yes or no, and after the rows are in place.
    JournalUnfinishedTableAnswer(feedback_, folder, *table, restore, QDateTime::currentDateTime());
    return restore;
}

void TmainForm::keepUnsentChanges()
{
    // The write command is enabled by KeyTableChanged and disabled on connecting, so its state
    // tells whether the table has changes not yet sent.
    if (!actWriteKeysTable->isEnabled())
        return;
    // Turned off at once, so that a disconnect followed by a close keeps the same changes only
    // once.
    actWriteKeysTable->setEnabled(false);
    // Passes the whole table together with its differences from the keys the device had when it
    // was connected.
    KeepUnsentTable(feedback_, BackupFolder(), deviceSession_.Identification,
                    QDateTime::currentDateTime(), cdsKeysTable.records(),
                    UploadChanges(deviceSession_.ConnectedKeys, cdsKeysTable.records()));
}

void TmainForm::actDisconnectExecute()
{
    // Must come first: it needs the device's identification and keys from deviceSession_ and the
    // state of the write command, which belong to the connection about to end.
    keepUnsentChanges();
    connect_.disconnect();
}

// The one way to the dialogs that work on the device. Access is checked anew at each opening, as
// the device may have been unplugged since the last one.
void TmainForm::openThroughGate(DeviceDialog dialog)
{
    if (VerifyDeviceAccess(link_)) {
        // A dialog for which no function was set opens nothing and gives no message.
        if (const auto& open = deviceDialogs_[dialog])
            open();
        return;
    }
    actDisconnect->trigger(); // acts only while Connected
    // Follows the disconnect, so the unsent changes are already kept and the commands turned off
    // when the message appears.
    feedback_.beep();
    feedback_.error(DeviceGoneText);
}

void TmainForm::actSettingsExecute()
{
    openThroughGate(DeviceDialog::Settings);
}

void TmainForm::actChangeIdentificationExecute()
{
    openThroughGate(DeviceDialog::Identification);
}

void TmainForm::actChangeMastersExecute()
{
    openThroughGate(DeviceDialog::Masters);
}

void TmainForm::actChangePasswordExecute()
{
    openThroughGate(DeviceDialog::Password);
}

// Writing passes the same check as the dialogs, so an upload does not start on a device that no
// longer answers.
void TmainForm::actWriteKeysTableExecute()
{
    openThroughGate(DeviceDialog::WriteKeysTable);
}

// ---- key table commands ------------------------------------------------------------------

TfrmKeyOwner* TmainForm::openKeyOwner(TfrmKeyOwner::Mode mode)
{
    // The window is the dialog's parent. What the dialog changes in the table comes back through
    // keyTableChanged, which runs the same refresh as the edits made here.
    auto* dialog = new TfrmKeyOwner(mode, cdsKeysTable, link_, this, keyIdPicture_);
    dialog->setMasterKeys(deviceSession_.MasterKeys);
    connect(dialog, &TfrmKeyOwner::keyTableChanged, this, &TmainForm::KeyTableChanged);
    // The keyboard goes on in the grid, on the row added or changed.
    connect(dialog, &QDialog::finished, dbgrdKeysTable, [this] { dbgrdKeysTable->setFocus(); });
    // show() returns at once, so the caller can still fill the dialog, as actKeysEditOwnerExecute
    // does with showRecord.
    dialog->show();
    return dialog;
}

void TmainForm::actKeysAddNewExecute()
{
    // Checked before the dialog opens, so that nobody fills in a key for which there is no room.
    // The row that reaches KeyTableCapacity is still allowed; the next is refused.
    if (cdsKeysTable.rowCount() >= KeyTableCapacity) {
        feedback_.message(QStringLiteral("U tabeli nema mesta za novi ključ!"));
        return;
    }
    openKeyOwner(TfrmKeyOwner::Mode::Add);
}

// Edit, delete one and change status act on the current row as the grid shows it; with no row
// shown they do nothing, as on an empty table.
void TmainForm::actKeysEditOwnerExecute()
{
    // A row of the key table and not of the grid, so it can be used with record() directly; it is
    // negative when no row is shown as current.
    const int row = keyFilter_.currentRow();
    if (row < 0)
        return;
    openKeyOwner(TfrmKeyOwner::Mode::Edit)->showRecord(cdsKeysTable.record(row));
}

void TmainForm::actKeysDeleteOneExecute()
{
    // The row is checked first, so the question is not asked when there is nothing to delete.
    if (keyFilter_.currentRow() < 0 ||
        !feedback_.confirm(Feedback::Box::Warning,
                           QStringLiteral("Da li ste sigurni da zelite izbrisati kljuc?")))
        return;
    // Acts on the table's current row, which createContent's connections keep equal to the row
    // marked in the grid.
    cdsKeysTable.removeCurrent();
    KeyTableChanged();
}

void TmainForm::actKeysDeleteAllExecute()
{
    // Looks at the whole table and not at the filter: keys hidden by a search are deleted as well.
    if (cdsKeysTable.rowCount() == 0 ||
        !feedback_.confirm(
            Feedback::Box::Warning,
            QStringLiteral("Da li ste sigurni da zelite izbrisati sve kljuceve?\r\r(Paznja! Za "
                           "ovu akciju nemate mogucnost \"Otkazi (Undo)\", a\rtakodje cete "
                           "gubiti tu mogucnost i za sve prethodne akcije...)")))
        return;
    cdsKeysTable.clear();
    KeyTableChanged();
}

void TmainForm::actKeyChangeStatusExecute()
{
    const int row = keyFilter_.currentRow();
    if (row < 0)
        return;
    // A copy is changed and then put back whole, so the other fields of the record stay as they
    // were.
    KeyRecord record = cdsKeysTable.record(row);
    // An empty status stands for inactive, so running the command twice brings the key back to
    // active.
    record.Status = isActive(record) ? QString() : ActiveStatus;
    cdsKeysTable.updateCurrent(record);
    KeyTableChanged();
    feedback_.beep();
}

// Every change of the table's rows has to end here, or through a signal connected to here. Without
// it the tree's key count would be out of date and the change would not count as unsent.
void TmainForm::KeyTableChanged()
{
    RefreshKeyCount(summaryTree_, cdsKeysTable.rowCount());
    updateKeyCommands(KeyTableEvent::Changed, cdsKeysTable.rowCount() > 0);
}

void TmainForm::setImportDialog(TfrmModalImportKeys* importDialog)
{
    importDialog_ = importDialog;
    // Rows taken over by the import dialog count as an edit like any other.
    connect(importDialog_, &TfrmModalImportKeys::keysImported, this, &TmainForm::KeyTableChanged);
}

void TmainForm::actFileImportExecute()
{
    if (!importDialog_)
        return;
    // A start folder set beforehand serves for one import only; it is cleared at once, and the
    // next import starts in the key list folder.
    const QString folder = importStartFolder_.isEmpty() ? keyListFolder_ : importStartFolder_;
    importStartFolder_.clear();
    // The dialog is shown only when a list was loaded into its table; the keys reach the main
    // table later, through keysImported.
    if (LoadImportTable(feedback_, folder, importDialog_->importTable()))
        importDialog_->showLoadedList();
}

void TmainForm::actFileExportExecute()
{
    // Takes the records from the key table, so a search that hides some of them in the grid does
    // not shorten the exported list.
    ExportKeyList(feedback_, cdsKeysTable.records(), deviceSession_.Identification, keyListFolder_,
                  QDate::currentDate());
}

void TmainForm::actFilePrintExecute()
{
    // As with the export, all keys are printed, whatever the search shows.
    PreviewKeyRegister(
        this, feedback_,
        KeyRegister(cdsKeysTable.records(), deviceSession_.Identification, QDate::currentDate()));
}

void TmainForm::actFileExitExecute()
{
    // Goes through closeEvent, so it can be refused there and unsent changes are kept.
    close();
}

void TmainForm::actHelpAboutExecute()
{
    if (aboutBox_)
        aboutBox_->exec();
}

// ---- summary tree ------------------------------------------------------------------------

QTreeWidgetItem* TmainForm::treeNode(int index) const
{
    // Nodes are counted from the top, each parent before its children, whether expanded or not.
    // For a root with two children the root is 0 and the children 1 and 2. A negative or too large
    // index gives nullptr.
    int position = 0;
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it, ++position) {
        if (position == index)
            return *it;
    }
    return nullptr;
}

int TmainForm::absoluteIndex(const QTreeWidgetItem* node) const
{
    // The reverse of treeNode, with the same count; -1 when the node is not in the tree.
    int position = 0;
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it, ++position) {
        if (*it == node)
            return position;
    }
    return -1;
}

void TmainForm::addTreeNode(int index)
{
    // The parent must have been added before its child. When no node is found for the parent's
    // index, the new node becomes a top-level one. It is added after its parent's other children,
    // so nodes have to come in the order of their indexes for treeNode to find them later.
    QTreeWidgetItem* parent = treeNode(SummaryTree::parentOf(index));
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
    node->setText(0, summaryTree_.text(index));
}

void TmainForm::showTreeNodeText(int index)
{
    // A change to a line that has no node yet is passed over; addTreeNode reads the current text
    // when it makes the node.
    if (QTreeWidgetItem* node = treeNode(index))
        node->setText(0, summaryTree_.text(index));
}

void TmainForm::selectCurrentKey(int row)
{
    // The table's row is turned into the grid's. A key hidden by the search has no row there, and
    // the selection is then left as it is.
    const QModelIndex shown = keyFilter_.mapFromSource(cdsKeysTable.index(row, 0));
    if (shown.isValid())
        dbgrdKeysTable->selectRow(shown.row());
}

QString TmainForm::restingText() const
{
    // A search result goes before the device's text, which comes back when the search is cleared.
    const QString found = keyFilter_.resultText();
    return found.isEmpty() ? deviceText_ : found;
}

void TmainForm::showSearchResult()
{
    hintPanel_->setText(restingText());
}

void TmainForm::switchKeyFilterOff()
{
    // Clearing the field rather than the filter keeps the two alike: textChanged resets the filter
    // and then the status text. An already empty field sends no signal.
    edtSearch->clear();
}
