#pragma once
// The one place that turns a bulk device path (the interface's "usb:interface:..." identity
// that the device enumeration gives, platform/devices/CUsbIdentity.h) into an open device.
// Tests put their own opener in its place to stand a fake device behind a path.

#include "platform/usb/CBulkDevice.h"

#include <functional>
#include <memory>
#include <string>

class CBulkDeviceOpener {
public:
    // Null on failure, with the errno in error: EINVAL for a path that is no USB interface
    // identity, ENOENT when the path names no present device or the interface has no bulk IN
    // endpoint, ENODEV when the device vanished while being opened, EBUSY when a kernel driver or
    // another program holds the interface, EACCES without the rights to open it.
    using FOpen = std::function<std::unique_ptr<CBulkDevice>(const std::string& path, int& error)>;

    static std::unique_ptr<CBulkDevice> Open(const std::string& path, int& error);
    // Takes the place of the current opener and returns it; an empty function puts the libusb
    // opener back. Meant to be called while no port is opening a device.
    static FOpen Replace(FOpen opener);
};
