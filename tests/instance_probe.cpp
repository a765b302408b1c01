// A small windowed program that starts behind the single-instance guard the way the real
// program does. It writes one line per event to standard output: "beep" and "refused" for a
// refused start; "running" once its window is up; "raised minimised=<0|1>" when another start
// asked it to come forward (after it came forward); "ended" after its exit step. It ends
// normally on "quit" or at the end of its standard input. Argument "minimised" shows its
// window minimised.
#include "common/CheckPrevious.h"
#include "gui/common/QtFeedback.h"
#include "gui/main/InstanceWindow.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class ProbeFeedback : public QtFeedback
{
public:
    void beep() override
    {
        say("beep");
        QtFeedback::beep();
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CheckPrevious guard;
    ProbeFeedback feedback;
    if (const auto exitCode = guard.guardStart(feedback)) {
        say("refused");
        return *exitCode;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("instance probe"));
    window.resize(200, 100);
    AttachMainWindow(guard, window);
    QObject::connect(&guard, &CheckPrevious::activationRequested, &window, [&window] {
        say(window.isMinimized() ? "raised minimised=1" : "raised minimised=0");
    });
    if (app.arguments().contains(QStringLiteral("minimised")))
        window.showMinimized();
    else
        window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&window, &input] {
        char buffer[64];
        const ssize_t received = read(STDIN_FILENO, buffer, sizeof buffer);
        if (received <= 0 || QByteArray(buffer, int(received)).contains("quit")) {
            input.setEnabled(false);
            window.close();
        }
    });

    say("running");
    const int result = app.exec();
    guard.ExitStep();
    say("ended");
    return result;
}
