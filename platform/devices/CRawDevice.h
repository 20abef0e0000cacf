#pragma once
// The raw facts of one device as sysfs and udev give them, before any classification: the
// input of BuildDeviceRecord, filled from libudev or from a test's table.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Attribute or property name to its value, as read (no trailing newline).
using CRawAttributes = std::map<std::string, std::string>;

struct CRawEndpoint {
    std::string type;      // sysfs "type": "Bulk", "Interrupt", "Isoc", "Control"
    std::string direction; // sysfs "direction": "in", "out", "both"
    std::string address;   // sysfs "bEndpointAddress", two hex digits: "81"
};

struct CRawDevice {
    std::string subsystem; // "tty", "hidraw", "usb"
    std::string devType;   // "usb_interface" for USB interfaces
    std::string sysName;   // ttyUSB0, hidraw3, 1-1.2:1.0
    std::string sysPath;
    std::string devNode;               // DEVNAME as a path; empty when the device has none
    std::vector<std::string> devLinks; // links udev made (only with a udev database)
    // tty and hidraw: the driver of the nearest parent that has one, the serial core's
    // "port" and "ctrl" layers skipped; USB interfaces: their own driver. Empty for ttys
    // without a real device behind them (virtual consoles, pty masters).
    std::string driver;
    CRawAttributes attributes; // the device's own: "type" of a serial-core tty
    std::string portNumber;    // "port_number" of a USB-serial port; empty elsewhere
    CRawAttributes hid;        // uevent of the HID parent: HID_ID, HID_NAME, HID_UNIQ
    std::vector<std::uint8_t> reportDescriptor;
    CRawAttributes usbInterface;         // bInterfaceNumber, bInterfaceClass, ..., interface
    CRawAttributes usbDevice;            // idVendor, idProduct, bcdDevice, serial, manufacturer,
                                         // product, busnum, devnum
    std::string usbDeviceName;           // the USB device's kernel name, its port path: "1-1.2"
    std::string usbDeviceNode;           // its node: /dev/bus/usb/001/004
    std::vector<CRawEndpoint> endpoints; // USB interfaces
};
