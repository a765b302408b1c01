#pragma once

#include "gui/main/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QFile>
#include <QWidget>

#include <chrono>
#include <cstdio>

// Start-up measurement for the start-up benchmark. With ZELVO_STARTUP_PROBE=1 in the
// environment, the first time the watched window has been exposed and painted the program
// prints the wall-clock time in nanoseconds and its resident memory in kB, and quits.
class StartupProbe
{
public:
    // Call after the window has been shown.
    static void watch(QWidget& window)
    {
        if (qEnvironmentVariableIntValue("ZELVO_STARTUP_PROBE") != 1 || !window.windowHandle())
            return;
        RunAfterFirstPaint(window, report);
    }

private:
    static void report()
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
