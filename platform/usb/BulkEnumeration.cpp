// The bulk-device rule over the records of the device enumeration.
#include "platform/usb/BulkEnumeration.h"

#include "platform/devices/CDeviceSource.h"

#include <algorithm>

namespace {

constexpr int kVendorSpecificClass = 0xFF;

} // namespace

bool IsBulkDevice(const CDeviceRecord& record, std::span<const CUsbVendorProduct> alsoServed)
{
    // These conditions hold for named devices too: alsoServed waives only the interface class, and
    // an interface with a kernel driver is refused either way. The test of usb also guards the
    // dereference below.
    if (record.kind != EDeviceKind::UsbInterface || !record.usb || record.bulkInEndpoint < 0 ||
        record.bulkOutEndpoint < 0 || !record.driver.empty())
        return false;
    const CUsbVendorProduct id{record.usb->vendorId, record.usb->productId};
    return record.interfaceClass == kVendorSpecificClass ||
           std::find(alsoServed.begin(), alsoServed.end(), id) != alsoServed.end();
}

bool ListBulkDevices(CDeviceSource& source, std::vector<CDeviceRecord>& found,
                     std::span<const CUsbVendorProduct> alsoServed)
{
    // Enumerating into a local list leaves found untouched when the source fails, and lets
    // accepted records be moved out instead of copied.
    std::vector<CDeviceRecord> records;
    if (!source.Enumerate(records))
        return false;
    for (CDeviceRecord& record : records) {
        if (IsBulkDevice(record, alsoServed))
            found.push_back(std::move(record));
    }
    return true;
}
