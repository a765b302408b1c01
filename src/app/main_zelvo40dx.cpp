// The ZELVO-40DX administration program on the real device.

#include "app/ProgramStart.h"
#include "device/LibusbBackend.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ProgramStart start(app, QStringLiteral("zelvo40dx"));
    if (const std::optional<int> refused = start.CheckPreviousInstance())
        return *refused;
    LibusbBackend backend;
    return start.run(backend);
}
