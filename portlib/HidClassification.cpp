// The HID classification and the device tables of the maker's products.
#include "portlib/HidClassification.h"

#include "portlib/CHidInfo.h"
#include "portlib/PortKinds.h"

#include <algorithm>

namespace {

// The maker's USB vendor id.
constexpr std::uint16_t kMakerVendorId = 0x2A1F;

// The page and usage pairs below are compared with the device's top-level usage, except the
// kPosCollection pair, which HasPosCollection looks for among the link nodes.
constexpr std::uint16_t kHidComPage = 0xFFA0;
constexpr std::uint16_t kHidComUsage = 0x0001;
constexpr std::uint16_t kPosPage = 0x008C;
constexpr std::uint16_t kPosUsage = 0x0002;
constexpr std::uint16_t kPosCollectionPage = 0xFF66;
constexpr std::uint16_t kPosCollectionUsage = 0x0001;
constexpr std::uint16_t kSurePosPage = 0xFF45;
constexpr std::uint16_t kSurePosSioUsages[] = {0x6400, 0x6500, 0x6800, 0x6900};
constexpr std::uint16_t kSurePosFlashUsage = 0xA000;

bool HasUsage(const CHidInfo& info, std::uint16_t page, std::uint16_t usage)
{
    return info.m_caps.usagePage == page && info.m_caps.usage == usage;
}

} // namespace

// A new device goes before the {0, 0} entry: MatchesDeviceTable gets no length and stops only
// there.
const CHidDeviceId kHidPosDevices[] = {
    {kMakerVendorId, 0x0201},
    {kMakerVendorId, 0x0202},
    {0, 0},
};

const CHidDeviceId kSurePosSioDevices[] = {
    {kMakerVendorId, 0x0301},
    {0, 0},
};

const CHidDeviceId kHidComFixedParameterDevices[] = {
    {kMakerVendorId, 0x0101},
    {kMakerVendorId, 0x0102},
    {0, 0},
};

bool MatchesDeviceTable(const CHidDeviceId* table, std::uint16_t vendorId, std::uint16_t productId)
{
    // The vendor id alone ends the walk, so an entry with vendor id 0 in mid-table would cut off
    // those behind it. A search for vendor id 0 finds nothing.
    for (; table->vendorId != 0; ++table) {
        if (table->vendorId == vendorId && table->productId == productId)
            return true;
    }
    return false;
}

bool MatchesDeviceTable(const CHidDeviceId* table, const CHidInfo& info)
{
    return info.m_bAttributesValid &&
           MatchesDeviceTable(table, info.m_attributes.vendorId, info.m_attributes.productId);
}

bool HasPosCollection(const CHidInfo& info)
{
    // A device without link nodes yields false here and so can't become HidPos.
    return std::any_of(
        info.m_caps.linkNodes.begin(), info.m_caps.linkNodes.end(), [](const CHidLinkNode& node) {
            return node.usagePage == kPosCollectionPage && node.usage == kPosCollectionUsage;
        });
}

bool IsHidComDevice(const CHidInfo& info)
{
    return HasUsage(info, kHidComPage, kHidComUsage);
}

bool IsHidPosDevice(const CHidInfo& info)
{
    // The collection is required even of a device in the table: product 0x0201 without it is
    // refused here and goes on to the SurePos tests.
    return HasPosCollection(info) &&
           (MatchesDeviceTable(kHidPosDevices, info) || HasUsage(info, kPosPage, kPosUsage));
}

bool IsSurePosSioDevice(const CHidInfo& info)
{
    // A device in the table is accepted whatever its usage. Others need page 0xFF45 and one of the
    // four usages: 0x6500 passes, 0xA000 does not and is left to the flash test.
    if (MatchesDeviceTable(kSurePosSioDevices, info))
        return true;
    return info.m_caps.usagePage == kSurePosPage &&
           std::find(std::begin(kSurePosSioUsages), std::end(kSurePosSioUsages),
                     info.m_caps.usage) != std::end(kSurePosSioUsages);
}

bool IsSurePosFlashDevice(const CHidInfo& info)
{
    return HasUsage(info, kSurePosPage, kSurePosFlashUsage);
}

EHidPortClass FindHidPortClass(const CHidInfo& info)
{
    // The order decides where tests overlap. Product 0x0301 of the maker reporting page 0xFF45 and
    // usage 0xA000 meets both SurePos tests and becomes SurePosSio, because that test runs first.
    if (IsHidComDevice(info))
        return EHidPortClass::HidCom;
    if (IsHidPosDevice(info))
        return EHidPortClass::HidPos;
    if (IsSurePosSioDevice(info))
        return EHidPortClass::SurePosSio;
    if (IsSurePosFlashDevice(info))
        return EHidPortClass::SurePosFlash;
    return EHidPortClass::None;
}

std::string HidDisplayName(EHidPortClass portClass, const CHidInfo& info)
{
    // Some devices announce a generic product string and carry their real name in string 2.
    const auto nameFrom = [&info](const char* genericMark) {
        // With the mark "HID POS", a product "HID POS Device" whose second name is "Scanner 5" is
        // listed as "Scanner 5"; when the second name is empty, the product string stays.
        const bool generic = info.m_product.find(genericMark) != std::string::npos;
        return generic && !info.m_secondName.empty() ? info.m_secondName : info.m_product;
    };
    switch (portClass) {
    case EHidPortClass::HidCom: return info.m_product + " HidCom - " + info.m_serial;
    case EHidPortClass::HidPos: {
        // For product "Scanner", interface number "01" and serial "123" the name becomes "Scanner
        // HidPos 01 - 123"; without an interface number the blank before it goes too.
        std::string middle = " HidPos";
        if (!info.m_interfaceNumber.empty())
            middle += " " + info.m_interfaceNumber;
        return nameFrom("HID POS") + middle + " - " + info.m_serial;
    }
    case EHidPortClass::SurePosSio: return info.m_product + " SurePosSio - " + info.m_serial;
    case EHidPortClass::SurePosFlash:
        return nameFrom("Usage =") + " SurePosFlash - " + info.m_serial;
    case EHidPortClass::None: break;
    }
    return std::string();
}

std::uint32_t HidKindBits(EHidPortClass portClass)
{
    switch (portClass) {
    case EHidPortClass::HidCom: return PK_HIDCOM;
    case EHidPortClass::HidPos: return PK_HIDPOS;
    case EHidPortClass::SurePosSio: return PK_SUREPOSSIO;
    // The flash class has no kind bit of its own, so a result of 0 does not mean that no class
    // accepted the device.
    case EHidPortClass::SurePosFlash:
    case EHidPortClass::None: break;
    }
    return 0;
}

EHidPortClass ClassifyHidDevice(CHidInfo& info)
{
    const EHidPortClass portClass = FindHidPortClass(info);
    // The kind is assigned, not added, so bits set earlier are lost, and a flash device ends with
    // kind 0. When no class accepts, all three fields keep their values.
    if (portClass != EHidPortClass::None) {
        info.m_displayName = HidDisplayName(portClass, info);
        info.m_kind = HidKindBits(portClass);
        info.m_bGeneric = false;
    }
    return portClass;
}
