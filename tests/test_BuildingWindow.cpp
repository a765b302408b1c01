#include "app/BuildingWindow.h"
#include "support/RecordingFeedback.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

// A building of ten entrances, one key stored at each.
BuildingRegister tenEntrances()
{
    BuildingRegister reg;
    for (int entrance = 0; entrance < 10; ++entrance)
        reg.entrances << QStringLiteral("Ulaz %1, Bulevar 12").arg(QChar(u'A' + entrance));
    reg.keys.append({QStringLiteral("AF-000000598E15-01"),
                     QStringLiteral("Petar Petrović"),
                     12,
                     QList<EntranceState>(10, EntranceState::Active),
                     {}});
    return reg;
}

} // namespace

class TestBuildingWindow : public QObject
{
    Q_OBJECT

private slots:
    // Every command is in the window's menu with a caption and a shortcut of its own, and each
    // view and field is named for a screen reader.
    void everyCommandByKeyboard()
    {
        BuildingRegisterModel model;
        model.reset(tenEntrances(), QStringLiteral("/nonexistent/reg.csv"));
        RecordingFeedback feedback;
        BuildingWindow window(model, feedback);
        QList<QKeySequence> shortcuts;
        for (QAction* command :
             {window.actBuildingAddKey, window.actBuildingEditKey, window.actBuildingRemoveKey,
              window.actBuildingLostKey, window.actBuildingReplaceKey,
              window.actBuildingAddEntrance, window.actBuildingSave}) {
            QVERIFY(!command->text().isEmpty());
            QVERIFY2(!command->shortcut().isEmpty(), qPrintable(command->text()));
            QVERIFY(!shortcuts.contains(command->shortcut()));
            shortcuts << command->shortcut();
        }
        QCOMPARE(window.actBuildingSave->shortcut(), QKeySequence(QKeySequence::Save));
        for (const char* name : {"tvBuildingKeys", "tvBuildingEntrances", "edtBuildingSearch"})
            QVERIFY(!window.findChild<QWidget*>(name)->accessibleName().isEmpty());
    }

    // Ten entrances fit a 1366×768 screen: the entrance columns scroll while ID and owner stay
    // in a view of their own.
    void tenEntrancesFitTheScreen()
    {
        BuildingRegisterModel model;
        model.reset(tenEntrances(), QStringLiteral("/nonexistent/reg.csv"));
        RecordingFeedback feedback;
        BuildingWindow window(model, feedback);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.frameGeometry().width() <= 1366);
        QVERIFY(window.frameGeometry().height() <= 768);
        auto* fixed = window.findChild<QTableView*>("tvBuildingKeys");
        auto* entrances = window.findChild<QTableView*>("tvBuildingEntrances");
        for (int column = 0; column < model.columnCount(); ++column) {
            const bool idOrOwner = column <= BuildingRegisterModel::OwnerColumn;
            QCOMPARE(fixed->isColumnHidden(column), !idOrOwner);
            QCOMPARE(entrances->isColumnHidden(column), idOrOwner);
        }
        QVERIFY(fixed->width() >= fixed->columnWidth(0) + fixed->columnWidth(1));
        QVERIFY(entrances->horizontalHeader()->length() > entrances->viewport()->width());
        // The search of the main window: case and diacritics ignored.
        window.findChild<QLineEdit*>("edtBuildingSearch")->setText(QStringLiteral("PETROVIC"));
        QCOMPARE(fixed->model()->rowCount(), 1);
        window.findChild<QLineEdit*>("edtBuildingSearch")->setText(QStringLiteral("Marko"));
        QCOMPARE(fixed->model()->rowCount(), 0);
    }
};

QTEST_MAIN(TestBuildingWindow)
#include "test_BuildingWindow.moc"
