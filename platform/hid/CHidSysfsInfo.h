#pragma once
// What sysfs knows about a hidraw node: the HID device's uevent and, for USB devices, the
// USB device it belongs to. Read through libudev, which needs no running udev daemon.

#include <cstdint>
#include <string>

struct CHidSysfsInfo {
    bool found = false;
    bool haveIds = false;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // bcdDevice of the USB device; 0 for other buses.
    std::uint16_t versionNumber = 0;
    // HID_NAME and HID_UNIQ of the uevent, UTF-8.
    std::string hidName;
    std::string hidUniq;
    // The report descriptor as sysfs offers it to every user.
    std::string descriptorPath;

    bool onUsb = false;
    // The USB device's product and serial attributes, UTF-8; empty when it has none.
    std::string usbProduct;
    std::string usbSerial;
    int usbBusNumber = 0;
    int usbDeviceAddress = 0;
    // bInterfaceNumber of the USB interface, two hex digits.
    std::string usbInterfaceNumber;

    // devicePath: /dev/hidrawN or a link to it.
    static CHidSysfsInfo Load(const std::string& devicePath);
};
