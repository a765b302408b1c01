#pragma once

#include <QJsonObject>
#include <QString>

namespace sim {

class Device;

// The simulated device's state as JSON (UTF-8). Every member is optional; a missing one takes
// the device's default. Reading refuses malformed members with a message naming them.
// Besides the device's contents, "corruptSlotOnWrite": N (a slot 0 to 511) injects the fault
// of Device::corruptSlotOnWrite; it is written back only while set.
bool deviceFromJson(const QJsonObject& json, Device& device, QString* error);
QJsonObject deviceToJson(const Device& device);

bool loadDeviceState(const QString& path, Device& device, QString* error);
bool saveDeviceState(const QString& path, const Device& device, QString* error);

} // namespace sim
