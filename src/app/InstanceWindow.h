#pragma once

#include <QApplication>

#include <functional>
#include <optional>

class CheckPrevious;
class QWidget;

// Restores the window when it is minimised, shows it and brings it to the foreground.
void BringWindowForward(QWidget& window);

// From now on brings mainWindow forward whenever another start of the program asks for it.
void AttachMainWindow(CheckPrevious& guard, QWidget& mainWindow);

// The program start's guard step, run before any window exists. No value: this start may go
// on. Otherwise it must end now, with the exit code given: 0 after one beep when another copy
// runs (that copy was asked to come forward), 1 after an error box when the guard cannot
// create its block.
std::optional<int> GuardStart(CheckPrevious& guard,
                              const std::function<void()>& beep = QApplication::beep);
