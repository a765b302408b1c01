#pragma once

class Link;
struct Invocation;

// Runs one device command (info, dump, upload, diff, and the settings commands) on the real device
// through libusb, or on the simulated device of a state file, which is saved back when the command
// ends, also after a failure. A real device is the one at the invocation's USB path; without a path
// it is the only one attached, and with several attached the command is refused with their paths.
// Returns the tool's exit status.
int RunDeviceCommand(const Invocation& invocation);

// One line per attached device, tab-separated: its USB path, then its model, firmware version
// and identification as far as they can be read without authorisation. Exit status 0, also
// when none is attached (standard error says so).
int RunListDevices();

// Gets access authorised as the connect does (the password from standard input when the device
// asks for one), then passes the gate of the device dialogs; false after saying why.
bool ReachAuthorisedDevice(Link& link);
