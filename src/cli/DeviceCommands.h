#pragma once

struct Invocation;

// Runs one device command (info, dump, upload, diff) on the real device through libusb, or on
// the simulated device of a state file, which is saved back when the command ends, also after
// a failure. A real device is the one at the invocation's USB path; without a path it is the
// only one attached, and with several attached the command is refused with their paths.
// Returns the tool's exit status.
int RunDeviceCommand(const Invocation& invocation);

// One line per attached device, tab-separated: its USB path, then its model, firmware version
// and identification as far as they can be read without authorisation. Exit status 0, also
// when none is attached (standard error says so).
int RunListDevices();
