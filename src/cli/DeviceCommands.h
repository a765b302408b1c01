#pragma once

struct Invocation;

// Runs one device command (info, dump, upload, diff) on the real device through libusb, or on
// the simulated device of a state file, which is saved back when the command ends, also after
// a failure. Returns the tool's exit status.
int RunDeviceCommand(const Invocation& invocation);
