// The fakes' opener: a map from node to fake device.
#include "tests/support/CFakeHidDevices.h"

#include <cerrno>

CFakeHidDevices::CFakeHidDevices()
{
    // The opener looks the node up at each open, so devices added later are found too. It captures
    // this, which is why the class cannot be copied.
    m_previous = CHidOpener::Replace(
        [this](const std::string& path, EHidAccess, int& error) -> std::unique_ptr<CHidDevice> {
            const auto found = m_devices.find(path);
            if (found == m_devices.end()) {
                error = ENOENT;
                return nullptr;
            }
            return found->second->Open(error);
        });
}

CFakeHidDevices::~CFakeHidDevices()
{
    // Runs before m_devices is destroyed, so the opener never looks into a dead map.
    CHidOpener::Replace(std::move(m_previous));
}

CFakeHidDevice& CFakeHidDevices::Add(const std::string& node,
                                     const CFakeHidDevice::CReport& descriptor,
                                     std::uint16_t vendor, std::uint16_t product,
                                     const std::string& productName, const std::string& serial)
{
    auto device = std::make_unique<CFakeHidDevice>(descriptor);
    device->SetAttributes({vendor, product, 0x0100});
    device->SetProductString(productName);
    device->SetSerialNumberString(serial);
    CFakeHidDevice& added = *device;
    // The fake lives on the heap, so the returned reference survives later additions. Adding the
    // same node again destroys the earlier fake and ends its reference.
    m_devices[node] = std::move(device);
    return added;
}
