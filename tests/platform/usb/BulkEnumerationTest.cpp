// Which enumerated USB interfaces are bulk devices, on device shapes and on this machine.
#include "platform/devices/CUdevDeviceSource.h"
#include "platform/devices/CUsbIdentity.h"
#include "platform/usb/BulkEnumeration.h"
#include "tests/support/CFakeDeviceSource.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

// The ids are hexadecimal text without a prefix: "5740" is expected back as the number 0x5740. An
// empty serial is allowed and stands for a device that has none.
CFakeUsb Usb(const char* vendor, const char* product, const char* serial, const char* port)
{
    CFakeUsb usb;
    usb.vendorId = vendor;
    usb.productId = product;
    usb.serial = serial;
    usb.portPath = port;
    return usb;
}

TEST(BulkEnumerationTest, OnlyFreeVendorInterfacesAndNamedDevicesAreBulkDevices)
{
    CFakeDeviceSource source({
        CFakeDeviceSource::UsbBulkInterface(Usb("0483", "5740", "S1", "1-1")),
        // CDC data interfaces have bulk pipes too, but belong to cdc_acm.
        CFakeDeviceSource::UsbBulkInterface(Usb("0483", "5741", "S2", "1-2"), "0a"),
        CFakeDeviceSource::UsbBulkInterface(Usb("0483", "5742", "S3", "1-3"), "ff", "usb-storage"),
        CFakeDeviceSource::UsbBulkInterface(Usb("1234", "0001", "", "1-4"), "0a"),
        CFakeDeviceSource::UsbTty("ttyUSB0", "ftdi_sio", Usb("0403", "6001", "A5", "1-5")),
    });
    // The products are expected in the order of the source. 0x0001 has class "0a" and no driver
    // named, so it appears only when the settings name it; 0x5742 has class "ff" but is bound to
    // usb-storage and stays out even when named.
    struct {
        const char* name;
        std::vector<CUsbVendorProduct> alsoServed;
        std::vector<std::uint16_t> products;
    } const cases[] = {
        {"by class", {}, {0x5740}},
        {"named by the settings", {{0x1234, 0x0001}}, {0x5740, 0x0001}},
        // A named device whose interface a kernel driver serves stays with that driver.
        {"driver bound", {{0x0483, 0x5742}}, {0x5740}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CDeviceRecord> found;
        ASSERT_TRUE(ListBulkDevices(source, found, c.alsoServed));
        // Has to stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(found.size(), c.products.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].usb->productId, c.products[i]);
            // The listed path must parse back into an identity of the interface kind, not merely
            // be some text.
            const auto identity = CUsbIdentity::Parse(found[i].devicePath);
            ASSERT_TRUE(identity.has_value()) << found[i].devicePath;
            EXPECT_EQ(identity->kind, EDeviceKind::UsbInterface);
        }
    }
}

TEST(BulkEnumerationTest, ASourceThatCannotBeAskedListsNothing)
{
    // Holds a device that would be listed if the source could be asked, so the empty result below
    // is due to the failure.
    CFakeDeviceSource source(
        {CFakeDeviceSource::UsbBulkInterface(Usb("0483", "5740", "S1", "1-1"))});
    source.FailEnumeration(EACCES);
    std::vector<CDeviceRecord> found;
    EXPECT_FALSE(ListBulkDevices(source, found));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(source.LastError(), EACCES);
}

TEST(BulkEnumerationTest, ThisMachineListsOnlyBulkDevicesThatArePresent)
{
    CUdevDeviceSource source;
    std::vector<CDeviceRecord> found;
    const bool listed = ListBulkDevices(source, found);
    // The devices differ between machines, so no fixed list is expected. If the listing fails or
    // sysfs has no USB bus, the result must be empty, and the loop below then checks nothing.
    if (!listed || !std::filesystem::exists("/sys/bus/usb/devices")) {
        EXPECT_TRUE(found.empty());
    }
    for (const CDeviceRecord& record : found) {
        SCOPED_TRACE(record.devicePath);
        // No extra devices were named in the call above, so each record has to qualify without
        // help from the settings.
        EXPECT_TRUE(IsBulkDevice(record));
        EXPECT_TRUE(std::filesystem::exists(record.sysPath));
    }
}

} // namespace
