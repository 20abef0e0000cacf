#pragma once
// Which USB interfaces Kob3 serves as bulk devices: of the bulk-capable interfaces that the
// device enumeration finds (a bulk IN and a bulk OUT endpoint), those that are vendor-specific
// or belong to a device the machine-wide settings name, and that no kernel driver serves.
// Their device path is the interface's "usb:interface:..." identity, which
// CBulkDeviceOpener::Open takes.

#include "platform/devices/CDeviceRecord.h"

#include <cstdint>
#include <span>
#include <vector>

class CDeviceSource;

struct CUsbVendorProduct {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;

    bool operator==(const CUsbVendorProduct&) const = default;
};

// alsoServed: devices whose interfaces qualify whatever their class.
bool IsBulkDevice(const CDeviceRecord& record, std::span<const CUsbVendorProduct> alsoServed = {});

// Appends the records of the source that IsBulkDevice accepts, in the source's order; false
// when the source could not be asked at all (its LastError() tells why).
bool ListBulkDevices(CDeviceSource& source, std::vector<CDeviceRecord>& found,
                     std::span<const CUsbVendorProduct> alsoServed = {});
