#pragma once

class CheckPrevious;
class QWidget;

// Restores the window when it is minimised, shows it and brings it to the foreground.
void BringWindowForward(QWidget& window);

// From now on brings the program forward whenever another start of it asks for it: the main
// window with the device dialog it has open in front, or the modeless password prompt alone
// while that keeps the main window hidden.
void AttachMainWindow(CheckPrevious& guard, QWidget& mainWindow);
