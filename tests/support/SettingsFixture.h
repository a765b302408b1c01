#pragma once

#include "device/DeviceSession.h"
#include "device/SummaryTree.h"
#include "device/mpusb.h"
#include "keys/iButton.h"
#include "sim/Device.h"
#include "sim/SimulatedBackend.h"
#include "support/RecordingFeedback.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

// A connected session with a simulated device, the summary tree as the connect left it and a
// main window for the settings dialogs to disable.
struct SettingsFixture
{
    sim::Device device;
    sim::SimulatedBackend backend{device};
    RecordingFeedback feedback;
    Link link{backend, feedback};
    DeviceSession session;
    SummaryTree tree;
    QWidget mainWindow;

    SettingsFixture()
    {
        session.ModelName = QStringLiteral("ZELVO-40DX");
        session.Identification = QStringLiteral("Ulaz A");
        for (int index = 0; index < SummaryTree::NodeCount; ++index)
            tree.addNode(index, QStringLiteral("node %1").arg(index));
        mainWindow.resize(800, 600);
        mainWindow.show();
    }

    // Shows a dialog as the main window's gate does and waits until it can take input.
    template <class Dialog> static void open(Dialog* dialog)
    {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
    }

    template <class Control> static Control* control(QWidget* dialog, const char* name)
    {
        auto* found = dialog->findChild<Control*>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // Types text as a person does, letters beyond ASCII included.
    static void type(QWidget* widget, const QString& text)
    {
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
    }

    // Deletes the dialogs that were closed.
    static void deleteClosed()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// A ROM code with a correct check byte.
inline RomCode ValidRom(std::uint64_t serial, std::uint8_t family)
{
    return RomWithCheckByte(family, serial);
}
