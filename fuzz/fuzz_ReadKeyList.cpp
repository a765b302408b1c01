#include "KeptWidths.h"
#include "keys/KeyListFile.h"

#include <cstddef>
#include <cstdint>

// Any bytes must give rows or a refusal, never a crash or a hang. Rows that are read keep to the
// field widths, and the quick scan of the program's own written form reads exactly what the XML
// reader reads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const KeyListReadResult result = ParseKeyList(bytes);
    if (!result.ok() && !result.rows.isEmpty())
        __builtin_trap();
    if (result.ok()) {
        const KeyListReadResult general = ParseKeyListGenerally(bytes);
        if (!general.ok() || general.rows != result.rows)
            __builtin_trap();
    }
    for (const KeyRecord& row : result.rows) {
        if (!KeepsFieldWidths(row))
            __builtin_trap();
    }
    return 0;
}
