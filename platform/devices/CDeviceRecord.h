#pragma once
// One device found by the enumeration: what the port list needs to name, classify and open it.
//
// Texts are ISO 8859-1 byte strings, cleaned for display (see DeviceRecordBuilder.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class EDeviceKind {
    SerialTty,    // a tty with a real device behind it, or a virtual port from the settings
    Hidraw,       // a /dev/hidrawN device
    UsbInterface, // a USB interface with a bulk IN and a bulk OUT endpoint
};

// The USB device (and interface) a record sits on.
struct CUsbParent {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t version = 0; // bcdDevice
    std::string serial;        // empty when the device has none
    std::string manufacturer;  // string descriptors, empty when missing
    std::string product;
    std::string portPath;     // bus and hub ports, the kernel's name of the device: "1-1.2"
    int interfaceNumber = -1; // -1 when the record is not on one interface
    int busNumber = 0;        // libusb's bus number and device address
    int deviceAddress = 0;
};

// What the kernel tells of a HID device without opening it.
struct CHidParent {
    std::uint32_t busType = 0; // BUS_USB (3), BUS_BLUETOOTH (5), ...
    std::uint32_t vendorId = 0;
    std::uint32_t productId = 0;
    std::string name; // HID_NAME, usually manufacturer and product
    std::string uniq; // HID_UNIQ, the serial text; empty when none
    std::vector<std::uint8_t> reportDescriptor;
};

struct CDeviceRecord {
    EDeviceKind kind = EDeviceKind::SerialTty;
    // The stable name later code keeps and compares: the /dev/serial/by-id link where udev
    // made one, a "usb:" identity for other USB devices (CUsbIdentity.h), the node for other
    // kernel devices, the configured path for virtual ports. CDeviceSource::ResolveNode turns
    // it into the node to open.
    std::string devicePath;
    // The node to open now: /dev/ttyUSB0, /dev/hidraw3, /dev/bus/usb/001/004 (USB interfaces).
    std::string nodePath;
    // The short name users know: the kernel name (ttyUSB0); the whole path for virtual ports,
    // whose file names need not be unique.
    std::string portName;
    std::string kernelName;
    // The driver bound to the device (the serial core's own layers skipped): ftdi_sio, pl2303,
    // cdc_acm, cp210x, ch341, serial8250, serial (PNP and PCI ports), hid-generic, ...; empty
    // for an unbound USB interface.
    std::string driver;
    std::string description;  // USB product, else manufacturer, else a text naming the kind
    std::string friendlyName; // description with the port name in brackets
    std::string sysPath;      // empty for virtual ports
    // An 8250 port slot without a UART behind it (sysfs "type" 0): not a usable port.
    bool noUart = false;
    // A path from the settings or typed by the user, not a kernel device.
    bool isVirtual = false;
    std::optional<CUsbParent> usb;
    std::optional<CHidParent> hid; // hidraw records
    // USB interface records: class codes and the first bulk endpoints (address with the
    // direction bit), the pipes 0 and 1 of a bulk port.
    int interfaceClass = -1;
    int interfaceSubClass = -1;
    int interfaceProtocol = -1;
    int bulkInEndpoint = -1;
    int bulkOutEndpoint = -1;
};
