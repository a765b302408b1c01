#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

// Runs `act` on the next message box once it is the modal window, for a box whose exec blocks
// the test; the timer polls until then.
inline void OnNextMessageBox(QTimer& timer, std::function<void(QMessageBox&)> act)
{
    QObject::connect(&timer, &QTimer::timeout, &timer, [&timer, act = std::move(act)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer.stop();
        act(*box);
    });
    timer.start(10);
}
