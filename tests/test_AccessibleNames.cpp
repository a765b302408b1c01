// Every window and dialog of the program, walked as a screen reader meets it: each control
// that takes the focus has a name, and no two of one window have the same.
#include "app/BuildingControl.h"
#include "app/BuildingWindow.h"
#include "app/ProgramStart.h"
#include "app/QtFeedback.h"
#include "app/about.h"
#include "app/main.h"
#include "building/BuildingRegister.h"
#include "device/GetPassword.h"
#include "device/ModalGetPassword.h"
#include "keys/ModalImportKeys.h"
#include "keys/iButton.h"
#include "keys/iButtonExplane.h"
#include "sim/Device.h"
#include "sim/SimulatedBackend.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// What a screen reader says of the control.
QString accessibleName(QWidget* control)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    // A control without an accessible interface gives an empty name, which namingFaults() reports
    // like a missing one.
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QString nameOf(const QWidget* control)
{
    // Used only in the messages: a control without an object name is still told by its class.
    return control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                           : control->objectName();
}

// The window's focusable controls without a name, and those whose name another has too. A
// field that hands its focus to another (a spin box to its text) is read as that one, and the
// text inside a spin box as the spin box.
QStringList namingFaults(QWidget* window)
{
    QStringList faults;
    // From each accessible name to the control that bore it first. The entry is not replaced, so a
    // third control of that name is reported against the first one too.
    QHash<QString, QString> named;
    QSet<QWidget*> walked;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // A control counts if Tab can reach it; one that takes focus by click only is passed over.
        // isVisibleTo() holds for a window that is not shown itself, and the last test leaves out
        // the controls of child dialogs, which findChildren() returns as well.
        if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(window) ||
            control->window() != window)
            continue;
        QWidget* read = control;
        // The spin box is looked for before the focus proxy, so that its text stands for the spin
        // box even if the text has a proxy of its own.
        if (auto* spinBox = qobject_cast<QAbstractSpinBox*>(control->parentWidget()))
            read = spinBox;
        else if (control->focusProxy())
            continue;
        // A spin box can be met twice, as itself and through its text. Without this the second
        // meeting would report its name as a duplicate of itself.
        if (walked.contains(read))
            continue;
        walked.insert(read);
        const QString name = accessibleName(read);
        if (name.isEmpty())
            faults << QStringLiteral("no name: %1").arg(nameOf(read));
        else if (named.contains(name))
            faults << QStringLiteral("\"%1\": %2 and %3").arg(name, named[name], nameOf(read));
        else
            named.insert(name, nameOf(read));
    }
    return faults;
}

// Ulaz A and the garage, one key at each.
BuildingRegister twoEntrances()
{
    // The check byte is worked out from family 1 and serial 7, so the identifier is a consistent
    // one.
    const QString key = KeyIdFromRom(RomWithCheckByte(0x01, 7));
    return {{QStringLiteral("Ulaz A"), QStringLiteral("Garaza")},
            {{key,
              QStringLiteral("Petar Petrović"),
              12,
              {EntranceState::Active, EntranceState::Active},
              {}}}};
}

} // namespace

// Declared ahead because OpenWindow takes the class as a parameter and the class uses OpenWindow
// in its test data.
class TestAccessibleNames;
// Shows one window of the program; a modal one may not return before it is closed.
using OpenWindow = std::function<void(TestAccessibleNames&)>;
// Lets the function be a column of the test data and be fetched from it again.
Q_DECLARE_METATYPE(OpenWindow)

class TestAccessibleNames : public QObject
{
    Q_OBJECT

public:
    sim::Device device;
    std::unique_ptr<sim::SimulatedBackend> backend;
    QtFeedback feedback;
    // Built on the backend and the feedback, so declared after them: members are destroyed in
    // reverse order, the windows first.
    std::unique_ptr<ProgramWindows> windows;
    QTemporaryDir folder;

    TmainForm& mainForm() { return windows->mainForm(); }

    void command(const char* name)
    {
        // The name must be that of an action under the main window, as the result of the search is
        // used unchecked.
        mainForm().findChild<QAction*>(QLatin1String(name))->trigger();
    }

    BuildingWindow& registerWindow()
    {
        const QString path = folder.filePath(QStringLiteral("Bulevar 12.csv"));
        // The folder lives as long as the test object, not just for one row. The first call writes
        // the register and opens it; a later one finds the file and goes straight to showing the
        // window.
        if (!QFileInfo::exists(path)) {
            WriteBuildingRegister(path, twoEntrances());
            mainForm().building().openRegister(path);
        }
        mainForm().building().actBuildingShow->trigger();
        return mainForm().building().registerWindow();
    }

private slots:
    // The walk closes windows as it goes, and closing the last visible one would otherwise ask the
    // application to quit in the middle of the run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        // Each row starts from a new device, so nothing that an earlier window wrote to it carries
        // over.
        device = sim::Device();
        device.identification = "Ulaz A";
        device.authorised = true;
        device.mode = 1; // impulses: the settings show the lock-on time too
        backend = std::make_unique<sim::SimulatedBackend>(device);
        windows = std::make_unique<ProgramWindows>(*backend, feedback);
        windows->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&mainForm()));
        // The hidden dialogs are made right after the first paint.
        QTRY_VERIFY(mainForm().findChild<TfrmModalImportKeys*>());
        // The boxes of the dialogs' first reads are answered as they come.
        auto* answerer = new QTimer(this);
        // A message box runs an event loop of its own and holds up the code that opened it. The
        // timer still fires inside that loop and clicks the first button, so the connect below and
        // later reads can go on.
        connect(answerer, &QTimer::timeout, this, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->buttons().constFirst()->click();
        });
        answerer->start(20);
        connect(this, &QObject::destroyed, answerer, &QObject::deleteLater);
        mainForm().actConnect->trigger();
        // Checked without waiting: the connect has to be finished when the trigger returns, and
        // the settings command being enabled is the sign that it succeeded.
        QVERIFY(mainForm().actSettings->isEnabled());
    }

    void cleanup()
    {
        // The answerer is a child of the test object, which outlives the row; left alone, one more
        // would be running after every init().
        for (QTimer* timer : findChildren<QTimer*>())
            delete timer;
        // The windows go before the next init() replaces the backend they were built on.
        windows.reset();
    }

    // A row pairs the class name by which the walk recognises the window with the function that
    // brings it up.
    void everyWindow_data()
    {
        QTest::addColumn<QString>("window"); // its class
        QTest::addColumn<OpenWindow>("open");
        const auto byCommand = [](const char* name) {
            // Only the pointer is captured, which is enough because the names passed below are
            // string literals.
            return OpenWindow([name](TestAccessibleNames& test) { test.command(name); });
        };
        // Nothing to open, since init() has already shown it.
        QTest::newRow("main window") << "TmainForm" << OpenWindow([](TestAccessibleNames&) {});
        QTest::newRow("Podešavanja") << "TfrmConfigForm" << byCommand("actSettings");
        QTest::newRow("Identifikacija")
            << "TfrmNewIdentification" << byCommand("actChangeIdentification");
        QTest::newRow("Promena mastera") << "TfrmChangeMaster" << byCommand("actChangeMasters");
        QTest::newRow("Promena lozinke") << "TfrmChangePassword" << byCommand("actChangePassword");
        QTest::newRow("key owner, new key") << "TfrmKeyOwner" << byCommand("actKeysAddNew");
        QTest::newRow("upload") << "TfrmWriteDevice" << OpenWindow([](TestAccessibleNames& test) {
            // Enabled by hand, so that the row does not depend on the state in which the connect
            // left the command.
            test.mainForm().actWriteKeysTable->setEnabled(true);
            test.command("actWriteKeysTable");
        });
        QTest::newRow("password prompt")
            << "TfrmGetPasword" << OpenWindow([](TestAccessibleNames& test) {
                   TfrmGetPasword::offer(test.windows->link(), &test.mainForm());
               });
        QTest::newRow("modal password prompt")
            << "TfrmModalGetPassword" << OpenWindow([](TestAccessibleNames& test) {
                   test.mainForm().findChild<TfrmModalGetPassword*>()->askPassword();
               });
        QTest::newRow("import")
            << "TfrmModalImportKeys" << OpenWindow([](TestAccessibleNames& test) {
                   test.mainForm().findChild<TfrmModalImportKeys*>()->showLoadedList();
               });
        QTest::newRow("key-ID picture")
            << "TfrmiButtonExplane" << OpenWindow([](TestAccessibleNames& test) {
                   test.mainForm().keyIdPicture()->show();
               });
        QTest::newRow("about") << "TAboutBox" << OpenWindow([](TestAccessibleNames& test) {
            test.mainForm().findChild<TAboutBox*>()->show();
        });
        QTest::newRow("register window")
            << "BuildingWindow"
            << OpenWindow([](TestAccessibleNames& test) { test.registerWindow(); });
        QTest::newRow("register key dialog")
            << "BuildingKeyDialog" << OpenWindow([](TestAccessibleNames& test) {
                   // The command belongs to the register window, so that window is brought up
                   // first.
                   test.registerWindow().actBuildingAddKey->trigger();
               });
    }

    // The timer is started before the window is opened, because a modal window may keep open()
    // from returning. Its ticks run in the modal event loop, walk the window and close it, and
    // only then does open() come back. For a window that is not modal, the ticks come while
    // QTRY_VERIFY waits.
    void everyWindow()
    {
        QFETCH(QString, window);
        QFETCH(OpenWindow, open);
        // Walked once shown, also while a modal one keeps `open` from returning.
        QStringList faults;
        bool walked = false;
        QTimer walker;
        connect(&walker, &QTimer::timeout, this, [&] {
            for (QWidget* shown : QApplication::topLevelWidgets()) {
                if (walked || !shown->isVisible() || !shown->inherits(qPrintable(window)))
                    continue;
                // Set before the walk and the close, so that a tick arriving while the window
                // closes does not walk again.
                walked = true;
                faults = namingFaults(shown);
                // Closing lets a modal open() return. The main window stays open and is left to
                // cleanup().
                if (shown != &mainForm())
                    shown->close();
            }
        });
        walker.start(10);
        open(*this);
        QTRY_VERIFY(walked);
        // All faults of the window are listed in one message, not just the first.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // The walk finds both faults it is there for.
    void walkFindsTheFaults()
    {
        // Never shown: its fields still count, as they are visible relative to the dialog.
        QDialog dialog;
        auto* first = new QLineEdit(&dialog);
        auto* second = new QLineEdit(&dialog);
        first->setObjectName("first");
        second->setObjectName("second");
        first->setAccessibleName(QStringLiteral("dana"));
        // Only the first field has a name here, so the second is reported as having none.
        QCOMPARE(namingFaults(&dialog), QStringList{"no name: second"});
        second->setAccessibleName(QStringLiteral("dana"));
        // With "dana" on both, the fault moves from a missing name to a shared one, and names the
        // fields in the order they were created.
        QCOMPARE(namingFaults(&dialog), QStringList{"\"dana\": first and second"});
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "test_AccessibleNames.moc"
