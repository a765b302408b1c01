// The ZELVO-40DX administration program on the real device.

#include "app/ProgramStart.h"
#include "device/LibusbBackend.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InitialiseApplication(app, QStringLiteral("zelvo40dx"));
    // Single-instance guard (CheckPrevious): its check belongs here, before any window, and
    // its exit step after the event loop.

    LibusbBackend backend;
    ProgramWindows windows(backend);
    windows.showMainWindow();
    return app.exec();
}
