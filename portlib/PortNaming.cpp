// The naming and classification table of the port list.
#include "portlib/PortNaming.h"

#include "platform/settings/CSettingsStore.h"

#include <algorithm>
#include <charconv>

namespace {

// The maker's own USB CDC devices (the vendor id of the HID device tables): served by
// cdc_acm like any CDC device, but their line parameters mean nothing to the device.
constexpr std::uint16_t kMakerCdcVendorIds[] = {0x2A1F};

// The driver name must match as a whole: "serial" does not cover "serial8250", which has its own
// rule.
struct CSerialDriverRule {
    std::string_view driver;
    // The rule holds only for devices of the maker's vendor ids.
    bool makerOnly;
    std::uint32_t kind;
};

// The first rule whose driver matches decides; a driver without a rule is another serial
// driver. The drivers are the names sysfs gives the driver of the port's device.
constexpr CSerialDriverRule kSerialDriverRules[] = {
    {"cdc_acm", true, PK_MAKER_CDC | PK_COM | PK_USB | PK_NO_LINE_SETTINGS},
    {"ftdi_sio", false, PK_FTSER | PK_COM | PK_USB},
    {"pl2303", false, PK_SER2PL | PK_COM | PK_USB},
    {"serial8250", false, PK_COM | PK_SERIAL_SYS},
    {"serial", false, PK_COM | PK_SERIAL_SYS},
};
// This is 0x20 | 0x80 = 0xA0, shared by serial ports without a rule and the loopback port.
constexpr std::uint32_t kOtherSerialKind = PK_COM | PK_OTHER_SERIAL;

constexpr std::string_view kUnknownBulkDescription = "Unknown Bulk Device";
constexpr std::string_view kLoopbackPortName = "Loopback";
constexpr std::string_view kLoopbackDescription = "Kob3 echo port, returns every byte sent";

constexpr std::string_view kComPrefix = "COM";
constexpr std::string_view kStandardSerialNode = "/dev/ttyS";

// A record without USB data is not the maker's; the test comes first because the vendor id is read
// through it.
bool IsMakerDevice(const CDeviceRecord& record)
{
    return record.usb && std::ranges::find(kMakerCdcVendorIds, record.usb->vendorId) !=
                             std::end(kMakerCdcVendorIds);
}

} // namespace

std::uint32_t SerialKindOf(const CDeviceRecord& record)
{
    // A port without a driver gets this bit alone, so a filter that asks for PK_COM does not find
    // it.
    if (record.driver.empty())
        return PK_UNCLASSIFIED;
    // A cdc_acm device of the maker gets 0x400122. The same driver with another vendor id skips
    // that rule, matches no later one and ends with kOtherSerialKind.
    for (const CSerialDriverRule& rule : kSerialDriverRules)
        if (record.driver == rule.driver && (!rule.makerOnly || IsMakerDevice(record)))
            return rule.kind;
    return kOtherSerialKind;
}

std::unique_ptr<CPortDetailsEx> SerialPortEntry(const CDeviceRecord& record)
{
    auto entry = std::make_unique<CPortDetailsEx>();
    entry->m_devicePath = record.devicePath;
    entry->m_nodePath = record.nodePath;
    entry->m_portName = record.portName;
    entry->m_kind = SerialKindOf(record);
    entry->m_friendlyName = record.friendlyName;
    entry->m_description = record.description;
    return entry;
}

std::unique_ptr<CPortDetailsEx> BulkPortEntry(const CDeviceRecord& record, int index)
{
    auto entry = std::make_unique<CPortDetailsEx>();
    entry->m_devicePath = record.devicePath;
    entry->m_kind = PK_USB | PK_BULK;
    entry->m_description =
        record.description.empty() ? std::string(kUnknownBulkDescription) : record.description;
    // The number is a position in one enumeration, so the same device can be named differently in
    // the next.
    entry->m_portName = "Bulk" + std::to_string(index);
    // Two devices of the same description are told apart by their serial numbers. Without one, the
    // display name is left unset here.
    if (record.usb && !record.usb->serial.empty())
        entry->m_displayName = entry->m_description + "  " + record.usb->serial;
    return entry;
}

std::unique_ptr<CPortDetailsEx> LoopbackPortEntry()
{
    auto entry = std::make_unique<CPortDetailsEx>();
    entry->m_devicePath = kLoopbackDevicePath;
    entry->m_portName = kLoopbackPortName;
    entry->m_kind = kOtherSerialKind;
    entry->m_description = kLoopbackDescription;
    entry->m_friendlyName =
        std::string(kLoopbackDescription) + " (" + std::string(kLoopbackPortName) + ")";
    return entry;
}

std::string DefaultComAlias(const CDeviceRecord& record)
{
    const std::string_view node = record.nodePath;
    if (record.isVirtual || record.kind != EDeviceKind::SerialTty ||
        !node.starts_with(kStandardSerialNode))
        return {};
    // What follows the prefix must be digits to the end, so "/dev/ttySAC0" gets no alias although
    // it begins with "/dev/ttyS".
    const std::string_view digits = node.substr(kStandardSerialNode.size());
    int index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // The test for a negative index is needed because from_chars accepts a minus sign.
    // "/dev/ttyS0" becomes COM1 and "/dev/ttyS255" COM256; "/dev/ttyS256" gets no alias.
    if (error != std::errc() || end != digits.data() + digits.size() || index < 0 ||
        index >= kMaxComNumber)
        return {};
    return std::string(kComPrefix) + std::to_string(index + 1);
}

std::vector<CComAlias> ConfiguredComAliases(const CSettingsStore& settings)
{
    std::vector<CComAlias> aliases;
    // Without the section the 256 lookups below are spared.
    if (!settings.SectionExists(kComAliasSection))
        return aliases;
    // The settings are asked for exact names, so an entry such as "COM03" or "COM300" is never
    // read. An empty value gives no alias, and several aliases may share one target.
    for (int number = 1; number <= kMaxComNumber; ++number) {
        std::string alias = std::string(kComPrefix) + std::to_string(number);
        std::string target = settings.GetString(kComAliasSection, alias);
        if (!target.empty())
            aliases.push_back({std::move(alias), std::move(target)});
    }
    return aliases;
}
