#pragma once
// Reads one string descriptor of a USB device through libusb, for the device strings sysfs
// does not show.

#include <cstdint>
#include <span>
#include <string>

// text cleaned as every device text is (platform/devices/DeviceText.h); false when the device
// cannot be reached (no rights, gone) or has no such string.
bool ReadUsbStringDescriptor(int busNumber, int deviceAddress, int index, std::string& text);

// The text of a string descriptor as the device sent it: bLength, the descriptor type, UTF-16
// code units. bLength counts only as far as bytes came; false when it is no string descriptor.
bool TextOfStringDescriptor(std::span<const std::uint8_t> received, std::string& text);
