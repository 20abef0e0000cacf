#pragma once
// Where the device records come from: libudev on a real system (CUdevDeviceSource), a table
// of device shapes in tests.

#include "platform/devices/CDeviceRecord.h"
#include "platform/devices/CUeventSource.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDeviceSource {
public:
    virtual ~CDeviceSource() = default;

    // Appends one record per present device (ttys, hidraw devices, bulk-capable USB
    // interfaces; no virtual ports). False when the system could not be asked at all
    // (LastError()); a device that cannot be read is skipped. Safe to call from any thread.
    virtual bool Enumerate(std::vector<CDeviceRecord>& records) = 0;
    // A change stream for one listener; null when the system offers none (LastError()).
    virtual std::unique_ptr<CUeventSource> OpenUevents() = 0;
    virtual int LastError() const = 0;
    // The kernel names of the active system consoles, which are left out of the ports.
    virtual std::vector<std::string> ActiveConsoles() const;

    // The node to open for a record's device path: a "usb:" identity is looked up among the
    // present devices (also when the device moved to another socket, if it has a serial);
    // every other path (by-id link, node, virtual port) is opened as it stands. Empty when
    // the identity's device is not present.
    std::string ResolveNode(std::string_view devicePath);
    // The node a path leads to now, links followed; empty when it leads nowhere.
    static std::string CanonicalNode(const std::string& path);
};
