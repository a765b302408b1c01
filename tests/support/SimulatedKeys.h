#pragma once

#include "keys/KeyRecord.h"
#include "sim/Device.h"

#include <QStringList>

// A device as installed at an entrance: identification "Ulaz A", impulse mode, a lock-on time
// of 2.5 s and a protective pause of 1 s; no keys, no master keys, no password.
sim::Device InstalledDevice();

// The sixteen lines of the summary tree after a connect to InstalledDevice() holding this many
// active master keys and keys.
QStringList InstalledSummaryTexts(int masters, int keys);

// What a row leaves in its slot once uploaded, worked out apart from the program's encoders: the
// ROM code with the inactive mark in its first serial digit, and the owner record (the length,
// the first 30 Windows-1250 bytes of the name, the group's low byte last).
RomCode StoredRom(const KeyRecord& row);
sim::OwnerRecord StoredOwner(const KeyRecord& row);

// Puts a row into a slot of the device as an upload leaves it.
void PutKey(sim::Device& device, int slot, const KeyRecord& row);
