// Classification of raw devices into records: kinds, names, identities.
#include "platform/devices/DeviceRecordBuilder.h"

#include "platform/devices/CUsbIdentity.h"
#include "platform/devices/DeviceText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <strings.h>

namespace {

// Turns the raw facts of one tty, hidraw or USB interface device into a record, or refuses the
// device. BuildDeviceRecord picks a builder by subsystem; the builder fills in the kind, the USB
// parent, the device path and the description, and BuildDeviceRecord then adds the names, the
// driver and the system path. AddDeviceRecord puts the result into the caller's list unless its
// device path is there already. With a USB parent the device path is a by-id link (ttys only) or a
// formatted USB identity, otherwise the device node. No state is kept between calls.
constexpr std::string_view kByIdFolder = "/dev/serial/by-id/";

// Drivers of the standard serial ports: the 8250 platform driver and its PNP / PCI front end.
constexpr std::string_view kStandardSerialDrivers[] = {"serial8250", "serial"};

// The whole text must be the number: from_chars skips no blanks and takes no "0x", and anything
// left after the digits is refused. In base 16 "046d" gives 0x046D, while "0x46d" stops at the "x"
// and gives nothing, as does a value too large for T.
template <typename T>
std::optional<T> ParseNumber(std::string_view text, int base)
{
    T value{};
    if (text.empty())
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A missing attribute and an empty one look the same to callers: an empty view, which ParseNumber
// refuses. The view points into the map, so it must not outlive it.
std::string_view Find(const CRawAttributes& attributes, const std::string& name)
{
    const auto found = attributes.find(name);
    return found == attributes.end() ? std::string_view() : std::string_view(found->second);
}

bool IsStandardSerialDriver(std::string_view driver)
{
    return std::find(std::begin(kStandardSerialDrivers), std::end(kStandardSerialDrivers),
                     driver) != std::end(kStandardSerialDrivers);
}

// The USB device a record sits on; nothing when vendor and product are unreadable, which
// also means there is no USB parent.
std::optional<CUsbParent> UsbParentOf(const CRawDevice& raw)
{
    const auto vendor = ParseNumber<std::uint16_t>(Find(raw.usbDevice, "idVendor"), 16);
    const auto product = ParseNumber<std::uint16_t>(Find(raw.usbDevice, "idProduct"), 16);
    // The device's kernel name becomes a field of the identity, which a ":" would split.
    if (!vendor || !product || raw.usbDeviceName.empty() ||
        raw.usbDeviceName.find(':') != std::string::npos)
        return std::nullopt;
    CUsbParent usb;
    usb.vendorId = *vendor;
    usb.productId = *product;
    usb.version = ParseNumber<std::uint16_t>(Find(raw.usbDevice, "bcdDevice"), 16).value_or(0);
    usb.serial = CleanDeviceText(Find(raw.usbDevice, "serial"));
    usb.manufacturer = CleanDeviceText(Find(raw.usbDevice, "manufacturer"));
    usb.product = CleanDeviceText(Find(raw.usbDevice, "product"));
    usb.portPath = raw.usbDeviceName;
    // -1 stands for an unknown interface, since 0 is a valid number. BuildUsbInterface refuses
    // such a device; ttys and hidraw nodes keep the -1.
    usb.interfaceNumber =
        ParseNumber<int>(Find(raw.usbInterface, "bInterfaceNumber"), 16).value_or(-1);
    // Unlike the ids, these two are decimal. 0 means unknown, and BuildUsbInterface makes a node
    // path from them only when both are above 0.
    usb.busNumber = ParseNumber<int>(Find(raw.usbDevice, "busnum"), 10).value_or(0);
    usb.deviceAddress = ParseNumber<int>(Find(raw.usbDevice, "devnum"), 10).value_or(0);
    return usb;
}

// Only the fields copied here can tell two devices apart. The bus number and device address stay
// out, because the address changes when the device is plugged in again.
std::string UsbIdentityOf(const CUsbParent& usb, EDeviceKind kind, int index)
{
    CUsbIdentity identity;
    identity.kind = kind;
    identity.vendorId = usb.vendorId;
    identity.productId = usb.productId;
    identity.serial = usb.serial;
    identity.portPath = usb.portPath;
    identity.interfaceNumber = usb.interfaceNumber;
    identity.index = index;
    return identity.Format();
}

// The first link with a name after the folder wins, so the order of devLinks decides when there
// are several.
std::string ByIdLinkOf(const CRawDevice& raw)
{
    for (const std::string& link : raw.devLinks)
        if (link.starts_with(kByIdFolder) && link.size() > kByIdFolder.size())
            return link;
    return {};
}

std::string UsbDescription(const CUsbParent& usb, std::string_view fallback)
{
    if (!usb.product.empty())
        return usb.product;
    if (!usb.manufacturer.empty())
        return usb.manufacturer;
    // The ids are padded to four hex digits, so the fallback "USB device" becomes "USB device
    // 046d:c52b". The result is never empty.
    char ids[48];
    std::snprintf(ids, sizeof ids, " %04x:%04x", usb.vendorId, usb.productId);
    return std::string(fallback) + ids;
}

std::optional<CDeviceRecord> BuildTty(const CRawDevice& raw)
{
    // Virtual consoles and pty masters have no driver behind them: they are not ports.
    if (raw.driver.empty())
        return std::nullopt;
    CDeviceRecord record;
    record.kind = EDeviceKind::SerialTty;
    // Only a type of exactly "0" sets the flag; a tty without the attribute keeps it false.
    record.noUart = Find(raw.attributes, "type") == "0";
    record.usb = UsbParentOf(raw);
    if (record.usb) {
        // The port number tells apart the ttys that share one USB interface. A missing or
        // unreadable one counts as 0.
        const int index = ParseNumber<int>(raw.portNumber, 10).value_or(0);
        record.devicePath = ByIdLinkOf(raw);
        if (record.devicePath.empty())
            record.devicePath = UsbIdentityOf(*record.usb, EDeviceKind::SerialTty, index);
        record.description = UsbDescription(*record.usb, "USB serial device");
    } else {
        // Without a USB parent there is nothing to form an identity from, so the node itself is
        // the path. BuildDeviceRecord refuses the record if the node is empty.
        record.devicePath = raw.devNode;
        record.description = IsStandardSerialDriver(raw.driver)
                                 ? std::string("Serial port")
                                 : "Serial port (" + CleanDeviceText(raw.driver) + ")";
    }
    return record;
}

std::optional<CDeviceRecord> BuildHidraw(const CRawDevice& raw)
{
    CDeviceRecord record;
    record.kind = EDeviceKind::Hidraw;
    CHidParent hid;
    // HID_ID is "bus:vendor:product" in hex: "0003:0000046D:0000C52B".
    const std::string_view id = Find(raw.hid, "HID_ID");
    // In the example the colons are at 4 and 13, so the vendor is the 8 characters from 5 on,
    // 0x046D. Without a first colon, second becomes npos too, and the one test below covers both
    // cases.
    const std::size_t first = id.find(':');
    const std::size_t second = first == std::string_view::npos ? first : id.find(':', first + 1);
    if (second != std::string_view::npos) {
        // Each field falls back to 0 on its own, so one unreadable part does not spoil the other
        // two.
        hid.busType = ParseNumber<std::uint32_t>(id.substr(0, first), 16).value_or(0);
        hid.vendorId =
            ParseNumber<std::uint32_t>(id.substr(first + 1, second - first - 1), 16).value_or(0);
        hid.productId = ParseNumber<std::uint32_t>(id.substr(second + 1), 16).value_or(0);
    }
    hid.name = CleanDeviceText(Find(raw.hid, "HID_NAME"));
    hid.uniq = CleanDeviceText(Find(raw.hid, "HID_UNIQ"));
    hid.reportDescriptor = raw.reportDescriptor;
    record.usb = UsbParentOf(raw);
    if (record.usb) {
        record.devicePath = UsbIdentityOf(*record.usb, EDeviceKind::Hidraw, 0);
        // The product string first, then HID_NAME (usually manufacturer and product).
        record.description = record.usb->product.empty() && !hid.name.empty()
                                 ? hid.name
                                 : UsbDescription(*record.usb, "HID device");
    } else {
        record.devicePath = raw.devNode;
        record.description = hid.name.empty() ? std::string("HID device") : hid.name;
    }
    // Moved only now, because the description above still reads hid.name.
    record.hid = std::move(hid);
    return record;
}

std::optional<CDeviceRecord> BuildUsbInterface(const CRawDevice& raw)
{
    CDeviceRecord record;
    record.kind = EDeviceKind::UsbInterface;
    for (const CRawEndpoint& endpoint : raw.endpoints) {
        if (strcasecmp(endpoint.type.c_str(), "Bulk") != 0)
            continue;
        // Endpoint addresses are hex without a prefix: "81" is 0x81. An endpoint with an
        // unreadable address or another direction is passed over and does not reject the
        // interface.
        const auto address = ParseNumber<int>(endpoint.address, 16);
        if (!address || (endpoint.direction != "in" && endpoint.direction != "out"))
            continue;
        // A negative slot is still free, so the first bulk endpoint of each direction is kept.
        // With 81 in, 02 out and 83 in, the record gets 0x81 and 0x02, and 83 is ignored.
        int& slot = endpoint.direction == "in" ? record.bulkInEndpoint : record.bulkOutEndpoint;
        if (slot < 0)
            slot = *address;
    }
    record.usb = UsbParentOf(raw);
    if (record.bulkInEndpoint < 0 || record.bulkOutEndpoint < 0 || !record.usb ||
        record.usb->interfaceNumber < 0)
        return std::nullopt;
    record.nodePath = raw.usbDeviceNode;
    // Without a node from the system the path is put together from the numbers, each padded to
    // three digits: bus 1, address 12 gives /dev/bus/usb/001/012.
    if (record.nodePath.empty() && record.usb->busNumber > 0 && record.usb->deviceAddress > 0) {
        char node[40];
        std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", record.usb->busNumber,
                      record.usb->deviceAddress);
        record.nodePath = node;
    }
    if (record.nodePath.empty())
        return std::nullopt;
    // -1 marks an unreadable code, because 0 is a possible value for the class, subclass and
    // protocol.
    record.interfaceClass =
        ParseNumber<int>(Find(raw.usbInterface, "bInterfaceClass"), 16).value_or(-1);
    record.interfaceSubClass =
        ParseNumber<int>(Find(raw.usbInterface, "bInterfaceSubClass"), 16).value_or(-1);
    record.interfaceProtocol =
        ParseNumber<int>(Find(raw.usbInterface, "bInterfaceProtocol"), 16).value_or(-1);
    record.devicePath = UsbIdentityOf(*record.usb, EDeviceKind::UsbInterface, 0);
    // The interface's own name goes first: the product string is the same for all interfaces of a
    // device and would not tell them apart.
    const std::string interfaceName = CleanDeviceText(Find(raw.usbInterface, "interface"));
    record.description =
        interfaceName.empty() ? UsbDescription(*record.usb, "USB device") : interfaceName;
    return record;
}

} // namespace

// Every record returned has a kernel name, a node path and a device path; a device that lacks one
// of them gives nothing.
std::optional<CDeviceRecord> BuildDeviceRecord(const CRawDevice& raw)
{
    const std::string kernelName = CleanDeviceText(raw.sysName);
    // A name the cleaning changed is no kernel name: such a device cannot be named safely.
    if (kernelName.empty() || kernelName != raw.sysName)
        return std::nullopt;
    std::optional<CDeviceRecord> record;
    // Another subsystem, or a USB entry that is not an interface, matches no branch and leaves the
    // record empty.
    if (raw.subsystem == "tty")
        record = BuildTty(raw);
    else if (raw.subsystem == "hidraw")
        record = BuildHidraw(raw);
    else if (raw.subsystem == "usb" && raw.devType == "usb_interface")
        record = BuildUsbInterface(raw);
    if (!record)
        return std::nullopt;
    // A USB interface already has the node of its whole device from BuildUsbInterface, which
    // raw.devNode must not overwrite.
    if (record->kind != EDeviceKind::UsbInterface) {
        record->nodePath = raw.devNode;
        if (record->nodePath.empty())
            return std::nullopt;
    }
    if (record->devicePath.empty())
        return std::nullopt;
    record->kernelName = kernelName;
    record->portName = kernelName;
    record->driver = CleanDeviceText(raw.driver);
    record->sysPath = raw.sysPath;
    if (record->description.empty())
        record->description = record->kernelName;
    // Put together last, once the description is final, for example "Serial port (ttyS0)".
    record->friendlyName = record->description + " (" + record->portName + ")";
    return record;
}

// False means either that the device is no port or that its path is already listed; the record
// listed first stays as it is.
bool AddDeviceRecord(std::vector<CDeviceRecord>& records, const CRawDevice& raw)
{
    std::optional<CDeviceRecord> record = BuildDeviceRecord(raw);
    if (!record)
        return false;
    const auto samePath = [&](const CDeviceRecord& other) {
        return strcasecmp(other.devicePath.c_str(), record->devicePath.c_str()) == 0;
    };
    if (std::any_of(records.begin(), records.end(), samePath))
        return false;
    // The comparison above reads *record by reference, so the record may be moved only after the
    // search.
    records.push_back(std::move(*record));
    return true;
}
