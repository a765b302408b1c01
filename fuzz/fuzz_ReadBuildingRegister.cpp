#include "building/BuildingRegister.h"
#include "device/KeyMemory.h"
#include "keys/KeyRecord.h"
#include "keys/KeyTable.h"
#include "keys/iButton.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

bool isValidKey(const RegisterKey& key, qsizetype entranceCount)
{
    return KeyIdHasForm(key.keyId) && KeyIdIsValid(key.keyId) && key.keyId == key.keyId.toUpper() &&
           FitsCodePage(key.owner) && key.owner.size() <= MaxOwnerLength &&
           ApartmentInRange(key.apartment) && key.states.size() == entranceCount;
}

// Every entrance named as a device can be, none twice, none over a device's capacity.
bool hasValidEntrances(const BuildingRegister& reg)
{
    if (reg.entrances.isEmpty() ||
        QSet<QString>(reg.entrances.begin(), reg.entrances.end()).size() != reg.entrances.size())
        return false;
    for (int entrance = 0; entrance < reg.entrances.size(); ++entrance) {
        if (EntranceNameFault(reg.entrances[entrance]) || reg.keyCount(entrance) > KeyTableCapacity)
            return false;
    }
    return true;
}

} // namespace

// Any bytes must give a register or a refusal, never a crash or a hang; a refusal has no
// contents. A register read holds only valid fields, no key twice and no entrance with more
// keys than a device stores, and survives a save and a read unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const BuildingRegisterReadResult result = ParseBuildingRegister(bytes);
    if (!result.ok()) {
        if (result.reg != BuildingRegister())
            __builtin_trap();
        return 0;
    }
    const BuildingRegister& reg = result.reg;
    if (!hasValidEntrances(reg))
        __builtin_trap();
    QSet<QString> keys;
    for (const RegisterKey& key : reg.keys) {
        if (!isValidKey(key, reg.entrances.size()) || keys.contains(key.keyId))
            __builtin_trap();
        keys.insert(key.keyId);
    }
    const BuildingRegisterReadResult again = ParseBuildingRegister(BuildingRegisterBytes(reg));
    if (!again.ok() || again.reg != reg)
        __builtin_trap();
    return 0;
}
