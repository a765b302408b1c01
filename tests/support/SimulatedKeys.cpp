/*
 * Builds a simulated device and the summary texts expected from it, and turns key rows into stored
 * bytes. The texts repeat the values set in InstalledDevice(), so both must change together:
 * lockOnTime 25 appears as 00:00:02.500. PutKey writes ROM code and owner record under one slot
 * index, which keeps them paired.
 */
#include "support/SimulatedKeys.h"

#include <QStringEncoder>

#include <algorithm>

sim::Device InstalledDevice()
{
    sim::Device device;
    device.identification = "Ulaz A";
    device.mode = 1;
    device.lockOnTime = 25;
    device.protectivePause = 10;
    return device;
}

QStringList InstalledSummaryTexts(int masters, int keys)
{
    return {
        "ZELVO",
        "Uredjaj:",
        "Model:                           ZELVO-40DX",
        "Max. kljuceva:               512",
        "Verzija:                          1.8",
        "SN:                               xxxxx",
        "Identifikacija:",
        "[Ulaz A]",
        "Bezbednost:",
        "Aktivnih master ključeva:         " + QString::number(masters),
        "Podesavanja:",
        "Nacin rada:                   Impulsni",
        "Vreme ukljucenosti:       00:00:02.500",
        "Zastitna pauza:             00:00:01.000",
        "Ključevi i vlasnici:",
        "Ključeva u listi:              " + QString::number(keys),
    };
}

RomCode StoredRom(const KeyRecord& row)
{
    // value() throws when the identifier yields no ROM code, so rows need a valid KeyID.
    RomCode rom = KeyIdToRom(row.KeyID).value();
    // The mark replaces the whole high digit: 0x12 becomes 0x82.
    if (!isActive(row))
        rom[6] = std::uint8_t((rom[6] & 0x0F) | 0x80);
    return rom;
}

sim::OwnerRecord StoredOwner(const KeyRecord& row)
{
    sim::OwnerRecord record{};
    QStringEncoder encoder("windows-1250");
    // Windows-1250 uses one byte per character, so 30 characters fill at most bytes 1 to 30 and
    // leave byte 31 for the group.
    const QByteArray name = encoder.encode(row.Owner.left(30));
    record[0] = std::uint8_t(name.size());
    std::copy(name.begin(), name.end(), record.begin() + 1);
    record[31] = std::uint8_t(row.Group.value_or(0) & 0xFF);
    return record;
}

void PutKey(sim::Device& device, int slot, const KeyRecord& row)
{
    device.keys[slot] = StoredRom(row);
    device.owners[slot] = StoredOwner(row);
}
