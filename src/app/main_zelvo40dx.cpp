// The ZELVO-40DX administration program on the real device.

#include "app/FontWarmUp.h"
#include "app/LatinLocale.h"
#include "app/ProgramStart.h"
#include "device/LibusbBackend.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    UseSerbianLatinLocale();
    FontWarmUp fonts;
    QApplication app(argc, argv);
    fonts.wait();
    ProgramStart start(app, QStringLiteral("zelvo40dx"));
    if (const std::optional<int> refused = start.CheckPreviousInstance())
        return *refused;
    // Constructed only past the check, so a refused start returns its exit code without a
    // LibusbBackend being created; it stays alive for the whole run() call.
    LibusbBackend backend;
    return start.run(backend);
}
