#pragma once
// Reads one string descriptor of a USB device through libusb, for the device strings sysfs
// does not show.

#include <string>

// text in ISO 8859-1; false when the device cannot be reached (no rights, gone) or has no
// such string.
bool ReadUsbStringDescriptor(int busNumber, int deviceAddress, int index, std::string& text);
