#pragma once

class CheckPrevious;
class QWidget;

// Restores the window when it is minimised, shows it and brings it to the foreground.
void BringWindowForward(QWidget& window);

// From now on brings mainWindow forward whenever another start of the program asks for it.
void AttachMainWindow(CheckPrevious& guard, QWidget& mainWindow);
