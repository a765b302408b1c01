/*
 * Checks how a device dialog lives beside the main window, using a small subclass with one button.
 * Each test gets a fresh, visible main window, opens the dialog over it, and then closes the
 * dialog or destroys the main window. Closing has to close the link, enable the main window again
 * and delete the dialog, which happens through a deferred delete that the tests carry out
 * themselves.
 */
#include "device/mpusb.h"
#include "gui/device/DeviceDialog.h"
#include "sim/SimulatedBackend.h"
#include "support/RecordingFeedback.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

class ProbeDialog : public DeviceDialog
{
public:
    ProbeDialog(Link& link, Feedback& feedback, QWidget* mainWindow, CloseBox closeBox)
        : DeviceDialog(link, feedback, mainWindow, QStringLiteral("Probe"), closeBox)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QPushButton(QStringLiteral("Upisi"), this));
    }
};

} // namespace

class TestDeviceDialog : public QObject
{
    Q_OBJECT

    sim::Device device;
    // Members are built in the order of their declaration: the backend refers to the device, and
    // the link to the backend and the feedback, so these lines must not be reordered.
    sim::SimulatedBackend backend{device};
    RecordingFeedback feedback;
    Link link{backend, feedback};
    std::unique_ptr<QWidget> mainWindow;
    // The dialog deletes itself, so the test keeps a QPointer, which turns null when that happens.
    QPointer<ProbeDialog> dialog;

    void open(bool closeBox = true)
    {
        dialog = new ProbeDialog(link, feedback, mainWindow.get(),
                                 closeBox ? ProbeDialog::CloseBox::Shown
                                          : ProbeDialog::CloseBox::Hidden);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
    }

    static bool deleted(const QPointer<ProbeDialog>& dialog)
    {
        // A deferred delete waits for an event loop, and the test runs none here, so the posted
        // event is delivered by hand before looking at the pointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }

private slots:
    void init()
    {
        mainWindow = std::make_unique<QWidget>();
        mainWindow->setGeometry(120, 80, 800, 600);
        mainWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
    }

    void cleanup()
    {
        mainWindow.reset();
        // A dialog still waiting for its deferred delete is removed here, so it cannot reach the
        // next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void windowOfItsOwnOverTheDisabledMainWindow_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("with close box") << true;
        QTest::newRow("without close box") << false;
    }

    void windowOfItsOwnOverTheDisabledMainWindow()
    {
        QFETCH(bool, closeBox);
        open(closeBox);
        QVERIFY(dialog->isWindow());
        QVERIFY(!dialog->parentWidget());
        // The main window is held back by being disabled, not by a modal dialog, and so has to be
        // enabled again on every way out.
        QVERIFY(!dialog->isModal());
        QVERIFY(!mainWindow->isEnabled());
        QVERIFY(dialog->isEnabled());
        QCOMPARE(bool(dialog->windowFlags() & Qt::WindowCloseButtonHint), closeBox);
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        const QPoint offset =
            dialog->frameGeometry().center() - mainWindow->frameGeometry().center();
        // Halving odd sizes can shift a centre by a pixel on each axis, so an offset of (1, -1),
        // length 2, still passes.
        QVERIFY2(
            offset.manhattanLength() <= 2,
            qPrintable(QStringLiteral("off centre by %1, %2").arg(offset.x()).arg(offset.y())));
    }

    void everyWayOfClosing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("accept") << "accept";
        QTest::newRow("reject") << "reject";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("close box") << "close";
    }

    void everyWayOfClosing()
    {
        QFETCH(QString, way);
        open();
        // Opened first so that the closing has a link to close; otherwise isClosed() would prove
        // nothing.
        QVERIFY(link.OpenLinkForPoll());
        if (way == QLatin1String("accept"))
            dialog->accept();
        else if (way == QLatin1String("reject"))
            dialog->reject();
        else if (way == QLatin1String("Esc"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
        QVERIFY(link.isClosed());
        QVERIFY(mainWindow->isEnabled());
        QVERIFY(deleted(dialog));
    }

    void goesWithTheMainWindow()
    {
        open();
        // The dialog has no parent, so Qt's ownership does not remove it here; it has to follow
        // the main window by its own means.
        mainWindow.reset();
        QVERIFY(deleted(dialog));
    }
};

QTEST_MAIN(TestDeviceDialog)
#include "test_DeviceDialog.moc"
