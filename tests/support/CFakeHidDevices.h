#pragma once
// HID devices for port-list tests: fakes behind the HID opener, one per node.

#include "platform/hid/CHidOpener.h"
#include "tests/support/CFakeHidDevice.h"

#include <map>
#include <memory>
#include <string>

// Takes the HID opener's place while it lives.
class CFakeHidDevices {
public:
    CFakeHidDevices();
    // Puts back the opener it replaced.
    ~CFakeHidDevices();

    CFakeHidDevices(const CFakeHidDevices&) = delete;
    CFakeHidDevices& operator=(const CFakeHidDevices&) = delete;

    // A device at node with the descriptor, vendor and product ids and texts; paths that no
    // device was added for fail with ENOENT.
    CFakeHidDevice& Add(const std::string& node, const CFakeHidDevice::CReport& descriptor,
                        std::uint16_t vendor, std::uint16_t product, const std::string& productName,
                        const std::string& serial);

private:
    std::map<std::string, std::unique_ptr<CFakeHidDevice>> m_devices;
    CHidOpener::FOpen m_previous;
};
