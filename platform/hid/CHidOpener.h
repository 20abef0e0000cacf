#pragma once
// The one place that turns a device path into an open HID device. Tests put their own
// opener in its place to stand a fake device behind a path.

#include "platform/hid/CHidDevice.h"

#include <functional>
#include <memory>
#include <string>

class CHidOpener {
public:
    // Null on failure, with the errno in error.
    using FOpen = std::function<std::unique_ptr<CHidDevice>(const std::string& path,
                                                            EHidAccess access, int& error)>;

    static std::unique_ptr<CHidDevice> Open(const std::string& path, EHidAccess access, int& error);
    // Takes the place of the current opener and returns it; an empty function puts the
    // hidraw opener back. Meant to be called while no port is opening a device.
    static FOpen Replace(FOpen opener);
};
