#include "KeptWidths.h"
#include "keys/KeyListCsv.h"

#include <cstddef>
#include <cstdint>

// Any bytes must give rows or a refusal, never a crash or a hang. Rows that are read keep to the
// field widths, and survive a save and a read unchanged: what the program writes of a table it
// read back as that same table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const KeyListReadResult result = KeyListCsvReader::parse(bytes);
    if (!result.ok()) {
        if (!result.rows.isEmpty())
            __builtin_trap();
        return 0;
    }
    for (const KeyRecord& row : result.rows) {
        if (!KeepsFieldWidths(row))
            __builtin_trap();
    }
    const KeyListReadResult again = KeyListCsvReader::parse(KeyListCsvWriter::bytes(result.rows));
    if (!again.ok() || again.rows != result.rows)
        __builtin_trap();
    return 0;
}
