#include "gui/main/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

// Qt's font database starts with FcInit(); fontconfig keeps the configuration this call reads as
// its current one, so Qt's call returns at once. FcInit may run on any thread.
FontWarmUp::FontWarmUp() : reader_([] { FcInit(); }) {}

void FontWarmUp::wait()
{
    if (reader_.joinable())
        reader_.join();
}
