/*
 * Replaces the HID opener with a lookup in an in-memory map, so code that opens HID nodes gets
 * fakes instead of hardware. The constructor of CFakeHidDevices installs the lookup and keeps the
 * former opener, which the destructor puts back. Between the two, Add registers a fake under a
 * node, and an open of that node is passed on to the fake's own Open. The descriptor constants are
 * sample input for Add.
 */
#pragma once
// HID devices for port-list tests: fakes behind the HID opener, one per node, and report
// descriptors of the four HID port classes and of a device none of them serves.

#include "platform/hid/CHidOpener.h"
#include "tests/support/CFakeHidDevice.h"

#include <cerrno>
#include <map>
#include <memory>
#include <string>

inline const CFakeHidDevice::CReport kHidComDescriptor = {
    0x06, 0xA0, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
    0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02,
    0xC0};
inline const CFakeHidDevice::CReport kHidPosDescriptor = {
    0x05, 0x8C, 0x09, 0x02, 0xA1, 0x01, 0x06, 0x66, 0xFF, 0x09, 0x01, 0xA1,
    0x02, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x09, 0x01,
    0x81, 0x02, 0x09, 0x01, 0x91, 0x02, 0xC0, 0xC0};
inline const CFakeHidDevice::CReport kSurePosSioDescriptor = {
    0x06, 0x45, 0xFF, 0x0A, 0x00, 0x64, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
    0x00, 0x75, 0x08, 0x95, 0x20, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91,
    0x02, 0xC0};
inline const CFakeHidDevice::CReport kSurePosFlashDescriptor = {
    0x06, 0x45, 0xFF, 0x0A, 0x00, 0xA0, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
    0x00, 0x75, 0x08, 0x95, 0x20, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91,
    0x02, 0xC0};
inline const CFakeHidDevice::CReport kKeyboardDescriptor = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
    0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0};
// Ends inside its collection: the parser refuses it.
inline const CFakeHidDevice::CReport kTruncatedDescriptor = {
    0x06, 0xA0, 0xFF, 0x09, 0x01, 0xA1};

// Takes the HID opener's place while it lives.
class CFakeHidDevices {
public:
    CFakeHidDevices()
    {
        // The lambda holds this and reads the map at the time of the open, so nodes added later
        // are found too. The object must outlive the use of its opener.
        m_previous = CHidOpener::Replace([this](const std::string& path, EHidAccess,
                                                int& error) -> std::unique_ptr<CHidDevice> {
            const auto found = m_devices.find(path);
            // An unregistered node fails as a missing device file would: ENOENT and no device.
            if (found == m_devices.end()) {
                error = ENOENT;
                return nullptr;
            }
            return found->second->Open(error);
        });
    }
    // Nested instances must end in reverse order, or an outer opener would be restored too early.
    ~CFakeHidDevices() { CHidOpener::Replace(std::move(m_previous)); }

    CFakeHidDevice& Add(const std::string& node, const CFakeHidDevice::CReport& descriptor, std::uint16_t vendor,
                        std::uint16_t product, const std::string& productName,
                        const std::string& serial)
    {
        auto device = std::make_unique<CFakeHidDevice>(descriptor);
        device->SetAttributes({vendor, product, 0x0100});
        device->SetProductString(productName);
        device->SetSerialNumberString(serial);
        // Taken before the move. The fake keeps its heap address when the map takes ownership, so
        // the returned reference stays good until the node is added again or this object ends.
        CFakeHidDevice& added = *device;
        m_devices[node] = std::move(device);
        return added;
    }

private:
    std::map<std::string, std::unique_ptr<CFakeHidDevice>> m_devices;
    CHidOpener::FOpen m_previous;
};
