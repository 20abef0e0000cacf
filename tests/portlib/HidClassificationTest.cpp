// The HID description of a device and the choice of its port class, display name and kind.
#include "portlib/CHidInfo.h"
#include "portlib/HidClassification.h"
#include "portlib/PortKinds.h"

#include "tests/support/CFakeHidDevice.h"
#include "tests/support/HidTestDescriptors.h"

#include <gtest/gtest.h>

namespace {

// Taken from the POS table itself, so the cases built on it keep using a product the table holds
// even when its first entry changes.
const CHidDeviceId kPosProduct = kHidPosDevices[0];
// The cases decided by usage alone pair this vendor with product 1. They rely on no device table
// holding that pair, or the boot keyboard case could be accepted as a table product.
constexpr std::uint16_t kOtherVendor = 0x1234;

TEST(HidDeviceTablesTest, EachTableEndsWithVendorZeroAndHoldsItsProducts)
{
    // Counts the entries before the one with vendor 0. The walk has no other bound, so a table
    // without its end mark would be read past its end.
    const auto count = [](const CHidDeviceId* table) {
        int n = 0;
        while (table[n].vendorId != 0)
            ++n;
        return n;
    };
    // These counts pin the size of the tables: adding or removing a product means changing the
    // number here too.
    EXPECT_EQ(count(kHidPosDevices), 2);
    EXPECT_EQ(count(kSurePosSioDevices), 1);
    EXPECT_EQ(count(kHidComFixedParameterDevices), 2);
    EXPECT_TRUE(MatchesDeviceTable(kSurePosSioDevices, kSurePosSioDevices[0].vendorId,
                                   kSurePosSioDevices[0].productId));
    // The vendor is right and the product is not, so a match needs both numbers.
    EXPECT_FALSE(MatchesDeviceTable(kSurePosSioDevices, kSurePosSioDevices[0].vendorId, 0xFFFF));
    EXPECT_FALSE(MatchesDeviceTable(kSurePosSioDevices, 0, 0)) << "the end mark is no device";
}

TEST(HidInfoTest, FillReadsDescriptorCapsAndAttributesAndResetKeepsTheSecondName)
{
    CFakeHidDevice fake(MakeHidDescriptor(0x8C, 0x02, 64, 64, 0, true));
    // The three values are vendor, product and version. They differ from each other, so a mix-up
    // of fields would show in the check of the product.
    fake.SetAttributes({0x1111, 0x2222, 0x0105});
    int error = 0;
    auto device = fake.Open(error);
    ASSERT_NE(device, nullptr);

    CHidInfo info;
    // A fresh description counts as generic before anything is read. It is classification that
    // clears the flag, as the table of cases further down shows.
    EXPECT_TRUE(info.m_bGeneric);
    ASSERT_TRUE(info.Fill(*device));
    EXPECT_TRUE(info.m_bCapsValid);
    EXPECT_TRUE(info.m_bAttributesValid);
    EXPECT_TRUE(info.HasPreparsed());
    EXPECT_EQ(info.m_caps.usagePage, 0x8C);
    EXPECT_EQ(info.m_caps.inputReportByteLength, 64);
    EXPECT_EQ(info.m_attributes.productId, 0x2222);
    ASSERT_EQ(info.m_caps.NumberLinkCollectionNodes(), 2u);

    info.ReleasePreparsed();
    EXPECT_FALSE(info.HasPreparsed());
    EXPECT_EQ(info.m_caps.NumberLinkCollectionNodes(), 2u) << "the nodes outlive the descriptor";

    // Four fields are changed by hand so that Reset has something to undo. The second name has to
    // come through it, while the product, the kind and the generic flag go back to their defaults.
    info.m_secondName = "Second";
    info.m_product = "Scanner";
    info.m_kind = PK_HIDPOS;
    info.m_bGeneric = false;
    info.Reset();
    EXPECT_EQ(info.m_secondName, "Second");
    EXPECT_TRUE(info.m_product.empty());
    EXPECT_EQ(info.m_kind, 0u);
    EXPECT_TRUE(info.m_bGeneric);
    EXPECT_FALSE(info.m_bCapsValid);
    EXPECT_EQ(info.m_caps.NumberLinkCollectionNodes(), 0u);
}

// Fill reads the capabilities and the attributes independently. A bad descriptor makes it return
// false yet leaves the attributes valid, so a caller has to look at the two flags and not just at
// the result.
TEST(HidInfoTest, FillFailsOnADescriptorItCannotReadOrADeviceThatWent)
{
    CFakeHidDevice broken({0x06, 0xA0});
    int error = 0;
    auto device = broken.Open(error);
    // Opening succeeds even with this descriptor, because the bytes are not judged before Fill.
    ASSERT_NE(device, nullptr);
    CHidInfo info;
    EXPECT_FALSE(info.Fill(*device));
    EXPECT_FALSE(info.m_bCapsValid);
    EXPECT_TRUE(info.m_bAttributesValid);

    CFakeHidDevice gone(MakeHidDescriptor(0xFFA0, 1, 64, 64));
    auto goneDevice = gone.Open(error);
    // The device goes after it was opened, so Fill works on a live object whose requests fail, and
    // the attributes stay invalid as well.
    gone.Vanish();
    CHidInfo goneInfo;
    EXPECT_FALSE(goneInfo.Fill(*goneDevice));
    EXPECT_FALSE(goneInfo.m_bAttributesValid);
}

// One device and the outcome expected for it. The usages, the collection flag and the ids reach
// the description through the fake device, while the three strings are written into it directly.
struct CClassCase {
    const char* what;
    std::uint16_t usagePage;
    std::uint16_t usage;
    // Whether the descriptor gets the POS collection. The usage 0x8C/0x02 or a POS table product
    // is not enough without it: the first then ends as None, the second can still fall to another
    // class.
    bool posCollection;
    CHidDeviceId id;
    const char* product;
    // Replaces the product name where that is a mere placeholder, such as "HID POS Scanner" or
    // "Usage = A000". When it is empty the product name stays.
    const char* secondName;
    // Goes between the class name and the serial number, as in "Scanner HidPos 01 - SN1". An empty
    // one leaves no gap.
    const char* interfaceNumber;
    EHidPortClass expected;
    const char* displayName;
    // Zero goes with None, but also with SurePosFlash, so a zero kind does not mean that no class
    // was found.
    std::uint32_t kind;
};

// clang-format off
const CClassCase kClassCases[] = {
    {"serial emulation", 0xFFA0, 0x0001, false, {kOtherVendor, 1}, "Emu", "", "",
     EHidPortClass::HidCom, "Emu HidCom - SN1", PK_HIDCOM},
    {"serial emulation before a POS look-alike", 0xFFA0, 0x0001, true, kPosProduct, "Emu", "", "",
     EHidPortClass::HidCom, "Emu HidCom - SN1", PK_HIDCOM},
    {"0xFFA0 with another usage", 0xFFA0, 0x0002, false, {kOtherVendor, 1}, "X", "", "",
     EHidPortClass::None, "", 0},
    {"POS usage with the POS collection", 0x008C, 0x0002, true, {kOtherVendor, 1}, "Scanner", "", "",
     EHidPortClass::HidPos, "Scanner HidPos - SN1", PK_HIDPOS},
    {"POS with an interface number", 0x008C, 0x0002, true, {kOtherVendor, 1}, "Scanner", "", "01",
     EHidPortClass::HidPos, "Scanner HidPos 01 - SN1", PK_HIDPOS},
    {"POS table product with the collection", 0xFF00, 0x0001, true, kPosProduct, "Maker", "", "",
     EHidPortClass::HidPos, "Maker HidPos - SN1", PK_HIDPOS},
    {"generic HID POS name with string 2", 0x008C, 0x0002, true, {kOtherVendor, 1},
     "HID POS Scanner", "Real Name", "", EHidPortClass::HidPos, "Real Name HidPos - SN1",
     PK_HIDPOS},
    {"generic HID POS name without string 2", 0x008C, 0x0002, true, {kOtherVendor, 1},
     "HID POS Scanner", "", "", EHidPortClass::HidPos, "HID POS Scanner HidPos - SN1", PK_HIDPOS},
    {"POS usage without the collection", 0x008C, 0x0002, false, {kOtherVendor, 1}, "S", "", "",
     EHidPortClass::None, "", 0},
    {"POS table product without the collection falls to SurePOS", 0xFF45, 0x6400, false,
     kPosProduct, "Maker", "", "", EHidPortClass::SurePosSio, "Maker SurePosSio - SN1",
     PK_SUREPOSSIO},
    {"SIO table product", 0x0001, 0x0006, false, kSurePosSioDevices[0], "Sio", "", "",
     EHidPortClass::SurePosSio, "Sio SurePosSio - SN1", PK_SUREPOSSIO},
    {"SIO usage 0x6500", 0xFF45, 0x6500, false, {kOtherVendor, 1}, "Sio", "", "",
     EHidPortClass::SurePosSio, "Sio SurePosSio - SN1", PK_SUREPOSSIO},
    {"SIO usage 0x6800", 0xFF45, 0x6800, false, {kOtherVendor, 1}, "Sio", "", "",
     EHidPortClass::SurePosSio, "Sio SurePosSio - SN1", PK_SUREPOSSIO},
    {"SIO usage 0x6900", 0xFF45, 0x6900, false, {kOtherVendor, 1}, "Sio", "", "",
     EHidPortClass::SurePosSio, "Sio SurePosSio - SN1", PK_SUREPOSSIO},
    {"0xFF45 with an unknown usage", 0xFF45, 0x6600, false, {kOtherVendor, 1}, "X", "", "",
     EHidPortClass::None, "", 0},
    {"flash mode", 0xFF45, 0xA000, false, {kOtherVendor, 1}, "Flash", "", "",
     EHidPortClass::SurePosFlash, "Flash SurePosFlash - SN1", 0},
    {"flash mode with a usage name and string 2", 0xFF45, 0xA000, false, {kOtherVendor, 1},
     "Usage = A000", "Boot Loader", "", EHidPortClass::SurePosFlash,
     "Boot Loader SurePosFlash - SN1", 0},
    {"boot keyboard", 0x0001, 0x0006, false, {kOtherVendor, 1}, "Keyboard", "", "",
     EHidPortClass::None, "", 0},
};
// clang-format on

TEST(HidClassificationTest, TheFirstAcceptingClassNamesTheDevice)
{
    // Several cases fit more than one class and so fix the order of the questions. Usage
    // 0xFFA0/0x0001 with a POS product and the POS collection is still HidCom, and a POS product
    // without the collection is passed on to SurePosSio.
    for (const CClassCase& c : kClassCases) {
        SCOPED_TRACE(c.what);
        CFakeHidDevice fake(MakeHidDescriptor(c.usagePage, c.usage, 64, 64, 0, c.posCollection));
        fake.SetAttributes({c.id.vendorId, c.id.productId, 1});
        int error = 0;
        auto device = fake.Open(error);
        ASSERT_NE(device, nullptr);
        CHidInfo info;
        ASSERT_TRUE(info.Fill(*device));
        // The names are set after Fill, so the case and not the fake device decides them.
        info.m_product = c.product;
        info.m_secondName = c.secondName;
        info.m_interfaceNumber = c.interfaceNumber;
        info.m_serial = "SN1";

        // This call also writes the display name, the kind and the generic flag into the
        // description, so it has to run before the three checks below.
        EXPECT_EQ(ClassifyHidDevice(info), c.expected);
        EXPECT_EQ(info.m_displayName, c.displayName);
        EXPECT_EQ(info.m_kind, c.kind);
        EXPECT_EQ(info.m_bGeneric, c.expected == EHidPortClass::None);
        // The port manager asks again once the list released the descriptor.
        info.ReleasePreparsed();
        // The answer must come from what the description keeps by itself. For a POS device that
        // includes the collection nodes, which outlive the descriptor.
        EXPECT_EQ(FindHidPortClass(info), c.expected);
    }
}

TEST(HidClassificationTest, UnreadAttributesMatchNoTable)
{
    CHidInfo info;
    // The ids are those of a SurePOS product but no capabilities were read, so the flag alone
    // decides between None and SurePosSio.
    info.m_attributes = {kSurePosSioDevices[0].vendorId, kSurePosSioDevices[0].productId, 0};
    info.m_bAttributesValid = false;
    EXPECT_EQ(FindHidPortClass(info), EHidPortClass::None);
    info.m_bAttributesValid = true;
    EXPECT_EQ(FindHidPortClass(info), EHidPortClass::SurePosSio);
}

} // namespace
