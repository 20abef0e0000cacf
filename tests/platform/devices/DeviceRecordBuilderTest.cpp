// The classification of raw device shapes into records, without hardware.
#include "platform/devices/DeviceRecordBuilder.h"

#include "platform/devices/DeviceText.h"

#include "tests/support/CFakeDeviceSource.h"

#include <gtest/gtest.h>

namespace {

// Each raw device comes from a CFakeDeviceSource helper fed with a CFakeUsb, may pass through one
// of the small wrappers that change a single fact, and is then turned into a record. The table in
// Shapes() drives one test that compares identity, node, driver and texts, or expects no record at
// all. A second test checks the numeric USB, HID and endpoint facts, and a third feeds
// AddDeviceRecord to see which devices a list accepts. The inputs are plain values built in
// memory, so the tests share no state and can run in any order.
CFakeUsb Usb(std::string vendor, std::string product, std::string serial, std::string maker,
             std::string name, std::string portPath = "1-1", std::string interface = "00")
{
    CFakeUsb usb;
    usb.vendorId = std::move(vendor);
    usb.productId = std::move(product);
    usb.serial = std::move(serial);
    usb.manufacturer = std::move(maker);
    usb.product = std::move(name);
    usb.portPath = std::move(portPath);
    usb.interfaceNumber = std::move(interface);
    return usb;
}

// Takes the device by value and returns the altered copy, as the other wrappers do, so that calls
// nest inside the table's initializers. The table passes the by-path link before the by-id link,
// which shows that by-id is picked by its kind and not by its position.
CRawDevice WithLinks(CRawDevice raw, std::vector<std::string> links)
{
    raw.devLinks = std::move(links);
    return raw;
}

// Only the node goes. Subsystem, name and driver stay, so a device that is then unlisted was
// dropped for the missing node alone.
CRawDevice WithoutNode(CRawDevice raw)
{
    raw.devNode.clear();
    return raw;
}

// One missing id is enough to give up the "usb:" identity. The record then falls back to the node
// as its path and to the driver for its description, "Serial port (ftdi_sio)", although the fake
// device was given the product name "P".
CRawDevice WithoutUsbIds(CRawDevice raw)
{
    raw.usbDevice.erase("idVendor");
    return raw;
}

// The table passes "1-1:x". The colon separates the fields of an identity, so such a name would
// add a field, and the builder has to fall back to the node path.
CRawDevice WithUsbName(CRawDevice raw, std::string usbName)
{
    raw.usbDeviceName = std::move(usbName);
    return raw;
}

// Changes the kernel name but leaves the node path as it was, so the name alone decides the
// outcome.
CRawDevice Renamed(CRawDevice raw, std::string kernelName)
{
    raw.sysName = std::move(kernelName);
    return raw;
}

// Filled by hand because no USB facts may be present. Without them the record's path is the node
// itself and its description comes from HID_NAME.
CRawDevice BluetoothHidraw()
{
    CRawDevice raw;
    raw.subsystem = "hidraw";
    raw.sysName = "hidraw1";
    raw.sysPath = "/sys/devices/virtual/misc/uhid/0005:054C:05C4.0002/hidraw/hidraw1";
    raw.devNode = "/dev/hidraw1";
    raw.driver = "sony";
    raw.hid = {{"HID_ID", "0005:0000054C:000005C4"},
               {"HID_NAME", "Wireless Controller"},
               {"HID_UNIQ", "a0:ab:51:00:00:01"}};
    return raw;
}

// Starts from the bulk helper and replaces its whole endpoint list, so the interface differs from
// a listed one by having no bulk endpoint left.
CRawDevice InterruptOnlyInterface()
{
    CRawDevice raw =
        CFakeDeviceSource::UsbBulkInterface(Usb("046d", "c52b", "", "", "", "1-4"), "03", "usbhid");
    raw.endpoints = {{"Interrupt", "in", "81"}};
    return raw;
}

// The rows of the table are aggregate initializers, so the order of these members is the order of
// the values in each row. A new member belongs at the end with a default, or the existing rows
// shift.
struct CShapeCase {
    const char* name;
    CRawDevice raw;
    // Expected; an empty devicePath means the device is not listed.
    std::string devicePath;
    EDeviceKind kind = EDeviceKind::SerialTty;
    std::string nodePath;
    std::string driver;
    std::string description;
    // Last and defaulted, so only the exceptional row names it. A port type of "0" sets it, while
    // "4" and an empty type leave it false.
    bool noUart = false;
};

// Leaves devicePath empty, which the test takes as the expectation of no record. The other
// expected values keep their defaults and are not compared.
CShapeCase Unlisted(const char* name, CRawDevice raw)
{
    CShapeCase shape;
    shape.name = name;
    shape.raw = std::move(raw);
    return shape;
}

// clang-format off
std::vector<CShapeCase> Shapes()
{
    using S = CFakeDeviceSource;
    // Longer than both limits it meets: as a serial it is cut to 64 characters in the identity, as
    // a product name to kMaxDeviceTextLength in the description.
    const std::string longName(300, 'x');
    // An identity reads usb:kind:vendor:product:serial:port path:interface:index. An empty serial
    // keeps its place, as in "2303::1-2", and unfit characters become underscores, so "AB:12 34"
    // gives "AB_12_34". The description is the product name, else the manufacturer, else the ids.
    // In the non-ASCII row the outer blanks go, two tabs become one blank, the a-umlaut becomes
    // the Latin-1 byte e4, and the trademark sign and the stray ff byte become one question mark
    // each.
    return {
        {"ftdi", S::UsbTty("ttyUSB0", "ftdi_sio", Usb("0403", "6001", "A50285BI", "FTDI", "FT232R USB UART", "1-1.2")),
         "usb:tty:0403:6001:A50285BI:1-1.2:00:0", EDeviceKind::SerialTty, "/dev/ttyUSB0", "ftdi_sio",
         "FT232R USB UART"},
        {"pl2303 without serial",
         S::UsbTty("ttyUSB1", "pl2303", Usb("067b", "2303", "", "Prolific Technology Inc.", "USB-Serial Controller", "1-2")),
         "usb:tty:067b:2303::1-2:00:0", EDeviceKind::SerialTty, "/dev/ttyUSB1", "pl2303", "USB-Serial Controller"},
        {"cp210x", S::UsbTty("ttyUSB2", "cp210x", Usb("10c4", "ea60", "0001", "Silicon Labs", "CP2102 USB to UART Bridge Controller", "3-1")),
         "usb:tty:10c4:ea60:0001:3-1:00:0", EDeviceKind::SerialTty, "/dev/ttyUSB2", "cp210x",
         "CP2102 USB to UART Bridge Controller"},
        {"ch341 without strings", S::UsbTty("ttyUSB3", "ch341", Usb("1a86", "7523", "", "", "", "1-3")),
         "usb:tty:1a86:7523::1-3:00:0", EDeviceKind::SerialTty, "/dev/ttyUSB3", "ch341",
         "USB serial device 1a86:7523"},
        {"manufacturer only", S::UsbTty("ttyUSB4", "ftdi_sio", Usb("0403", "6010", "", "FTDI", "", "1-5", "01")),
         "usb:tty:0403:6010::1-5:01:0", EDeviceKind::SerialTty, "/dev/ttyUSB4", "ftdi_sio", "FTDI"},
        {"second port on one interface", S::UsbTty("ttyUSB7", "mos7840", Usb("9710", "7840", "", "", "MCS7840", "2-1"), "3"),
         "usb:tty:9710:7840::2-1:00:3", EDeviceKind::SerialTty, "/dev/ttyUSB7", "mos7840", "MCS7840"},
        {"cdc_acm", S::UsbTty("ttyACM0", "cdc_acm", Usb("2341", "0043", "95237323", "Arduino", "Uno", "1-6")),
         "usb:tty:2341:0043:95237323:1-6:00:0", EDeviceKind::SerialTty, "/dev/ttyACM0", "cdc_acm", "Uno"},
        {"by-id link from udev",
         WithLinks(S::UsbTty("ttyUSB0", "ftdi_sio", Usb("0403", "6001", "A50285BI", "FTDI", "FT232R USB UART")),
                   {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0",
                    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}),
         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", EDeviceKind::SerialTty,
         "/dev/ttyUSB0", "ftdi_sio", "FT232R USB UART"},
        {"8250 with a UART", S::SerialTty("ttyS0", "serial8250", "4"), "/dev/ttyS0",
         EDeviceKind::SerialTty, "/dev/ttyS0", "serial8250", "Serial port"},
        {"8250 slot without a UART", S::SerialTty("ttyS5", "serial8250", "0"), "/dev/ttyS5",
         EDeviceKind::SerialTty, "/dev/ttyS5", "serial8250", "Serial port", true},
        {"other serial driver", S::SerialTty("ttyAMA0", "uart-pl011", ""), "/dev/ttyAMA0",
         EDeviceKind::SerialTty, "/dev/ttyAMA0", "uart-pl011", "Serial port (uart-pl011)"},
        Unlisted("virtual console", CFakeDeviceSource::VirtualTty("tty1")),
        Unlisted("tty without a node", WithoutNode(S::SerialTty("ttyS1", "serial8250"))),
        {"USB ids unreadable", WithoutUsbIds(S::UsbTty("ttyUSB9", "ftdi_sio", Usb("0403", "6001", "X", "", "P"))),
         "/dev/ttyUSB9", EDeviceKind::SerialTty, "/dev/ttyUSB9", "ftdi_sio", "Serial port (ftdi_sio)"},
        {"USB device name unfit for an identity",
         WithUsbName(S::UsbTty("ttyUSB8", "ch341", Usb("1a86", "7523", "", "", "")), "1-1:x"),
         "/dev/ttyUSB8", EDeviceKind::SerialTty, "/dev/ttyUSB8", "ch341", "Serial port (ch341)"},
        Unlisted("kernel name with a control character",
                 Renamed(S::SerialTty("ttyS2", "serial8250"), "tty\x01S2")),
        {"hidraw on USB", S::UsbHidraw("hidraw0", Usb("0c2e", "0200", "", "Metrologic", "Scanner", "1-7", "01")),
         "usb:hidraw:0c2e:0200::1-7:01:0", EDeviceKind::Hidraw, "/dev/hidraw0", "hid-generic", "Scanner"},
        {"hidraw without USB", BluetoothHidraw(), "/dev/hidraw1", EDeviceKind::Hidraw, "/dev/hidraw1",
         "sony", "Wireless Controller"},
        {"bulk interface", S::UsbBulkInterface(Usb("1234", "5678", "S1", "Maker", "Bulk thing", "1-8", "00")),
         "usb:interface:1234:5678:S1:1-8:00:0", EDeviceKind::UsbInterface, "/dev/bus/usb/001/002", "",
         "Bulk thing"},
        Unlisted("interface without bulk endpoints", InterruptOnlyInterface()),
        {"blanks, controls and non-ASCII",
         S::UsbTty("ttyUSB5", "ftdi_sio", Usb("0403", "6001", "AB:12 34", "", "  Ger\xc3\xa4t\t\tRS232 \xe2\x84\xa2\xff ", "1-9")),
         "usb:tty:0403:6001:AB_12_34:1-9:00:0", EDeviceKind::SerialTty, "/dev/ttyUSB5", "ftdi_sio",
         "Ger\xe4t RS232 ??"},
        {"very long name", S::UsbTty("ttyUSB6", "ftdi_sio", Usb("0403", "6001", longName, "", longName, "1-10")),
         "usb:tty:0403:6001:" + std::string(64, 'x') + ":1-10:00:0", EDeviceKind::SerialTty, "/dev/ttyUSB6",
         "ftdi_sio", std::string(kMaxDeviceTextLength, 'x')},
    };
}
// clang-format on

} // namespace

TEST(DeviceRecordBuilder, ClassifiesEveryShape)
{
    for (const CShapeCase& shape : Shapes()) {
        // Names the row in a failure message, since all rows run through the same assertions.
        SCOPED_TRACE(shape.name);
        const std::optional<CDeviceRecord> record = BuildDeviceRecord(shape.raw);
        // The continue keeps an unlisted row away from the dereferences below, where its record
        // would be an empty optional.
        if (shape.devicePath.empty()) {
            EXPECT_FALSE(record.has_value());
            continue;
        }
        // Fatal on purpose: the lines below dereference the record. A missing one therefore ends
        // the whole test, and later rows are not run.
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->devicePath, shape.devicePath);
        EXPECT_EQ(record->kind, shape.kind);
        EXPECT_EQ(record->nodePath, shape.nodePath);
        EXPECT_EQ(record->driver, shape.driver);
        EXPECT_EQ(record->description, shape.description);
        EXPECT_EQ(record->noUart, shape.noUart);
        EXPECT_EQ(record->kernelName, shape.raw.sysName);
        EXPECT_EQ(record->portName, shape.raw.sysName);
        // Composed from the record's own fields, which were compared with the row just above. For
        // ttyS0 this gives "Serial port (ttyS0)".
        EXPECT_EQ(record->friendlyName, record->description + " (" + record->portName + ")");
        EXPECT_EQ(record->sysPath, shape.raw.sysPath);
        EXPECT_FALSE(record->isVirtual);
    }
}

TEST(DeviceRecordBuilder, KeepsTheUsbAndHidFacts)
{
    // The serial contains a blank to show that the record keeps the text as the device gave it,
    // unlike the identity, which replaces unfit characters.
    CFakeUsb usb = Usb("0c2e", "0200", "SN 7", "Metrologic", "Scanner", "2-1.4", "02");
    usb.bus = 2;
    usb.address = 9;
    const std::optional<CDeviceRecord> hid =
        BuildDeviceRecord(CFakeDeviceSource::UsbHidraw("hidraw4", usb, {0x05, 0x8c, 0x09, 0x02}));
    // Both parts have to be there before they are dereferenced. A hidraw device on USB carries the
    // two side by side.
    ASSERT_TRUE(hid && hid->usb && hid->hid);
    // The ids arrive as hexadecimal text and leave as numbers, so "0c2e" must not be read as
    // decimal.
    EXPECT_EQ(hid->usb->vendorId, 0x0c2e);
    EXPECT_EQ(hid->usb->productId, 0x0200);
    // Not set in this test, so the value comes from the defaults of CFakeUsb and has to follow
    // them if they change.
    EXPECT_EQ(hid->usb->version, 0x0600);
    EXPECT_EQ(hid->usb->serial, "SN 7");
    EXPECT_EQ(hid->usb->manufacturer, "Metrologic");
    EXPECT_EQ(hid->usb->portPath, "2-1.4");
    EXPECT_EQ(hid->usb->interfaceNumber, 2);
    EXPECT_EQ(hid->usb->busNumber, 2);
    EXPECT_EQ(hid->usb->deviceAddress, 9);
    EXPECT_EQ(hid->hid->busType, 3u);
    EXPECT_EQ(hid->hid->vendorId, 0x0c2eu);
    EXPECT_EQ(hid->hid->productId, 0x0200u);
    // The HID layer's name joins manufacturer and product, while the USB part keeps them apart.
    EXPECT_EQ(hid->hid->name, "Metrologic Scanner");
    EXPECT_EQ(hid->hid->uniq, "SN 7");
    // The report descriptor is binary and has to come through byte for byte.
    EXPECT_EQ(hid->hid->reportDescriptor, (std::vector<std::uint8_t>{0x05, 0x8c, 0x09, 0x02}));

    // The same USB device seen as a bare interface, so bus and address are those set above.
    const std::optional<CDeviceRecord> bulk =
        BuildDeviceRecord(CFakeDeviceSource::UsbBulkInterface(usb, "ff", ""));
    ASSERT_TRUE(bulk);
    EXPECT_EQ(bulk->interfaceClass, 0xff);
    // The top bit of a USB endpoint address marks the IN direction, so 0x81 is IN endpoint 1 and
    // 0x02 is OUT endpoint 2.
    EXPECT_EQ(bulk->bulkInEndpoint, 0x81);
    EXPECT_EQ(bulk->bulkOutEndpoint, 0x02);
    // Bus 2 and address 9 are padded to three digits each, as usbfs names its nodes.
    EXPECT_EQ(bulk->nodePath, "/dev/bus/usb/002/009");
}

TEST(DeviceRecordBuilder, ListsADeviceEnumeratedTwiceOnce)
{
    const CRawDevice ftdi =
        CFakeDeviceSource::UsbTty("ttyUSB0", "ftdi_sio", Usb("0403", "6001", "A1", "", "P"));
    const CRawDevice other = CFakeDeviceSource::SerialTty("ttyS0", "serial8250");
    std::vector<CDeviceRecord> records;
    EXPECT_TRUE(AddDeviceRecord(records, ftdi));
    EXPECT_TRUE(AddDeviceRecord(records, other));
    // False means that nothing was appended, either because the device is already in the list or,
    // as in the next call, because it yields no record.
    EXPECT_FALSE(AddDeviceRecord(records, ftdi));
    EXPECT_FALSE(AddDeviceRecord(records, CFakeDeviceSource::VirtualTty("tty1")));
    ASSERT_EQ(records.size(), 2u);
    // The refused calls leave the earlier records in place and in the order they were added.
    EXPECT_EQ(records[0].kernelName, "ttyUSB0");
    EXPECT_EQ(records[1].kernelName, "ttyS0");
}
