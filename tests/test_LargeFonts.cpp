// The program's windows with the large fonts of a desktop at 120 and 144 DPI, on the screens of
// a small laptop and of an office monitor, and on the laptop at 144 DPI. The screens are those of
// the offscreen platform, configured in main() below.
#include "app/BuildingControl.h"
#include "app/BuildingKeyDialog.h"
#include "app/BuildingWindow.h"
#include "app/ProgramStart.h"
#include "app/QtFeedback.h"
#include "app/about.h"
#include "app/main.h"
#include "building/RegisterEdits.h"
#include "device/DeviceDialog.h"
#include "keys/KeyOwner.h"
#include "keys/ModalImportKeys.h"
#include "keys/iButton.h"
#include "keys/iButtonExplane.h"
#include "sim/Device.h"
#include "sim/SimulatedBackend.h"
#include "support/NextMessageBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLayout>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

QString place(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(window.objectName())
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

// A building of ten entrances and forty keys of long owner names, each stored at all of them.
BuildingRegister tenEntrances()
{
    BuildingRegister reg;
    for (int entrance = 1; entrance <= 10; ++entrance)
        reg.entrances.append(QStringLiteral("Ulaz %1, Bulevar 12").arg(entrance));
    for (int key = 0; key < 40; ++key)
        reg.keys.append({KeyIdFromRom(RomWithCheckByte(0x01, key + 1)),
                         QStringLiteral("Aleksandra Stanković-Petrović"),
                         12,
                         QList<EntranceState>(10, EntranceState::Active),
                         {}});
    return reg;
}

} // namespace

class TestLargeFonts : public QObject
{
    Q_OBJECT

    QFont defaultFont;
    sim::Device device;
    std::unique_ptr<sim::SimulatedBackend> backend;
    QtFeedback feedback;
    std::unique_ptr<ProgramWindows> windows;
    QScreen* screen = nullptr;

    TmainForm& mainForm() { return windows->mainForm(); }

    // The window lies in the screen's available area, and its content has the room it asks
    // for (it scrolls or shrinks within that room).
    void verifyFits(const QWidget& window)
    {
        const QRect available = screen->availableGeometry();
        QVERIFY2(available.contains(window.frameGeometry()), qPrintable(place(window)));
        if (const QLayout* layout = window.layout()) {
            const QSize minimum = layout->minimumSize();
            QVERIFY2(window.width() >= minimum.width() && window.height() >= minimum.height(),
                     qPrintable(place(window)));
        }
    }

    // Every button of the window stands inside it, whole.
    void verifyButtonsShown(const QWidget& window)
    {
        for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(&window))
                continue;
            const QRect inWindow(button->mapTo(&window, QPoint()), button->size());
            QVERIFY2(window.rect().contains(inWindow), qPrintable(button->text()));
            QVERIFY2(button->width() >= button->minimumSizeHint().width(),
                     qPrintable(button->text()));
        }
    }

    template <class Dialog> Dialog* shownDialog()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<Dialog*>(window); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        defaultFont = QApplication::font();
    }

    void init()
    {
        QFETCH(QString, screenName);
        QFETCH(qreal, scale);
        screen = screenNamed(screenName);
        QVERIFY(screen);
        QFont large = defaultFont;
        large.setPointSizeF(defaultFont.pointSizeF() * scale);
        QApplication::setFont(large);

        device = sim::Device();
        device.identification = "Ulaz A";
        device.authorised = true;
        backend = std::make_unique<sim::SimulatedBackend>(device);
        windows = std::make_unique<ProgramWindows>(*backend, feedback);
        mainForm().move(screen->availableGeometry().topLeft());
        mainForm().setScreen(screen);
        windows->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&mainForm()));
    }

    void cleanup()
    {
        windows.reset();
        QApplication::setFont(defaultFont);
    }

    // Also on the laptop at 144 DPI, where the tool bar's buttons have less than their width.
    // The captions fit at the largest font there is in steps of half a point down from the
    // desktop's, on two lines where one does not do. At 125 % that is 9.75 pt, with three
    // captions on two lines; steps of a whole point would give 9.25 pt, where "Upiši u uređaj"
    // stays on one line.
    void mainWindow_data()
    {
        QTest::addColumn<QString>("screenName");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("toolBarPointSize");
        QTest::addColumn<QStringList>("twoLineCaptions");
        const QStringList wrapped = {QStringLiteral("Promena mastera"),
                                     QStringLiteral("Promena lozinke"),
                                     QStringLiteral("Upiši u uređaj")};
        const QList<std::pair<qreal, QStringList>> fits = {
            {9.75, wrapped}, {10, wrapped}, {9.75, wrapped}, {10, wrapped}, {6, {}}};
        const QList<ScreenCase> screens = screenCases();
        QCOMPARE(fits.size(), screens.size());
        for (qsizetype i = 0; i < screens.size(); ++i)
            QTest::newRow(screens[i].row) << QString::fromLatin1(screens[i].screen)
                                          << screens[i].scale << fits[i].first << fits[i].second;
    }

    void mainWindow()
    {
        verifyFits(mainForm());
        auto* toolBar = mainForm().findChild<QToolBar*>(QStringLiteral("ToolBar"));
        QStringList twoLines;
        for (const QAction* action : toolBar->actions()) {
            if (action->iconText().contains(QLatin1Char('\n')))
                twoLines << action->iconText().replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        QTEST(twoLines, "twoLineCaptions");
        QTEST(toolBar->font().pointSizeF(), "toolBarPointSize");
        // Every tool bar button stands whole on the bar: no overflow arrow, no cut caption.
        for (QAction* action : toolBar->actions()) {
            if (action->isSeparator())
                continue;
            auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
            QVERIFY2(button->isVisible(), qPrintable(action->iconText()));
            QVERIFY2(toolBar->rect().contains(button->geometry()), qPrintable(action->iconText()));
            // The style draws the caption under the picture and a gap of 4 pixels, inside the
            // button's frame; a longer line it elides, more lines it cuts.
            const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
            const QFontMetrics metrics(button->font());
            const QStringList lines = action->iconText().split(QLatin1Char('\n'));
            QVERIFY(lines.size() <= 2);
            for (const QString& line : lines)
                QVERIFY2(metrics.horizontalAdvance(line) <= button->width() - 2 * frame,
                         qPrintable(line));
            QVERIFY2(button->iconSize().height() + 4 + lines.size() * metrics.height() <=
                         button->height() - 2 * frame,
                     qPrintable(action->iconText()));
            // Still a large font: no smaller than two thirds of the desktop's.
            QVERIFY(button->font().pointSizeF() >= QApplication::font().pointSizeF() * 2 / 3);
            QCOMPARE(button->accessibleName(), QString(lines.join(QLatin1Char(' '))));
        }
        for (const QToolButton* other : toolBar->findChildren<QToolButton*>()) {
            if (!toolBar->actions().contains(other->defaultAction()))
                QVERIFY(!other->isVisible()); // the overflow arrow
        }
        // The grid's columns show a whole key identifier and their whole titles.
        const QTableView* grid = mainForm().keysGrid();
        QVERIFY(grid->columnWidth(0) >
                grid->fontMetrics().horizontalAdvance(QStringLiteral("AF-000000598E15-01")));
        int widths = 0;
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            QVERIFY(grid->columnWidth(column) >= grid->horizontalHeader()->sectionSizeHint(column));
            widths += grid->columnWidth(column);
        }
        // Every column in view, none cut at the grid's edge.
        QVERIFY2(widths <= grid->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(widths).arg(grid->viewport()->width())));
        QStatusBar* status = mainForm().statusBar();
        for (const QWidget* panel : status->findChildren<QWidget*>()) {
            if (panel->isVisible())
                QVERIFY2(status->height() >= panel->sizeHint().height(),
                         qPrintable(panel->objectName()));
        }
    }

    // The dialogs behind the gate, in the Connected window.
    void deviceDialogs_data()
    {
        QTest::addColumn<QString>("screenName");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QString>("command");
        for (const char* command : {"actSettings", "actChangeIdentification", "actChangeMasters",
                                    "actChangePassword", "actKeysAddNew", "actWriteKeysTable"}) {
            for (const ScreenCase& screen : screenCases()) {
                QTest::addRow("%s, %s", command, screen.row)
                    << QString::fromLatin1(screen.screen) << screen.scale
                    << QString::fromLatin1(command);
            }
        }
    }

    void deviceDialogs()
    {
        QFETCH(QString, command);
        // Message boxes of the dialogs' first reads are answered as they come.
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, this, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->buttons().constFirst()->click();
        });
        answerer.start(20);
        mainForm().actConnect->trigger();
        QVERIFY(mainForm().actSettings->isEnabled());
        mainForm().actWriteKeysTable->setEnabled(true);
        mainForm().findChild<QAction*>(command)->trigger();
        QDialog* dialog = shownDialog<DeviceDialog>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        verifyFits(*dialog);
        verifyButtonsShown(*dialog);
        dialog->close();
    }

    void otherDialogs_data() { screensAndScales(); }
    void otherDialogs()
    {
        // The hidden dialogs are made right after the main window's first paint.
        TfrmModalImportKeys* import = nullptr;
        QTRY_VERIFY((import = mainForm().findChild<TfrmModalImportKeys*>()));
        QTimer::singleShot(0, import, [this, import] {
            verifyFits(*import);
            verifyButtonsShown(*import);
            import->reject();
        });
        import->showLoadedList();

        TfrmiButtonExplane picture(&mainForm());
        picture.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picture));
        verifyFits(picture);
        verifyButtonsShown(picture);
        picture.hide();

        auto* about = mainForm().findChild<TAboutBox*>();
        QVERIFY(about);
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        verifyFits(*about);
        verifyButtonsShown(*about);
        about->hide();
    }

    // The conflicts of adding an entrance to a register of ten, each key stored at all of them.
    void entranceConflictQuestion_data() { screensAndScales(); }
    void entranceConflictQuestion()
    {
        const BuildingRegister reg = tenEntrances();
        QList<KeyRecord> table;
        for (const RegisterKey& key : reg.keys)
            table.append({key.keyId, key.owner, 14, ActiveStatus});
        const QStringList conflicts = EntranceConflicts(reg, {QStringLiteral("Garaza"), table});
        QCOMPARE(conflicts.size(), 40);
        QTimer answerer;
        OnNextMessageBox(answerer, [this](QMessageBox& box) {
            const auto close = qScopeGuard([&box] { box.reject(); });
            verifyFits(box);
            verifyButtonsShown(box);
        });
        feedback.choose(Feedback::Box::Warning, EntranceConflictQuestion("Garaza", conflicts),
                        EntranceConflictChoices);
    }

    // The register window of ten entrances, opened from the menu "Zgrada", lies on the screen
    // with ID and owner in view.
    void buildingWindow_data() { screensAndScales(); }

    void buildingWindow()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Bulevar 12.csv"));
        QVERIFY(WriteBuildingRegister(path, tenEntrances()));
        QVERIFY(mainForm().building().openRegister(path));
        mainForm().building().actBuildingShow->trigger();
        auto* window = mainForm().findChild<BuildingWindow*>();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        verifyFits(*window);
        const auto* fixed = window->findChild<QTableView*>(QStringLiteral("tvBuildingKeys"));
        const auto* cells = window->findChild<QTableView*>(QStringLiteral("tvBuildingEntrances"));
        QVERIFY(window->rect().contains(QRect(fixed->mapTo(window, QPoint()), fixed->size())));
        QVERIFY(cells->viewport()->width() >=
                cells->columnWidth(BuildingRegisterModel::ApartmentColumn));
        window->close();
    }

    // The key dialog of a building of ten entrances: its checks scroll, the last one reached
    // with Tab, and the dialog lies on the screen.
    void keyDialogOfTenEntrances_data() { screensAndScales(); }

    void keyDialogOfTenEntrances()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Bulevar 12.csv"));
        QVERIFY(WriteBuildingRegister(path, tenEntrances()));
        QVERIFY(mainForm().building().openRegister(path));
        mainForm().building().actBuildingShow->trigger();
        BuildingWindow& window = mainForm().building().registerWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.actBuildingEditKey->trigger();
        auto* dialog = shownDialog<BuildingKeyDialog>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        verifyFits(*dialog);
        auto* area = dialog->findChild<QScrollArea*>(QStringLiteral("scrEntrances"));
        QVERIFY(area->widget()->height() > area->viewport()->height());
        auto* last = dialog->findChild<QCheckBox*>(QStringLiteral("chkEntrance9"));
        QWidget* check = dialog->findChild<QCheckBox*>(QStringLiteral("chkEntrance0"));
        check->setFocus();
        for (int step = 0; check != last && step < 10; ++step) {
            QTest::keyClick(check, Qt::Key_Tab);
            check = QApplication::focusWidget();
        }
        QCOMPARE(check, last);
        const QRect shown(last->mapTo(area->viewport(), QPoint()), last->size());
        QVERIFY(area->viewport()->rect().contains(shown));
        dialog->reject();
        window.close();
    }

private:
    struct ScreenCase
    {
        const char* row;
        const char* screen;
        qreal scale;
    };

    // The large fonts of a desktop at 120 and 144 DPI on the laptop and on the monitor, and the
    // laptop at 144 DPI as the program sees it, with the desktop's font.
    static QList<ScreenCase> screenCases()
    {
        return {{"laptop, 1.25", "laptop", 1.25},
                {"laptop, 1.50", "laptop", 1.5},
                {"desktop, 1.25", "desktop", 1.25},
                {"desktop, 1.50", "desktop", 1.5},
                {"laptop at 144 DPI", "laptop144", 1.0}};
    }

    static void screensAndScales()
    {
        QTest::addColumn<QString>("screenName");
        QTest::addColumn<qreal>("scale");
        for (const ScreenCase& screen : screenCases())
            QTest::newRow(screen.row) << QString::fromLatin1(screen.screen) << screen.scale;
    }
};

// Three screens side by side: a 1366x768 laptop, a 1400x900 monitor and the laptop at 144 DPI
// as the program sees it, 1366x768 at a scale of 1.5; with window frames.
int main(int argc, char** argv)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"windowFrameMargins": true, "screens": [
        {"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768},
        {"name": "desktop", "x": 1366, "y": 0, "width": 1400, "height": 900},
        {"name": "laptop144", "x": 2766, "y": 0, "width": 911, "height": 512}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestLargeFonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_LargeFonts.moc"
