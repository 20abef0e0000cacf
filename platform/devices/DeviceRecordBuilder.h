#pragma once
// From the raw facts of a device to its record: the classification of the enumeration, kept
// free of the system so that tests feed it tables of device shapes.

#include "platform/devices/CDeviceRecord.h"
#include "platform/devices/CRawDevice.h"

#include <optional>
#include <vector>

// The record of a device, or nothing when it is no port: a tty without a real device behind
// it, a node-less device, a USB interface without a bulk IN and a bulk OUT endpoint, another
// subsystem.
std::optional<CDeviceRecord> BuildDeviceRecord(const CRawDevice& raw);

// Builds the record and appends it unless it is skipped or a record with the same device
// path (in any case) is there already: a device enumerated twice is listed once.
bool AddDeviceRecord(std::vector<CDeviceRecord>& records, const CRawDevice& raw);
