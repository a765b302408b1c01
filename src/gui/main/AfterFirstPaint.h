#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include <functional>

// Runs a step once, after a window's first exposure has been drawn: the exposure is drawn while
// it is handled, and the step is queued behind it. Header-only, so that the start-up
// benchmark's minimal window can use it too.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWindow& window, std::function<void()> step)
        : QObject(&window), step_(std::move(step))
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    step_();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> step_;
};

// A window that has no window-system window yet runs the step at once.
inline void RunAfterFirstPaint(QWidget& window, std::function<void()> step)
{
    if (QWindow* handle = window.windowHandle())
        new AfterFirstPaint(*handle, std::move(step));
    else
        step();
}
