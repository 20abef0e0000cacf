#pragma once
// From the raw facts of a device to its record: the classification of the enumeration, kept
// free of the system so that tests feed it tables of device shapes.

#include "platform/devices/CDeviceRecord.h"
#include "platform/devices/CRawDevice.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Texts longer than this are cut; USB string descriptors hold at most 126 characters.
inline constexpr std::size_t kMaxDeviceTextLength = 126;

// The record of a device, or nothing when it is no port: a tty without a real device behind
// it, a node-less device, a USB interface without a bulk IN and a bulk OUT endpoint, another
// subsystem.
std::optional<CDeviceRecord> BuildDeviceRecord(const CRawDevice& raw);

// Builds the record and appends it unless it is skipped or a record with the same device
// path (in any case) is there already: a device enumerated twice is listed once.
bool AddDeviceRecord(std::vector<CDeviceRecord>& records, const CRawDevice& raw);

// A sysfs text (UTF-8, as the kernel writes string descriptors) as a display text in
// ISO 8859-1: characters above U+00FF become "?", bytes that are not UTF-8 are taken as they
// are, control characters and runs of blanks become one blank, ends are trimmed, and the
// text is cut to kMaxDeviceTextLength.
std::string CleanDeviceText(std::string_view raw);
