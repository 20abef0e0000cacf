#pragma once
// The description of one HID device that the port list keeps: attributes, capabilities and
// texts, and what the classification made of it (display name, kind bits).

#include "platform/hid/CHidCaps.h"
#include "platform/hid/CHidDevice.h"

#include <cstdint>
#include <string>
#include <vector>

class CHidInfo {
public:
    // Every field back to its first value except m_secondName; the report descriptor goes.
    void Reset();
    // Reads the report descriptor, the capabilities parsed from it and the attributes; true
    // only when all three were obtained (m_bCapsValid and m_bAttributesValid tell which).
    bool Fill(CHidDevice& device);
    // Drops the raw report descriptor. The capabilities, link-collection nodes included, stay,
    // so the classification answers the same before and after.
    void ReleasePreparsed();
    bool HasPreparsed() const { return !m_preparsed.empty(); }

    CHidAttributes m_attributes;
    CHidCaps m_caps;
    // The report descriptor, held between Fill and ReleasePreparsed.
    std::vector<std::uint8_t> m_preparsed;
    bool m_bCapsValid = false;
    bool m_bAttributesValid = false;
    // Serial number text, or its "NoSerNum%i" replacement.
    std::string m_serial;
    // Product string, or "Device".
    std::string m_product;
    std::string m_displayName;
    // The USB interface number ("00"), empty for a device that is not a USB interface.
    std::string m_interfaceNumber;
    // The device's indexed string 2.
    std::string m_secondName;
    // No device class has accepted the device.
    bool m_bGeneric = true;
    std::uint32_t m_kind = 0;
};
