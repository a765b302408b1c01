#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

// Start-up measurement for the start-up benchmark. With ZELVO_STARTUP_PROBE=1 in the
// environment, the first time the watched window has been exposed and painted the program
// prints the wall-clock time in nanoseconds and its resident memory in kB, and quits.
class StartupProbe : public QObject
{
public:
    // Call after the window has been shown.
    static void watch(QWidget& window)
    {
        if (qEnvironmentVariableIntValue("ZELVO_STARTUP_PROBE") != 1 || !window.windowHandle())
            return;
        window.windowHandle()->installEventFilter(new StartupProbe(window.windowHandle()));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // Report once the exposure has been handled, that is after the first paint.
            QTimer::singleShot(0, this, &StartupProbe::report);
        }
        return false;
    }

private:
    using QObject::QObject;

    void report()
    {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::printf("startup shown_ns=%lld rss_kb=%ld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                    residentKb());
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    static long residentKb()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
        return -1;
    }
};
