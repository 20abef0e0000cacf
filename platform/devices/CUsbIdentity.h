#pragma once
// The stable name of a USB device where udev made no /dev/serial/by-id link:
//
//   usb:<kind>:<vendor>:<product>:<serial>:<port path>:<interface>:<index>
//   usb:tty:0403:6001:A50285BI:1-1.2:00:0
//
// kind is tty, hidraw or interface; vendor and product four lower-case hex digits; serial the
// device's serial text with everything but letters, digits and ".-_+" replaced by "_" (empty
// when the device has none); port path the kernel's name of the USB device (bus, then hub
// ports); interface two hex digits ("-" when the record is not on one interface); index the
// port number of a USB-serial converter with several ports on one interface (0 elsewhere).
//
// The name stays the same when the kernel hands out another node number after a replug into
// the same socket, and tells two equal devices without a serial apart by their sockets. A
// device with a serial that moved to another socket gets another name, but the name it had
// still resolves to it (SameDeviceElsewhere), so a stored name keeps opening the device.
// Like every device path, an identity is compared ignoring case.

#include "platform/devices/CDeviceRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct CUsbIdentity {
    EDeviceKind kind = EDeviceKind::SerialTty;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serial;
    std::string portPath;
    int interfaceNumber = -1;
    int index = 0;

    static constexpr std::string_view kPrefix = "usb:";

    std::string Format() const;
    // Nothing when the text is not an identity of this form.
    static std::optional<CUsbIdentity> Parse(std::string_view text);
    // The same device (by its serial) in another socket; false for devices without a serial.
    bool SameDeviceElsewhere(const CUsbIdentity& other) const;
};

// The serial text as the identity holds it.
std::string IdentitySerial(std::string_view serial);
